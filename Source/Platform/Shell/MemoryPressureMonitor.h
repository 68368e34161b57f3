// Watches the system's memory pressure through the kernel's pressure file
// (Linux: "/proc/pressure/memory") and says when the program should give
// memory back, as a phone's low-memory warning would.
//
// The file's first line reads "some avg10=.. avg60=.. avg300=.. total=N",
// N the microseconds for which some task waited for memory. At most once per
// PollInterval the monitor reads it again (a read of a few bytes that never
// blocks); when the tasks waited for at least StallShare of the time since the
// previous read, a warning is due, and then none again for QuietPeriod. A
// missing or unreadable file (older kernels, containers) leaves the monitor
// idle. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Pelvane
{

class MemoryPressureMonitor
{
public:
    static constexpr const char* DefaultPath = "/proc/pressure/memory";
    static constexpr uint64_t PollInterval = 1000000;  // microseconds
    static constexpr uint64_t QuietPeriod = 10000000;  // microseconds
    static constexpr uint64_t StallSharePercent = 10;  // of the time between reads

    // Opens path (none when empty); an absent or unreadable file is no error.
    explicit MemoryPressureMonitor(const std::string& path = DefaultPath);
    ~MemoryPressureMonitor();
    MemoryPressureMonitor(const MemoryPressureMonitor&) = delete;
    MemoryPressureMonitor& operator=(const MemoryPressureMonitor&) = delete;

    bool IsAvailable() const { return fd >= 0; }

    // now: microseconds of a monotonic clock. True when a warning is due.
    bool Poll(uint64_t now);

    // The "total" of the "some" line; false when text has none.
    static bool ParseStallTotal(const char* text, size_t size, uint64_t& total);

private:
    void Close();

    int fd = -1;
    bool haveReading = false;
    bool warned = false;
    uint64_t lastRead = 0;
    uint64_t lastTotal = 0;
    uint64_t lastWarning = 0;
};

} // namespace Pelvane
