/*
 * Formats each message into a stack buffer and passes it to the installed sink, or to stderr when
 * there is none. Sink and threshold are separate atomics, so either can be swapped while other
 * threads log.
 */
#include "Core/Log.h"

#include <atomic>
#include <cstdio>

namespace Pelvane
{

namespace
{
std::atomic<LogSink> currentSink{nullptr};
std::atomic<LogLevel> currentThreshold{LogLevel::Info};

const char* LevelName(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}
} // namespace

void LogV(LogLevel level, const char* format, va_list arguments)
{
    if (level < currentThreshold.load())
        return;
    // Text beyond 1023 characters is cut; vsnprintf still terminates the line.
    char line[1024];
    vsnprintf(line, sizeof line, format, arguments);
    // Loaded once, so the pointer tested is the pointer called.
    if (LogSink sink = currentSink.load())
        sink(level, line);
    else
        fprintf(stderr, "[pelvane %s] %s\n", LevelName(level), line);
}

void Log(LogLevel level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogV(level, format, arguments);
    va_end(arguments);
}

LogLevel SetLogThreshold(LogLevel level)
{
    return currentThreshold.exchange(level);
}

LogSink SetLogSink(LogSink sink)
{
    return currentSink.exchange(sink);
}

} // namespace Pelvane
