// Results, coins and the shop through the whole program: `kivastorel
// --headless --fixed-step --save DIR --touch-script` at 480 x 320 on the
// build's data with tests/fixtures/app/results-run-data laid over it (an
// arcade game pays half its score in starfruit, so one game buys a blade),
// on a new save.
//
// Run 1 swipes the title menu's arcade fruit, strokes up and down the
// playfield for the minute of play and leaves the finale alone. The bonus
// board's stars fly to the score; the results count the game's starfruit
// under the drum roll and fly them to the top bar's counter, which counts
// each coin in as it lands; the info box's next arrow flips from the fact
// to the best scores. The menu fruit goes back to the title menu, the shop
// button opens the shop, a drag turns its list to the ember blade and the
// buy button buys it for 20 starfruit and equips it; the back button
// returns to the title menu.
//
// Run 2 on the same save starts with the ember blade equipped and the
// wallet 20 short of what run 1 earned: a classic game's first stroke draws
// the ember trail (run 1's same stroke was the default white one), and when
// the fruit fall unsliced the results show the fact's fruit picture.
#include "ArcadeRunSupport.h"
#include "support/Runs/SaveContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

// Frames of run 1 (the fixed step makes them the same every run): the
// arcade game starts at 76 and ends near 4310 (crits slow its clock); the
// results come in near 4950, their count runs from 5003 to 5043 and the
// starfruit land by 5125. The test checks that the trace puts each touch
// after what it waits for.
constexpr int kTopStroke = 100;
constexpr int kStrokesFrom = 160;
constexpr int kStrokesTo = 3040;
constexpr int kNextTap = 5170;
constexpr int kQuitSwipe = 5210;
constexpr int kShopTap = 5330;
constexpr int kListDrag = 5410;
constexpr int kBuyTap = 5490;
constexpr int kBackTap = 5550;
constexpr int kRun1Frames = 5630;
// Run 2: the classic fruit swiped, the same top stroke, then nothing until
// the results have come in.
constexpr int kClassicSwipe = 70;
constexpr int kRun2Frames = 1500;

// Screenshots: the top stroke in both runs, the results counting, the
// info box before and after its flip, the classic results.
constexpr int kStrokeShot = kTopStroke + 10;
constexpr int kCountingShot = 5023;
constexpr int kBeforeFlipShot = kNextTap - 5;
constexpr int kFlippedShot = kNextTap + 25;
constexpr int kClassicResultsShot = kRun2Frames - 2;

constexpr Rect kTopBand{60, 64, 420, 96};
constexpr Rect kInfoBox{250, 54, 450, 184};
// The starfruit the results count (scoreSide.starFruit.starfruitText) and
// the classic fact's picture (infoBox.classicFruitFact.fruit).
constexpr Rect kStarfruitText{44, 198, 100, 222};
constexpr Rect kFactPicture{331, 77, 369, 115};

bool EmberOrange(int r, int g, int b)
{
    return r > 200 && g > 60 && g < 225 && b < 110 && r - b > 120;
}
bool TrailWhite(int r, int g, int b)
{
    return r > 225 && g > 225 && b > 225;
}
bool CountGreen(int r, int g, int b)
{
    return g > 200 && r > 140 && r < 225 && b < 140;
}
// The info box's cream panel, which the fact's picture covers.
bool Cream(int r, int g, int b)
{
    return r > 225 && g > 215 && b > 170 && b < 235;
}

// The same stroke across the playfield, below the HUD, in both runs once
// the game has started.
Strokes& TopStroke(Strokes& strokes)
{
    return strokes.Drag(kTopStroke, 12, 0.15, 0.25, 0.85, 0.25);
}

// The frame of the first line of that kind whose words start with words,
// at or after line from; -1 when there is none.
int FrameOf(const std::vector<TraceLine>& trace, const std::string& kind, const std::vector<std::string>& words,
            size_t from = 0)
{
    const size_t i = PelvaneTest::Find(trace, kind, words, from);
    return i < trace.size() ? trace[i].frame : -1;
}

int Word(const TraceLine& line, size_t i)
{
    return std::atoi(line.words.at(i).c_str());
}

class ResultsRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("results-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/results-run-data", folder / "data");

        Strokes run1("The results run's touches (tests/Game/App/ArcadeRun)");
        TopStroke(run1.ArcadeFruit())
            .Sweep(kStrokesFrom, kStrokesTo, 0.05, 0.95, 0.03, {0.03, 0.5, 0.97, 0.5})
            .Tap(kNextTap, 466.0 / 480, 119.0 / 320)
            .Drag(kQuitSwipe, 10, 300.0 / 480, 250.0 / 320, 360.0 / 480, 250.0 / 320)
            .Tap(kShopTap, 446.0 / 480, 290.0 / 320)
            .Drag(kListDrag, 10, 190.0 / 480, 160.0 / 320, 40.0 / 480, 160.0 / 320)
            .Tap(kBuyTap, 355.0 / 480, 236.0 / 320)
            .Tap(kBackTap, 34.0 / 480, 290.0 / 320)
            .Write(folder / "run1.touch");
        PelvaneTest::GameCommand first = ArcadeCommand(folder / "data", folder / "run1.trace",
                                                       folder / "run1-waves.trace", kRun1Frames)
                                             .Add("--touch-script", (folder / "run1.touch").string())
                                             .Inside(folder);
        for (int frame : {kStrokeShot, kCountingShot, kBeforeFlipShot, kFlippedShot})
            first.Screenshot(frame, Shot("run1", frame));
        run1Result = PelvaneTest::RunGame(first, folder / "run1-errors", kDeadline);
        trace1 = ParseAll(ReadLines((folder / "run1.trace").string()));

        Strokes run2("The results run's second run (tests/Game/App/ArcadeRun)");
        TopStroke(run2.Sweep(kClassicSwipe, kClassicSwipe + 10, 0.5, 0.5, 0.0, {0.45, 0.5, 0.55, 0.6, 0.65, 0.7}))
            .Write(folder / "run2.touch");
        PelvaneTest::GameCommand second = ArcadeCommand(folder / "data", folder / "run2.trace",
                                                        folder / "run2-waves.trace", kRun2Frames)
                                              .Add("--touch-script", (folder / "run2.touch").string())
                                              .Inside(folder);
        for (int frame : {kStrokeShot, kClassicResultsShot})
            second.Screenshot(frame, Shot("run2", frame));
        run2Result = PelvaneTest::RunGame(second, folder / "run2-errors", kDeadline);
        trace2 = ParseAll(ReadLines((folder / "run2.trace").string()));
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static std::filesystem::path Shot(const std::string& run, int frame)
    {
        return folder / (run + "-frame-" + std::to_string(frame) + ".png");
    }
    static Picture Load(const std::string& run, int frame)
    {
        Picture p = LoadPicture(Shot(run, frame), frame);
        EXPECT_FALSE(p.Empty()) << "no screenshot of " << run << " frame " << frame;
        return p;
    }

    // The starfruit the game paid at its end ("wallet 1 +N N"), or -1.
    static int Earned()
    {
        const size_t i = PelvaneTest::Find(trace1, "wallet", {"1"});
        return i < trace1.size() ? Word(trace1[i], 1) : -1;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::GameRun run1Result;
    static inline PelvaneTest::GameRun run2Result;
    static inline std::vector<TraceLine> trace1;
    static inline std::vector<TraceLine> trace2;
};

