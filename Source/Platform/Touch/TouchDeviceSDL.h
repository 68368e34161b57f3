// Feeds SDL's touch and mouse events to a touch device: each SDL finger is
// one touch, identified by its finger id; the left mouse button is one more
// finger with an id of its own. Mouse events that SDL made up from touches
// (and touches made up from the mouse) are skipped so nothing arrives twice.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace Pelvane
{

class TouchDevice;

class TouchDeviceSDL
{
public:
    // The touch identity of the mouse pointer.
    static constexpr uint64_t MouseTouchId = ~0ull;

    // Hands one SDL event to device as a TouchInput call. viewWidth and
    // viewHeight (the window's size in the mouse's units) scale mouse
    // positions to 0..1; finger positions come normalised. Returns whether
    // the event was a touch the device was told of. A null device, or a
    // non-positive size for a mouse event, takes nothing.
    static bool HandleEvent(TouchDevice* device, const SDL_Event& event, int viewWidth, int viewHeight);
};

} // namespace Pelvane
