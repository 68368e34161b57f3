// What the arcade runs share: the program's command at 480 x 320 on an
// overlaid data folder with both traces, touch scripts made of strokes, the
// wave trace read as lines, pictures and their pixel counts, the game
// stopped mid-run (paused, then SIGTERM) and the save document's elements.
#pragma once

#include "../MenuRun/MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ArcadeRun
{

using namespace MenuRun;
using namespace std::chrono_literals;

// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
inline constexpr auto kDeadline = std::chrono::seconds(280);

// The program on data, at 480 x 320 (one pixel a UI unit), with the game and
// wave traces and the runs' seed; frames none: until it is stopped.
inline PelvaneTest::GameCommand ArcadeCommand(const std::filesystem::path& data,
                                              const std::filesystem::path& gameTrace,
                                              const std::filesystem::path& waveTrace, std::optional<int> frames)
{
    return PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
        .Add("--size", "480x320")
        .Add("--data", data.string())
        .Traced(gameTrace, kSeed)
        .Set("KIVASTOREL_WAVE_TRACE", waveTrace.string());
}

// A touch script of one finger, written stroke by stroke: X and Y are
// fractions of the view's width and height (y down).
class Strokes
{
public:
    explicit Strokes(const std::string& heading) { text << "# " << heading << ", written by the test.\n"; }

    // The title menu's arcade fruit (centre 100,200) swiped left to right.
    Strokes& ArcadeFruit()
    {
        for (int f = 70; f <= 80; ++f)
            Add(f, f == 70 ? "down" : f == 80 ? "up" : "move", 0.1458 + 0.0125 * (f - 70), 0.625);
        return *this;
    }
    // From frame from to frame to, the finger goes down, then up the given
    // heights in turn, one a frame, while it moves across by dx a frame
    // between left and right and back; it lifts at frame to.
    Strokes& Sweep(int from, int to, double left, double right, double dx, const std::vector<double>& heights)
    {
        double x = left;
        Add(from, "down", x, heights[0]);
        for (int f = from + 1, step = 1; f < to; ++f, ++step)
        {
            x += dx;
            if (x > right || x < left)
            {
                dx = -dx;
                x += 2.0 * dx;
            }
            Add(f, "move", x, heights[static_cast<size_t>(step) % heights.size()]);
        }
        Add(to, "up", x, heights[0]);
        return *this;
    }
    // From frame, the finger goes down at (x0, y0), moves evenly to (x1,
    // y1) over frames and lifts there; a tap stays put for two frames.
    Strokes& Drag(int frame, int frames, double x0, double y0, double x1, double y1)
    {
        for (int f = 0; f <= frames; ++f)
        {
            const double t = static_cast<double>(f) / frames;
            Add(frame + f, f == 0 ? "down" : f == frames ? "up" : "move", x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        }
        return *this;
    }
    Strokes& Tap(int frame, double x, double y) { return Drag(frame, 2, x, y, x, y); }
    // The pause key pressed at frame.
    Strokes& Pause(int frame)
    {
        text << frame << " key P down\n" << frame + 1 << " key P up\n";
        return *this;
    }
    // A line of any other kind, as the script has it ("key Backspace down").
    Strokes& Line(int frame, const std::string& rest)
    {
        text << frame << " " << rest << "\n";
        return *this;
    }
    void Write(const std::filesystem::path& path) const { std::ofstream(path) << text.str(); }

private:
    void Add(int frame, const char* action, double x, double y)
    {
        text << frame << " " << action << " 0 " << x << " " << y << "\n";
    }

    std::ostringstream text;
};

// One line of the wave trace: its kind and words.
struct WaveLine
{
    std::string kind;
    std::vector<std::string> words;
    std::string text;

    int Step() const { return words.empty() ? -1 : std::atoi(words[0].c_str()); }
};

inline std::vector<WaveLine> ReadWaveTrace(const std::filesystem::path& path)
{
    std::vector<WaveLine> lines;
    for (const std::string& text : PelvaneTest::ReadLines(path.string()))
    {
        WaveLine line;
        line.text = text;
        std::istringstream in(text);
        in >> line.kind;
        for (std::string word; in >> word;)
            line.words.push_back(word);
        lines.push_back(line);
    }
    return lines;
}

inline Picture LoadPicture(const std::filesystem::path& png, int frame)
{
    Picture p;
    uint32_t width = 0;
    uint32_t height = 0;
    if (Pelvane::PngFile::ReadRGBA8(png.c_str(), p.pixels, width, height))
    {
        p.frame = frame;
        p.width = static_cast<int>(width);
        p.height = static_cast<int>(height);
    }
    return p;
}

// The share of the rectangle's pixels that pass the test.
template <typename Test>
float Share(const Picture& p, const Rect& r, Test test)
{
    int hits = 0;
    int all = 0;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); ++x)
        {
            const uint8_t* px = &p.pixels[(static_cast<size_t>(y) * p.width + x) * 4];
            hits += test(px[0], px[1], px[2]) ? 1 : 0;
            ++all;
        }
    return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
}

