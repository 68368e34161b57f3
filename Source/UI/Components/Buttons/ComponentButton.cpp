/*
 * Turns touches, focus changes and key events into the pressed look and an activation. The
 * constructor creates the properties and hooks the handlers to the component's events; the
 * handlers leave the pressed state to PressLook, and a completed tap and a matching key both end
 * in Activate. The key code is derived from "KeyName" at loading and again when that property
 * changes on a loaded button; WantsInputEvent and HandleInput only compare against it. The caption
 * is looked up at loading alone, so a "btnText" child added later is not bound.
 */
#include "UI/Components/Buttons/ComponentButton.h"

#include "Core/Strings/StringHash.h"
#include "Platform/Input/InputEvent.h"
#include "Platform/Input/InputManager.h"
#include "UI/Components/Visual/ChildBinding.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Definitions/PropertyValueMap.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

namespace
{

const Pelvane::AsciiString kCaptionName("btnText");

} // namespace

ComponentButton::ComponentButton()
{
    SetComponentType(&ComponentTypes::ComponentButton);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& colours = GetPropertyList(UIPT_colour);
    textProperty = strings.GetOrAdd<Pelvane::AsciiString>("text", Pelvane::AsciiString());
    keyNameProperty = strings.GetOrAdd<Pelvane::AsciiString>("KeyName", Pelvane::AsciiString());
    fontSizeProperty = GetPropertyList(UIPT_float).GetOrAdd<float>("fontSize", 30.0f);
    textColourProperty = colours.GetOrAdd<Pelvane::Colour>("textColour", Pelvane::Colour::White);
    look.Create(*this);
    AddEvent(Pelvane::AsciiString("OnButtonPressed"), &onButtonPressedEvent);

    // Registered after the properties exist, because HandleKeyNameChanged compares against
    // keyNameProperty.
    onTouchDownEvent.Register({this, &ComponentButton::HandleTouchDown});
    onTouchUpEvent.Register({this, &ComponentButton::HandleTouchUp});
    onTouchUpHeldOutsideEvent.Register({this, &ComponentButton::HandleReleaseOutside});
    onTouchMovedOutsideEvent.Register({this, &ComponentButton::HandleMovedOutside});
    onTouchMovedEvent.Register({this, &ComponentButton::HandleMovedInside});
    onPropertyChangedEvent.Register({this, &ComponentButton::HandleKeyNameChanged});
    onFinishedLoadingEvent.Register({this, &ComponentButton::HandleLoaded});
    onFocusLostEvent.Register({this, &ComponentButton::HandleFocusLost});
    onInputEventEvent.Register({this, &ComponentButton::HandleInput});
}

ComponentButton::~ComponentButton() = default;

void ComponentButton::SetLabel(const Pelvane::AsciiString& text)
{
    textProperty->SetValue(text);
}

bool ComponentButton::WantsInputEvent(const Pelvane::InputEvent& event)
{
    // Code 0 stands for "no key", so it is ruled out first; otherwise an event whose code is 0
    // would match a button without a key name.
    return keyCode != 0 && event.GetCode() == keyCode;
}

void ComponentButton::GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>& names)
{
    names.push_back(Pelvane::AsciiString("ButtonPressed"));
    names.push_back(Pelvane::AsciiString("ButtonReleased"));
}

void ComponentButton::CollectLoadedValues(PropertyValueMap& values)
{
    ComponentWindow::CollectLoadedValues(values);
    // The casts give the braced list one element type; float and colour property pointers side by
    // side would not deduce to one.
    for (const ComponentProperty* property :
         {static_cast<const ComponentProperty*>(fontSizeProperty), static_cast<const ComponentProperty*>(textColourProperty),
          static_cast<const ComponentProperty*>(look.GetNormalColourProperty()),
          static_cast<const ComponentProperty*>(look.GetPressedColourProperty())})
        GetLoadedPropertyValue(property->GetName(), values);
}

bool ComponentButton::IsUsable() const
{
    return PressLook::IsUsable(*this);
}

