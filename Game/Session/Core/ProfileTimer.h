// A timer that spans one start-up step: made at the top of the step under
// the step's label, it prints "PROFILE: <label> - <seconds> seconds" to the
// standard output when it goes out of scope, with the seconds the step took
// on the monotonic clock. Keep it as a named object for the whole step; a
// temporary would print about 0 at once.
//
// Tests may install a sink that receives each label and duration in place
// of the printed line. Main thread only.
#pragma once

#include <chrono>

class ScopedProfileTimer
{
public:
    using Sink = void (*)(const char* label, double seconds);

    explicit ScopedProfileTimer(const char* label);
    ~ScopedProfileTimer();
    ScopedProfileTimer(const ScopedProfileTimer&) = delete;
    ScopedProfileTimer& operator=(const ScopedProfileTimer&) = delete;

    // The seconds since construction.
    double GetElapsedSeconds() const;

    // Replaces the sink; null prints again. Returns the previous one.
    static Sink SetSink(Sink sink);

private:
    const char* label;
    std::chrono::steady_clock::time_point start;
};
