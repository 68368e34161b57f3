// The keyboard as the accelerometer: the arrow keys tilt the device (each
// held key leans it half a g that way), and with no key held it lies flat,
// screen up. Reports reach Accelerometer::Set when the tilt changes.
#pragma once

#include <SDL2/SDL_events.h>

namespace Pelvane
{

class AccelerometerSDL
{
public:
    static constexpr float Tilt = 0.5f;

    // Returns whether the event was an arrow key this source used.
    bool HandleEvent(const SDL_Event& event);

private:
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
};

} // namespace Pelvane
