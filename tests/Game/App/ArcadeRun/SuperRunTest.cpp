// The super fruit and the blitz through the whole program: `kivastorel
// --headless --fixed-step --save DIR --touch-script` at 480 x 320 on the
// build's data with the lists of tests/fixtures/app/super-run-data laid
// over it: rows of six fruit dropped level from the top, one every second
// and a half, then the super fruit alone down the middle. The script swipes
// the title menu's arcade fruit, strokes back and forth across the
// playfield at one height, so that each row falling through it is cut in
// combos (the turn at each side closes one), and once the super fruit is
// cut, strokes up and down across it until its sequence ends.
//
// The wave trace's wave and pause lines and the game trace's blitz, super
// fruit, cut and score lines must equal tests/fixtures/app/super-run.golden
// (KIVASTOREL_WRITE_GOLDEN=1 writes it afresh). Beside the table: the blitz
// rises to level 2 on the rows' combos; the super fruit's slice pauses the
// waves, its hits count up, its burst and award carry the last count, the
// award reaches the score, and the next wave starts with the waves going
// on; the screenshots show the hit counter and the two shock rings, hollow
// and growing. In classic (its list drops the super fruit alone) the
// sequence ends a second sooner after its burst. A run paused mid-sequence and ended by SIGTERM saves the
// sequence's state, which the save runs' program reads back.
#include "ArcadeRunSupport.h"
#include "support/Runs/SaveContainer.h"

#include "Game/Session/Progress/SaveDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

const std::string kSuperGolden = kFixtures + "/super-run.golden";
// Through the sequence's end and the next wave, with room to spare.
constexpr int kFrames = 1320;
// The strokes: across the playfield at one height from the game's start
// until just after the super fruit is cut, then up and down across it.
constexpr int kRowStrokesFrom = 100;
constexpr int kRowStrokesTo = 815;
constexpr int kHitStrokesFrom = 818;
constexpr int kHitStrokesTo = 1200;
// The classic game's start: the title menu's classic fruit (centre 240,186)
// swiped down through its middle.
constexpr int kClassicSwipe = 70;

// The screenshots: before the super fruit is cut, while its hits count,
// and twice after the burst (the rings small, then larger). The test
// checks that the trace puts them there.
constexpr int kBeforeSlice = 780;
constexpr int kCounting = 900;
constexpr int kRingsEarly = 1045;
constexpr int kRingsLate = 1070;
constexpr int kShots[] = {kBeforeSlice, kCounting, kRingsEarly, kRingsLate};

// The light top of the hit counter's colour ramp (no juice has it) and the
// shock rings' pink.
constexpr Rect kWhole{0, 0, 480, 320};
bool CounterLight(int r, int g, int b)
{
    return r > 245 && g > 175 && g < 215 && b > 145 && b < 195 && g > b;
}
bool RingPink(int r, int g, int b)
{
    return r > 230 && g > 100 && g < 185 && b > 130 && b < 205 && b > g;
}

// The pink pixels' spread about their centre: the distances at the given
// fractions of the sorted list.
std::vector<float> PinkSpread(const Picture& p, const std::vector<float>& fractions)
{
    std::vector<std::pair<int, int>> pink;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const uint8_t* px = &p.pixels[(static_cast<size_t>(y) * p.width + x) * 4];
            if (RingPink(px[0], px[1], px[2]))
                pink.emplace_back(x, y);
        }
    if (pink.size() < 50)
        return {};
    double cx = 0.0;
    double cy = 0.0;
    for (const auto& [x, y] : pink)
    {
        cx += x;
        cy += y;
    }
    cx /= static_cast<double>(pink.size());
    cy /= static_cast<double>(pink.size());
    std::vector<float> distances;
    for (const auto& [x, y] : pink)
        distances.push_back(static_cast<float>(std::hypot(x - cx, y - cy)));
    std::sort(distances.begin(), distances.end());
    std::vector<float> at;
    for (float f : fractions)
        at.push_back(distances[static_cast<size_t>(f * static_cast<float>(distances.size() - 1))]);
    return at;
}

