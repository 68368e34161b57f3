// Two players on one device, from the title menu, under the whole program:
// `kivastorel --headless --fixed-step --touch-script` with the build's data
// and a slow wave list of the test's laid over it (a column of six apples
// for each side at a time, falling slowly from the middle line towards each
// player's edge). Each script cuts the title menu's versus fruit, then the
// duel's fruit on the versus games' menu, and two fingers sweep the players'
// halves.
//
// Two-player classic (tests/fixtures/versus/vs-classic.touch): both players
// pass 250 points, which earns each a bomb; red presses its bomb button,
// which throws a bomb into blue's half for 250 of red's points; blue stops
// and its third miss ends the game, which red wins.
//
// Two-player zen (vs-zen.touch): red sweeps alone, then blue alone; the
// lead slider follows the lead throughout, first to red's side and then to
// blue's, in the trace and in pictures.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::Joined;
using PelvaneTest::ParseAll;
using PelvaneTest::ReadLines;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261216";
constexpr auto kDeadline = 280s;
// The zen HUD's lead range ("gameScale" of its slider).
constexpr int kZenRange = 30;

struct Traces
{
    std::vector<TraceLine> game;
    // The wave trace's lines, as words ("throw STEP PLAYER TYPE OWNER X
    // Y ...").
    std::vector<std::vector<std::string>> waves;
};

// Runs the script on the data with the fixture laid over it for frames
// frames, with a picture of each frame asked for (FRAME.png in the folder);
// the run must end well and write both traces.
Traces RunScript(const std::filesystem::path& folder, const std::string& fixture, const std::string& script, int frames,
                 const std::vector<int>& shots = {})
{
    const std::filesystem::path data = folder / "data";
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/" + fixture, data);
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames);
    command.Inside(folder)
        .Traced(folder / "game.trace", kSeed)
        .Set("KIVASTOREL_WAVE_TRACE", (folder / "wave.trace").string())
        .Add("--data", data.string())
        .Add("--touch-script", kFixtures + "/" + script);
    for (const int frame : shots)
        command.Screenshot(frame, folder / (std::to_string(frame) + ".png"));
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors.log", kDeadline);
    Traces traces;
    EXPECT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n" << Joined(run.output);
    traces.game = ParseAll(ReadLines((folder / "game.trace").string()));
    for (const std::string& line : ReadLines((folder / "wave.trace").string()))
    {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        traces.waves.push_back(words);
    }
    EXPECT_FALSE(traces.game.empty()) << "no game trace:\n" << Joined(run.output);
    return traces;
}

// The middle of the lead slider's marker in a 480 x 320 picture: the mean
// column of its cream ring and dot along the track (rows 60 to 84; the
// cream closely, not the pale juice that may lie there), leaving out the
// track's own cream mark in the middle; -1 when none is seen.
double SliderMarkerColumn(const std::filesystem::path& png)
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!Pelvane::PngFile::ReadRGBA8(png.c_str(), rgba, width, height) || width != 480 || height != 320)
        return -1.0;
    double sum = 0.0;
    int count = 0;
    for (uint32_t y = 60; y <= 84; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint8_t* p = &rgba[(y * width + x) * 4];
            const bool cream = std::abs(p[0] - 0xff) < 10 && std::abs(p[1] - 0xf3) < 10 && std::abs(p[2] - 0xd6) < 12;
            if (cream && (x < 236 || x > 244))
            {
                sum += x;
                ++count;
            }
        }
    return count > 10 ? sum / count : -1.0;
}

int Number(const TraceLine& line, size_t word)
{
    return word < line.words.size() ? std::atoi(line.words[word].c_str()) : 0;
}

// The title menu's versus fruit leads to the versus games, whose fruit
// starts the duel; the index of the game's start line.
size_t ExpectStartedFromTheTitleMenu(const std::vector<TraceLine>& game, const char* mode)
{
    const size_t menu = Find(game, "show", {"mainscreen"});
    const size_t choices = Find(game, "show", {"modeScreen"}, menu);
    const size_t started = Find(game, "command", {"StartGame", mode}, choices);
    EXPECT_LT(menu, game.size()) << "the title menu never showed";
    EXPECT_LT(choices, game.size()) << "the versus games never showed after the title menu";
    EXPECT_LT(started, game.size()) << "StartGame " << mode << " never ran from the versus games";
    return started;
}

