// The whole game from the title menu and back, headless at the fixed step
// with a new save: `kivastorel --headless --fixed-step --touch-script
// tests/fixtures/app/menu-run.touch` on the build's data with the test
// wave list of tests/fixtures/app/menu-run-data laid over it (one
// watermelon at a time, falling slowly down the middle; the waves seeded by
// "random_seed"). The script swipes through the classic menu fruit, cuts
// the first watermelon of the game, lets the next three fall (three misses
// end the classic game), and on the results screen swipes through the fruit
// that leaves the game, which brings the title menu back.
//
// The run's game trace (the setting "game_trace") must equal the golden
// table tests/fixtures/app/menu-run.trace; to write that table afresh after
// a deliberate change, run with KIVASTOREL_WRITE_GOLDEN=1 in the
// environment and read the diff. Apart from the table, the story itself is
// checked, so a table written afresh cannot hide a broken game, and the
// save must hold the game's score as the classic best.
//
// A second run, in this process, takes the frames the table gives each
// stage (the title menu, the classic HUD, the three crosses, the results
// and the title menu again) and checks their pixels against the traced
// rectangles.
#include "Game/App/GameApplication.h"
#include "MenuRunSupport.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "support/Graphics/PlayfieldPicture.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::Joined;

namespace
{

// Long enough for the whole story with room to spare; the run's trace ends
// well before (the table's last line is the title menu coming back).
constexpr int kFrames = 1400;
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 280s;
// How long after the third miss its cross is looked at: its "cross"
// animation is over by then.
constexpr int kCrossSettleFrames = 30;

void WriteGolden(const std::vector<std::string>& lines)
{
    std::ofstream out(kGolden, std::ios::trunc);
    out << "# The menu run's game trace (tests/Game/App/MenuRun): title menu, a swipe\n"
           "# through the classic fruit, a cut, three misses, the results, a swipe through\n"
           "# the fruit that leaves, the title menu. Lines as Game/App/Flow/GameTrace.h gives\n"
           "# them. Written by the test with KIVASTOREL_WRITE_GOLDEN=1 in the environment.\n";
    for (const std::string& line : lines)
        out << line << "\n";
}

class MenuRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("menu-run");
        MakeDataFolder(folder / "data");
        const std::string trace = (folder / "run.trace").string();
        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                                     .Add("--touch-script", kTouchScript)
                                                     .Add("--data", (folder / "data").string())
                                                     .Inside(folder)
                                                     .Traced(trace, kSeed);
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        lines = ReadLines(trace);
        parsed = ParseAll(lines);
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static PelvaneTest::GameRun run;
    static std::filesystem::path folder;
    static std::vector<std::string> lines;
    static std::vector<TraceLine> parsed;
};

PelvaneTest::GameRun MenuRun::run;
std::filesystem::path MenuRun::folder;
std::vector<std::string> MenuRun::lines;
std::vector<TraceLine> MenuRun::parsed;

TEST_F(MenuRun, TheTraceEqualsTheGoldenTable)
{
    ExpectRanToTheEnd(run, lines);
    if (HasFatalFailure())
        return;
    if (const char* write = std::getenv("KIVASTOREL_WRITE_GOLDEN"); write != nullptr && write[0] == '1')
    {
        WriteGolden(lines);
        std::printf("wrote %zu lines to %s\n", lines.size(), kGolden.c_str());
    }
    const std::vector<std::string> golden = ReadLines(kGolden);
    for (size_t i = 0; i < std::min(golden.size(), lines.size()); ++i)
        ASSERT_EQ(lines[i], golden[i]) << "line " << i + 1 << " differs from " << kGolden << "; the run's trace:\n"
                                       << Joined(lines);
    EXPECT_EQ(lines.size(), golden.size()) << "the run and " << kGolden << " differ in length:\n" << Joined(lines);
}

// One finger's stroke of the touch script: its points in UI units (the
// script's 0-1 across and down the 480 x 320 view) and its frames.
struct Stroke
{
    int firstFrame = 0;
    std::vector<std::pair<float, float>> points;
};