// The frame of the first game-trace line of that kind and first word; -1
// when there is none.
int FrameOf(const std::vector<TraceLine>& trace, const std::string& kind, const std::string& word)
{
    const size_t i = PelvaneTest::Find(trace, kind, {word});
    return i < trace.size() ? trace[i].frame : -1;
}

class SuperRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("super-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/super-run-data", folder / "data");
        Script(Strokes("The super fruit run's touches (tests/Game/App/ArcadeRun)").ArcadeFruit(), 0)
            .Write(folder / "super.touch");
        PelvaneTest::GameCommand command = ArcadeCommand(folder / "data", folder / "game.trace",
                                                         folder / "wave.trace", kFrames)
                                               .Add("--touch-script", (folder / "super.touch").string())
                                               .Inside(folder);
        for (int frame : kShots)
            command.Screenshot(frame, Shot(frame));
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        game = ParseAll(ReadLines((folder / "game.trace").string()));
        waves = ReadWaveTrace(folder / "wave.trace");
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    // The strokes after the game's start, shifted by offset frames; the
    // hit strokes end early when the run is to pause.
    static Strokes& Script(Strokes& strokes, int offset, int hitStrokesTo = kHitStrokesTo)
    {
        return strokes.Sweep(kRowStrokesFrom + offset, kRowStrokesTo + offset, 0.02, 0.99, 0.16, {0.35})
            .Sweep(kHitStrokesFrom + offset, hitStrokesTo + offset, 0.4, 0.6, 0.02, {0.15, 0.35, 0.55, 0.35});
    }

    static std::filesystem::path Shot(int frame) { return folder / ("frame-" + std::to_string(frame) + ".png"); }

    static std::vector<std::string> Table()
    {
        std::vector<std::string> table;
        for (const WaveLine& line : waves)
            if (line.kind == "wave" || line.kind == "pause")
                table.push_back("wave " + line.text);
        for (const TraceLine& line : game)
            if (line.kind == "blitz" || line.kind == "superfruit" || line.kind == "cut" || line.kind == "score")
                table.push_back("game " + line.text);
        return table;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::GameRun run;
    static inline std::vector<TraceLine> game;
    static inline std::vector<WaveLine> waves;
};

TEST_F(SuperRun, TheTracesMatchTheGoldenTable)
{
    ExpectRanToTheEnd(run, PelvaneTest::ReadLines((folder / "game.trace").string()));
    const std::vector<std::string> table = Table();
    ExpectGoldenTable(table, kSuperGolden,
                      "# The super fruit run's table (tests/Game/App/ArcadeRun): the wave trace's\n"
                      "# \"wave\" and \"pause STEP 1|0\" lines, then the game trace's \"FRAME blitz LEVEL\",\n"
                      "# \"FRAME superfruit slice|hit N|burst N|award N|end\", \"FRAME cut FRUIT\" and\n"
                      "# \"FRAME score PLAYER DELTA TOTAL\" lines, each after the trace's name.\n");
}

TEST_F(SuperRun, CombosBuildABlitzAndTheSuperFruitRunsItsSequence)
{
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);

    // The rows' combos: the blitz reaches level 2 before the super fruit.
    const int slice = FrameOf(game, "superfruit", "slice");
    ASSERT_GT(slice, 0) << "the super fruit was never cut";
    EXPECT_LT(slice, kRowStrokesTo) << "the strokes change too late: the run has changed";
    int level = 0;
    for (const TraceLine& line : game)
        if (line.kind == "blitz" && line.frame < slice)
            level = std::max(level, std::atoi(line.words.at(0).c_str()));
    EXPECT_GE(level, 2);

    // Hits count up from 2 by one, the burst and the award carry the last
    // count, then the end; the award reaches the score in its frame.
    int hits = 1;
    for (const TraceLine& line : game)
    {
        if (line.kind == "superfruit" && line.words[0] == "hit")
        {
            EXPECT_EQ(std::atoi(line.words.at(1).c_str()), ++hits) << line.text;
        }
    }
    EXPECT_GE(hits, 8) << "too few hits to show the counter";
    const size_t burst = PelvaneTest::Find(game, "superfruit", {"burst", std::to_string(hits)});
    const size_t award = PelvaneTest::Find(game, "superfruit", {"award", std::to_string(hits)}, burst);
    const size_t end = PelvaneTest::Find(game, "superfruit", {"end"}, award);
    ASSERT_LT(end, game.size()) << "no burst, award and end with the last count";
    EXPECT_LT(PelvaneTest::Find(game, "score", {"0", "+" + std::to_string(hits)}, burst), award)
        << "the award did not reach the score";

    // The waves stop while the sequence runs and go on with the next wave.
    int paused = -1;
    int resumed = -1;
    for (const WaveLine& line : waves)
        if (line.kind == "pause")
            (line.words.at(1) == "1" ? paused : resumed) = line.Step();
    ASSERT_GE(paused, 0);
    ASSERT_GT(resumed, paused);
    int nextWave = -1;
    for (const WaveLine& line : waves)
        if (line.kind == "wave" && line.Step() >= resumed && nextWave < 0)
            nextWave = line.Step();
    EXPECT_EQ(nextWave, resumed);
}

