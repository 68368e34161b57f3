// The touch device for platforms that report touches on a thread of their
// own: recording a touch, clearing the touches and the frame's latch hold
// one mutex; the events are sent after it is released, from the latched copy.
#pragma once

#include "Core/Threads/Mutex.h"
#include "Platform/Touch/TouchDevice.h"

namespace Pelvane
{

class ThreadSafeTouchDevice : public TouchDevice
{
public:
    ThreadSafeTouchDevice() = default;
    ~ThreadSafeTouchDevice() override = default;

    void Update(float dt) override;
    void TouchInput(uint64_t id, uint32_t phase, float x, float y) override;
    void ClearTouches() override;

private:
    Mutex mutex;
};

} // namespace Pelvane
