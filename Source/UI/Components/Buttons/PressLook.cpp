/*
 * Switches an owner between a pressed and a released look, through an animation if it has one and
 * through its colour if not. Create must run before ShowPressed or ShowReleased, which use the
 * owner and colour properties it stores. Those two share the pressed flag, so repeating either
 * call has no effect.
 */
#include "UI/Components/Buttons/PressLook.h"

#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

namespace
{

const Pelvane::AsciiString kPressedAnimation("ButtonPressed");
const Pelvane::AsciiString kReleasedAnimation("ButtonReleased");

} // namespace

void PressLook::Create(ComponentVisual& visual)
{
    owner = &visual;
    ComponentPropertyList& colours = owner->GetPropertyList(UIPT_colour);
    normalColourProperty = colours.GetOrAdd<Pelvane::Colour>("NormalStateColour", Pelvane::Colour::White);
    pressedColourProperty = colours.GetOrAdd<Pelvane::Colour>("PressedStateColour", kPressedColour);
}

bool PressLook::IsUsable(const Component& component)
{
    return component.IsEnabled() && component.GetEnabledValue() && component.IsInputEnabled();
}

void PressLook::ShowPressed(bool stopReleased)
{
    if (pressed)
        return;
    if (stopReleased && owner->HasAnimation(kReleasedAnimation))
        owner->StopAnimation(kReleasedAnimation, true);
    // The choice is made separately for each look, so an owner with only one of the two animations
    // uses a colour for the other.
    if (owner->HasAnimation(kPressedAnimation))
        owner->PlayAnimation(kPressedAnimation, true);
    else
        owner->SetColour(pressedColourProperty->GetValue());
    pressed = true;
}

void PressLook::ShowReleased(bool stopPressed)
{
    if (!pressed)
        return;
    pressed = false;
    if (stopPressed && owner->HasAnimation(kPressedAnimation))
        owner->StopAnimation(kPressedAnimation, true);
    if (owner->HasAnimation(kReleasedAnimation))
        owner->PlayAnimation(kReleasedAnimation, true);
    else
        owner->SetColour(normalColourProperty->GetValue());
}

} // namespace KestUI
