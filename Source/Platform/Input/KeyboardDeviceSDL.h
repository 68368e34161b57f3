// Feeds SDL's key events and the mouse's right, middle and side buttons to a
// keyboard device. The right button is MouseButton2, the middle one
// MouseButton3, the side buttons MouseButton4 and 5; the left button is a
// touch (see the GL view). Key repeats, keys without a control of their own
// and mouse events that SDL made up from touches are left alone.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace Pelvane
{

class KeyboardDevice;

class KeyboardDeviceSDL
{
public:
    // Hands one SDL event to device; whether the event was taken. A null
    // device takes nothing.
    static bool HandleEvent(KeyboardDevice* device, const SDL_Event& event);

    // The control code of an SDL key; 0 for a key without one.
    static uint32_t GetKeyControl(SDL_Keycode key);
    // The SDL key of a key name as touch scripts write it ("Escape", "P",
    // "F1", ...; any case), for the keys that have a control; SDLK_UNKNOWN
    // for any other name. Needs no video system.
    static SDL_Keycode GetKeyFromName(const char* name);
    // The control code of an SDL mouse button; 0 for the left button and
    // buttons without one.
    static uint32_t GetMouseButtonControl(uint8_t button);
};

} // namespace Pelvane
