// The pressed look that push buttons and check boxes share.
//
// While a finger holds the component it plays its "ButtonPressed" animation
// (on it and its descendants) or, without one, its "colour" becomes
// "PressedStateColour"; the release plays "ButtonReleased" or restores
// "NormalStateColour". The push button also stops the other animation of
// the pair on each change; the check box lets it run.
#pragma once

#include "Core/Colour.h"
#include "UI/ComponentProperty.h"

namespace KestUI
{

class Component;
class ComponentVisual;

class PressLook
{
public:
    // The default "PressedStateColour": white at half strength, alpha kept.
    static constexpr Pelvane::Colour kPressedColour{127, 127, 127, 255};

    // Creates "NormalStateColour" and "PressedStateColour" on the owner, in
    // that order; called by the owner's constructor where its properties
    // take them, before any other use.
    void Create(ComponentVisual& owner);

    // Enabled in the whole chain, "enabled" true and input enabled.
    static bool IsUsable(const Component& component);

    // The pressed look, only while not pressed.
    void ShowPressed(bool stopReleased);
    // The released look, only while pressed.
    void ShowReleased(bool stopPressed);

    bool IsPressed() const { return pressed; }
    // Forgets the press without changing the look.
    void Forget() { pressed = false; }

    ColourProperty* GetNormalColourProperty() const { return normalColourProperty; }
    ColourProperty* GetPressedColourProperty() const { return pressedColourProperty; }

private:
    ComponentVisual* owner = nullptr;
    ColourProperty* normalColourProperty = nullptr;
    ColourProperty* pressedColourProperty = nullptr;
    bool pressed = false;
};

} // namespace KestUI