TEST_F(SuperRun, TheScreenshotsShowTheCounterAndTheTwoRings)
{
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const int slice = FrameOf(game, "superfruit", "slice");
    const int burst = FrameOf(game, "superfruit", "burst");
    ASSERT_TRUE(kBeforeSlice < slice && slice < kCounting && kCounting < burst && burst < kRingsEarly &&
                kRingsLate < FrameOf(game, "superfruit", "award") + 30)
        << "the screenshots are no longer where the run puts them: the run has changed";

    std::map<int, Picture> shots;
    for (int frame : kShots)
    {
        shots[frame] = LoadPicture(Shot(frame), frame);
        ASSERT_FALSE(shots[frame].Empty()) << "no screenshot of frame " << frame;
    }
    // The counter's text by the fruit while the hits count.
    EXPECT_LT(Share(shots[kBeforeSlice], kWhole, CounterLight), 0.0002f);
    EXPECT_GT(Share(shots[kCounting], kWhole, CounterLight), 0.002f) << "no hit counter";

    // No ring before the burst; after it a hollow ring of pink (few pixels
    // near its centre), and a larger one later.
    EXPECT_TRUE(PinkSpread(shots[kBeforeSlice], {0.5f}).empty());
    const std::vector<float> early = PinkSpread(shots[kRingsEarly], {0.05f, 0.5f});
    const std::vector<float> late = PinkSpread(shots[kRingsLate], {0.05f, 0.5f});
    ASSERT_EQ(early.size(), 2u) << "no ring after the burst";
    ASSERT_EQ(late.size(), 2u) << "no ring later";
    EXPECT_GT(early[0], 0.4f * early[1]) << "pink inside the first ring";
    EXPECT_GT(late[0], 0.4f * late[1]) << "pink inside the later ring";
}

TEST_F(SuperRun, InClassicTheSequenceEndsASecondSoonerAfterItsBurst)
{
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const std::filesystem::path classic = folder / "classic";
    std::filesystem::create_directories(classic);
    // The classic fruit swiped, then strokes up and down the middle until
    // the super fruit, dropped there, has run its sequence.
    Strokes("The super fruit run's classic touches (tests/Game/App/ArcadeRun)")
        .Sweep(kClassicSwipe, kClassicSwipe + 10, 0.5, 0.5, 0.0, {0.45, 0.5, 0.55, 0.6, 0.65, 0.7})
        .Sweep(kClassicSwipe + 30, kClassicSwipe + 600, 0.4, 0.6, 0.02, {0.1, 0.35, 0.6, 0.35})
        .Write(classic / "classic.touch");
    const PelvaneTest::GameRun ran = PelvaneTest::RunGame(
        ArcadeCommand(folder / "data", classic / "game.trace", classic / "wave.trace", kFrames)
            .Add("--touch-script", (classic / "classic.touch").string())
            .Inside(classic),
        classic / "sh-errors", kDeadline);
    ASSERT_TRUE(ran.RanToTheEnd()) << PelvaneTest::Joined(ran.output);
    const std::vector<TraceLine> trace = ParseAll(ReadLines((classic / "game.trace").string()));
    ASSERT_LT(PelvaneTest::Find(trace, "start", {"CLASSIC"}), trace.size());
    const int burst = FrameOf(trace, "superfruit", "burst");
    const int end = FrameOf(trace, "superfruit", "end");
    ASSERT_GT(burst, 0) << "the classic game's super fruit never burst";
    ASSERT_GT(end, burst);
    // A second, give or take the few frames the burst's slow motion rounds.
    const int arcade = FrameOf(game, "superfruit", "end") - FrameOf(game, "superfruit", "burst");
    EXPECT_NEAR(arcade - (end - burst), 60, 5);
}

