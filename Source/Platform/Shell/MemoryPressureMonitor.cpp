/*
 * Turns the kernel's running count of stalled microseconds into occasional low-memory warnings.
 * The constructor opens the file once; each Poll that is due reads it again from offset 0, has
 * ParseStallTotal extract the counter and compares it with the previous reading. The first failed
 * read closes the descriptor, after which Poll returns false for good.
 */
#include "Platform/Shell/MemoryPressureMonitor.h"

#include "Core/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace Pelvane
{

MemoryPressureMonitor::MemoryPressureMonitor(const std::string& path)
{
    if (!path.empty())
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

MemoryPressureMonitor::~MemoryPressureMonitor()
{
    Close();
}

void MemoryPressureMonitor::Close()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool MemoryPressureMonitor::ParseStallTotal(const char* text, size_t size, uint64_t& total)
{
    const std::string_view all(text, size);
    const std::string_view line = all.substr(0, all.find('\n'));
    if (line.substr(0, 5) != "some ")
        return false;
    const size_t at = line.find(" total=");
    if (at == std::string_view::npos)
        return false;
    const char* first = line.data() + at + 7;
    const char* last = line.data() + line.size();
    auto [ptr, ec] = std::from_chars(first, last, total);
    // The number must end the line or be followed by a space, so "total=12x" fails, though total
    // has been written by then.
    return ec == std::errc() && ptr != first && (ptr == last || *ptr == ' ');
}

bool MemoryPressureMonitor::Poll(uint64_t now)
{
    if (fd < 0 || (haveReading && now - lastRead < PollInterval))
        return false;
    char text[256];
    const ssize_t got = pread(fd, text, sizeof(text), 0);
    uint64_t total = 0;
    if (got <= 0 || !ParseStallTotal(text, static_cast<size_t>(got), total))
    {
        PELVANE_LOG_WARNING("The memory pressure file cannot be read; low memory goes unnoticed");
        Close();
        return false;
    }
    // A first reading, a counter that went back or a clock that stood still only sets a new
    // baseline; this also keeps the unsigned subtractions from wrapping.
    const bool compare = haveReading && total >= lastTotal && now > lastRead;
    const uint64_t stalled = compare ? total - lastTotal : 0;
    const uint64_t elapsed = compare ? now - lastRead : 0;
    haveReading = true;
    lastRead = now;
    lastTotal = total;
    // Over 1000000 elapsed microseconds, 100000 stalled give 10000000 on both sides, which just
    // counts as short.
    if (!compare || stalled * 100 < elapsed * StallSharePercent)
        return false;
    if (warned && now - lastWarning < QuietPeriod)
        return false;
    warned = true;
    lastWarning = now;
    PELVANE_LOG_INFO("Memory is short: tasks waited %llu of the last %llu microseconds for it",
                     static_cast<unsigned long long>(stalled), static_cast<unsigned long long>(elapsed));
    return true;
}

} // namespace Pelvane
