// The engine's clocks: a monotonic tick counter with its conversions, a
// microsecond count since start, and the calendar time of now.
//
// All engine time comes through these functions. Both sources can be
// replaced, so that tests and the fixed-step mode decide what time it is: a
// replaced tick source drives GetTicks and MicrosecondsSinceStart, a replaced
// calendar source drives GetTimeSeconds and DateTime::Now. A tick is one
// nanosecond of the default (monotonic) source.
#pragma once

#include <cstdint>

namespace Pelvane
{

// Answers the current tick count in nanoseconds. It should never run
// backwards; if one does, MicrosecondsSinceStart holds its count until the
// source passes its old reading again.
using TickSource = uint64_t (*)();

// Answers the calendar time of now in seconds since 1970, UTC.
using CalendarSource = int64_t (*)();

// Installs a tick source; null restores the monotonic clock. Returns the
// previous one (null for the monotonic clock). MicrosecondsSinceStart carries
// on from its current count across the change.
TickSource SetTickSource(TickSource source);

// Installs a calendar source; null restores the C library's time. Returns the
// previous one.
CalendarSource SetCalendarSource(CalendarSource source);

uint64_t GetTicks();

double TicksToNanoseconds(uint64_t ticks);
float TicksToMicroseconds(uint64_t ticks);

// later - earlier, as a signed span: earlier stamps given the wrong way
// round give a negative span, not a wrapped-around huge one.
float ElapsedMilliseconds(uint64_t later, uint64_t earlier);
double ElapsedSeconds(uint64_t later, uint64_t earlier);

// Whole microseconds since the first call, which returns 0. Never decreases.
// Thread-safe.
uint64_t MicrosecondsSinceStart();

// Seconds since 1970, UTC.
int64_t GetTimeSeconds();

} // namespace Pelvane