TEST_F(SuperRun, ASigtermMidSequenceSavesItsStateAndTheNextRunReadsItBack)
{
    const std::filesystem::path runs = folder / "stopped";
    std::filesystem::create_directories(runs);
    // The hits stop a little after the slice and the game pauses.
    constexpr int kPauseAt = 850;
    Strokes strokes("The super fruit run's touches, paused mid-sequence (tests/Game/App/ArcadeRun)");
    Script(strokes.ArcadeFruit(), 0, kPauseAt - 5).Pause(kPauseAt).Write(runs / "pause.touch");
    const std::filesystem::path trace = runs / "stopped.trace";
    bool paused = false;
    const int status =
        StopWhenPaused(ArcadeCommand(folder / "data", trace, runs / "stopped-waves.trace", std::nullopt)
                           .Add("--touch-script", (runs / "pause.touch").string())
                           .Inside(runs),
                       trace, runs / "stopped.log", paused);
    ASSERT_TRUE(paused) << "the game never paused:\n" << PelvaneTest::ReadAll(runs / "stopped.log");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    const std::vector<TraceLine> stopped = ParseAll(ReadLines(trace.string()));
    ASSERT_GT(FrameOf(stopped, "superfruit", "slice"), 0);
    ASSERT_EQ(FrameOf(stopped, "superfruit", "burst"), -1) << "the sequence had burst before the pause";
    int hits = 1;
    for (const TraceLine& line : stopped)
        if (line.kind == "superfruit" && line.words[0] == "hit")
            hits = std::atoi(line.words.at(1).c_str());

    const std::optional<std::string> document = PelvaneTest::ReadFromSave(runs / "save", kSaveFileName);
    ASSERT_TRUE(document) << "no save document";
    const std::vector<std::string> states = SavedElements(*document, "superFruitState");
    ASSERT_EQ(states.size(), 1u) << *document;
    TiXmlDocument state;
    state.Parse(states[0].c_str());
    const TiXmlElement* saved = state.RootElement();
    ASSERT_NE(saved, nullptr);
    // Its attributes in their order: time, sliceTime, hits, rot.
    std::vector<std::string> names;
    for (const TiXmlAttribute* a = saved->FirstAttribute(); a != nullptr; a = a->Next())
        names.push_back(a->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"time", "sliceTime", "hits", "rot"}));
    EXPECT_EQ(std::atoi(saved->Attribute("hits")), hits) << states[0];

    const std::vector<std::string> loaded = LoadedBySaveRun(
        ArcadeCommand(folder / "data", runs / "next.trace", runs / "next-waves.trace", 3).Inside(runs),
        runs / "next.dump", runs / "next-errors", {"loaded superfruit "});
    ASSERT_EQ(loaded.size(), 1u);
    double time = 0.0, sliceTime = 0.0, rot = 0.0;
    int readHits = 0;
    ASSERT_EQ(std::sscanf(loaded[0].c_str(), "loaded superfruit %lf %lf %d %lf", &time, &sliceTime, &readHits, &rot),
              4)
        << loaded[0];
    EXPECT_NEAR(time, std::atof(saved->Attribute("time")), 1e-5);
    EXPECT_NEAR(sliceTime, std::atof(saved->Attribute("sliceTime")), 1e-5);
    EXPECT_EQ(readHits, hits);
    EXPECT_NEAR(rot, std::atof(saved->Attribute("rot")), 1e-5);
}

} // namespace
