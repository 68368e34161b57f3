// The engine's diagnostic log.
//
// Failures are answered by return values and explained here: one line per
// event, naming the cause (file, line, what was expected). Lines go to
// standard error unless a sink is installed (tests install one to read them).
// Debug lines (dumps a developer reads while chasing a problem) are dropped
// unless the threshold is lowered to Debug; the default threshold is Info.
#pragma once

#include <cstdarg>

namespace Pelvane
{

enum class LogLevel
{
    Debug,
    Info,
    Warning,
    Error,
};

using LogSink = void (*)(LogLevel level, const char* line);

// Writes one formatted line (printf conventions; the newline is added).
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogV(LogLevel level, const char* format, va_list arguments);

#define PELVANE_LOG_DEBUG(...) ::Pelvane::Log(::Pelvane::LogLevel::Debug, __VA_ARGS__)
#define PELVANE_LOG_INFO(...) ::Pelvane::Log(::Pelvane::LogLevel::Info, __VA_ARGS__)
#define PELVANE_LOG_WARNING(...) ::Pelvane::Log(::Pelvane::LogLevel::Warning, __VA_ARGS__)
#define PELVANE_LOG_ERROR(...) ::Pelvane::Log(::Pelvane::LogLevel::Error, __VA_ARGS__)

// Replaces the sink; null restores standard error. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// Lines below the level are dropped, unformatted. Returns the previous
// threshold.
LogLevel SetLogThreshold(LogLevel level);

} // namespace Pelvane
