// What the analytics tests share: a save folder of the test's own, a tick
// clock and a calendar the test moves, and a loop that hands out HTTP
// answers until a condition holds (with a generous deadline).
#pragma once

#include "Core/Strings/StringHash.h"
#include "Core/Time/Clock.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace AnalyticsTesting
{

inline const uint32_t kSave = Pelvane::HashString("save", 4);
constexpr int64_t kNow = 1700000000;

// The value lives in a function-local static of an inline function, so the whole test program
// shares one clock. It starts at one second rather than zero, and SetUp doesn't reset it, so time
// moved in one test stays moved for the next.
inline std::atomic<uint64_t>& FakeNanoseconds()
{
    static std::atomic<uint64_t> nanoseconds{1'000'000'000};
    return nanoseconds;
}

inline uint64_t FakeTicks()
{
    return FakeNanoseconds().load();
}

inline int64_t FakeCalendar()
{
    return kNow;
}

// Advance(0.25) adds 250 000 000 ns. The cast goes to an unsigned type, so seconds must not be
// negative.
inline void Advance(double seconds)
{
    FakeNanoseconds() += static_cast<uint64_t>(seconds * 1e9);
}

// A file that can't be opened gives an empty string, the same answer as an empty file.
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // An ofstream doesn't create folders, so the parents have to exist first. The temporary stream
    // closes at the end of its statement, so the bytes are written out before the function
    // returns.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name)
{
    return ReadBytes(std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/analytics/" + name);
}

// Pumps until done answers true; false after a minute.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done)
{
    // The deadline runs on the real clock, because the fake one stands still unless a test moves
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AnalyticsTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id keeps parallel test runs apart, and the counter separates tests within
        // one process.
        root = std::filesystem::temp_directory_path() /
               ("analytics-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "save");
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        previousTicks = Pelvane::SetTickSource(&FakeTicks);
        previousCalendar = Pelvane::SetCalendarSource(&FakeCalendar);
    }

    void TearDown() override
    {
        // The earlier clocks come back first, and the folder is deleted after the unmount so that
        // no mounted file system points at it.
        Pelvane::SetTickSource(previousTicks);
        Pelvane::SetCalendarSource(previousCalendar);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    std::filesystem::path SavePath(const std::string& name) const { return root / "save" / name; }

    std::filesystem::path root;
    Pelvane::TickSource previousTicks = nullptr;
    Pelvane::CalendarSource previousCalendar = nullptr;
};

} // namespace AnalyticsTesting
