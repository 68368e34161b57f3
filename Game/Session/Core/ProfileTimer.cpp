/*
 * The constructor notes a start time; the destructor measures once and reports either to the
 * shared sink pointer or to standard output.
 */
#include "Game/Session/Core/ProfileTimer.h"

#include <cstdio>

namespace
{
ScopedProfileTimer::Sink currentSink = nullptr;
}

// The label's pointer is kept, not copied, so its text must outlive the timer.
ScopedProfileTimer::ScopedProfileTimer(const char* label)
    : label(label != nullptr ? label : ""), start(std::chrono::steady_clock::now())
{
}

ScopedProfileTimer::~ScopedProfileTimer()
{
    // Read first, so that the time spent reporting is not counted.
    const double seconds = GetElapsedSeconds();
    if (currentSink != nullptr)
    {
        currentSink(label, seconds);
        return;
    }
    std::printf("PROFILE: %s - %f seconds\n", label, seconds);
    // Scripts reading the output of a run wait for these lines.
    std::fflush(stdout);
}

double ScopedProfileTimer::GetElapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ScopedProfileTimer::Sink ScopedProfileTimer::SetSink(Sink sink)
{
    const Sink previous = currentSink;
    currentSink = sink;
    return previous;
}
