#include "Platform/Touch/ThreadSafeTouchDevice.h"

namespace Pelvane
{

void ThreadSafeTouchDevice::Update(float)
{
    {
        ScopedLock lock(mutex);
        LatchFrame();
    }
    // Listeners run outside the lock, so one may block on the platform thread
    // without holding it up.
    SendEvents();
}

void ThreadSafeTouchDevice::TouchInput(uint64_t id, uint32_t phase, float x, float y)
{
    ScopedLock lock(mutex);
    TouchDevice::TouchInput(id, phase, x, y);
}

void ThreadSafeTouchDevice::ClearTouches()
{
    ScopedLock lock(mutex);
    TouchDevice::ClearTouches();
}

} // namespace Pelvane