std::vector<Stroke> ReadStrokes()
{
    std::vector<Stroke> strokes;
    for (const std::string& line : ReadLines(kTouchScript))
    {
        std::istringstream in(line);
        int frame = 0;
        std::string action;
        int finger = 0;
        float x = 0.0f;
        float y = 0.0f;
        in >> frame >> action >> finger >> x >> y;
        if (in.fail())
            continue;
        if (action == "down")
            strokes.push_back(Stroke{frame, {}});
        if (!strokes.empty())
            strokes.back().points.emplace_back(x * 480.0f, y * 320.0f);
    }
    return strokes;
}

// Whether the stroke passes through the middle of the rectangle.
bool Crosses(const Stroke& stroke, const Rect& r)
{
    const Rect m = Middle(r);
    for (const auto& [x, y] : stroke.points)
        if (x >= static_cast<float>(m.left) && x <= static_cast<float>(m.right) && y >= static_cast<float>(m.top) &&
            y <= static_cast<float>(m.bottom))
            return true;
    return false;
}

// The touch script fits the trace: the swipe through a menu fruit comes
// after its screen rested and passes through the fruit's traced place. A
// change to the screens that moves a fruit or its timing fails here first,
// saying which stroke of tests/fixtures/app/menu-run.touch to move.
TEST_F(MenuRun, TheTouchScriptsSwipesMeetTheTracedFruit)
{
    ExpectRanToTheEnd(run, lines);
    if (HasFatalFailure())
        return;
    const std::vector<Stroke> strokes = ReadStrokes();
    ASSERT_EQ(strokes.size(), 3u) << "the script has a stroke for the menu, the game and the results";
    const size_t menu = Find(parsed, "show", {"mainscreen"});
    const size_t results = Find(parsed, "show", {"resultsScreen"});
    ASSERT_TRUE(menu < parsed.size() && results < parsed.size()) << Joined(lines);
    for (const auto& [stroke, line, fruit] :
         {std::tuple{strokes[0], menu, kClassicFruit}, std::tuple{strokes[2], results, kQuitFruit}})
    {
        EXPECT_GT(stroke.firstFrame, parsed[line].frame)
            << "the stroke of frame " << stroke.firstFrame << " comes before " << parsed[line].text;
        bool found = false;
        for (const Shown& b : Buttons(parsed[line], "fruit"))
        {
            if (b.name != fruit)
                continue;
            found = true;
            EXPECT_TRUE(Crosses(stroke, b.rect))
                << "the stroke of frame " << stroke.firstFrame << " misses " << fruit << " at " << b.rect.left << ","
                << b.rect.top << "," << b.rect.right << "," << b.rect.bottom;
        }
        EXPECT_TRUE(found) << "no " << fruit << " in " << parsed[line].text;
    }
    // The game's stroke comes once the game runs and before its first miss.
    const size_t start = Find(parsed, "start", {"CLASSIC"});
    ASSERT_LT(start, parsed.size());
    const size_t miss = Find(parsed, "miss", {"0", "1"}, start);
    ASSERT_LT(miss, parsed.size());
    EXPECT_GT(strokes[1].firstFrame, parsed[start].frame);
    EXPECT_LT(strokes[1].firstFrame, parsed[miss].frame);
}

