// An input device that plays taps and key presses a frame at a time, as the
// touch device's mouse emulation reports them: axis moves in 0..1 of the
// view, then the button's (or key's) press and release at the next update.
#pragma once

#include "Platform/Input/InputDevice.h"
#include "Platform/Input/InputEvent.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace PelvaneTest
{

class ScriptedMouse : public Pelvane::InputDevice
{
public:
    ScriptedMouse(float viewWidth, float viewHeight) : viewWidth(viewWidth), viewHeight(viewHeight) {}

    void Init() override {}
    void Update(float) override
    {
        for (const Pelvane::InputEvent& event : std::exchange(queued, {}))
        {
            if ((event.eventType & Pelvane::InputEvent::AXIS) != 0)
                SendAxisEvent(event.body.axis.code, event.GetState(), event.body.axis.value, 0.0f, 0, 0);
            else
                SendButtonEvent(event.body.button.code, event.GetState(), 1.0f, 0, 0);
        }
    }
    uint32_t GetKind() const override { return 8; }

    // A tap at (x, y) in view pixels.
    void Tap(float x, float y)
    {
        Pelvane::InputEvent moveX;
        moveX.eventType = Pelvane::InputEvent::AXIS | Pelvane::InputEvent::MOVED;
        moveX.body.axis.code = Pelvane::InputControl::MouseAxisX;
        moveX.body.axis.value = x / viewWidth;
        Pelvane::InputEvent moveY = moveX;
        moveY.body.axis.code = Pelvane::InputControl::MouseAxisY;
        moveY.body.axis.value = y / viewHeight;
        queued = {moveX, moveY, Button(Pelvane::InputControl::MouseButton1, Pelvane::InputEvent::PRESSED),
                  Button(Pelvane::InputControl::MouseButton1, Pelvane::InputEvent::RELEASED)};
    }

    void Key(uint32_t code)
    {
        queued = {Button(code, Pelvane::InputEvent::PRESSED), Button(code, Pelvane::InputEvent::RELEASED)};
    }

private:
    static Pelvane::InputEvent Button(uint32_t code, uint32_t state)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::BUTTON | state;
        event.body.button.code = code;
        return event;
    }

    float viewWidth;
    float viewHeight;
    std::vector<Pelvane::InputEvent> queued;
};

} // namespace PelvaneTest
