// The touch set the platform hands the hub's TouchesEvent: the touch that
// changed and every touch down at that moment, the changed one included
// with its own phase, in the window's pixels (origin top left, y down).
#pragma once

#include <cstdint>

namespace Pelvane
{

struct TouchPoint
{
    uint64_t identity = 0;
    float x = 0.0f;
    float y = 0.0f;
    double time = 0.0; // seconds, from the tick clock
    int32_t phase = 0; // ApplicationEvents::TouchPhase*
};

struct TouchSet
{
    static constexpr int32_t MaxTouches = 16;

    TouchPoint changed;
    // Every touch of the event in the order they went down.
    TouchPoint touches[MaxTouches];
    int32_t count = 0;
    // The view's bounds: the window's size in pixels.
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    double time = 0.0; // the event's time stamp, seconds
};

} // namespace Pelvane
