// The frame-time trace: with the setting "frame_time_trace" naming a file,
// each rendered frame appends one line to it,
//
//   UPDATE_US RENDER_US
//
// the wall-clock microseconds the game's update and render of that frame
// took (the update is the sum of the frame's updates). Runs compare the
// frames of a run with those of another; nothing in the game reads it.
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

class FrameTimeTrace
{
public:
    static constexpr const char* kSetting = "frame_time_trace";

    // Opens the file the setting names, when it names one.
    static void Start();
    static void Stop();

    // Brackets one update, or one render; the render's end writes the line.
    static void BeginUpdate();
    static void EndUpdate();
    static void BeginRender();
    static void EndRender();

private:
    using Clock = std::chrono::steady_clock;
    static FILE* file;
    static Clock::time_point begun;
    static int64_t updateMicros;
};
