// The run/stop gate of the frame loop's update sub-steps, with the quit
// request. Not a rate limiter: while stopped, frames still render.
//
// One static object. The game's system initialisation calls Initialise,
// which also restarts the global random sequence from state 0, so that every
// run draws the same numbers.
#pragma once

#include <cstdint>

namespace Pelvane
{

class FrameClock
{
public:
    static constexpr int32_t RunModeRunning = 3;
    static constexpr int32_t RunModeQuitRequested = 2;
    static constexpr uint32_t DeviceIdCapacity = 128;

    static void Initialise();
    // Frees the device-property table.
    static void Shutdown();
    // Seconds since the previous Tick into *out (0 for the program's first;
    // out may be null); returns whether the update sub-step may run.
    static bool Tick(float* out);
    static void Stop();
    static void RequestQuit();

    static bool IsRunning();
    static int32_t GetRunMode();
    static const char* GetDeviceId();
};

} // namespace Pelvane