TEST(VersusRunTest, ClassicDuelEarnsBombsThrowsOneAcrossAndCountsTheWinnersWin)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("versus-classic");
    const Traces t = RunScript(folder, "vs-classic-data", "vs-classic.touch", 950);
    const std::vector<TraceLine>& game = t.game;
    const size_t started = ExpectStartedFromTheTitleMenu(game, "VS_CLASSIC");
    ASSERT_LT(started, game.size());

    // The start gives each player one bomb.
    EXPECT_LT(Find(game, "versus-bombs", {"1", "1"}, started), game.size());
    EXPECT_LT(Find(game, "versus-bombs", {"2", "1"}, started), game.size());

    // Each player's first score at or past 250 earns the second bomb in the
    // same frame, and no bomb comes before it.
    for (const std::string player : {"1", "2"})
    {
        SCOPED_TRACE("player " + player);
        size_t crossing = game.size();
        for (size_t i = started; i < game.size(); ++i)
            if (game[i].kind == "score" && game[i].words[0] == player && Number(game[i], 2) >= 250)
            {
                crossing = i;
                break;
            }
        ASSERT_LT(crossing, game.size()) << "the player never passed 250";
        const size_t earned = Find(game, "versus-bombs", {player, "2"}, started);
        ASSERT_LT(earned, game.size());
        EXPECT_EQ(game[earned].frame, game[crossing].frame);
    }

    // Red's press: one bomb less and 250 points less in one frame, and one
    // bomb thrown, into blue's half (owner 2, right of the middle).
    const size_t thrown = Find(game, "versus-bombs", {"1", "1"}, Find(game, "versus-bombs", {"1", "2"}));
    ASSERT_LT(thrown, game.size()) << "red's bomb button threw nothing";
    const size_t paid = Find(game, "score", {"1", "-250"}, started);
    ASSERT_LT(paid, game.size());
    EXPECT_EQ(game[paid].frame, game[thrown].frame);
    std::vector<std::vector<std::string>> bombs;
    for (const std::vector<std::string>& words : t.waves)
        if (words.size() >= 6 && words[0] == "throw" && words[3] == "bomb")
            bombs.push_back(words);
    ASSERT_EQ(bombs.size(), 1u) << "the list throws no bombs of its own";
    const std::string bomb = Joined(bombs[0]);
    EXPECT_EQ(bombs[0][2], "2") << bomb;
    EXPECT_EQ(bombs[0][4], "2") << bomb;
    EXPECT_GT(std::atof(bombs[0][5].c_str()), 0.0) << "not in blue's half: " << bomb;

    // Blue's third miss ends the game; red's win is counted once.
    const size_t third = Find(game, "miss", {"2", "3"}, started);
    ASSERT_LT(third, game.size());
    const size_t over = Find(game, "gameover", {}, third);
    ASSERT_LT(over, game.size());
    const size_t wins = Find(game, "versus-wins", {}, started);
    ASSERT_LT(wins, game.size());
    EXPECT_GE(wins, over);
    EXPECT_EQ(game[wins].words, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Find(game, "versus-wins", {}, wins + 1), game.size()) << "a win counted twice";
    EXPECT_EQ(Find(game, "miss", {"1"}, started), game.size()) << "red missed";

    PelvaneTest::RemoveUnlessFailed(folder, testing::Test::HasFailure());
}

TEST(VersusRunTest, ZenDuelsLeadSliderFollowsTheLeadBothWays)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("versus-zen");
    // Pictures once red's lead has come to rest, and once blue's has.
    constexpr int kRedLeads = 850;
    constexpr int kBlueLeads = 1440;
    const Traces t = RunScript(folder, "vs-zen-data", "vs-zen.touch", 1500, {kRedLeads, kBlueLeads});
    const std::vector<TraceLine>& game = t.game;
    const size_t started = ExpectStartedFromTheTitleMenu(game, "VS_ZEN");
    ASSERT_LT(started, game.size());

    // Every position the slider takes is the one of the scores it follows:
    // blue's lead over red held to the range, 0 to 1. A slider line is
    // written while its score changes, before that change's own line.
    std::map<std::string, int> scores{{"1", 0}, {"2", 0}};
    int slides = 0;
    bool redSide = false;
    bool blueSide = false;
    for (size_t i = started; i < game.size(); ++i)
    {
        const TraceLine& line = game[i];
        if (line.kind == "score")
            scores[line.words[0]] = Number(line, 2);
        if (line.kind != "versus-slider")
            continue;
        std::map<std::string, int> now = scores;
        if (i + 1 < game.size() && game[i + 1].kind == "score" && game[i + 1].frame == line.frame)
            now[game[i + 1].words[0]] = Number(game[i + 1], 2);
        const int lead = std::clamp(now["2"] - now["1"], -kZenRange, kZenRange);
        const double expected = static_cast<double>(lead + kZenRange) / (2.0 * kZenRange);
        const double shown = std::atof(line.words[0].c_str());
        EXPECT_NEAR(shown, expected, 0.0006) << line.text << " with red " << now["1"] << ", blue " << now["2"];
        redSide = redSide || shown < 0.5;
        blueSide = blueSide || shown > 0.5;
        ++slides;
    }
    EXPECT_GT(slides, 4);
    EXPECT_TRUE(redSide) << "the slider never went to red's side";
    EXPECT_TRUE(blueSide) << "the slider never went to blue's side";
    // One side's lead reached the whole range (which one depends on the
    // fruit the run draws), and the slider stopped at its end.
    EXPECT_LT(std::min(Find(game, "versus-slider", {"0.000"}, started), Find(game, "versus-slider", {"1.000"}, started)),
              game.size());

    // The pictures show the marker where the slider's last position before
    // them puts it on its track (x 160 to 320): left of the middle while red
    // leads, right of it while blue does.
    for (const int frame : {kRedLeads, kBlueLeads})
    {
        SCOPED_TRACE(frame);
        size_t last = game.size();
        for (size_t i = started; i < game.size() && game[i].frame <= frame; ++i)
            if (game[i].kind == "versus-slider")
                last = i;
        ASSERT_LT(last, game.size()) << "no slider position before the picture";
        const double position = std::atof(game[last].words[0].c_str());
        const double column = SliderMarkerColumn(folder / (std::to_string(frame) + ".png"));
        EXPECT_NEAR(column, 160.0 + 160.0 * position, 4.0) << "at slider position " << position;
        if (frame == kRedLeads)
            EXPECT_LT(column, 232.0);
        else
            EXPECT_GT(column, 248.0);
    }

    PelvaneTest::RemoveUnlessFailed(folder, testing::Test::HasFailure());
}

} // namespace
