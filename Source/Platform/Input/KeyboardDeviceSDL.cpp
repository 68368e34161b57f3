/*
 * Translates SDL key and mouse button events into control codes and reports them to a
 * KeyboardDevice. HandleEvent picks the code through GetKeyControl or GetMouseButtonControl, and
 * an event whose code is None is left to the caller. GetKeyFromName goes the other way round, from
 * a written name to an SDL key. Nothing here keeps state between calls.
 */
#include "Platform/Input/KeyboardDeviceSDL.h"

#include "Platform/Input/InputEvent.h"
#include "Platform/Input/KeyboardDevice.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace Pelvane
{

// The range cases rely on SDL's codes and the control codes both running consecutively: SDLK_c
// gives KeyA + 2, SDLK_F5 gives KeyF1 + 4. Keypad Enter shares Return's code.
uint32_t KeyboardDeviceSDL::GetKeyControl(SDL_Keycode key)
{
    // Keys by what they say (the layout's letter), not by where they sit.
    if (key >= SDLK_a && key <= SDLK_z)
        return InputControl::KeyA + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return InputControl::Key0 + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return InputControl::KeyF1 + static_cast<uint32_t>(key - SDLK_F1);
    switch (key)
    {
    case SDLK_ESCAPE:
        return InputControl::KeyEscape;
    case SDLK_BACKSPACE:
        return InputControl::KeyBackspace;
    case SDLK_TAB:
        return InputControl::KeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return InputControl::KeyReturn;
    case SDLK_SPACE:
        return InputControl::KeySpace;
    case SDLK_PAUSE:
        return InputControl::KeyPause;
    case SDLK_LEFT:
        return InputControl::KeyLeft;
    case SDLK_RIGHT:
        return InputControl::KeyRight;
    case SDLK_UP:
        return InputControl::KeyUp;
    case SDLK_DOWN:
        return InputControl::KeyDown;
    default:
        return InputControl::None;
    }
}

SDL_Keycode KeyboardDeviceSDL::GetKeyFromName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return SDLK_UNKNOWN;
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    // SDL's codes for letters and digits are their lower-case ASCII values, so "P" becomes 'p' and
    // needs no table. A lone "F" is the letter and returns here, before the function keys are
    // looked at.
    if (name[1] == '\0' && ((first >= 'a' && first <= 'z') || (first >= '0' && first <= '9')))
        return static_cast<SDL_Keycode>(first);
    struct Named
    {
        const char* name;
        SDL_Keycode key;
    };
    static const Named named[] = {
        {"Escape", SDLK_ESCAPE}, {"Backspace", SDLK_BACKSPACE}, {"Tab", SDLK_TAB},   {"Return", SDLK_RETURN},
        {"Space", SDLK_SPACE},   {"Pause", SDLK_PAUSE},         {"Left", SDLK_LEFT}, {"Right", SDLK_RIGHT},
        {"Up", SDLK_UP},         {"Down", SDLK_DOWN},
    };
    for (const Named& n : named)
    {
        if (strcasecmp(name, n.name) == 0)
            return n.key;
    }
    if (first == 'f')
    {
        int number = 0;
        const char* end = name + std::strlen(name);
        auto [ptr, ec] = std::from_chars(name + 1, end, number);
        // The whole rest of the name must be a number from 1 to 12 without a leading zero: "F5"
        // gives SDLK_F1 + 4, while "F05", "F13" and "F5x" are unknown.
        if (ec == std::errc() && ptr == end && name[1] != '0' && number >= 1 && number <= 12)
            return static_cast<SDL_Keycode>(SDLK_F1 + number - 1);
    }
    return SDLK_UNKNOWN;
}

// SDL numbers the middle button 2 and the right one 3, the reverse of the control order, so the
// mapping is spelled out instead of computed.
uint32_t KeyboardDeviceSDL::GetMouseButtonControl(uint8_t button)
{
    switch (button)
    {
    case SDL_BUTTON_RIGHT:
        return InputControl::MouseButton1 + 1;
    case SDL_BUTTON_MIDDLE:
        return InputControl::MouseButton1 + 2;
    case SDL_BUTTON_X1:
        return InputControl::MouseButton1 + 3;
    case SDL_BUTTON_X2:
        return InputControl::MouseButton1 + 4;
    default:
        return InputControl::None;
    }
}

bool KeyboardDeviceSDL::HandleEvent(KeyboardDevice* device, const SDL_Event& event)
{
    if (device == nullptr)
        return false;
    uint32_t code = InputControl::None;
    bool down = false;
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key repeats its down event; the device already sends DOWN every frame for a held
        // key.
        if (event.key.repeat != 0)
            return false;
        code = GetKeyControl(event.key.keysym.sym);
        down = event.type == SDL_KEYDOWN;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID)
            return false;
        code = GetMouseButtonControl(event.button.button);
        down = event.type == SDL_MOUSEBUTTONDOWN;
        break;
    default:
        return false;
    }
    // Covers the left mouse button too, which GetMouseButtonControl leaves without a code.
    if (code == InputControl::None)
        return false;
    device->ButtonInput(code, down);
    return true;
}

} // namespace Pelvane
