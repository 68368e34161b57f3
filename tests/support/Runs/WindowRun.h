// The program in its real window on a virtual X server, driven like a
// person: the fixture of every window run. It starts the server (skipping
// the test without Xvfb and xdotool), starts the program with its output in
// a log and its trace followed, finds its window, and gives the waits and
// the pointer's moves the runs are made of: each touch is sent only after
// the trace line it waits for, and each step of a drag waits until the game
// has drawn a frame after it, however fast or slow the game draws.
#pragma once

#include "support/Runs/ChildProcess.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define names such as None.
#include "support/Runs/VirtualDisplay.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace PelvaneTest
{

class WindowRunTest : public ::testing::Test
{
protected:
    using Clock = std::chrono::steady_clock;

    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    explicit WindowRunTest(std::chrono::seconds deadline = std::chrono::seconds(240)) : deadline(deadline) {}

    // A fresh run folder named after the run and the X server; skips the
    // test without the tools. Call it first in SetUp and return when
    // IsSkipped() or HasFatalFailure().
    void StartDisplay(const std::string& run)
    {
        if (!VirtualDisplay::ToolsPresent())
            GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
        folder = FreshRunFolder(run);
        ASSERT_TRUE(x.Start((folder / "xvfb-errors").string(), deadline)) << x.Error() << ":\n"
                                                                          << ReadAll(folder / "xvfb-errors");
    }

    void TearDown() override
    {
        EndGame(false);
        if (!folder.empty())
            RemoveUnlessFailed(folder, HasFailure());
    }

    // The program in its window of kWidth x kHeight, niced, on the data
    // folder data, run inside the run folder and traced to NAME.trace.
    GameCommand WindowCommand(const std::string& name, const std::filesystem::path& data,
                              const std::string& seed) const
    {
        return GameCommand::InWindow(KIVASTOREL_PROGRAM)
            .Niced()
            .Add("--size", std::to_string(kWidth) + "x" + std::to_string(kHeight))
            .Add("--data", data.string())
            .Inside(folder)
            .Traced(folder / (name + ".trace"), seed);
    }

    // Starts the command (its output to NAME.log, so that a full pipe never
    // holds it up), follows NAME.trace, and waits for the game's window.
    void StartGame(const GameCommand& command, const std::string& name)
    {
        game = std::make_unique<ChildProcess>();
        log = folder / (name + ".log");
        ASSERT_TRUE(game->Start(command.LineTo(log), (folder / (name + "-sh-errors")).string()));
        trace = std::make_unique<TraceFollower>((folder / (name + ".trace")).string());
        const Clock::time_point giveUp = Clock::now() + deadline;
        while ((window = x.FindWindow("Kivastorel")) == 0)
        {
            ASSERT_FALSE(GameEnded()) << "the game ended before its window showed:\n" << Log();
            ASSERT_LT(Clock::now(), giveUp) << "no window named Kivastorel:\n" << Log();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // SIGTERM ends the program through the game's shutdown; with check,
    // that must end with status 0.
    void EndGame(bool check = true)
    {
        if (!game)
            return;
        game->Signal(SIGTERM);
        const int status = game->Wait(deadline);
        game.reset();
        if (check)
        {
            EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the program ended with wait status " << status << ":\n"
                << Log();
        }
    }

    bool GameEnded() { return game->Wait(std::chrono::milliseconds(0)) != -1; }

    std::string Log() const { return log.empty() ? std::string() : ReadAll(log); }

    // The first matching line from index from on (past lines included);
    // between looks, act runs when given. The number of lines, with a
    // failure added, when the deadline passed or the program ended first.
    size_t WaitFor(const std::string& kind, const std::vector<std::string>& words, size_t from,
                   const std::function<void()>& act = nullptr)
    {
        const Clock::time_point giveUp = Clock::now() + deadline;
        for (;;)
        {
            trace->ReadNew();
            const size_t at = Find(trace->Lines(), kind, words, from);
            if (at < trace->Lines().size())
                return at;
            if (Clock::now() > giveUp || GameEnded())
            {
                std::string wanted = kind;
                for (const std::string& w : words)
                    wanted += " " + w;
                ADD_FAILURE() << "gave up waiting for \"" << wanted << "\"; the trace:\n"
                              << trace->Text() << "the program said:\n"
                              << Log();
                return trace->Lines().size();
            }
            if (act)
                act();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Whether the trace has a matching line from index from on.
    bool Has(const std::string& kind, const std::vector<std::string>& words, size_t from = 0)
    {
        trace->ReadNew();
        return Find(trace->Lines(), kind, words, from) < trace->Lines().size();
    }

    // A touch: the button down for a frame of the game, then up.
    void Tap(int tx, int ty)
    {
        x.MovePointer(window, tx, ty);
        AwaitNextFrame();
        x.SetButton(1, true);
        AwaitNextFrame();
        x.SetButton(1, false);
        AwaitNextFrame();
    }

    // One drag of the left button along the points (window pixels), each
    // step in a frame of its own (a blade seen in fewer than a few frames
    // cuts nothing).
    void Drag(const std::vector<std::pair<int, int>>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            x.MovePointer(window, points[i].first, points[i].second);
            if (i == 0)
                x.SetButton(1, true);
            if (i + 1 == points.size())
                x.SetButton(1, false);
            AwaitNextFrame();
        }
    }

    // Until the window shows another picture than now: the game has drawn a
    // frame since. Gives up quietly after a while (a still screen).
    void AwaitNextFrame()
    {
        std::vector<uint8_t> before;
        std::vector<uint8_t> now;
        x.ReadWindow(window, kWidth, kHeight, before);
        for (const Clock::time_point giveUp = Clock::now() + kFrameWait; Clock::now() < giveUp;)
        {
            x.ReadWindow(window, kWidth, kHeight, now);
            if (now != before)
                return;
        }
    }

    static constexpr std::chrono::seconds kFrameWait{30};

    const std::chrono::seconds deadline;
    std::filesystem::path folder;
    VirtualDisplay x;
    std::unique_ptr<ChildProcess> game;
    std::unique_ptr<TraceFollower> trace;
    Window window = 0;
    std::filesystem::path log;
};

} // namespace PelvaneTest
