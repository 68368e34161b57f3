#include "tools/matchlobby/LobbyLog.h"

#include <poll.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

namespace
{

// A line is cut to this length; every line of ours is far shorter.
constexpr size_t kLongestLine = 400;

} // namespace

void LobbyLog::Say(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void LobbyLog::Tell(const char* format, ...)
{
    const auto now = std::chrono::steady_clock::now();
    if (windowLines == 0 || now - windowStart >= std::chrono::seconds(1))
    {
        windowStart = now;
        windowLines = 0;
    }
    if (windowLines >= kConnectionLinesASecond)
    {
        ++leftOut;
        return;
    }
    ++windowLines;
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void LobbyLog::Write(const char* format, va_list arguments)
{
    if (out < 0)
        return;
    // Written only when the reader has room now, in one write: a pipe with
    // a free buffer takes a short line whole.
    pollfd room{out, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0)
    {
        ++leftOut;
        return;
    }
    char text[2 * kLongestLine];
    size_t size = 0;
    if (leftOut > 0)
    {
        const int length = std::snprintf(text, kLongestLine, "matchlobby: %llu log lines were left out\n",
                                         static_cast<unsigned long long>(leftOut));
        size = length > 0 ? static_cast<size_t>(length) : 0;
    }
    const int length = std::vsnprintf(text + size, kLongestLine, format, arguments);
    if (length < 0)
        return;
    size += static_cast<size_t>(length) < kLongestLine - 1 ? static_cast<size_t>(length) : kLongestLine - 1;
    text[size++] = '\n';
    if (write(out, text, size) == static_cast<ssize_t>(size))
        leftOut = 0;
    else
        ++leftOut;
}
