// A toy laid on the title menu, headless at the fixed step at 480 x 320:
// its three feet go down in one frame as three fingers of a touch script,
// in the top-left corner where the toy's button lies and no other button
// does. The recogniser finds the toy at once ("toy on X Y A": the game's
// virtual space, origin at the centre, y up), the toy's button unlocks the
// toy game and starts it, and lifting the feet loses the toy ("toy off").
#include "MenuRunSupport.h"
#include "support/GameRun.h"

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

// The toy's reported centre in window pixels and its feet around it, unturned
// (the toy's unit is 36.378 pixels).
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

void WriteScript(const fs::path& path)
{
    std::ofstream out(path);
    out << "# The toy's three feet, 480 x 320 view, all in one frame; lifted together.\n";
    char line[96];
    for (int f = 0; f < 3; ++f)
    {
        std::snprintf(line, sizeof line, "%d down %d %.6f %.6f\n", kLaid, f, kFeet[f].x / 480.0f, kFeet[f].y / 320.0f);
        out << line;
    }
    for (int f = 0; f < 3; ++f)
    {
        std::snprintf(line, sizeof line, "%d up %d %.6f %.6f\n", kLifted, f, kFeet[f].x / 480.0f, kFeet[f].y / 320.0f);
        out << line;
    }
}

} // namespace

TEST(ToyPlacementRun, AToyLaidInTheTitleMenusCornerIsFoundAndUnlocksTheToyGame)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("toy-placement-run");
    WriteScript(folder / "toy.touch");
    const fs::path trace = folder / "run.trace";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames);
    command.Add("--data", KIVASTOREL_DATA_DIR)
        .Add("--touch-script", (folder / "toy.touch").string())
        .Traced(trace, kSeed)
        .Inside(folder);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors", kDeadline);
    const std::vector<std::string> text = ReadLines(trace.string());
    ExpectRanToTheEnd(run, text);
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
            EXPECT_FALSE(foot.x >= static_cast<float>(shown.rect.left) && foot.x <= static_cast<float>(shown.rect.right) &&
                         foot.y >= static_cast<float>(shown.rect.top) && foot.y <= static_cast<float>(shown.rect.bottom))
                << "a foot at " << foot.x << "," << foot.y << " lies on " << shown.name;
    }
    EXPECT_TRUE(toyButton) << lines[show].text;

    // Found in the frame the feet went down, where they say.
    const size_t on = Find(lines, "toy", {"on"});
    ASSERT_LT(on, lines.size()) << all;
    EXPECT_EQ(lines[on].frame, kLaid) << all;
    ASSERT_EQ(lines[on].words.size(), 4u) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[1]), (kCentreX / 480 - 0.5f) * 480, 1.0f) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[2]), -(kCentreY / 320 - 0.5f) * 320, 1.0f) << lines[on].text;
    EXPECT_NEAR(std::stof(lines[on].words[3]), 2.1994f, 0.02f) << lines[on].text;

    // The button heard it: unlocked by the toy, then the toy game.
    const size_t unlock = Find(lines, "command", {"Kobbleton", "unlock", "toy"}, on);
    ASSERT_LT(unlock, lines.size()) << all;
    EXPECT_LT(Find(lines, "command", {"StartGame", "VS_KOBBLETON"}, unlock), lines.size()) << all;
    EXPECT_EQ(Find(lines, "command", {"Kobbleton", "unlock"}, unlock + 1), lines.size())
        << "the toy unlocks once while it lies there:\n" << all;

    // Nothing more until the feet are lifted.
    const size_t off = Find(lines, "toy", {"off"});
    ASSERT_LT(off, lines.size()) << all;
    EXPECT_EQ(lines[off].frame, kLifted) << all;
    EXPECT_EQ(Find(lines, "toy", {}, on + 1), off) << all;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}
