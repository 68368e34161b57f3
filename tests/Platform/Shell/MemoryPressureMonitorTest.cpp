/*
 * Polls the memory pressure monitor through a temporary file laid out like the kernel's and feeds
 * its parser literal strings. The polling test rewrites the file before each reading and passes
 * the time in by hand, so the result hangs on the pairs of time and total alone and nothing
 * sleeps. Its steps share one monitor, whose last reading and last warning carry over from one to
 * the next.
 */
#include "Platform/Shell/MemoryPressureMonitor.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Pelvane;

namespace
{

// Times are in microseconds, as the file's total is: 150000 more in the total over one Second is
// 15 %.
constexpr uint64_t Second = 1000000;

void WritePressure(const std::string& path, uint64_t someTotal)
{
    // The stream is a temporary, closed at the end of the statement, so the next Poll finds the
    // whole text. The "full" line has a total of its own, 7, which must not be taken for the
    // stall.
    std::ofstream(path, std::ios::trunc) << "some avg10=1.00 avg60=0.50 avg300=0.10 total=" << someTotal
                                         << "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=7\n";
}

TEST(MemoryPressureMonitor, WarnsWhenTasksWaitedForMemoryAndThenKeepsQuietForAWhile)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("pressure-" + std::to_string(getpid()))).string();
    WritePressure(path, 1000);
    MemoryPressureMonitor monitor(path);
    ASSERT_TRUE(monitor.IsAvailable());

    struct Step
    {
        uint64_t now;
        uint64_t total; // written before the poll
        bool warns;
    };
    // The reading at 3.5 s is skipped, so its total is not remembered: at 13 s the wait is 9000000
    // - 701000 = 8299000 over 10 s. After the fall to 5, the last step counts 399995 from there.
    const Step steps[] = {
        {0, 1000, false},                        // the first reading is the baseline
        {1 * Second, 51000, false},              // waited 5 % of the second
        {2 * Second, 201000, true},              // waited 15 %
        {3 * Second, 701000, false},             // 50 %, but a warning was just given
        {3 * Second + Second / 2, 9000000, false}, // too soon to read again
        {13 * Second, 9000000, true},            // quiet period over; 8.3 s of 10 s
        {14 * Second, 5, false},                 // the counter went back: a new baseline
        {15 * Second, 400000, false},            // 40 % but within the quiet period
    };
    for (const Step& s : steps)
    {
        WritePressure(path, s.total);
        EXPECT_EQ(monitor.Poll(s.now), s.warns) << s.now;
    }

    // A file that stops making sense leaves the monitor idle, and says so.
    std::ofstream(path, std::ios::trunc) << "garbage\n";
    PelvaneTest::LogCapture log;
    // 40 s lies well past the warning at 13 s, so the quiet period does not explain this false.
    EXPECT_FALSE(monitor.Poll(40 * Second));
    EXPECT_FALSE(monitor.IsAvailable());
    EXPECT_TRUE(log.Contains("memory pressure"));
    EXPECT_FALSE(monitor.Poll(80 * Second));
    std::filesystem::remove(path);
}

TEST(MemoryPressureMonitor, AnAbsentFileIsNoError)
{
    PelvaneTest::LogCapture log;
    MemoryPressureMonitor missing("/nonexistent/pressure/memory");
    EXPECT_FALSE(missing.IsAvailable());
    EXPECT_FALSE(missing.Poll(0));
    EXPECT_FALSE(missing.Poll(10 * Second));
    MemoryPressureMonitor none("");
    EXPECT_FALSE(none.Poll(0));
    EXPECT_TRUE(log.GetLines().empty());
}

TEST(MemoryPressureMonitor, ReadsTheTotalOfTheSomeLineOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint64_t total;
    };
    const Case cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=123456\nfull avg10=0.00 total=9\n", true, 123456},
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551615", true, 18446744073709551615ull},
        {"full avg10=0.00 avg60=0.00 avg300=0.00 total=5\n", false, 0},
        {"some avg10=0.00 avg60=0.00 avg300=0.00\nfull total=5\n", false, 0},
        {"some avg10=0.00 total=\n", false, 0},
        {"some avg10=0.00 total=12abc\n", false, 0},
        {"some avg10=0.00 total=-3\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t total = 0;
        EXPECT_EQ(MemoryPressureMonitor::ParseStallTotal(c.text, std::strlen(c.text), total), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(total, c.total) << c.text;
        }
    }
}

TEST(MemoryPressureMonitor, ReadsThisMachinesPressureFileWhenThereIsOne)
{
    MemoryPressureMonitor monitor;
    if (!monitor.IsAvailable())
        GTEST_SKIP() << "no " << MemoryPressureMonitor::DefaultPath << " here";
    PelvaneTest::LogCapture log;
    // The first reading only sets the baseline, so the result says nothing; what counts is that
    // the file could be parsed.
    monitor.Poll(0);
    EXPECT_TRUE(monitor.IsAvailable()) << "the kernel's file could not be read";
    EXPECT_TRUE(log.GetLines().empty());
}

} // namespace
