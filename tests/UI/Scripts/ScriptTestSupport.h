// Support for the command script and script command tests: the UI manager
// started with a configuration that needs no GL context, test commands that
// record their calls, a manager that records registrations, the parameter
// kinds of a command as text, and components that carry the screen and
// visual type records.
#pragma once

#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Scripts/UICommand.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ScriptTest
{

// A manager that keeps the commands handed to it, in order, without a
// registry's name rules.
class RecordingManager final : public KestUI::UIManager
{
public:
    ~RecordingManager() override
    {
        for (KestUI::IUICommand* command : registered)
        {
            delete command;
        }
    }
    void RegisterCommand(KestUI::IUICommand* command) override { registered.push_back(command); }
    std::vector<KestUI::IUICommand*> registered;
};

// The parameter kinds of command, comma separated: noKinds when it has none,
// and the empty kind written as emptyKind (as its own text when null).
inline std::string KindsOf(const KestUI::IUICommand& command, const char* noKinds, const char* emptyKind = nullptr)
{
    uint32_t count = 99;
    const Pelvane::AsciiString* kinds = command.GetParameterTypes(count);
    if (kinds == nullptr)
    {
        return count == 0 ? noKinds : "<null with a count>";
    }
    std::string text;
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool empty = emptyKind != nullptr && kinds[i] == KestUI::UICommandParameter::Empty;
        text += (i == 0 ? "" : ",") + std::string(empty ? emptyKind : kinds[i].CStr());
    }
    return text;
}

// A component of the screen type.
class TestScreen : public KestUI::ComponentScreen
{
};

// A component of the visual type that counts layout requests.
class TestVisual : public KestUI::Component
{
public:
    TestVisual() { SetComponentType(&KestUI::ComponentTypes::ComponentVisual); }
    void InvalidateLayout() override { ++layoutRequests; }
    int layoutRequests = 0;
};

// The calls of the recording commands, as "<name>(<first argument>)".
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

// A command that records its call and answers a fixed result.
class RecordingCommand final : public KestUI::UICommand
{
public:
    RecordingCommand(const char* name, int32_t commandResult, const KestUI::UICommandSignature& signature)
        : UICommand(name, signature, ""), result(commandResult)
    {
    }

    KestUI::UICommandResult Execute(KestUI::Component*, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        Trace().push_back(std::string(GetName().CStr()) + "(" + (arguments.empty() ? "" : arguments[0].CStr()) +
                          ")");
        return static_cast<KestUI::UICommandResult>(result);
    }

private:
    int32_t result;
};

// The UI manager started afresh for each test, with a root and the
// library's commands, and the recording commands "Go" (answers Continue),
// "Skip" (Skip), "Stop" (Stop) and "Odd" (3), each taking one argument.
class ScriptFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Trace().clear();
        KestUI::ForgetReportedCommandFailures();
        manager.Shutdown();
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        // ProfilerStart answers Continue once the library's commands are in.
        if (manager.ExecuteCommand(nullptr, "ProfilerStart", {}) != KestUI::UICommandResultContinue)
        {
            KestUI::RegisterScriptCommands(manager);
        }
        const struct
        {
            const char* name;
            int32_t result;
        } commands[] = {{"Go", 0}, {"Skip", 1}, {"Stop", 2}, {"Odd", 3}};
        for (const auto& command : commands)
        {
            manager.RegisterCommand(new RecordingCommand(command.name, command.result,
                                                         KestUI::UICommandSignature(0, "String")));
        }
    }

    void TearDown() override
    {
        manager.Shutdown();
        Trace().clear();
    }

    // A new component of that class named name under parent (the root when
    // null).
    template <typename T = KestUI::Component>
    T* Add(const char* name, KestUI::Component* parent = nullptr)
    {
        T* component = new T();
        component->SetName(name);
        (parent != nullptr ? parent : manager.GetRoot())->AddChild(component);
        return component;
    }

    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
};

} // namespace ScriptTest
