/*
 * Tracks which arrow keys are held and passes the resulting tilt to the shared Accelerometer on
 * each press or release.
 */
#include "Platform/Input/AccelerometerSDL.h"

#include "Platform/Input/Accelerometer.h"

namespace Pelvane
{

bool AccelerometerSDL::HandleEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
    {
        return false;
    }
    const bool pressed = event.type == SDL_KEYDOWN;
    switch (event.key.keysym.sym)
    {
    case SDLK_LEFT:
        left = pressed;
        break;
    case SDLK_RIGHT:
        right = pressed;
        break;
    case SDLK_UP:
        up = pressed;
        break;
    case SDLK_DOWN:
        down = pressed;
        break;
    default:
        return false;
    }
    // Auto-repeat of a held key leaves the tilt unchanged, so it is consumed without a report.
    if (event.key.repeat == 0)
    {
        // Opposite keys cancel out: left and right together give 0.5 - 0.5 = 0.
        const float x = (right ? Tilt : 0.0f) - (left ? Tilt : 0.0f);
        const float y = (up ? Tilt : 0.0f) - (down ? Tilt : 0.0f);
        Accelerometer::GetInstance()->Set(x, y, -1.0f);
    }
    return true;
}

} // namespace Pelvane
