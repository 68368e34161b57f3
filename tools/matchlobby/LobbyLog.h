// The lobby's log lines. A line never blocks the lobby: one that its
// reader is not taking (a full pipe nobody reads) is left out, and lines
// about connections (anyone can make many of them) are limited to a few a
// second; what was left out is counted and said with the next line that
// goes out.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

class LobbyLog
{
public:
    // Lines about connections written in one second; the rest are counted.
    static constexpr uint32_t kConnectionLinesASecond = 20;

    // Writes to fd (-1: nowhere).
    explicit LobbyLog(int fd) : out(fd) {}

    // A line about the lobby itself (start, end, failures).
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A line about one connection, within the limit.
    void Tell(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Lines left out since the last one written.
    uint64_t GetLeftOut() const { return leftOut; }

private:
    void Write(const char* format, va_list arguments);

    int out;
    std::chrono::steady_clock::time_point windowStart;
    uint32_t windowLines = 0;
    uint64_t leftOut = 0;
};
