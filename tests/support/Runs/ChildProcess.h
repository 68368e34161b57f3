// A program a test starts and watches: its standard output comes back line
// by line through a pipe, each read waiting with a deadline; its standard
// error goes to a file the test can show when something fails. A program
// started with input reads what the test writes to its standard input. The test
// signals it and waits for its end, again with a deadline. A child still
// running when the object goes is killed and reaped.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace PelvaneTest
{

class ChildProcess
{
public:
    using Clock = std::chrono::steady_clock;

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (out >= 0)
            ::close(out);
        if (in >= 0)
            ::close(in);
    }

    // Starts args[0] with the rest as its arguments and this process's
    // environment; standard error is written to errorPath. False when it
    // could not be started.
    bool Start(const std::vector<std::string>& args, const std::string& errorPath, bool withInput = false)
    {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return false;
        int inputEnds[2] = {-1, -1};
        if (withInput && ::pipe2(inputEnds, O_CLOEXEC) != 0)
        {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        if (withInput)
            posix_spawn_file_actions_adddup2(&actions, inputEnds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (withInput)
            ::close(inputEnds[0]);
        if (failed != 0)
        {
            pid = -1;
            ::close(pipeEnds[0]);
            if (withInput)
                ::close(inputEnds[1]);
            return false;
        }
        out = pipeEnds[0];
        in = inputEnds[1];
        return true;
    }

    // Writes a line to the standard input of a program started with input;
    // false when it cannot take it.
    bool WriteLine(const std::string& line)
    {
        if (in < 0)
            return false;
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t wrote = ::write(in, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            done += static_cast<size_t>(wrote);
        }
        return true;
    }

    // The next whole line of output (without its line break), waiting at
    // most timeout. False at the end of the output or when the time ran out
    // (TimedOut tells which).
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        timedOut = false;
        for (;;)
        {
            const size_t end = pending.find('\n');
            if (end != std::string::npos)
            {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            if (out < 0)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
            {
                timedOut = true;
                return false;
            }
            pollfd watch{out, POLLIN, 0};
            const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR)
                return false;
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(out, buffer, sizeof buffer);
            if (got > 0)
                pending.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
            {
                ::close(out);
                out = -1;
            }
        }
    }
    bool TimedOut() const { return timedOut; }

    bool Signal(int signalNumber) { return pid > 0 && ::kill(pid, signalNumber) == 0; }
    // The child's process id while it runs (a shell that ends in exec keeps
    // it for the program); -1 once it has been reaped.
    pid_t Id() const { return pid; }

    // Waits at most timeout for the child to end; its wait status, or -1
    // when it did not end in time (it is then still running).
    int Wait(std::chrono::milliseconds timeout)
    {
        if (pid <= 0)
            return status;
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;)
        {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid)
            {
                pid = -1;
                return status;
            }
            if (Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    pid_t pid = -1;
    int out = -1;
    int in = -1;
    int status = -1;
    bool timedOut = false;
    std::string pending;
};

} // namespace PelvaneTest
