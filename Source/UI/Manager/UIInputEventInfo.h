// One input event decoded into the flags that the UI input pass tests.
//
// Built on the stack for each event the pass receives; it keeps a pointer to
// the event and does not own it, so it must not outlive the event.
#pragma once

#include <cstdint>

namespace Pelvane
{
struct InputEvent;
}

namespace KestUI
{

struct UIInputEventInfo
{
    explicit UIInputEventInfo(const Pelvane::InputEvent& inputEvent);

    const Pelvane::InputEvent* event = nullptr;
    // The body's 32-bit word that holds a button's code.
    uint32_t data = 0;
    // InputEvent::GetCode: button or axis code, 219 for a pointer, else 0.
    uint32_t code = 0;
    uint8_t pressed = 0;
    uint8_t down = 0;
    uint8_t released = 0;
    uint8_t moved = 0;
    // Touch buttons and axes, 137 to 185.
    uint8_t codeIn137To185 = 0;
    // Mouse buttons and axes, 126 to 136.
    uint8_t codeIn126To136 = 0;
    // Keys, 1 to 107.
    uint8_t codeIn1To107 = 0;
    uint8_t isPointer = 0;
    // Moves of the mouse axes X (134) and Y (135), read from the 16-bit
    // axis code.
    uint8_t movedAxis134 = 0;
    uint8_t movedAxis135 = 0;
    uint8_t movedAxis134Or135 = 0;
    uint8_t pressedIn126To136 = 0;
    uint8_t downIn126To136 = 0;
    uint8_t releasedIn126To136 = 0;
    uint8_t movedPointerAxis = 0;
    uint8_t pressedIn1To107 = 0;
    uint8_t downIn1To107 = 0;
};

} // namespace KestUI
