#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool OnPath(const char* program)
{
    return system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The test game opens a real window on a virtual X server; xdotool drags the
// mouse across it; SIGTERM ends the program. Every step waits for the one
// before it to show (the program's first-frame line, then each touch in the
// live touch log) with a generous deadline, never for a fixed time, so a
// loaded machine only makes the test slower.
TEST(ShellWindow, AMouseDragInARealWindowArrivesAsOneFingersTouches)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool (apt-get install xvfb xdotool)";

    const auto folder = std::filesystem::temp_directory_path() / ("shell-window-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "touches.txt").string();
    const std::string output = (folder / "output.txt").string();
    const std::string script = (folder / "drag.sh").string();
    const std::string mouse = "touch " + std::to_string(0xFFFFFFFFFFFF0001ull) + " ";
    std::ofstream(script)
        << "log='" << log << "'\n"
        << "out='" << output << "'\n"
        << "SHELL_TEST_TOUCH_LOG=\"$log\" '" << SHELL_TEST_GAME << "' --save '" << (folder / "save").string()
        << "' > \"$out\" 2>&1 &\n"
        << "game=$!\n"
        // Waits for a line in a file as it is written (tail follows the
        // file and ends with the program): 120 s at most, and no waiting on
        // a program that has ended.
        << "wait_for() {\n"
        << "  if ! timeout 120 tail -n +1 -F --pid=$game \"$1\" 2>/dev/null | grep -qF -m 1 -e \"$2\"; then\n"
        << "    echo \"gave up waiting for '$2' in $1\" >&2; kill -TERM $game 2>/dev/null; exit 3\n"
        << "  fi\n"
        << "}\n"
        << "wait_for \"$out\" 'The first frame is on screen'\n"
        << "wid=$(timeout 120 xdotool search --sync --name Pelvane | head -n 1)\n"
        << "xdotool mousemove --window $wid 48 32 mousedown 1\n"
        << "wait_for \"$log\" '" << mouse << "1 0.100 0.100'\n"
        << "xdotool mousemove --window $wid 240 160\n"
        << "wait_for \"$log\" '" << mouse << "1 0.500 0.500'\n"
        << "xdotool mousemove --window $wid 432 288 mouseup 1\n"
        << "wait_for \"$log\" '" << mouse << "0 0.900 0.900'\n"
        << "kill -TERM $game\n"
        << "wait $game\n";
    const std::string command = "timeout -s KILL 280 xvfb-run -a -s '-screen 0 800x600x24' sh '" + script + "'";
    const int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    ASSERT_NE(WEXITSTATUS(status), 3) << "a step never showed; the program said:\n" << ReadAll(output);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly on SIGTERM:\n" << ReadAll(output);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << "too few touches arrived";
    EXPECT_EQ(lines.front(), mouse + "1 0.100 0.100");
    EXPECT_EQ(lines.back(), mouse + "0 0.900 0.900");
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(mouse + "1 ", 0), 0u) << lines[i];
    std::filesystem::remove_all(folder);
}

} // namespace
