/*
 * Turns one input event into 0-or-1 flags in a single constructor; the combined flags are built
 * from the basic ones, so those are set first.
 */
#include "UI/Manager/UIInputEventInfo.h"

#include "Platform/Input/InputEvent.h"

namespace KestUI
{

UIInputEventInfo::UIInputEventInfo(const Pelvane::InputEvent& inputEvent) : event(&inputEvent)
{
    using Pelvane::InputEvent;
    data = inputEvent.body.button.code;
    code = inputEvent.GetCode();
    const uint32_t state = inputEvent.GetState();
    pressed = (state & InputEvent::PRESSED) != 0 ? 1 : 0;
    down = (state & InputEvent::DOWN) != 0 ? 1 : 0;
    released = (state & InputEvent::RELEASED) != 0 ? 1 : 0;
    moved = (state & InputEvent::MOVED) != 0 ? 1 : 0;
    // The upper bounds are exclusive: 185 is in the first range and 186 is not. Code 0 falls in
    // none of the three.
    codeIn137To185 = code >= 137 && code < 186 ? 1 : 0;
    codeIn126To136 = code >= 126 && code < 137 ? 1 : 0;
    codeIn1To107 = code >= 1 && code < 108 ? 1 : 0;
    isPointer = code == Pelvane::InputControl::Pointer ? 1 : 0;
    if (moved != 0)
    {
        // The axis flags stay 0 unless the event moved, so a button code of 134 never reads as
        // mouse motion.
        const uint16_t axisCode = inputEvent.body.axis.code;
        movedAxis134 = axisCode == Pelvane::InputControl::MouseAxisX ? 1 : 0;
        movedAxis135 = axisCode == Pelvane::InputControl::MouseAxisY ? 1 : 0;
        movedAxis134Or135 = movedAxis134 | movedAxis135;
    }
    if (codeIn126To136 != 0)
    {
        pressedIn126To136 = pressed;
        downIn126To136 = down;
        releasedIn126To136 = released;
    }
    movedPointerAxis = movedAxis134Or135 != 0 && moved != 0 ? 1 : 0;
    if (codeIn1To107 != 0)
    {
        pressedIn1To107 = pressed;
        downIn1To107 = down;
    }
}

} // namespace KestUI
