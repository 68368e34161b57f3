// The keyboard, and the mouse's buttons other than the left one (which is a
// touch), as one input device: each key or button is a BUTTON control.
//
// The platform reports a key going down or up with ButtonInput at any time;
// the frame's Update sends, for each control that changed or is held:
//   went down:              PRESSED, DOWN
//   held from before:       DOWN
//   went up:                RELEASED, UP
//   down and up between two frames: PRESSED, DOWN, RELEASED, UP
// so a tap shorter than a frame is not lost. An idle key sends nothing (the
// touch slots' UP of every frame has no use for a hundred keys). Events go
// out in control-code order, time-stamped with the device's frame count.
// Recording and the frame's latch hold one mutex, so the platform may report
// from a thread of its own.
#pragma once

#include "Core/Threads/Mutex.h"
#include "Platform/Input/InputDevice.h"

#include <cstdint>
#include <map>

namespace Pelvane
{

class KeyboardDevice : public InputDevice
{
public:
    static constexpr uint32_t Kind = 2;
    static constexpr int32_t kMaxWheelNotches = 1000;

    KeyboardDevice() = default;
    // Stops being the current keyboard when it is.
    ~KeyboardDevice() override;

    // The keyboard the platform reports to, or null.
    static KeyboardDevice* GetInstance();
    static void SetInstance(KeyboardDevice* device);

    void Init() override {}
    void Update(float dt) override;
    // Forgets every key: held keys read up from now on, with no RELEASED.
    void Reset() override;
    uint32_t GetKind() const override { return Kind; }

    // Records that the control (a key or mouse button code) went down or up.
    // A report that repeats the current state changes nothing.
    void ButtonInput(uint32_t code, bool down);
    // Records wheel notches (positive away from the user) with the pointer
    // at (x, y), 0 to 1 across and down the view. The frame's notches reach
    // the input pass summed, as one event at the last position.
    void WheelInput(int32_t notches, float x, float y);

private:
    struct Key
    {
        bool down = false;    // now
        bool wasDown = false; // at the end of the previous frame
        uint32_t presses = 0; // since the previous frame
        uint32_t releases = 0;
    };

    void Send(uint32_t code, const Key& key);

    Mutex mutex;
    std::map<uint32_t, Key> pending;
    std::map<uint32_t, Key> latched;
    int32_t wheelNotches = 0;
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    uint32_t frameCount = 0;
};

} // namespace Pelvane