TEST_F(ResultsRun, TheResultsCountTheStarfruitUnderTheDrumRollAndFlyThemToTheTopBar)
{
    ExpectRanToTheEnd(run1Result, PelvaneTest::ReadLines((folder / "run1.trace").string()));
    const int earned = Earned();
    ASSERT_GE(earned, 20) << "the game earned too little for the blade: the run has changed";
    const size_t results = PelvaneTest::Find(trace1, "command", {"ShowScreen", "resultsScreen"});
    ASSERT_LT(results, trace1.size());
    const size_t count = PelvaneTest::Find(trace1, "command", {"StartCounter", "starfruit_earned"}, results);
    ASSERT_LT(count, trace1.size());
    EXPECT_LT(PelvaneTest::Find(trace1, "sound", {"Bonus-drum-roll"}, count), trace1.size());
    ASSERT_LT(kCountingShot, FrameOf(trace1, "counter", {"starfruit_earned", std::to_string(earned)}))
        << "the count ended before its screenshot: the run has changed";

    // The count rises by at most 2 a frame to exactly what the game earned.
    int shown = 0;
    int lastFrame = -1;
    for (size_t i = count; i < trace1.size() && trace1[i].frame < kQuitSwipe; ++i)
    {
        const TraceLine& line = trace1[i];
        if (line.kind != "counter" || line.words.at(0) != "starfruit_earned")
            continue;
        EXPECT_GT(line.frame, lastFrame) << line.text;
        EXPECT_GT(Word(line, 1), shown) << line.text;
        EXPECT_LE(Word(line, 1) - shown, 2) << line.text;
        shown = Word(line, 1);
        lastFrame = line.frame;
    }
    EXPECT_EQ(shown, earned);

    // Then all of it flies to the top bar: a first launch of 8 coins' worth
    // and the rest, in coins of 8 (the last one what is left); the top bar's
    // counter counts each coin in as it lands and ends at the wallet's.
    const size_t effect = PelvaneTest::Find(trace1, "command", {"CodeEffect", "StarfruitEffect"}, count);
    ASSERT_LT(effect, trace1.size());
    std::vector<std::string> launches;
    int landed = 0;
    int topBar = -1;
    for (size_t i = effect; i < trace1.size() && trace1[i].frame < kQuitSwipe; ++i)
    {
        const TraceLine& line = trace1[i];
        if (line.kind == "coins")
            launches.push_back(line.words.at(0) + " " + line.words.at(1));
        if (line.kind == "coin")
        {
            EXPECT_LE(Word(line, 0), 8) << line.text;
            landed += Word(line, 0);
        }
        if (line.kind == "counter" && line.words.at(0) == "starfruit")
        {
            EXPECT_LE(Word(line, 1), earned) << "the top bar passed the wallet: " << line.text;
            EXPECT_GT(landed, 0) << "the top bar counted before a coin landed: " << line.text;
            topBar = Word(line, 1);
        }
    }
    EXPECT_EQ(launches, (std::vector<std::string>{"8 8", std::to_string(earned - 8) + " 8"}));
    EXPECT_EQ(landed, earned);
    EXPECT_EQ(topBar, earned);

    // The counting text is the results' starfruit green while it counts.
    const Picture counting = Load("run1", kCountingShot);
    EXPECT_GT(Share(counting, kStarfruitText, CountGreen), 0.05f) << "no starfruit count on the results";
}

TEST_F(ResultsRun, TheNextArrowFlipsTheInfoBoxFromTheFactToTheBestScores)
{
    ASSERT_TRUE(run1Result.RanToTheEnd()) << PelvaneTest::Joined(run1Result.output);
    // The arcade results open on their fact page; the arrow turns to the
    // page after it, which wraps round to the first, the best scores.
    const size_t first = PelvaneTest::Find(trace1, "page", {"arcadeResults"});
    ASSERT_LT(first, trace1.size());
    ASSERT_LT(trace1[first].frame, kBeforeFlipShot) << "the results came too late: the run has changed";
    const size_t flipped = PelvaneTest::Find(trace1, "page", {}, first + 1);
    ASSERT_LT(flipped, trace1.size()) << "the next arrow flipped no page";
    EXPECT_EQ(trace1[flipped].words, (std::vector<std::string>{"leaderboardsBest"}));
    EXPECT_GE(trace1[flipped].frame, kNextTap);
    EXPECT_LT(trace1[flipped].frame, kFlippedShot);

    const Picture before = Load("run1", kBeforeFlipShot);
    const Picture after = Load("run1", kFlippedShot);
    EXPECT_GT(ChangedShare(before, after, kInfoBox, 60), 0.03f) << "the info box looks the same after its flip";
}

