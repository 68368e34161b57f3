// A run of the game's shell in this process, for the tests that link the
// game and drive its frames themselves.
#pragma once

#include "Game/App/GameApplication.h"
#include "support/Runs/GameRun.h"

#include <string>
#include <vector>

namespace PelvaneTest
{

// Runs the game's shell in this process with the command's options (its
// program as argv[0]) and environment: shell(argc, argv, more...). The game
// names the program first, as its own program does, so that the settings
// read the same variables.
template <typename Shell, typename... More>
int RunInThisProcess(const GameCommand& command, Shell shell, More... more)
{
    GameApplication::NameTheProgram();
    const ScopedEnvironment environment(command);
    std::vector<const char*> argv{command.program.c_str()};
    for (const std::string& option : command.options)
        argv.push_back(option.c_str());
    return shell(static_cast<int>(argv.size()), argv.data(), more...);
}

} // namespace PelvaneTest
