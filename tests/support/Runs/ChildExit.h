// Waiting for a forked child to end, with a deadline: its pid file
// descriptor is polled, so the wait ends as soon as the child does.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PelvaneTest
{

// The child's exit code, or -1 when it did not end within timeoutMs (it is
// then killed), was killed by a signal or cannot be waited for. Reaps it.
inline int WaitForChildExit(pid_t child, int timeoutMs)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd ended{pidfd, POLLIN, 0};
    const int ready = pidfd >= 0 ? ::poll(&ended, 1, timeoutMs) : -1;
    if (pidfd >= 0)
        ::close(pidfd);
    if (ready != 1)
        ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || ready != 1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace PelvaneTest
