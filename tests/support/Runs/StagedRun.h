// A run of the whole game that a test leads through stages: each stage is
// tried on the game trace as it grows until it holds (it may act then, e.g.
// on a peer), then the next; once all are reached, or the deadline passes,
// or the program ends on its own, a signal ends it. The test fails when a
// stage was not reached, or when the program did not end as the signal makes
// it end (SIGTERM: a clean exit).
#pragma once

#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace PelvaneTest
{

// True once what the stage waits for has come.
using RunStage = std::function<bool(const std::vector<TraceLine>&)>;

struct StagedRun
{
    std::vector<TraceLine> trace;
    int status = -1; // the wait status
    bool reached = false;
    std::string log;
};

// A stage that hands each trace line to onLine once, in order, as the
// program writes it, and holds once done does (it sees every line so far).
inline RunStage FollowLines(std::function<void(const TraceLine&)> onLine, RunStage done)
{
    auto handled = std::make_shared<size_t>(0);
    return [onLine = std::move(onLine), done = std::move(done), handled](const std::vector<TraceLine>& lines) {
        for (; *handled < lines.size(); ++*handled)
            onLine(lines[*handled]);
        return done(lines);
    };
}

// Runs command, whose game trace is written to trace, in folder: its output
// to folder/NAME.log, the shell's own errors to folder/NAME-errors.
inline StagedRun RunThroughStages(const std::string& name, const GameCommand& command,
                                  const std::filesystem::path& folder, const std::filesystem::path& trace,
                                  const std::vector<RunStage>& stages, std::chrono::seconds deadline,
                                  int signal = SIGTERM)
{
    using namespace std::chrono_literals;
    const std::filesystem::path log = folder / (name + ".log");
    StagedRun ran;
    ChildProcess program;
    if (!program.Start(command.LineTo(log), (folder / (name + "-errors")).string()))
    {
        ADD_FAILURE() << name << " did not start";
        return ran;
    }
    // Whole lines only, each read once: a stage never sees a line half written.
    TraceFollower follower(trace.string());
    size_t stage = 0;
    for (const auto until = std::chrono::steady_clock::now() + deadline;
         stage < stages.size() && std::chrono::steady_clock::now() < until;)
    {
        follower.ReadNew();
        if (stages[stage](follower.Lines()))
            ++stage;
        else if ((ran.status = program.Wait(0ms)) != -1)
            break; // it ended on its own
        else
            std::this_thread::sleep_for(10ms);
    }
    ran.reached = stage == stages.size();
    if (ran.status == -1)
    {
        program.Signal(signal);
        ran.status = program.Wait(deadline);
    }
    ran.trace = ParseAll(ReadLines(trace.string()));
    ran.log = ReadAll(log);
    EXPECT_TRUE(ran.reached) << name << " stopped at stage " << stage << ":\n"
                             << ReadAll(trace) << "\n"
                             << ran.log;
    if (signal == SIGTERM)
        EXPECT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)
            << name << " ended with wait status " << ran.status;
    else
        EXPECT_TRUE(WIFSIGNALED(ran.status) && WTERMSIG(ran.status) == signal)
            << name << " ended with wait status " << ran.status;
    return ran;
}

} // namespace PelvaneTest
