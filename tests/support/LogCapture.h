// Catches the engine's log lines for the lifetime of the object, so that a
// test can check what was logged (and keep expected errors out of the
// output). Thread-safe; restores the previous sink when it goes.
#pragma once

#include "Core/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace PelvaneTest
{

class LogCapture
{
public:
    LogCapture()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
        previous = Pelvane::SetLogSink(&Catch);
    }

    ~LogCapture() { Pelvane::SetLogSink(previous); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines logged at the given level so far.
    int Count(Pelvane::LogLevel level = Pelvane::LogLevel::Error) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        int count = 0;
        for (const Line& line : Lines())
            count += line.level == level ? 1 : 0;
        return count;
    }

    // Whether any line contains the text.
    bool Contains(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const Line& line : Lines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Whether any line of the level contains the text.
    bool Contains(const std::string& text, Pelvane::LogLevel level) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const Line& line : Lines())
            if (line.level == level && line.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Every line caught so far, whatever its level.
    std::vector<std::string> GetLines() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        std::vector<std::string> texts;
        for (const Line& line : Lines())
            texts.push_back(line.text);
        return texts;
    }

    std::string Last() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines().empty() ? std::string() : Lines().back().text;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }

private:
    struct Line
    {
        Pelvane::LogLevel level;
        std::string text;
    };

    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    static std::vector<Line>& Lines()
    {
        static std::vector<Line> lines;
        return lines;
    }

    static void Catch(Pelvane::LogLevel level, const char* text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().push_back({level, text});
    }

    Pelvane::LogSink previous;
};

} // namespace PelvaneTest
