/*
 * Translates SDL finger and left-button mouse events into TouchInput calls. HandleEvent picks the
 * phase and drops the events it does not want, Mouse scales window positions by the view size, and
 * both paths clamp to 0 to 1. Nothing is kept between calls: the device itself works out whether a
 * report begins a touch or moves one.
 */
#include "Platform/Touch/TouchDeviceSDL.h"

#include "Platform/Touch/TouchDevice.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>

namespace Pelvane
{

namespace
{

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

bool Mouse(TouchDevice* device, uint32_t phase, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    // The casts avoid an integer division: 400 of 800 gives 0.5, not 0. A drag past the left edge,
    // say at -20, is clamped to 0.
    device->TouchInput(TouchDeviceSDL::MouseTouchId, phase, Clamp01(static_cast<float>(x) / static_cast<float>(width)),
                       Clamp01(static_cast<float>(y) / static_cast<float>(height)));
    return true;
}

} // namespace

bool TouchDeviceSDL::HandleEvent(TouchDevice* device, const SDL_Event& event, int viewWidth, int viewHeight)
{
    if (device == nullptr)
    {
        return false;
    }
    switch (event.type)
    {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        const SDL_TouchFingerEvent& finger = event.tfinger;
        if (finger.touchId == SDL_MOUSE_TOUCHID)
        {
            return false;
        }
        const uint32_t phase = event.type == SDL_FINGERUP ? TouchDevice::PhaseEnded : TouchDevice::PhaseMoved;
        device->TouchInput(static_cast<uint64_t>(finger.fingerId), phase, Clamp01(finger.x), Clamp01(finger.y));
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
        {
            return false;
        }
        return Mouse(device, event.type == SDL_MOUSEBUTTONDOWN ? TouchDevice::PhaseMoved : TouchDevice::PhaseEnded,
                     event.button.x, event.button.y, viewWidth, viewHeight);
    case SDL_MOUSEMOTION:
        // Without the button test a hovering pointer would begin a touch, since the device starts
        // one for a move it cannot match.
        if (event.motion.which == SDL_TOUCH_MOUSEID || (event.motion.state & SDL_BUTTON_LMASK) == 0)
        {
            return false;
        }
        return Mouse(device, TouchDevice::PhaseMoved, event.motion.x, event.motion.y, viewWidth, viewHeight);
    default:
        return false;
    }
}

} // namespace Pelvane
