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
#include <functional>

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

} // namespace PelvaneTest