// The story in its order, whatever the frames: the title menu with three
// fruit, the classic fruit's cut starting a classic game on its HUD, one
// cut and three misses in the game, its end with the classic controller,
// the results, the fruit that leaves, the title menu again.
TEST_F(MenuRun, TheTraceTellsTheWholeGameAndTheSaveHoldsItsScoreAsTheClassicBest)
{
    ExpectRanToTheEnd(run, lines);
    if (HasFatalFailure())
        return;
    const std::string all = Joined(lines);
    const std::vector<TraceLine>& t = parsed;
    const size_t end = t.size();

    const size_t menu = Find(t, "show", {"mainscreen"});
    ASSERT_LT(menu, end) << all;
    EXPECT_GE(Buttons(t[menu], "fruit").size(), 3u) << "the title menu has no three fruit: " << t[menu].text;
    const size_t menuCut = Find(t, "cut", {}, menu);
    const size_t startCommand = Find(t, "command", {"StartGame", "CLASSIC"}, menu);
    ASSERT_LT(startCommand, end) << all;
    EXPECT_LT(menuCut, startCommand) << "the classic game started without a cut fruit:\n" << all;
    const size_t start = Find(t, "start", {"CLASSIC"}, startCommand);
    ASSERT_LT(start, end) << all;
    const size_t hud = Find(t, "show", {"ingameHudClassicScreen"}, startCommand);
    ASSERT_LT(hud, end) << all;
    EXPECT_EQ(Buttons(t[hud], "cross").size(), 3u) << "the classic HUD shows no three crosses: " << t[hud].text;
    EXPECT_LT(std::min(Find(t, "remove", {"mainscreen"}, menu), Find(t, "hide", {"mainscreen"}, menu)), hud)
        << "the title menu stayed:\n"
        << all;

    const size_t gameCut = Find(t, "cut", {"watermelon"}, start);
    ASSERT_LT(gameCut, end) << "no watermelon was cut in the game:\n" << all;
    size_t miss = gameCut;
    for (const char* count : {"1", "2", "3"})
    {
        miss = Find(t, "miss", {"0", count}, miss);
        ASSERT_LT(miss, end) << "no miss " << count << ":\n" << all;
    }
    const size_t over = Find(t, "gameover", {"-1"}, miss);
    ASSERT_LT(over, end) << "three misses did not end the game:\n" << all;
    EXPECT_EQ(t[over].frame, t[miss].frame) << "the third miss ends the game in its frame";
    EXPECT_EQ(Find(t, "cut", {}, gameCut + 1), Find(t, "cut", {}, over))
        << "a second fruit was cut in the game:\n" << all;
    EXPECT_LT(Find(t, "controller-added", {"CLASSIC"}, start), end) << "no end-of-game controller came:\n" << all;

    const size_t results = Find(t, "show", {"resultsScreen"}, over);
    ASSERT_LT(results, end) << all;
    EXPECT_GE(Buttons(t[results], "fruit").size(), 2u) << "the results have no retry and quit fruit";
    const size_t quit = Find(t, "command", {"StartGame", "QUIT"}, results);
    ASSERT_LT(quit, end) << all;
    EXPECT_EQ(Find(t, "command", {"StartGame", "RETRY"}, results), end) << "the game was retried:\n" << all;
    const size_t back = Find(t, "show", {"mainscreen"}, quit);
    ASSERT_LT(back, end) << "the title menu did not come back:\n" << all;
    EXPECT_GE(Buttons(t[back], "fruit").size(), 3u) << t[back].text;
    EXPECT_EQ(Find(t, "start", {}, start + 1), end) << "a second game started:\n" << all;

    // The score the game ended with is the classic best of the new save.
    ASSERT_GE(t[over].words.size(), 2u) << t[over].text;
    const int score = std::stoi(t[over].words[1]);
    EXPECT_GT(score, 0) << "the cut scored nothing";
    EXPECT_EQ(SavedClassicBest(folder / "save"), std::optional<int32_t>(score));
}

// The second run: the game application under the whole shell in this
// process, the same arguments and settings, reading the frames of the
// golden table's stages back as it draws them.
struct Stage
{
    std::string name;
    int frame = -1;
    Picture picture;
};

struct ShotRecord
{
    int frame = 1;
    std::vector<Stage> stages;
};

ShotRecord& Shots()
{
    static ShotRecord record;
    return record;
}

class ShotApplication : public GameApplication
{
public:
    static Pelvane::PelvaneGame* Create() { return new ShotApplication(); }

    void Render(float dt) override
    {
        GameApplication::Render(dt);
        ShotRecord& shots = Shots();
        for (Stage& stage : shots.stages)
        {
            if (stage.frame == shots.frame)
            {
                stage.picture.frame = shots.frame;
                stage.picture.pixels = ReadViewportTopDown(stage.picture.width, stage.picture.height);
            }
        }
        ++shots.frame;
    }
};

const Stage& StageNamed(const std::string& name)
{
    for (const Stage& s : Shots().stages)
        if (s.name == name)
            return s;
    static const Stage none;
    return none;
}

