// Collects the engine's log lines while a test runs.
#pragma once

#include "Core/Log.h"

#include <string>
#include <vector>

// Captures share one list, and a new one empties it. Nested captures must end in reverse order,
// since each puts back the sink it found.
class LogCapture
{
public:
    LogCapture() { previous = Pelvane::SetLogSink(&Sink); Lines().clear(); }
    ~LogCapture() { Pelvane::SetLogSink(previous); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& GetLines() const { return Lines(); }

    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    static std::vector<std::string>& Lines()
    {
        // The sink is a static function with no object to reach, so the lines are kept in a static
        // list.
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(Pelvane::LogLevel, const char* line) { Lines().emplace_back(line); }

    Pelvane::LogSink previous;
};
