// Reports one finger of a touch device as mouse button 1 with the mouse X
// and Y axes, so that code written for a single pointer works on a touch
// screen.
//
// It takes up the newest finger when it has none and keeps that finger until
// it is lifted, even when newer fingers arrive. Its Update must run after the
// touch device's in the same frame.
#pragma once

#include "Platform/Input/InputDevice.h"

#include <cstdint>

namespace Pelvane
{

class TouchDevice;

class MouseEmulationDevice : public InputDevice
{
public:
    static constexpr uint32_t Kind = 8;

    // touchDevice must outlive this device.
    explicit MouseEmulationDevice(TouchDevice* touchDevice);
    ~MouseEmulationDevice() override = default;

    void Init() override {}
    void Update(float dt) override;
    // Lets go of the followed finger; the next Update reports its release.
    void Reset() override;
    uint32_t GetKind() const override { return Kind; }

    uint32_t GetFollowed() const { return followed; }

private:
    TouchDevice* touchDevice;
    uint32_t followed = 0;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float frameCount = 0.0f;
    bool releaseRequested = false;
};

} // namespace Pelvane
