// The script commands the UI library registers with the UI manager: setting
// properties, playing and stopping animations, showing and removing screens,
// messages, sounds, layout, triggers, resets, and the debug tools.
//
// Commands keep no state between calls. Relative component paths ("this",
// "parent", "parentscreen") need a running component; without one they find
// nothing. A command whose target is not found does nothing and answers
// Continue, except IsAnimFinished, which answers Stop.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Manager/UIMessage.h"
#include "UI/Scripts/UICommand.h"
#include "UI/Values/UIValue.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class UIManager;

// Creates the library's 25 commands and registers each with the manager, in
// their fixed order. The manager owns them from then on.
void RegisterScriptCommands(UIManager& manager);
void RegisterScriptCommands();

// The payload of a message sent by the SendMessage command.
class UIMessageDataText : public UIMessagePayload
{
public:
    explicit UIMessageDataText(const Pelvane::AsciiString& messageText) : text(messageText) {}

    virtual Pelvane::AsciiString GetText() const { return text; }

private:
    Pelvane::AsciiString text;
};

// The property of that name (ASCII case ignored) in the component's list of
// the type; null when there is none.
ComponentProperty* FindTypedProperty(Component* component, uint32_t typeId, const Pelvane::AsciiString& name);

// Sets the property of that name in the component's list of T's type;
// false when there is none (or no component).
template <typename T>
bool SetTypedProperty(Component* component, const Pelvane::AsciiString& name, const T& value)
{
    ComponentProperty* property = FindTypedProperty(component, UIValueTraits<T>::kTypeId, name);
    if (property == nullptr)
    {
        return false;
    }
    static_cast<TypedComponentProperty<T>*>(property)->SetValue(value);
    return true;
}

// Sets the property of type T named by the second argument, on the component
// at the first argument's path, to the third argument read as a T. A
// component without a property of that name and type is left alone.
template <typename T>
class UICommandSetProperty final : public IUICommand
{
public:
    UICommandSetProperty(const char* commandName, const char* valueKind)
        : name(commandName), kinds{"Component", "Property", valueKind}
    {
    }

    Pelvane::AsciiString GetName() const override { return name; }
    uint32_t GetParameterCount() const override { return 3u | (3u << 16); }
    const Pelvane::AsciiString* GetParameterTypes(uint32_t& count) const override
    {
        count = 3;
        return kinds;
    }

    UICommandResult Execute(Component* owner, const std::vector<Pelvane::AsciiString>& arguments) override
    {
        if (arguments.size() < 3)
        {
            return UICommandResultContinue;
        }
        Component* target = ResolveComponentArgument(owner, arguments[0]);
        if (target == nullptr)
        {
            return UICommandResultContinue;
        }
        SetTypedProperty(target, arguments[1], UIValueTraits<T>::Parse(arguments[2].CStr()));
        return UICommandResultContinue;
    }

private:
    Pelvane::AsciiString name;
    Pelvane::AsciiString kinds[3];
};

// Hides a screen (false for a component that is not one); with nextScreen,
// FinishScreenTransition (nextScreen) runs once the screen has hidden.
bool HideScreen(Component* screen, const Pelvane::AsciiString* nextScreen);
// ComponentTrigger::Fire; false for a component that is not a trigger.
bool FireTrigger(Component* trigger);
// Component::StopAnimation; false for a null component.
bool StopComponentAnimation(Component* component, const Pelvane::AsciiString& name, bool recursive);

// The second half of TransitionToScreen, once the first screen has hidden:
// enables the screen at the path, or displays the screen of that name and
// enables it.
void FinishScreenTransition(const Pelvane::AsciiString& nextScreen);

} // namespace KestUI