// ---- Looks and activation ------------------------------------------------------

void ComponentButton::ShowPressed()
{
    look.ShowPressed(true);
}

void ComponentButton::ShowReleased()
{
    look.ShowReleased(true);
}

void ComponentButton::Activate()
{
    UIManager::GetInstance().buttonPressed.Fire(this);
    // Each activation starts the flag at false, and what the delegates leave in it is dropped
    // here.
    bool handled = false;
    onButtonPressedEvent.Raise(this, handled);
}

// ---- Touches, focus and keys ---------------------------------------------------

void ComponentButton::HandleTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    handled = PressLook::TouchDown(*this);
}

void ComponentButton::HandleMovedInside(Component*, const Pelvane::Vector2&, bool& handled)
{
    // Without the focus the move changes neither the look nor the handled flag.
    if (!HasFocus())
        return;
    handled = true;
    ShowPressed();
}

void ComponentButton::HandleMovedOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    PressLook::MovedOutside(*this, handled);
}

void ComponentButton::HandleTouchUp(Component*, const Pelvane::Vector2&, bool& handled)
{
    // TouchUp decides whether the tap counts. The focus is released after Activate returns, so
    // listeners must leave the button alive; the toggle releases its focus before it changes
    // state.
    if (look.TouchUp(*this, handled))
    {
        Activate();
        ReleaseFocus();
    }
}

void ComponentButton::HandleReleaseOutside(Component*, const Pelvane::Vector2&, bool& handled)
{
    PressLook::ReleasedOutside(*this, handled);
}

void ComponentButton::HandleFocusLost(Component*, bool&)
{
    ShowReleased();
}

void ComponentButton::HandleInput(Component*, const Pelvane::InputEvent& event, bool& handled)
{
    // Usability is tested here and not in WantsInputEvent, so an unusable button can still want an
    // event but does not act on it. An event that is turned down leaves the handled flag as it
    // was.
    if (!IsUsable() || keyCode == 0 || event.GetCode() != keyCode)
        return;
    handled = true;
    Activate();
}

void ComponentButton::HandleKeyNameChanged(Component*, ComponentProperty* property, bool&)
{
    // Changes before loading are skipped, since HandleLoaded works out the code from the final
    // name.
    if (property == keyNameProperty && IsLoaded())
        RefreshKeyCode();
}

void ComponentButton::RefreshKeyCode()
{
    const Pelvane::AsciiString& name = keyNameProperty->GetValue();
    // The control is looked up by the hash of its name, so "KeyA" is hashed over its 4 characters
    // and the hash gives the code. An empty name skips the lookup and yields 0, which also clears
    // the code of an earlier name.
    keyCode = name.Length() == 0
                  ? 0
                  : Pelvane::InputManager::GetControlCode(
                        Pelvane::HashString(name.CStr(), static_cast<unsigned>(name.Length())));
}

// ---- Loading and the caption ---------------------------------------------------

void ComponentButton::HandleLoaded(Component*, bool&)
{
    SetUpCaption();
    RefreshKeyCode();
}

void ComponentButton::SetUpCaption()
{
    Component* child = FindChild(kCaptionName);
    // A "btnText" child of another type is left alone: nothing is bound and GetCaption stays null.
    if (child == nullptr || !KestUI::IsOfType(child->GetComponentType(), ComponentTypeIdText))
        return;
    caption.Set(child);
    BindChildProperty<float>(child, "width", this, "width");
    BindChildProperty<float>(child, "height", this, "height");
    // The position is written once and not bound, so a later change to the caption's own position
    // is not undone from here. The property is optional: when Find gives null, the step is
    // skipped.
    if (auto* position = static_cast<Vector3Property*>(child->GetPropertyList(UIPT_vector3).Find("position")))
        position->SetValue(Pelvane::Vector3{0, 0, 0});
    BindChildProperty<Pelvane::Vector3>(child, "origin", this, "origin");
    BindChildProperty<bool>(child, "originFromCenter", this, "originFromCenter");
}

} // namespace KestUI
