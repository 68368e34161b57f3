// The profiler switch of the debug settings: "profiler = 1" makes the
// program's profiler at start-up with five measures in milliseconds, each a
// channel and a display listener of its name:
//   "frame"    from one frame's end of render to the next;
//   "update"   the game's update sub-steps of the frame;
//   "render"   the game's render;
//   "uiUpdate" the UI's update pass;
//   "uiDraw"   the UI's draw passes of the frame, all layers together.
// Each listener shows a profile bar at value / 16.7 (a full bar is one
// frame at 60 per second) in the profiling report, which the key bound to
// "ShowProfilingReport" opens. Switched off (the shipped settings), none of
// this exists: no profiler, no listener, the key does nothing.
#pragma once

#include <cstdint>

namespace Pelvane
{
class KeyValueFile;
} // namespace Pelvane

namespace KestUI
{
class IProfilerDisplay;
} // namespace KestUI

// Reads "profiler" from the settings and, when it is on, sets everything up
// (once). True when the profiler runs.
bool SetupProfiler(const Pelvane::KeyValueFile& debugSettings);
bool IsProfilerSwitchedOn();

// The display listener of a measure's name; null while switched off or for
// another name.
KestUI::IProfilerDisplay* GetProfilerDisplay(const char* name);

// The UI passes measured by the game's UI glue.
enum class ProfilerPass : uint8_t
{
    UIUpdate,
    UIDraw,
};

// Adds the time of its scope to the pass's measure of the frame; nothing
// while the profiler is switched off.
class ProfilerPassTimer
{
public:
    explicit ProfilerPassTimer(ProfilerPass pass);
    ~ProfilerPassTimer();

    ProfilerPassTimer(const ProfilerPassTimer&) = delete;
    ProfilerPassTimer& operator=(const ProfilerPassTimer&) = delete;

private:
    ProfilerPass pass;
    int64_t start;
};
