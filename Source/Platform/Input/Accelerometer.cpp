/*
 * Holds the latest acceleration report and the one before it, shared between a source that calls
 * Set and the readers. One mutex guards all the state, so x, y and z come from the same report.
 */
#include "Platform/Input/Accelerometer.h"

namespace Pelvane
{

Accelerometer* Accelerometer::GetInstance()
{
    static Accelerometer instance;
    return &instance;
}

void Accelerometer::Set(float x, float y, float z)
{
    ScopedLock lock(mutex);
    // The old values must move first. After Set(0, 0, -1) and then Set(0.5, 0, -1), GetPrevious
    // gives (0, 0, -1).
    previous[0] = current[0];
    previous[1] = current[1];
    previous[2] = current[2];
    current[0] = x;
    current[1] = y;
    current[2] = z;
}

bool Accelerometer::Get(float* x, float* y, float* z)
{
    ScopedLock lock(mutex);
    if (!started)
    {
        Start(DefaultUpdateInterval);
    }
    *x = current[0];
    *y = current[1];
    *z = current[2];
    return true;
}

void Accelerometer::Start(float interval)
{
    ScopedLock lock(mutex);
    // The keyboard and script sources report when their values change; the
    // interval is kept for them to pace themselves by.
    updateInterval = interval;
    started = true;
}

bool Accelerometer::IsStarted() const
{
    ScopedLock lock(mutex);
    return started;
}

float Accelerometer::GetUpdateInterval() const
{
    ScopedLock lock(mutex);
    return updateInterval;
}

void Accelerometer::GetPrevious(float* x, float* y, float* z) const
{
    ScopedLock lock(mutex);
    *x = previous[0];
    *y = previous[1];
    *z = previous[2];
}

} // namespace Pelvane
