// Walking every point at which a crash can cut a save short: a step runs in
// a forked child whose process ends (SIGKILL, as a kill from outside) at its
// nth durable step (an fsync or a rename of the IO layer), counted from the
// moment the step arms the crash point.
#pragma once

#include "IO/Saving/DurableWrite.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace PelvaneTest
{

enum class WalkEnd
{
    Killed,   // the child ended at the crash point
    Finished, // the step ended before it: every point has been walked
    Failed,   // the child failed, or did not end within the deadline
};

// Runs step(arm) in a child; the step calls arm() once its set-up is done,
// and the crash point is the nth durable step after that.
inline WalkEnd RunToCrashPoint(uint64_t n, const std::function<void(const std::function<void()>& arm)>& step,
                               int timeoutMs = 120000)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        step([n] { Pelvane::SetCrashAtStep(Pelvane::GetDurableSteps() + n); });
        ::_exit(0);
    }
    if (child < 0)
        return WalkEnd::Failed;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = pidfd >= 0 ? ::poll(&ended, 1, timeoutMs) : -1;
    if (pidfd >= 0)
        ::close(pidfd);
    if (ready != 1)
        ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || ready != 1)
        return WalkEnd::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return WalkEnd::Killed;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? WalkEnd::Finished : WalkEnd::Failed;
}

// The main of a program that runs one operation many times over, each run
// a fork of this process (whose start, most of a run's time in a checking
// build, is paid once): for every line "N PORT" on the standard input,
// runOnce(operation, root, port, N) runs in a child, which ends at its Nth
// durable step (N 0: no crash point) or by itself, and the line "killed",
// "finished" or "failed" answers. The arguments are OPERATION ROOT.
inline int ServeForkedRuns(int argc, char** argv,
                           void (*runOnce)(const std::string& operation, const std::string& root,
                                           const std::string& port, uint64_t crashAt))
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s OPERATION ROOT\n", argv[0]);
        return 2;
    }
    const std::string operation = argv[1];
    const std::string root = argv[2];
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr)
    {
        unsigned long long crashAt = 0;
        unsigned port = 0;
        if (std::sscanf(line, "%llu %u", &crashAt, &port) != 2)
            return 2;
        std::fflush(nullptr);
        const pid_t run = ::fork();
        if (run == 0)
        {
            runOnce(operation, root, std::to_string(port), crashAt);
            ::_exit(1);
        }
        int status = 0;
        const bool ended = run > 0 && ::waitpid(run, &status, 0) == run;
        const char* outcome = "failed";
        if (ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            outcome = "killed";
        else if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            outcome = "finished";
        std::printf("%s\n", outcome);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace PelvaneTest
