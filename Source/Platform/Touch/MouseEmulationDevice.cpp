/*
 * Follows one touch from frame to frame and sends the matching mouse events. Update continues the
 * followed touch, ends it or takes up a new one. A new touch sends its position before PRESSED, so
 * the press happens at the right place; DOWN is sent in each frame with a finger held, and UP in
 * those without.
 */
#include "Platform/Touch/MouseEmulationDevice.h"

#include "Platform/Touch/TouchDevice.h"

namespace Pelvane
{

MouseEmulationDevice::MouseEmulationDevice(TouchDevice* device) : touchDevice(device)
{
}

void MouseEmulationDevice::Reset()
{
    // With no finger followed there is nothing to let go of, so no RELEASED will be sent.
    releaseRequested = followed != 0;
    lastX = 0.0f;
    lastY = 0.0f;
}

void MouseEmulationDevice::Update(float)
{
    frameCount += 1.0f;
    const uint32_t t = static_cast<uint32_t>(frameCount);
    float x = 0.0f;
    float y = 0.0f;

    if (followed != 0)
    {
        float dx;
        float dy;
        // Only the result of GetTouchDelta matters here; the movement sent below is worked out
        // from lastX and lastY.
        if (releaseRequested || touchDevice == nullptr || !touchDevice->GetTouchDelta(followed, &dx, &dy))
        {
            SendButtonEvent(InputControl::MouseButton1, InputEvent::RELEASED, 1.0f, t, 0);
            SendButtonEvent(InputControl::MouseButton1, InputEvent::UP, 1.0f, t, 0);
            followed = 0;
            releaseRequested = false;
            // Leaving now puts off a new finger to the next Update, so RELEASED and PRESSED never
            // fall in the same one.
            return;
        }
        touchDevice->GetTouchPosition(followed, &x, &y);
        SendAxisEvent(InputControl::MouseAxisX, InputEvent::MOVED, x, x - lastX, t, 0);
        SendAxisEvent(InputControl::MouseAxisY, InputEvent::MOVED, y, y - lastY, t, 0);
    }
    else
    {
        followed = touchDevice != nullptr ? touchDevice->GetNewestTouch() : 0;
        if (followed == 0)
        {
            SendButtonEvent(InputControl::MouseButton1, InputEvent::UP, 1.0f, t, 0);
            return;
        }
        touchDevice->GetTouchPosition(followed, &x, &y);
        // A newly taken finger moves from where it is, not from where the
        // previous finger was lifted.
        SendAxisEvent(InputControl::MouseAxisX, InputEvent::MOVED, x, 0.0f, t, 0);
        SendAxisEvent(InputControl::MouseAxisY, InputEvent::MOVED, y, 0.0f, t, 0);
        SendButtonEvent(InputControl::MouseButton1, InputEvent::PRESSED, 1.0f, t, 0);
    }
    SendButtonEvent(InputControl::MouseButton1, InputEvent::DOWN, 1.0f, t, 0);
    lastX = x;
    lastY = y;
}

} // namespace Pelvane
