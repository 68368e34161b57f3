// The push button: a nine-patch panel that turns touches into one "pressed"
// event.
//
// While a finger holds it, it looks pressed: its "ButtonPressed" animation
// plays (on it and its descendants), or, without one, "colour" becomes
// "PressedStateColour"; the release plays "ButtonReleased" or restores
// "NormalStateColour". A finger lifted over it while it is pressed and holds
// the focus activates it: the UI manager's buttonPressed listeners hear it
// first, then its own "OnButtonPressed" runs its script and, when the script
// ran to its end, its delegates. The input control "KeyName" names (for
// example "KeyA", "MouseButton2"; empty for none) activates it too, without
// the pressed look.
//
// A direct child "btnText" that is a text component is the caption: it
// takes the button's width, height, origin and "originFromCenter" and sits
// at its origin. "text", "fontSize" and "textColour" are for screens to bind
// to the caption; the button reads only "text", as its label.
//
// Subclasses change the look or the firing through ShowPressed,
// ShowReleased and Activate; the touch handlers always call them.
#pragma once

#include "Core/Math/Colour.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Buttons/PressLook.h"
#include "UI/Components/Visual/ComponentWindow.h"

#include <vector>

namespace KestUI
{

class ComponentButton;

// Delegates receive the button and a handled flag (false when raised).
using ButtonPressedEvent = ComponentEvent<ComponentButton*, bool&>;

class ComponentButton : public ComponentWindow
{
public:
    ComponentButton();
    ~ComponentButton() override;

    // Writes the label into "text".
    void SetLabel(const Pelvane::AsciiString& text) override;
    // True for an event of the control "KeyName" names.
    bool WantsInputEvent(const Pelvane::InputEvent& event) override;
    // Appends "ButtonPressed" and "ButtonReleased".
    void GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>& names) override;
    // The base's loaded values and those of "fontSize", "textColour" and
    // the two state colours.
    void CollectLoadedValues(PropertyValueMap& values) override;

    // The manager's listeners, then "OnButtonPressed".
    virtual void Activate();
    // The pressed look; nothing while already pressed.
    virtual void ShowPressed();
    // The released look; nothing while not pressed.
    virtual void ShowReleased();

    // Enabled in the whole chain, "enabled" true and input enabled.
    bool IsUsable() const;
    bool IsPressed() const { return look.IsPressed(); }
    uint32_t GetKeyCode() const { return keyCode; }
    // The label: the value of "text".
    const Pelvane::AsciiString& GetLabel() const { return textProperty->GetValue(); }
    // The bound "btnText" child; null until loaded or without one.
    Component* GetCaption() const { return caption.Get(); }

    ButtonPressedEvent onButtonPressedEvent;

private:
    void HandleTouchDown(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUp(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleReleaseOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleMovedOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleMovedInside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleKeyNameChanged(Component* component, ComponentProperty* property, bool& handled);
    void HandleLoaded(Component* component, bool& handled);
    void HandleFocusLost(Component* component, bool& handled);
    void HandleInput(Component* component, const Pelvane::InputEvent& event, bool& handled);

    // Finds and binds "btnText".
    void SetUpCaption();
    void RefreshKeyCode();

    StringProperty* textProperty = nullptr;
    StringProperty* keyNameProperty = nullptr;
    FloatProperty* fontSizeProperty = nullptr;
    ColourProperty* textColourProperty = nullptr;
    // The input code "KeyName" names; 0 for none.
    uint32_t keyCode = 0;
    PressLook look;
    ComponentRef caption;
};

} // namespace KestUI
