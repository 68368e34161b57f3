// A toy laid on the title menu, headless at the fixed step at 480 x 320:
// its three feet go down in one frame as three fingers of a touch script,
// in the top-left corner where the toy's button lies and no other button
// does. The recogniser finds the toy at once ("toy on X Y A": the game's
// virtual space, origin at the centre, y up), the toy's button unlocks the
// toy game and starts it, and lifting the feet loses the toy ("toy off").
// Without a toy, one finger (or the held mouse button, which is a finger
// too) held on the toy's button for more than two seconds unlocks it.
#include "MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;

namespace
{

namespace fs = std::filesystem;

constexpr int kLaid = 90;
constexpr int kLifted = 130;
constexpr int kFrames = 150;
constexpr auto kDeadline = 120s;

// The toy's reported centre in window pixels and its feet around it,
// unturned (the toy's unit is 36.378 pixels).
constexpr float kCentreX = 60.0f;
constexpr float kCentreY = 40.0f;
struct Foot
{
    float x;
    float y;
};
constexpr Foot kFeet[3] = {{kCentreX + 18.19f, kCentreY + 72.76f},
                           {kCentreX - 54.57f, kCentreY + 72.76f},
                           {kCentreX + 54.57f, kCentreY - 36.38f}};

void WriteToyScript(const fs::path& path)
{
    std::ofstream out(path);
    out << "# The toy's three feet, 480 x 320 view, all in one frame; lifted together.\n";
    char line[96];
    for (const char* action : {"down", "up"})
        for (int f = 0; f < 3; ++f)
        {
            std::snprintf(line, sizeof line, "%d %s %d %.6f %.6f\n", action[0] == 'd' ? kLaid : kLifted, action, f,
                          static_cast<double>(kFeet[f].x / 480.0f), static_cast<double>(kFeet[f].y / 320.0f));
            out << line;
        }
}

// Runs the program with the touch script for frames frames; the trace's
// lines.
std::vector<std::string> RunWithScript(const fs::path& folder, const fs::path& script, int frames)
{
    const fs::path trace = folder / "run.trace";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames);
    command.Add("--data", KIVASTOREL_DATA_DIR)
        .Add("--touch-script", script.string())
        .Traced(trace, kSeed)
        .Inside(folder);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors", kDeadline);
    const std::vector<std::string> text = ReadLines(trace.string());
    ExpectRanToTheEnd(run, text);
    return text;
}

bool Inside(const Foot& foot, const Rect& rect)
{
    return foot.x >= static_cast<float>(rect.left) && foot.x <= static_cast<float>(rect.right) &&
           foot.y >= static_cast<float>(rect.top) && foot.y <= static_cast<float>(rect.bottom);
}

} // namespace

TEST(ToyPlacementRun, AToyLaidInTheTitleMenusCornerIsFoundAndUnlocksTheToyGame)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("toy-placement-run");
    WriteToyScript(folder / "toy.touch");
    const std::vector<std::string> text = RunWithScript(folder, folder / "toy.touch", kFrames);
    const std::vector<TraceLine> lines = ParseAll(text);
    const std::string all = PelvaneTest::Joined(text);

    // The title menu is up before the toy is laid, with the toy's button in
    // its corner and no other button under any foot.
    const size_t show = Find(lines, "show", {"mainscreen"});
    ASSERT_LT(show, lines.size()) << all;
    ASSERT_LT(lines[show].frame, kLaid) << all;
    bool toyButton = false;
    for (const Shown& shown : Buttons(lines[show]))
    {
        toyButton = toyButton || shown.name == "toyButton";
        if (shown.kind == "text")
            continue;
        for (const Foot& foot : kFeet)
            EXPECT_FALSE(Inside(foot, shown.rect)) << "a foot at " << foot.x << "," << foot.y << " lies on "
                                                   << shown.name;
    }
    EXPECT_TRUE(toyButton) << lines[show].text;

    // Found in the frame the feet went down, where they are.
    const size_t on = Find(lines, "toy", {"on"});
    ASSERT_LT(on, lines.size()) << all;
    EXPECT_EQ(lines[on].frame, kLaid) << all;
    ASSERT_EQ(lines[on].words.size(), 4u) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[1]), (kCentreX / 480 - 0.5f) * 480, 1.0f) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[2]), -(kCentreY / 320 - 0.5f) * 320, 1.0f) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[3]), 2.1994f, 0.02f) << lines[on].text;

    // The button heard it: unlocked by the toy, then the toy game; once
    // while the toy lies there.
    const size_t unlock = Find(lines, "command", {"Kobbleton", "unlock", "toy"}, on);
    ASSERT_LT(unlock, lines.size()) << all;
    EXPECT_LT(Find(lines, "command", {"StartGame", "VS_KOBBLETON"}, unlock), lines.size()) << all;
    EXPECT_EQ(Find(lines, "command", {"Kobbleton", "unlock"}, unlock + 1), lines.size()) << all;

    // Nothing more of the toy until the feet are lifted.
    const size_t off = Find(lines, "toy", {"off"});
    ASSERT_LT(off, lines.size()) << all;
    EXPECT_EQ(lines[off].frame, kLifted) << all;
    EXPECT_EQ(Find(lines, "toy", {}, on + 1), off) << all;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

TEST(ToyPlacementRun, AFingerHeldOnTheToysButtonForTwoSecondsUnlocksTheToyGame)
{
    constexpr int kDown = 90;
    constexpr int kHeld = 160; // frames: over two seconds
    const fs::path folder = PelvaneTest::FreshRunFolder("toy-finger-run");
    // The button's centre, (24, 22) of 480 x 320.
    std::ofstream(folder / "finger.touch") << "# One finger held on the toy's button.\n"
                                           << kDown << " down 0 0.05 0.06875\n"
                                           << kDown + kHeld << " up 0 0.05 0.06875\n";
    const std::vector<std::string> text = RunWithScript(folder, folder / "finger.touch", kDown + kHeld + 10);
    const std::vector<TraceLine> lines = ParseAll(text);
    const std::string all = PelvaneTest::Joined(text);

    const size_t unlock = Find(lines, "command", {"Kobbleton", "unlock", "finger"});
    ASSERT_LT(unlock, lines.size()) << all;
    // Held for more than two seconds of frames (the press starts once the
    // UI's input pass has the finger), and not much more.
    EXPECT_GT(lines[unlock].frame, kDown + 120) << all;
    EXPECT_LT(lines[unlock].frame, kDown + 140) << all;
    EXPECT_LT(Find(lines, "command", {"StartGame", "VS_KOBBLETON"}, unlock), lines.size()) << all;
    EXPECT_EQ(Find(lines, "command", {"Kobbleton", "unlock"}, unlock + 1), lines.size()) << "once a hold:\n" << all;
    EXPECT_EQ(Find(lines, "toy"), lines.size()) << "one finger is no toy:\n" << all;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}
