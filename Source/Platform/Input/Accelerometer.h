// The device's acceleration, read directly by the game (it produces no input
// events). A platform source reports values with Set; here that is the
// keyboard (AccelerometerSDL) or a script. Set and Get may run on different
// threads.
#pragma once

#include "Core/Threads/Mutex.h"

namespace Pelvane
{

class Accelerometer
{
public:
    static constexpr float DefaultUpdateInterval = 0.2f;

    // Created, zeroed, on first use.
    static Accelerometer* GetInstance();

    // Called by the platform source with each report.
    void Set(float x, float y, float z);
    // Writes the latest report ((0, 0, 0) before the first) and returns true.
    // The first call starts the platform updates.
    bool Get(float* x, float* y, float* z);
    // Starts the platform reports at the given interval in seconds.
    void Start(float interval);

    bool IsStarted() const;
    float GetUpdateInterval() const;
    void GetPrevious(float* x, float* y, float* z) const;

private:
    Accelerometer() = default;

    mutable Mutex mutex;
    float previous[3] = {0.0f, 0.0f, 0.0f};
    float current[3] = {0.0f, 0.0f, 0.0f};
    float updateInterval = 0.0f;
    bool started = false;
};

} // namespace Pelvane
