/*
 * Checks the whole way from a real mouse to the touch log by running the test game as a separate
 * process. The test writes a shell script that starts the game, drags the mouse and sends SIGTERM,
 * runs it under a virtual display, then reads the log back. Nothing is shared with the game but
 * the log file and the exit status.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

bool OnPath(const char* program)
{
    return system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The test game opens a real window on a virtual X server; xdotool drags the
// mouse across it; SIGTERM ends the program, which writes what touches it got.
TEST(ShellWindow, AMouseDragInARealWindowArrivesAsOneFingersTouches)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool (apt-get install xvfb xdotool)";

    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto folder = std::filesystem::temp_directory_path() / ("shell-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "touches.txt").string();
    const std::string script = (folder / "drag.sh").string();
    // The script ends with wait, so its exit status is the game's own. The pauses give the game
    // time to handle each step before the next.
    std::ofstream(script) << "SHELL_TEST_TOUCH_LOG='" << log << "' '" << SHELL_TEST_GAME << "' --save '"
                          << (folder / "save").string() << "' &\n"
                          << "game=$!\n"
                          << "wid=$(timeout 30 xdotool search --sync --name Kivastorel | head -n 1)\n"
                          << "sleep 0.5\n"
                          << "xdotool mousemove --window $wid 48 32 mousedown 1\n"
                          << "sleep 0.2\n"
                          << "xdotool mousemove --window $wid 240 160\n"
                          << "sleep 0.2\n"
                          << "xdotool mousemove --window $wid 432 288 mouseup 1\n"
                          << "sleep 0.5\n"
                          << "kill -TERM $game\n"
                          << "wait $game\n";
    // The time limit kills a run that hangs, which then fails the status checks below.
    const std::string command = "timeout -s KILL 90 xvfb-run -a -s '-screen 0 800x600x24' sh '" + script + "'";
    const int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly on SIGTERM";

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << "too few touches arrived";
    const std::string mouse = "touch " + std::to_string(0xFFFFFFFFFFFF0001ull) + " ";
    // The expected values fit a 480 by 320 window: 48/480 and 32/320 give 0.100, and 432/480 and
    // 288/320 give 0.900.
    EXPECT_EQ(lines.front(), mouse + "1 0.100 0.100");
    EXPECT_EQ(lines.back(), mouse + "0 0.900 0.900");
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(mouse + "1 ", 0), 0u) << lines[i];
    std::filesystem::remove_all(folder);
}

} // namespace
