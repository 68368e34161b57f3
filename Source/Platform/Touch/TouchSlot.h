// The record of one finger in a touch device.
//
// A slot is free while its sequence is 0. Positions lie between 0 and 1 of
// the view.
//
// Besides its newest position a slot keeps the positions reported earlier in
// the same frame (the touch-down's among them), so that a frame hears of the
// whole path a finger took however many reports fell into it.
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
    // The positions reported in this frame before (x, y), oldest first. A
    // frame with more reports than this keeps the first ones and the newest.
    static constexpr uint32_t PathCapacity = 31;
    uint16_t pathCount;
    // (x, y) was reported in this frame (the touch-down's, or a move's).
    uint16_t reportedThisFrame;
    float pathX[PathCapacity];
    float pathY[PathCapacity];

    // A new report at (nx, ny): a position reported earlier in this frame
    // joins the path.
    void MoveTo(float nx, float ny)
    {
        if (nx == x && ny == y)
            return;
        if (reportedThisFrame != 0)
        {
            const uint32_t at = pathCount < PathCapacity ? pathCount++ : PathCapacity - 1;
            pathX[at] = x;
            pathY[at] = y;
        }
        x = nx;
        y = ny;
        reportedThisFrame = 1;
    }

    // Ends a pending slot's frame after it has been latched.
    void EndFrame()
    {
        pathCount = 0;
        reportedThisFrame = 0;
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
