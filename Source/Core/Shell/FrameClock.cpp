/*
 * Keeps the loop's run state and measures the time between ticks, all in one static ClockState.
 * Initialise opens the gate and copies the device identifier; Tick then reports the elapsed
 * seconds and the gate, which Stop closes. A quit request changes only the run mode, not the gate.
 */
#include "Core/Shell/FrameClock.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Time/Clock.h"

#include <string>

namespace Pelvane
{

namespace
{

struct ClockState
{
    bool running = true;
    int32_t runMode = FrameClock::RunModeRunning;
    char deviceId[FrameClock::DeviceIdCapacity] = {};
    bool ticked = false;
    uint64_t lastMicroseconds = 0;
};

ClockState clockState;

} // namespace

void FrameClock::Initialise()
{
    clockState.running = true;
    RandomGenerator::Global().Seed(0);
    // The table must exist before the fallback below reads the identifier from it.
    DeviceProperties::EnsureBuilt();
    std::string id;
    if (GetSharedDeviceId(id))
        CopyBounded(clockState.deviceId, DeviceIdCapacity, id.c_str(), "The device identifier");
    else if (const char* stored = DeviceProperties::Get(DeviceProperties::DeviceIdentifier))
        CopyBounded(clockState.deviceId, DeviceIdCapacity, stored, "The device identifier");
}

void FrameClock::Shutdown()
{
    DeviceProperties::Free();
}

bool FrameClock::Tick(float* out)
{
    const uint64_t now = MicrosecondsSinceStart();
    float dt = 0.0f;
    // Subtracted in whole microseconds before narrowing to float, so precision does not fade as
    // the program runs on: 16667 gives 0.016667.
    if (clockState.ticked)
        dt = static_cast<float>(static_cast<double>(now - clockState.lastMicroseconds) * 1e-6);
    clockState.ticked = true;
    // Stamped while stopped too, so stopped time does not pile up into one large step.
    clockState.lastMicroseconds = now;
    if (out != nullptr)
        *out = dt;
    return clockState.running;
}

void FrameClock::Stop()
{
    clockState.running = false;
}

void FrameClock::RequestQuit()
{
    clockState.runMode = RunModeQuitRequested;
}

bool FrameClock::IsRunning()
{
    return clockState.running;
}

int32_t FrameClock::GetRunMode()
{
    return clockState.runMode;
}

const char* FrameClock::GetDeviceId()
{
    return clockState.deviceId;
}

} // namespace Pelvane