// The table equals the golden file's lines; with KIVASTOREL_WRITE_GOLDEN=1
// in the environment the file is first written afresh from it, under the
// heading (comment lines).
inline void ExpectGoldenTable(const std::vector<std::string>& table, const std::string& golden,
                              const std::string& heading)
{
    if (const char* write = std::getenv("KIVASTOREL_WRITE_GOLDEN"); write != nullptr && write[0] == '1')
    {
        std::ofstream out(golden);
        out << heading << "# Written by the test with KIVASTOREL_WRITE_GOLDEN=1 in the environment.\n";
        for (const std::string& line : table)
            out << line << "\n";
    }
    EXPECT_EQ(PelvaneTest::Joined(table), PelvaneTest::Joined(ReadLines(golden)));
}

// Starts the command, waits for its game trace to show the pause screen,
// then ends it with SIGTERM; its wait status (-1: it did not start or end).
// paused tells whether the pause screen came before the deadline.
inline int StopWhenPaused(const PelvaneTest::GameCommand& command, const std::filesystem::path& gameTrace,
                          const std::filesystem::path& log, bool& paused)
{
    PelvaneTest::ChildProcess program;
    paused = false;
    if (!program.Start(command.LineTo(log), log.string() + ".errors"))
        return -1;
    for (const auto until = std::chrono::steady_clock::now() + kDeadline;
         !paused && std::chrono::steady_clock::now() < until;)
    {
        const std::vector<TraceLine> lines = ParseAll(ReadLines(gameTrace.string()));
        paused = PelvaneTest::Find(lines, "show", {"pauseScreen"}) < lines.size();
        if (!paused)
            std::this_thread::sleep_for(20ms);
    }
    if (!program.Signal(SIGTERM))
        return -1;
    return program.Wait(kDeadline);
}

// The save runs' program (save-run-game) on the same data and save folder
// for a few frames: the lines of its dump that start with one of prefixes.
inline std::vector<std::string> LoadedBySaveRun(PelvaneTest::GameCommand command, const std::filesystem::path& dump,
                                                const std::filesystem::path& errors,
                                                const std::vector<std::string>& prefixes)
{
    command.program = SAVE_RUN_PROGRAM;
    command.options.insert(command.options.begin(), {"--dump", dump.string()});
    const PelvaneTest::GameRun ran = PelvaneTest::RunGame(command, errors, kDeadline);
    EXPECT_TRUE(ran.RanToTheEnd()) << PelvaneTest::Joined(ran.output);
    std::vector<std::string> loaded;
    for (const std::string& line : ReadLines(dump.string()))
        if (std::any_of(prefixes.begin(), prefixes.end(),
                        [&](const std::string& prefix) { return line.rfind(prefix, 0) == 0; }))
            loaded.push_back(line);
    return loaded;
}

// The elements named name anywhere in the save document, as text.
inline std::vector<std::string> SavedElements(const std::string& document, const char* name)
{
    std::vector<std::string> found;
    TiXmlDocument xml;
    xml.Parse(document.c_str());
    std::vector<const TiXmlElement*> open{xml.RootElement()};
    while (!open.empty())
    {
        const TiXmlElement* e = open.back();
        open.pop_back();
        if (e == nullptr)
            continue;
        if (e->ValueStr() == name)
        {
            TiXmlPrinter printer;
            e->Accept(&printer);
            found.push_back(printer.CStr());
        }
        for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
            open.push_back(c);
    }
    return found;
}

} // namespace ArcadeRun
