/*
 * Reads time from replaceable sources held as atomic function pointers, where null selects the
 * system clock. Tick readers load the pointer without a lock. The microsecond count also takes the
 * counter's mutex, which a change of tick source holds too, so the count and the source it is
 * based on change together. Calendar time goes through its own pointer and touches none of that
 * state.
 */
#include "Core/Time/Clock.h"

#include "Core/Threads/Mutex.h"

#include <atomic>
#include <ctime>

namespace Pelvane
{

namespace
{

std::atomic<TickSource> tickSource{nullptr};
std::atomic<CalendarSource> calendarSource{nullptr};

uint64_t MonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The count since start is kept as the count reached when the current
// source took over plus that source's ticks since then, so that a change of
// source neither jumps nor rewinds it.
struct StartCounter
{
    Mutex mutex;
    bool started = false;
    uint64_t baseTicks = 0;
    uint64_t baseMicroseconds = 0;
    uint64_t lastMicroseconds = 0;

    // The caller must hold mutex. With baseTicks 5000 and baseMicroseconds 0, a reading of 7999
    // gives 2999 / 1000 = 2; a reading at or below baseTicks adds nothing rather than wrapping.
    uint64_t ReadLocked(uint64_t ticks)
    {
        if (!started)
        {
            started = true;
            baseTicks = ticks;
            return 0;
        }
        uint64_t count = baseMicroseconds;
        if (ticks > baseTicks)
            count += (ticks - baseTicks) / 1000; // ticks are nanoseconds
        if (count > lastMicroseconds)
            lastMicroseconds = count;
        return lastMicroseconds;
    }
};

// Never destroyed, so that code running during exit can still read it.
StartCounter& Counter()
{
    static StartCounter* counter = new StartCounter;
    return *counter;
}

} // namespace

TickSource SetTickSource(TickSource source)
{
    StartCounter& counter = Counter();
    ScopedLock lock(counter.mutex);
    if (counter.started)
    {
        // The old source must be read before the swap, and the new one supplies the base for later
        // differences, since their tick values need not be related.
        counter.baseMicroseconds = counter.ReadLocked(GetTicks());
        counter.baseTicks = source != nullptr ? source() : MonotonicTicks();
    }
    return tickSource.exchange(source);
}

CalendarSource SetCalendarSource(CalendarSource source)
{
    return calendarSource.exchange(source);
}

uint64_t GetTicks()
{
    TickSource source = tickSource.load(std::memory_order_acquire);
    return source != nullptr ? source() : MonotonicTicks();
}

double TicksToNanoseconds(uint64_t ticks)
{
    return static_cast<double>(ticks);
}

float TicksToMicroseconds(uint64_t ticks)
{
    return static_cast<float>(TicksToNanoseconds(ticks) / 1000.0);
}

float ElapsedMilliseconds(uint64_t later, uint64_t earlier)
{
    // 3000000 - 5000000 wraps in unsigned arithmetic, and the signed cast turns it back into
    // -2000000, which is -2 ms.
    double span = static_cast<double>(static_cast<int64_t>(later - earlier));
    return static_cast<float>(span / 1e6);
}

double ElapsedSeconds(uint64_t later, uint64_t earlier)
{
    double span = static_cast<double>(static_cast<int64_t>(later - earlier));
    return span * 1e-9;
}

uint64_t MicrosecondsSinceStart()
{
    StartCounter& counter = Counter();
    ScopedLock lock(counter.mutex);
    return counter.ReadLocked(GetTicks());
}

int64_t GetTimeSeconds()
{
    CalendarSource source = calendarSource.load(std::memory_order_acquire);
    if (source != nullptr)
        return source();
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace Pelvane
