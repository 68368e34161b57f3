/*
 * Flips "checked" on a completed tap and spreads each change to the state children and the events.
 * The touch handlers only set the property; OnPropertyChanged does the rest, so a tap, a call to
 * SetChecked and a value read from "initStateVar" all take the same path. Until the toggle is
 * loaded that path stops early, and OnLoaded catches up by binding the children, showing the state
 * and then reading the variable. The rewriting flag, shared between nested calls of
 * OnPropertyChanged, limits how often a delegate's answer is followed.
 */
#include "UI/Components/Buttons/ComponentButtonToggle.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "UI/Components/Visual/ChildBinding.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Definitions/PropertyValueMap.h"

namespace KestUI
{

ComponentButtonToggle::ComponentButtonToggle()
{
    // A subclass constructor runs after this one and can set its own type over it, as the radio
    // button does.
    SetComponentType(&ComponentTypes::ComponentButtonToggle);
    checkedProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("checked", false);
    look.Create(*this);
    // No pointer is kept; ReadInitialState finds the property by name each time it runs.
    GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("initStateVar", Pelvane::AsciiString());

    AddEvent(Pelvane::AsciiString("OnCheckChangedEvent"), &onCheckChangedEvent);
    AddEvent(Pelvane::AsciiString("OnCheckChangedEventEx"), &onCheckChangedEventEx);
    AddEvent(Pelvane::AsciiString("OnToggleOn"), &onToggleOn);
    AddEvent(Pelvane::AsciiString("OnToggleOff"), &onToggleOff);

    onTouchDownEvent.Register({this, &ComponentButtonToggle::HandleTouchDown});
    onTouchUpEvent.Register({this, &ComponentButtonToggle::HandleTouchUp});
    onTouchUpHeldOutsideEvent.Register({this, &ComponentButtonToggle::HandleReleaseOutside});
    onTouchMovedOutsideEvent.Register({this, &ComponentButtonToggle::HandleMovedOutside});
    onFocusLostEvent.Register({this, &ComponentButtonToggle::HandleFocusLost});
}

ComponentButtonToggle::~ComponentButtonToggle() = default;

void ComponentButtonToggle::CollectLoadedValues(PropertyValueMap& values)
{
    ComponentVisual::CollectLoadedValues(values);
    GetLoadedPropertyValue(look.GetNormalColourProperty()->GetName(), values);
    GetLoadedPropertyValue(look.GetPressedColourProperty()->GetName(), values);
}

bool ComponentButtonToggle::IsUsable() const
{
    return PressLook::IsUsable(*this);
}

// ---- Looks ---------------------------------------------------------------------

void ComponentButtonToggle::ShowPressed()
{
    look.ShowPressed(false);
}

void ComponentButtonToggle::ShowReleased()
{
    look.ShowReleased(false);
}

// ---- Touches -------------------------------------------------------------------

void ComponentButtonToggle::HandleTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    handled = PressLook::TouchDown(*this);
}

void ComponentButtonToggle::HandleTouchUp(Component*, const Pelvane::Vector2&, bool& handled)
{
    if (look.TouchUp(*this, handled))
    {
        // The focus goes first, so the check events raised by the flip run after the toggle has
        // asked to give it up.
        ReleaseFocus();
        SetChecked(!IsChecked());
    }
}

void ComponentButtonToggle::HandleReleaseOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    PressLook::ReleasedOutside(*this, handled);
}

void ComponentButtonToggle::HandleMovedOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    PressLook::MovedOutside(*this, handled);
}

void ComponentButtonToggle::HandleFocusLost(Component*, bool& handled)
{
    handled = true;
    ShowReleased();
}

// ---- State children and the state ------------------------------------------

Component* ComponentButtonToggle::SetUpStateChild(const char* path)
{
    Component* child = FindComponent(Pelvane::AsciiString(path));
    if (child == nullptr)
        return nullptr;
    BindChildProperty<float>(child, "width", this, "width");
    BindChildProperty<float>(child, "height", this, "height");
    BindChildProperty<bool>(child, "drawNinePatch", this, "drawNinePatch");
    BindChildProperty<bool>(child, "originFromCenter", this, "originFromCenter");
    return child;
}

void ComponentButtonToggle::SetUpStateChildren()
{
    // An empty reference means not found yet, or destroyed since. Testing it makes the method
    // repeatable: a child already bound is not bound a second time, and a missing one is looked
    // for again.
    if (!enabledChild)
        enabledChild.Set(SetUpStateChild("enabledTexture"));
    if (!disabledChild)
        disabledChild.Set(SetUpStateChild("disabledTexture"));
    UpdateStateChildren();
}

void ComponentButtonToggle::UpdateStateChildren()
{
    const bool checked = IsChecked();
    if (Component* child = enabledChild.Get())
        child->SetEnabled(checked);
    if (Component* child = disabledChild.Get())
        child->SetEnabled(!checked);
}

void ComponentButtonToggle::ReadInitialState()
{
    const ComponentProperty* name = GetPropertyList(UIPT_string).Find("initStateVar");
    if (name == nullptr || static_cast<const StringProperty*>(name)->GetValue().IsEmpty())
        return;
    Pelvane::RegisteredVarRef variable(static_cast<const StringProperty*>(name)->GetValue());
    // When the variable does not resolve, "checked" keeps its value instead of falling back to
    // false.
    if (variable.Resolve())
        SetChecked(variable.GetBool());
}

void ComponentButtonToggle::OnLoaded()
{
    ComponentVisual::OnLoaded();
    // The children are bound before the variable is read, so that a change it makes to "checked"
    // finds them in place.
    SetUpStateChildren();
    ReadInitialState();
}

void ComponentButtonToggle::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    // No check event is raised for values set before loading; SetUpStateChildren shows the
    // resulting state later.
    if (!IsLoaded())
        return;
    if (property == checkedProperty)
    {
        UpdateStateChildren();
        // The new state is held apart from the copy that delegates may write to, so the two can be
        // compared after both events. Both get the same pointer, so a delegate of the second event
        // sees what the first one's delegates wrote.
        const bool state = IsChecked();
        bool value = state;
        onCheckChangedEvent.Raise(&value);
        onCheckChangedEventEx.Raise(this, !state, &value);
        // Example: "checked" turns true and a delegate writes false. The values differ, so
        // SetChecked(false) re-enters this method, which raises both check events with false. If
        // the delegate now writes true, rewriting is set and the difference is ignored; the nested
        // call raises "OnToggleOff" for its own state. Back in the outer call no toggle event
        // follows, so "OnToggleOn" is not raised and the toggle ends unchecked.
        if (value != state && !rewriting)
        {
            // The rewrite raises its own events; a delegate that changes
            // that value too is not followed again, or a delegate that
            // always restores the previous state would recurse without end.
            rewriting = true;
            SetChecked(value);
            rewriting = false;
        }
        else if (state)
            onToggleOn.Raise(this);
        else
            onToggleOff.Raise(this);
    }
    else if (property == GetEnabledProperty() && GetEnabledValue())
    {
        // Enabling reads the variable again, so its value replaces a state the user has tapped in
        // since loading. Becoming disabled reads nothing.
        ReadInitialState();
    }
}

} // namespace KestUI
