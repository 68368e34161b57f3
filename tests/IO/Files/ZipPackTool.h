// Runs the packing tool that makes the archive fixtures, as the build does.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Runs zippack with args (options, then ARCHIVE FOLDER). A non-empty
// password reaches the tool through the environment, as the build passes it.
// True when the tool succeeded.
inline bool RunZipPack(std::vector<std::string> args, const std::string& password = std::string())
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    if (!password.empty())
    {
        environment.push_back("PELVANE_TEST_ZIP_PASSWORD=" + password);
        args.insert(args.begin(), {"--password-env", "PELVANE_TEST_ZIP_PASSWORD"});
    }
    args.insert(args.begin(), PELVANE_ZIPPACK_PATH);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid;
    if (posix_spawn(&pid, PELVANE_ZIPPACK_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