TEST(MenuRunPictures, ASecondRunShowsEachStageAtItsTracedFrame)
{
    const std::vector<TraceLine> golden = ParseAll(ReadLines(kGolden));
    const size_t end = golden.size();
    const size_t menu = Find(golden, "show", {"mainscreen"});
    const size_t hud = Find(golden, "show", {"ingameHudClassicScreen"});
    const size_t thirdMiss = Find(golden, "miss", {"0", "3"});
    const size_t results = Find(golden, "show", {"resultsScreen"});
    const size_t back = Find(golden, "show", {"mainscreen"}, results);
    ASSERT_TRUE(menu < end && hud < end && thirdMiss < end && results < end && back < end)
        << "the golden table " << kGolden << " lacks a stage";
    const int crossFrame = golden[thirdMiss].frame + kCrossSettleFrames;
    EXPECT_LT(crossFrame, golden[results].frame) << "the crosses are looked at after the results came";

    Shots() = ShotRecord();
    Shots().stages = {{"title menu", golden[menu].frame, {}},
                      {"classic HUD", golden[hud].frame, {}},
                      {"three crosses", crossFrame, {}},
                      {"results", golden[results].frame, {}},
                      {"title menu again", golden[back].frame, {}}};

    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("menu-pictures");
    MakeDataFolder(folder / "data");
    const std::string trace = (folder / "run.trace").string();
    ResetGameSession();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", golden[back].frame + 2)
                                                 .Add("--data", (folder / "data").string())
                                                 .Add("--save", (folder / "save").string())
                                                 .Add("--touch-script", kTouchScript)
                                                 .Traced(trace, kSeed);
    const int status =
        PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice, &ShotApplication::Create);
    ResetGameSession();
    ASSERT_EQ(status, 0);

    // The same run as the table's, frame for frame, up to where it stopped.
    const std::vector<std::string> ran = ReadLines(trace);
    const std::vector<std::string> table = ReadLines(kGolden);
    ASSERT_LE(ran.size(), table.size());
    for (size_t i = 0; i < ran.size(); ++i)
        ASSERT_EQ(ran[i], table[i]) << "the second run went another way at line " << i + 1;
    EXPECT_GE(ran.size(), back + 1) << "the second run stopped before the title menu came back";
    for (const Stage& s : Shots().stages)
    {
        ASSERT_FALSE(s.picture.Empty()) << "no picture of " << s.name << " (frame " << s.frame << ")";
        KeepPicture(s.picture, folder, s.name);
    }

    // The title menu, twice: each menu fruit shows at its traced rectangle.
    for (const auto& [stage, line] : {std::pair{"title menu", menu}, std::pair{"title menu again", back}})
        for (const Shown& b : Buttons(golden[line], "fruit"))
            ExpectFruitShown(StageNamed(stage).picture, stage, b.name, b.rect);

    // The HUD came in over the menu: the menu's fruit are gone from their
    // places, and the crosses are drawn where the menu had none.
    const Picture& menuShot = StageNamed("title menu").picture;
    const Picture& hudShot = StageNamed("classic HUD").picture;
    for (const Shown& b : Buttons(golden[menu], "fruit"))
        EXPECT_LT(SkinShare(hudShot, Middle(b.rect), FruitSkins().at(b.name)), kSkinShare)
            << "the menu's " << b.name << " still shows on the HUD";
    const std::vector<Shown> crosses = Buttons(golden[hud], "cross");
    for (const Shown& c : crosses)
        EXPECT_GT(ChangedShare(hudShot, menuShot, c.rect, 60), 0.1f) << "the HUD shows no " << c.name;

    // Three misses light the three crosses: each turned redder than the
    // HUD showed it.
    const Picture& crossShot = StageNamed("three crosses").picture;
    for (const Shown& c : crosses)
    {
        const Mean before = MeanColour(hudShot, c.rect);
        const Mean after = MeanColour(crossShot, c.rect);
        EXPECT_GT(ChangedShare(crossShot, hudShot, c.rect, 60), 0.1f) << c.name << " did not change";
        EXPECT_GT((after.r - 0.5f * (after.g + after.b)) - (before.r - 0.5f * (before.g + before.b)), 20.0f)
            << c.name << " did not turn red: " << before.r << "," << before.g << "," << before.b << " -> "
            << after.r << "," << after.g << "," << after.b;
    }

    // The results: their fruit show at their traced rectangles.
    for (const Shown& b : Buttons(golden[results], "fruit"))
        ExpectFruitShown(StageNamed("results").picture, "results", b.name, b.rect);

    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure(), "the run's files and pictures");
}

} // namespace
