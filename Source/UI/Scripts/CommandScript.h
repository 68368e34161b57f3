// Command scripts: ordered command calls run on behalf of one component.
//
// Every named event of a component and every event key of an animation
// carries one. The script has a flat conditional form: a command that answers
// Skip passes over the following lines up to the next "else" or "endif";
// "else" toggles between running and skipping; "exit" ends the script. There
// is one state for the whole script and no nesting.
//
// Rule: main thread only. A script is filled while its component is built or
// cloned and not changed afterwards.
#pragma once

#include "UI/Scripts/IUICommand.h"
#include "UI/Scripts/UICommandCall.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class Component;

class CommandScript
{
public:
    CommandScript() = default;
    explicit CommandScript(Component* scriptOwner) : owner(scriptOwner) {}
    virtual ~CommandScript() = default;

    CommandScript(const CommandScript&) = default;
    CommandScript& operator=(const CommandScript&) = default;

    void SetOwner(Component* component) { owner = component; }
    Component* GetOwner() const { return owner; }

    // Appends a copy of the call.
    void AddCall(const UICommandCall& call) { calls.push_back(call); }
    uint32_t GetCallCount() const { return static_cast<uint32_t>(calls.size()); }
    // index must be below GetCallCount.
    const UICommandCall& GetCall(uint32_t index) const { return calls[index]; }

    // Runs the lines in order: 1 when the last line was passed, 0 when the
    // script stopped (a command answered Stop, or "exit" outside a skip). A
    // script without calls answers 1.
    virtual int32_t Run();

    // Carries one call out through the UI manager's command registry with
    // the owner and the call's arguments, and answers the command's result
    // (Stop for a name that is not registered or an argument count outside
    // the command's range).
    int32_t ExecuteCall(const UICommandCall& call);

private:
    std::vector<UICommandCall> calls;
    Component* owner = nullptr;
};

} // namespace KestUI
