/*
 * Flips a "checked" property on a tap and keeps two state children and a set of events in line
 * with it. Touch handlers only change the look and call SetChecked; the effects of a new value
 * happen in OnPropertyChanged, so a change from code or from a registered variable takes the same
 * path. The pressed flag guards the look, and the rewriting flag limits how far delegates can
 * override a new state. Children are looked up and the initial state is read once loading ends.
 */
#include "UI/Components/ComponentButtonToggle.h"

#include "Core/RegisteredVarRef.h"
#include "UI/ComponentType.h"
#include "UI/Components/ChildBinding.h"
#include "UI/PropertyValueMap.h"

namespace KestUI
{

namespace
{

const Pelvane::AsciiString kPressedAnimation("ButtonPressed");
const Pelvane::AsciiString kReleasedAnimation("ButtonReleased");
constexpr Pelvane::Colour kPressedColour{127, 127, 127, 255};

} // namespace

ComponentButtonToggle::ComponentButtonToggle()
{
    SetComponentType(&ComponentTypes::ComponentButtonToggle);
    checkedProperty = GetPropertyList(UIPT_bool).GetOrAdd<bool>("checked", false);
    ComponentPropertyList& colours = GetPropertyList(UIPT_colour);
    normalColourProperty = colours.GetOrAdd<Pelvane::Colour>("NormalStateColour", Pelvane::Colour::White);
    pressedColourProperty = colours.GetOrAdd<Pelvane::Colour>("PressedStateColour", kPressedColour);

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
    GetLoadedPropertyValue(normalColourProperty->GetName(), values);
    GetLoadedPropertyValue(pressedColourProperty->GetName(), values);
}

bool ComponentButtonToggle::IsUsable() const
{
    return IsEnabled() && GetEnabledValue() && IsInputEnabled();
}

// ---- Looks ---------------------------------------------------------------------

void ComponentButtonToggle::ShowPressed()
{
    // A repeated call must not restart the animation.
    if (pressed)
        return;
    if (HasAnimation(kPressedAnimation))
        PlayAnimation(kPressedAnimation, true);
    else
        SetColour(pressedColourProperty->GetValue());
    pressed = true;
}

void ComponentButtonToggle::ShowReleased()
{
    if (!pressed)
        return;
    // Cleared before the look changes, so another call to ShowReleased does nothing, whichever
    // handler it comes from.
    pressed = false;
    if (HasAnimation(kReleasedAnimation))
        PlayAnimation(kReleasedAnimation, true);
    else
        SetColour(normalColourProperty->GetValue());
}

// ---- Touches -------------------------------------------------------------------

void ComponentButtonToggle::HandleTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    if (!IsUsable())
    {
        handled = false;
        return;
    }
    ShowPressed();
    RequestFocus();
    handled = true;
}

void ComponentButtonToggle::HandleTouchUp(Component*, const Pelvane::Vector2&, bool& handled)
{
    const bool usable = IsUsable();
    // A touch that comes up without a press, or on a toggle that became unusable, changes no
    // state. It counts as handled only if the toggle is usable, and the flag is dropped without
    // showing the released look.
    if (!(pressed && usable))
    {
        handled = usable;
        pressed = false;
        return;
    }
    // Released before the focus goes, so if losing focus calls HandleFocusLost, its ShowReleased
    // finds nothing left to do.
    ShowReleased();
    // Without the focus the touch still ends the pressed look, but "checked" stays as it is.
    if (HasFocus())
    {
        ReleaseFocus();
        SetChecked(!IsChecked());
    }
    handled = true;
}

void ComponentButtonToggle::HandleReleaseOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    handled = true;
    ShowReleased();
    ReleaseFocus();
}

void ComponentButtonToggle::HandleMovedOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    handled = true;
    ShowReleased();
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
    // These bindings tie the child's size and drawing flags to the toggle's properties of the same
    // names.
    BindChildProperty<float>(child, "width", this, "width");
    BindChildProperty<float>(child, "height", this, "height");
    BindChildProperty<bool>(child, "drawNinePatch", this, "drawNinePatch");
    BindChildProperty<bool>(child, "originFromCenter", this, "originFromCenter");
    return child;
}

void ComponentButtonToggle::SetUpStateChildren()
{
    // A child already found is not looked up again, which also keeps its properties from being
    // bound twice.
    if (!enabledChild)
        enabledChild.Set(SetUpStateChild("enabledTexture"));
    if (!disabledChild)
        disabledChild.Set(SetUpStateChild("disabledTexture"));
    UpdateStateChildren();
}

void ComponentButtonToggle::UpdateStateChildren()
{
    // The children follow "checked", not whether the toggle itself is enabled: "enabledTexture" is
    // on while checked and "disabledTexture" while unchecked.
    const bool checked = IsChecked();
    if (Component* child = enabledChild.Get())
        child->SetEnabled(checked);
    if (Component* child = disabledChild.Get())
        child->SetEnabled(!checked);
}

void ComponentButtonToggle::ReadInitialState()
{
    const ComponentProperty* name = GetPropertyList(UIPT_string).Find("initStateVar");
    // "initStateVar" is optional. Without it, or when the variable does not resolve, "checked"
    // keeps its value.
    if (name == nullptr)
        return;
    Pelvane::RegisteredVarRef variable(static_cast<const StringProperty*>(name)->GetValue());
    if (variable.Resolve())
        SetChecked(variable.GetBool());
}

void ComponentButtonToggle::OnLoaded()
{
    ComponentVisual::OnLoaded();
    // The children come first, so they are in place if the variable read next changes "checked".
    SetUpStateChildren();
    ReadInitialState();
}

void ComponentButtonToggle::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    // Changes made during loading raise no events here; SetUpStateChildren brings the children in
    // line afterwards.
    if (!IsLoaded())
        return;
    if (property == checkedProperty)
    {
        UpdateStateChildren();
        const bool state = IsChecked();
        // Delegates receive a pointer to this copy and can veto the change by writing to it.
        bool value = state;
        onCheckChangedEvent.Raise(&value);
        // The second argument is the previous state, derived as the opposite of the new one.
        onCheckChangedEventEx.Raise(this, !state, &value);
        // If "checked" becomes true and a delegate writes false, SetChecked(false) runs this
        // method again and that inner pass raises onToggleOff. The outer pass then raises neither
        // toggle event, so listeners hear only the final state.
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
        // Turning "enabled" back on reads the variable again, so a value that changed in the
        // meantime is picked up.
        ReadInitialState();
    }
}

} // namespace KestUI
