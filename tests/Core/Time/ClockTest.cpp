/*
 * Checks tick conversions, the microsecond count since start and the calendar breakdown. Fake
 * sources are plain functions reading namespace variables, so a test moves time by changing a
 * variable. Installing a source returns the one it replaces, with null standing for the real
 * clock, and each test that installs one puts null back. The microsecond count is shared by the
 * whole process, so tests compare it with an earlier reading, except for the one that runs in a
 * fresh process.
 */
#include "Core/Time/Clock.h"
#include "Core/Time/DateTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

using namespace Pelvane;

namespace
{
std::atomic<uint64_t> fakeTicks{0};
uint64_t FakeTicks()
{
    return fakeTicks.load();
}

int64_t fakeSeconds = 0;
int64_t FakeSeconds()
{
    return fakeSeconds;
}
} // namespace

TEST(Clock, Conversions)
{
    EXPECT_EQ(ElapsedMilliseconds(123456789, 123456789), 0.0f);
    // The later stamp comes first: 3500000 - 1000000 is 2500000 ticks of one nanosecond, or 2.5
    // ms.
    EXPECT_FLOAT_EQ(ElapsedMilliseconds(3500000, 1000000), 2.5f);
    // Stamps the wrong way round give a negative span, not 18 billion seconds.
    EXPECT_FLOAT_EQ(ElapsedMilliseconds(1000000, 3500000), -2.5f);
    EXPECT_DOUBLE_EQ(ElapsedSeconds(7000000000ull, 1000000000ull), 6.0);
    EXPECT_DOUBLE_EQ(ElapsedSeconds(1000000000ull, 7000000000ull), -6.0);
    EXPECT_DOUBLE_EQ(TicksToNanoseconds(1500), 1500.0);
    EXPECT_FLOAT_EQ(TicksToMicroseconds(1500), 1.5f);
}

TEST(Clock, ReplacedTickSourceDrivesTicksAndTheStartCount)
{
    fakeTicks = 50000000000ull;
    TickSource previous = SetTickSource(FakeTicks);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(GetTicks(), 50000000000ull);

    // Taken as a base, since earlier tests may already have advanced the count.
    uint64_t start = MicrosecondsSinceStart();
    fakeTicks += 5000;
    EXPECT_EQ(MicrosecondsSinceStart(), start + 5);
    fakeTicks += 999; // whole microseconds only
    EXPECT_EQ(MicrosecondsSinceStart(), start + 5);
    // Completes 6000 ticks since the base, so the 999 left over at the previous reads were not
    // lost.
    fakeTicks += 1;
    EXPECT_EQ(MicrosecondsSinceStart(), start + 6);
    // A source that runs backwards cannot take the count back.
    fakeTicks -= 1000000;
    EXPECT_EQ(MicrosecondsSinceStart(), start + 6);

    // Back on the real clock the count carries on from where it was.
    EXPECT_EQ(SetTickSource(nullptr), FakeTicks);
    uint64_t resumed = MicrosecondsSinceStart();
    EXPECT_GE(resumed, start + 6);
    // Ten seconds of slack allow for a slow machine.
    EXPECT_LT(resumed, start + 6 + 10000000); // not a jump by the real uptime
}

TEST(ClockDeathTest, FirstMicrosecondCountIsZero)
{
    // Run in a fresh process, where nothing has read the count yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, which can report its result only through the exit code.
    EXPECT_EXIT(
        {
            uint64_t first = MicrosecondsSinceStart();
            std::exit(first == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Clock, ConcurrentReadersNeverSeeTheCountDecrease)
{
    std::vector<std::thread> threads;
    std::atomic<int> decreases{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            uint64_t last = MicrosecondsSinceStart();
            for (int i = 0; i < 20000; ++i)
            {
                uint64_t now = MicrosecondsSinceStart();
                if (now < last)
                    ++decreases;
                // Updated after a drop too, so one step back is counted once and not on every
                // later read.
                last = now;
            }
        });
    // All threads must have finished before the total is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(decreases.load(), 0);
}

TEST(DateTime, NowBreaksDownTheCalendarSource)
{
    fakeSeconds = 951831930; // 2000-02-29 13:45:30 UTC, a Tuesday
    EXPECT_EQ(SetCalendarSource(FakeSeconds), nullptr);
    EXPECT_EQ(GetTimeSeconds(), 951831930);

    DateTime utc;
    ASSERT_TRUE(DateTime::Now(utc, 0));
    EXPECT_EQ(utc.isLocal, 0);
    EXPECT_EQ(utc.seconds, 30);
    EXPECT_EQ(utc.minutes, 45);
    EXPECT_EQ(utc.hours, 13);
    EXPECT_EQ(utc.dayOfMonth, 29);
    // Months count from 0, so 1 is February; the day of the year does too, giving 31 + 28 = 59.
    EXPECT_EQ(utc.month, 1);
    EXPECT_EQ(utc.yearsSince1900, 100);
    EXPECT_EQ(utc.dayOfWeek, 2);
    EXPECT_EQ(utc.dayOfYear, 59);
    EXPECT_EQ(utc.daylightSaving, 0);

    DateTime local;
    ASSERT_TRUE(DateTime::Now(local, 1));
    std::time_t when = 951831930;
    std::tm expected{};
    // The expected values come from the C library, so the check holds in any time zone.
    localtime_r(&when, &expected);
    EXPECT_EQ(local.isLocal, 1);
    EXPECT_EQ(local.hours, expected.tm_hour);
    EXPECT_EQ(local.dayOfMonth, expected.tm_mday);

    // Before 1970 the sign is kept.
    fakeSeconds = -1;
    // One second before the epoch is 1969-12-31 23:59:59 UTC.
    ASSERT_TRUE(DateTime::Now(utc, 0));
    EXPECT_EQ(utc.yearsSince1900, 69);
    EXPECT_EQ(utc.hours, 23);
    EXPECT_EQ(utc.seconds, 59);

    EXPECT_EQ(SetCalendarSource(nullptr), FakeSeconds);
    int64_t now = GetTimeSeconds();
    // The two clocks are read one after the other and may straddle a second boundary.
    EXPECT_LE(std::llabs(now - static_cast<int64_t>(std::time(nullptr))), 1);
}
