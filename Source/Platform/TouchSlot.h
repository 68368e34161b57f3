// The record of one finger in a touch device.
//
// A slot is free while its sequence is 0. Positions lie between 0 and 1 of
// the view.
#pragma once

#include <cstdint>

namespace Pelvane
{

struct TouchSlot
{
    uint64_t id;       // the platform's identity of the touch (the finger id)
    uint32_t sequence; // unique to this touch, never 0; 0 marks a free slot
    float prevX, prevY; // the position at the end of the previous frame
    float x, y;
    uint16_t down;    // 1 while the finger touches the screen
    uint16_t wasDown; // down at the end of the previous frame
    // The touch ended before any frame saw it down: it stays down for one
    // frame so that its press is reported, and is released after that.
    uint16_t endAfterFrame;

    // Ends a pending slot's frame after it has been latched.
    void EndFrame()
    {
        if (down == 0 && wasDown == 0)
        {
            id = 0;
            sequence = 0;
            return;
        }
        prevX = x;
        prevY = y;
        wasDown = down;
        if (endAfterFrame != 0)
        {
            down = 0;
            endAfterFrame = 0;
        }
    }
};

} // namespace Pelvane
