// What the tests that run the whole game share: a scratch folder for a
// test's runs, kept when the test fails; the game's command line and the
// environment it gets; a run of the program to its end with a deadline, its
// output read as it comes; and the game trace (the setting "game_trace") read
// as lines. A run of the shell in this process is in GameInProcess.h.
#pragma once

#include "support/Runs/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace PelvaneTest
{

// A file's whole content; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines, each ended by a line break.
inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// An empty folder of the test's own, "kivastorel-NAME-PID" under the
// temporary folder.
inline std::filesystem::path FreshRunFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kivastorel-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Removes the folder after a test that passed; after one that failed, keeps
// it and says where, so that a person can look at what the runs left.
inline void RemoveUnlessFailed(const std::filesystem::path& folder, bool failed,
                               const char* what = "the run's files")
{
    if (!failed)
        std::filesystem::remove_all(folder);
    else
        std::printf("%s are kept in %s\n", what, folder.c_str());
}

// The game's command line and the variables its environment gets beyond
// the test's own.
struct GameCommand
{
    std::string program;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> environment;

    // The program in a window at the fixed step, its sound to the null
    // driver unless the test's environment names one.
    static GameCommand InWindow(std::string program)
    {
        GameCommand command;
        command.program = std::move(program);
        command.options = {"--fixed-step"};
        if (std::getenv("ALSOFT_DRIVERS") == nullptr)
            command.Set("ALSOFT_DRIVERS", "null");
        return command;
    }
    // The same headless, for frames frames (none: to the program's own end).
    static GameCommand Headless(std::string program, std::optional<int> frames)
    {
        GameCommand command = InWindow(std::move(program));
        command.options.insert(command.options.begin(), "--headless");
        if (frames)
            command.Add("--frames", std::to_string(*frames));
        return command;
    }

    GameCommand& Add(const std::string& option, const std::string& value)
    {
        options.push_back(option);
        options.push_back(value);
        return *this;
    }
    GameCommand& Screenshot(int frame, const std::filesystem::path& png)
    {
        return Add("--screenshot", std::to_string(frame) + ":" + png.string());
    }
    // The program at a lower priority than the test (nice 5). A test that
    // drives a window like a person must not fall behind the game's frames
    // on a loaded machine: a blade moved in fewer frames than the game drew
    // stands still in some of them, and a still blade cuts nothing.
    GameCommand& Niced()
    {
        options.insert(options.begin(), {"-n", "5", program});
        program = "/usr/bin/nice";
        return *this;
    }
    // Sets a variable of the run's environment (again: replaces it).
    GameCommand& Set(const std::string& variable, const std::string& value)
    {
        for (auto& [name, old] : environment)
            if (name == variable)
            {
                old = value;
                return *this;
            }
        environment.emplace_back(variable, value);
        return *this;
    }
    // The save in folder/save (or the save folder named) and the default
    // data and cache folders in folder too: nothing of the run goes outside
    // the test's folder.
    GameCommand& Inside(const std::filesystem::path& folder, const std::string& save = "save")
    {
        Add("--save", (folder / save).string());
        Set("XDG_DATA_HOME", (folder / "data-home").string());
        return Set("XDG_CACHE_HOME", (folder / "cache-home").string());
    }
    // The game trace written to path, the waves drawn from seed.
    GameCommand& Traced(const std::filesystem::path& path, const std::string& seed)
    {
        Set("KIVASTOREL_GAME_TRACE", path.string());
        return Set("KIVASTOREL_RANDOM_SEED", seed);
    }

    // The command that starts the program with its environment, its
    // standard error joined to its standard output.
    std::vector<std::string> Line() const { return Shell("exec \"$0\" \"$@\" 2>&1", {}); }
    // The same with both written to the file log instead (a program that
    // runs on while the test works never waits on a full pipe).
    std::vector<std::string> LineTo(const std::filesystem::path& log) const
    {
        return Shell("out=\"$0\"; exec \"$@\" > \"$out\" 2>&1", log.string());
    }

private:
    std::vector<std::string> Shell(const std::string& script, const std::string& first) const
    {
        std::vector<std::string> line{"/usr/bin/env"};
        for (const auto& [name, value] : environment)
            line.push_back(name + "=" + value);
        line.insert(line.end(), {"/bin/sh", "-c", script});
        if (!first.empty())
            line.push_back(first);
        line.push_back(program);
        line.insert(line.end(), options.begin(), options.end());
        return line;
    }
};

// A finished run of the program.
struct GameRun
{
    int status = -1; // its wait status; -1 when it did not start or end
    std::vector<std::string> output;

    bool RanToTheEnd() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs the command to its end, reading its output; each wait has the
// deadline. The shell's own errors go to errors.
inline GameRun RunGame(const GameCommand& command, const std::filesystem::path& errors,
                       std::chrono::milliseconds deadline)
{
    GameRun run;
    ChildProcess program;
    if (program.Start(command.Line(), errors.string()))
    {
        for (std::string line; program.ReadLine(line, deadline);)
            run.output.push_back(line);
        run.status = program.Wait(deadline);
    }
    return run;
}

// The command's environment set in this process for a run of the shell in
// it, and taken back when the object goes.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const GameCommand& command)
    {
        for (const auto& [name, value] : command.environment)
        {
            const char* old = std::getenv(name.c_str());
            saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// One line of the game trace: "FRAME KIND WORDS...".
struct TraceLine
{
    int frame = -1;
    std::string kind;
    std::vector<std::string> words;
    std::string text;
};

inline TraceLine ParseLine(const std::string& text)
{
    TraceLine line;
    line.text = text;
    std::istringstream in(text);
    in >> line.frame >> line.kind;
    if (in.fail())
        line.frame = -1;
    for (std::string word; in >> word;)
        line.words.push_back(word);
    return line;
}

// The game trace of a running program as it grows: whole lines only, in
// order.
class TraceFollower
{
public:
    explicit TraceFollower(std::string file) : path(std::move(file)) {}

    // Reads what was added since the last call; false when nothing was.
    bool ReadNew()
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        in.seekg(static_cast<std::streamoff>(offset));
        std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t lastBreak = added.rfind('\n');
        if (lastBreak == std::string::npos)
            return false;
        offset += lastBreak + 1;
        size_t from = 0;
        for (size_t at = added.find('\n'); at != std::string::npos && at <= lastBreak; at = added.find('\n', from))
        {
            seen.push_back(ParseLine(added.substr(from, at - from)));
            from = at + 1;
        }
        return true;
    }

    const std::vector<TraceLine>& Lines() const { return seen; }
    std::string Text() const
    {
        std::string text;
        for (const TraceLine& line : seen)
            text += line.text + "\n";
        return text;
    }

private:
    std::string path;
    size_t offset = 0;
    std::vector<TraceLine> seen;
};

// The lines of a trace or golden table (comments and blank lines left out).
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

inline std::vector<TraceLine> ParseAll(const std::vector<std::string>& lines)
{
    std::vector<TraceLine> parsed;
    for (const std::string& line : lines)
        parsed.push_back(ParseLine(line));
    return parsed;
}

// The first line at or after index from whose kind and leading words match
// (an empty word matches any); lines.size() when there is none.
inline size_t Find(const std::vector<TraceLine>& lines, const std::string& kind,
                   const std::vector<std::string>& words = {}, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
    {
        if (lines[i].kind != kind || lines[i].words.size() < words.size())
            continue;
        bool same = true;
        for (size_t w = 0; w < words.size(); ++w)
            same = same && (words[w].empty() || lines[i].words[w] == words[w]);
        if (same)
            return i;
    }
    return lines.size();
}

} // namespace PelvaneTest
