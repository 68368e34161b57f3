// The whole engine under the shell, as a separate program (the test game in
// ShellRenderGame): what the render device draws reaches the screenshot, and
// a scripted swipe reaches the bound actions frame by frame.
#include "Picture/Formats/PngFile.h"
#include "ShellRenderGame/RenderGame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace ShellRenderTest;

class ShellEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("shell-render-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the test game headless with a fixed step; its exit status.
    int Run(const std::string& options, const std::string& environment = "")
    {
        const std::string command = environment + " '" SHELL_RENDER_GAME "' --headless --fixed-step --data '" +
                                    PELVANE_SOURCE_DIR "/Data' --save '" + (folder / "save").string() + "' " + options;
        const int status = system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path folder;
};

TEST_F(ShellEndToEnd, TheRenderDevicesClearAndAnUntexturedQuadReachTheScreenshot)
{
    struct Case
    {
        const char* environment;
        uint32_t width, height;
    };
    // The window's framebuffer, and one of the game's own size asked for
    // through the render device's viewport (the quad lies inside both).
    const Case cases[] = {{"", 480, 320}, {"SHELL_RENDER_GAME_FRAMEBUFFER_WIDTH=240", 240, 160}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        const std::string shot = (folder / "shot.png").string();
        ASSERT_EQ(Run("--frames 3 --screenshot 2:'" + shot + "'", c.environment), 0);

        std::vector<uint8_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(shot.c_str(), pixels, width, height));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        const int x0 = QuadRect[0], y0 = QuadRect[1], x1 = QuadRect[2] - 1, y1 = QuadRect[3] - 1;
        const int right = static_cast<int>(width) - 1, bottom = static_cast<int>(height) - 1;
        struct Probe
        {
            int x, y;
            const uint8_t* colour;
        };
        const Probe probes[] = {
            {x0, y0, QuadColour},      {x1, y0, QuadColour},          {x0, y1, QuadColour},
            {x1, y1, QuadColour},      {(x0 + x1) / 2, (y0 + y1) / 2, QuadColour},
            {x0 - 1, y0, ClearColour}, {x1 + 1, y1, ClearColour},     {x0, y0 - 1, ClearColour},
            {x1, y1 + 1, ClearColour}, {0, 0, ClearColour},           {right, bottom, ClearColour},
        };
        for (const Probe& p : probes)
        {
            if (p.x > right || p.y > bottom)
                continue; // the quad's lower edge is the small framebuffer's
            const uint8_t* px = &pixels[(size_t(p.y) * width + size_t(p.x)) * 4];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], p.colour[ch], 1) << "pixel " << p.x << "," << p.y << " channel " << ch;
            EXPECT_EQ(px[3], 255) << "pixel " << p.x << "," << p.y;
        }
    }
}

// One frame of the input pass: the sixteen touch slots in order (an idle
// slot sends only its UP), then the mouse emulation. Lines come without the
// frame number, which is put in front.
std::vector<std::string> InputFrame(int frame, const std::map<int, std::vector<std::string>>& slots,
                                    const std::vector<std::string>& mouse)
{
    std::vector<std::string> lines;
    const std::string f = std::to_string(frame) + " ";
    for (int slot = 0; slot < 16; ++slot)
    {
        const auto found = slots.find(slot);
        if (found == slots.end())
            lines.push_back(f + "button " + std::to_string(137 + slot) + " UP");
        else
            for (const std::string& line : found->second)
                lines.push_back(f + line);
    }
    for (const std::string& line : mouse)
        lines.push_back(f + line);
    return lines;
}