TEST_F(ResultsRun, TheShopBuysTheBladeWithTheStarfruitAndEquipsIt)
{
    ASSERT_TRUE(run1Result.RanToTheEnd()) << PelvaneTest::Joined(run1Result.output);
    const int earned = Earned();
    ASSERT_GT(earned, 0);
    // The default blade and background were equipped at start-up.
    EXPECT_EQ(FrameOf(trace1, "equip", {"0", "blade_classic"}), FrameOf(trace1, "equip", {"1", "bg_dojo"}));
    ASSERT_LT(FrameOf(trace1, "show", {"mainscreen"}, PelvaneTest::Find(trace1, "command", {"StartGame", "QUIT"})),
              kShopTap)
        << "the title menu came back too late: the run has changed";

    const size_t shop = PelvaneTest::Find(trace1, "show", {"senseiScreen"});
    ASSERT_LT(shop, trace1.size()) << "the shop never opened";
    EXPECT_LT(trace1[shop].frame, kListDrag);
    const size_t bought = PelvaneTest::Find(trace1, "wallet", {"10002"}, shop);
    ASSERT_LT(bought, trace1.size()) << "the blade was not bought";
    EXPECT_GE(trace1[bought].frame, kBuyTap);
    EXPECT_EQ(FrameOf(trace1, "wallet", {"1", "-20", std::to_string(earned - 20)}, shop), trace1[bought].frame);
    EXPECT_EQ(FrameOf(trace1, "equip", {"0", "blade_ember"}, shop), trace1[bought].frame);
    EXPECT_EQ(FrameOf(trace1, "sound", {"equip-new-sword"}, shop), trace1[bought].frame);
    EXPECT_LT(FrameOf(trace1, "show", {"mainscreen"}, bought), kRun1Frames) << "the back button led nowhere";
}

TEST_F(ResultsRun, TheNextRunKeepsTheBladeAndDrawsItsTrailAndTheClassicResultsShowTheFruit)
{
    ASSERT_TRUE(run1Result.RanToTheEnd()) << PelvaneTest::Joined(run1Result.output);
    ExpectRanToTheEnd(run2Result, PelvaneTest::ReadLines((folder / "run2.trace").string()));
    const int earned = Earned();

    // Owned and equipped from the save; the wallet as run 1 left it.
    EXPECT_LT(PelvaneTest::Find(trace2, "equip", {"0", "blade_ember"}), trace2.size());
    EXPECT_EQ(PelvaneTest::Find(trace2, "equip", {"0", "blade_classic"}), trace2.size());
    const std::optional<std::string> wallet = PelvaneTest::ReadFromSave(folder / "save", "wallet.json");
    ASSERT_TRUE(wallet);
    std::string compact = *wallet;
    compact.erase(std::remove_if(compact.begin(), compact.end(), [](char c) { return std::isspace(c) != 0; }),
                  compact.end());
    EXPECT_NE(compact.find("{\"amount\":" + std::to_string(earned - 20) + ",\"id\":\"1\"}"), std::string::npos)
        << *wallet;
    EXPECT_NE(compact.find("{\"count\":1,\"id\":\"10002\"}"), std::string::npos) << *wallet;

    // The same stroke across the playfield: white with the default blade,
    // ember with the bought one.
    ASSERT_LT(FrameOf(trace2, "start", {"CLASSIC"}), kTopStroke);
    const Picture whiteTrail = Load("run1", kStrokeShot);
    const Picture emberTrail = Load("run2", kStrokeShot);
    EXPECT_GT(Share(whiteTrail, kTopBand, TrailWhite), 0.02f);
    EXPECT_LT(Share(whiteTrail, kTopBand, EmberOrange), 0.005f);
    EXPECT_GT(Share(emberTrail, kTopBand, EmberOrange), 0.02f) << "the stroke is not the ember blade's";
    EXPECT_LT(Share(emberTrail, kTopBand, TrailWhite), Share(whiteTrail, kTopBand, TrailWhite) / 2);

    // The classic game ended and its results show the fact's fruit over the
    // cream panel.
    const int results = FrameOf(trace2, "show", {"resultsScreen"});
    ASSERT_GT(results, 0) << "the classic game never reached its results";
    ASSERT_LT(results, kClassicResultsShot);
    EXPECT_EQ(PelvaneTest::Find(trace2, "page", {"classicFruitFact"}) < trace2.size(), true);
    const Picture classic = Load("run2", kClassicResultsShot);
    EXPECT_LT(Share(classic, kFactPicture, Cream), 0.92f) << "no fruit picture on the fact's panel";
}

} // namespace
