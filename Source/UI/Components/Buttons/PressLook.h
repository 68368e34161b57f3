// The pressed look that push buttons and check boxes share.
//
// While a finger holds the component it plays its "ButtonPressed" animation
// (on it and its descendants) or, without one, its "colour" becomes
// "PressedStateColour"; the release plays "ButtonReleased" or restores
// "NormalStateColour". The push button also stops the other animation of
// the pair on each change; the check box lets it run.
#pragma once

#include "Core/Math/Colour.h"
#include "UI/ComponentBase/ComponentProperty.h"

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

    // The touch handling both share. Owner gives IsUsable, its own
    // ShowPressed/ShowReleased (which subclasses may change) and focus.

    // A touch down on a usable owner presses it and takes focus; false
    // (not handled) on one that isn't usable.
    template <class Owner>
    static bool TouchDown(Owner& owner);
    // Ends a touch on the owner: sets handled and shows it released. True
    // when it ended a press the owner holds focus for: the owner then acts
    // and lets focus go.
    template <class Owner>
    bool TouchUp(Owner& owner, bool& handled);
    // A finger that leaves, or lifts off outside, shows the released look;
    // lifting off outside also lets focus go.
    template <class Owner>
    static void MovedOutside(Owner& owner, bool& handled);
    template <class Owner>
    static void ReleasedOutside(Owner& owner, bool& handled);

    ColourProperty* GetNormalColourProperty() const { return normalColourProperty; }
    ColourProperty* GetPressedColourProperty() const { return pressedColourProperty; }

private:
    ComponentVisual* owner = nullptr;
    ColourProperty* normalColourProperty = nullptr;
    ColourProperty* pressedColourProperty = nullptr;
    bool pressed = false;
};

template <class Owner>
bool PressLook::TouchDown(Owner& owner)
{
    if (!owner.IsUsable())
        return false;
    owner.ShowPressed();
    owner.RequestFocus();
    return true;
}

template <class Owner>
bool PressLook::TouchUp(Owner& owner, bool& handled)
{
    const bool usable = owner.IsUsable();
    if (!(pressed && usable))
    {
        handled = usable;
        Forget();
        return false;
    }
    owner.ShowReleased();
    handled = true;
    return owner.HasFocus();
}

template <class Owner>
void PressLook::MovedOutside(Owner& owner, bool& handled)
{
    handled = true;
    owner.ShowReleased();
}

template <class Owner>
void PressLook::ReleasedOutside(Owner& owner, bool& handled)
{
    handled = true;
    owner.ShowReleased();
    owner.ReleaseFocus();
}

} // namespace KestUI