TEST_F(ShellEndToEnd, AScriptedSwipeReachesTheBoundActionsFrameByFrame)
{
    // The devices exist from the first frame's system initialisation, so the
    // script starts at frame 2. Finger 0 swipes right and down while finger 1
    // taps; finger 1 is the newest, so the mouse follows it first.
    const std::string script = (folder / "swipe.txt").string();
    std::ofstream(script) << "2 down 0 0.25 0.5\n"
                             "2 down 1 0.75 0.25\n"
                             "3 move 0 0.5 0.5\n"
                             "4 move 0 0.75 0.625\n"
                             "4 up 1 0.75 0.25\n"
                             "5 move 0 0.875 0.625\n"
                             "6 up 0 0.875 0.625\n";
    const std::string log = (folder / "input.txt").string();
    ASSERT_EQ(Run("--frames 7 --touch-script '" + script + "'",
                  "SHELL_RENDER_GAME_SCENE=empty SHELL_RENDER_GAME_INPUT_LOG='" + log + "'"),
              0);

    // Free slots are searched backwards from a start index that moves on
    // with each touch: finger 0 lands in slot 15 (Touch16), finger 1 in slot 0.
    std::vector<std::vector<std::string>> frames = {
        InputFrame(1, {}, {"button 126 UP"}),
        InputFrame(2,
                   {{0,
                     {"axis 153 0.750 0.000", "-> TouchMove_X0", "axis 169 0.250 0.000", "-> TouchMove_Y0",
                      "button 137 PRESSED", "pointer 2 PRESSED", "button 137 DOWN", "-> TouchDown_0",
                      "pointer 2 DOWN"}},
                    {15,
                     {"axis 168 0.250 0.000", "-> TouchMove_X15", "axis 184 0.500 0.000", "-> TouchMove_Y15",
                      "button 152 PRESSED", "pointer 1 PRESSED", "button 152 DOWN", "-> TouchDown_15",
                      "pointer 1 DOWN"}}},
                   {"axis 134 0.750 0.000", "axis 135 0.250 0.000", "button 126 PRESSED", "button 126 DOWN"}),
        InputFrame(3,
                   {{0,
                     {"axis 153 0.750 0.000", "-> TouchMove_X0", "axis 169 0.250 0.000", "-> TouchMove_Y0",
                      "button 137 DOWN", "-> TouchDown_0", "pointer 2 DOWN"}},
                    {15,
                     {"axis 168 0.500 0.250", "-> TouchMove_X15", "axis 184 0.500 0.000", "-> TouchMove_Y15",
                      "button 152 DOWN", "-> TouchDown_15", "pointer 1 DOWN"}}},
                   {"axis 134 0.750 0.000", "axis 135 0.250 0.000", "button 126 DOWN"}),
        InputFrame(4,
                   {{0, {"button 137 RELEASED", "-> TouchReleased_0", "pointer 2 RELEASED", "button 137 UP"}},
                    {15,
                     {"axis 168 0.750 0.250", "-> TouchMove_X15", "axis 184 0.625 0.125", "-> TouchMove_Y15",
                      "button 152 DOWN", "-> TouchDown_15", "pointer 1 DOWN"}}},
                   {"button 126 RELEASED", "button 126 UP"}),
        // The mouse takes up the finger that is left, from where it is.
        InputFrame(5,
                   {{15,
                     {"axis 168 0.875 0.125", "-> TouchMove_X15", "axis 184 0.625 0.000", "-> TouchMove_Y15",
                      "button 152 DOWN", "-> TouchDown_15", "pointer 1 DOWN"}}},
                   {"axis 134 0.875 0.000", "axis 135 0.625 0.000", "button 126 PRESSED", "button 126 DOWN"}),
        InputFrame(6,
                   {{15, {"button 152 RELEASED", "-> TouchReleased_15", "pointer 1 RELEASED", "button 152 UP"}}},
                   {"button 126 RELEASED", "button 126 UP"}),
        InputFrame(7, {}, {"button 126 UP"}),
    };
    std::vector<std::string> expected;
    for (const auto& frame : frames)
        expected.insert(expected.end(), frame.begin(), frame.end());

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "the game wrote no input log";
    EXPECT_EQ(lines, expected);
}

TEST_F(ShellEndToEnd, BackAndPauseKeysAndButtonsReachTheirActions)
{
    // Back: Escape, Backspace, the right button; pause: P, Pause, the middle
    // button. A tap within one frame still counts; a held key fires once.
    const std::string script = (folder / "keys.txt").string();
    std::ofstream(script) << "2 key Escape down\n"
                             "3 key Escape up\n"
                             "3 key P down\n"
                             "3 key P up\n"
                             "4 button right down\n"
                             "4 button middle down\n"
                             "5 button right up\n"
                             "5 button middle up\n"
                             "6 key Backspace down\n"
                             "6 key Pause down\n"
                             "6 key Backspace up\n"
                             "7 key Pause up\n";
    const std::string log = (folder / "input.txt").string();
    ASSERT_EQ(Run("--frames 8 --touch-script '" + script + "'",
                  "SHELL_RENDER_GAME_SCENE=empty SHELL_RENDER_GAME_INPUT_LOG='" + log + "'"),
              0);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        // The keyboard's events (codes below the mouse's) and the mouse's
        // second and third buttons, and every action but the touches'.
        unsigned code = 0;
        char state[16] = "";
        int frame = 0;
        const bool keyOrButton = std::sscanf(line.c_str(), "%d button %u %15s", &frame, &code, state) == 3 &&
                                 (code < 126 || code == 127 || code == 128);
        const bool action = line.find(" -> ") != std::string::npos && line.find("-> Touch") == std::string::npos;
        if (keyOrButton || action)
            lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "2 button 37 PRESSED",  "2 -> RegressMenu",   "2 button 37 DOWN",      "3 button 16 PRESSED",
        "3 -> ShowPauseMenu",   "3 button 16 DOWN",   "3 button 16 RELEASED",  "3 button 16 UP",
        "3 button 37 RELEASED", "3 button 37 UP",     "4 button 127 PRESSED",  "4 -> RegressMenu",
        "4 button 127 DOWN",    "4 button 128 PRESSED", "4 -> ShowPauseMenu",  "4 button 128 DOWN",
        "5 button 127 RELEASED", "5 button 127 UP",   "5 button 128 RELEASED", "5 button 128 UP",
        "6 button 38 PRESSED",  "6 -> RegressMenu",   "6 button 38 DOWN",      "6 button 38 RELEASED",
        "6 button 38 UP",       "6 button 42 PRESSED", "6 -> ShowPauseMenu",   "6 button 42 DOWN",
        "7 button 42 RELEASED", "7 button 42 UP",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
