// The arcade powers through the whole program: `kivastorel --headless
// --fixed-step --save DIR --touch-script` at 480 x 320 on the build's data
// with the arcade list of tests/fixtures/app/power-run-data laid over it
// (a freeze, a frenzy and a double banana in turn, each with fruit after
// it), on a save whose wallet holds one bomb deflect ("40001"), two berry
// blasts ("40003") and two time peaches ("40002"). The touch script swipes
// the title menu's arcade fruit, then strokes up and down the playfield,
// across and back, for the rest of the run, so its blade cuts every fruit.
//
// The wave trace's power and speed lines and the game trace's power,
// score and wallet lines must equal tests/fixtures/app/power-run.golden;
// to write that table afresh after a deliberate change, run the test with
// KIVASTOREL_WRITE_GOLDEN=1 in the environment and read the diff. Beside
// the table, what each power does is checked on the traces (freeze: the
// game at half speed; frenzy: extra fruit from the sides; double: two
// points a fruit; each for its length), and screenshots at frames inside
// the powers show them: the popup word where the banana was cut, the tint,
// the power's word under the countdown, and the countdown held and red.
//
// A second run on a save of its own pauses mid-freeze and is ended by
// SIGTERM: its exit save holds the running freeze and the game's three
// consumables, and the next run on that save, the save runs' program
// (save-run-game, which writes what its start-up restored to a dump),
// restores them as they were saved.
#include "ArcadeRunSupport.h"
#include "support/Runs/SaveContainer.h"

#include "Game/Session/Progress/SaveDocument.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

const std::string kPowerGolden = kFixtures + "/power-run.golden";
// Through the double's end, with room to spare.
constexpr int kFrames = 2200;
// The frame before whose update the finger starts its strokes (the arcade
// game starts at frame 76), and the frame the paused run pauses in.
constexpr int kStrokesFrom = 160;
constexpr int kPauseFrame = 330;

// The screenshots: before the freeze banana is cut, just after (its popup
// and word come in), twice inside the freeze, and inside the frenzy and
// the double. The test checks that the traces put them there.
constexpr int kBeforeFreeze = 280;
constexpr int kFreezeCut = 305;
constexpr int kFreezeEarly = 340;
constexpr int kFreezeLate = 420;
constexpr int kInFrenzy = 1100;
constexpr int kInDouble = 1857;
constexpr int kShots[] = {kBeforeFreeze, kFreezeCut, kFreezeEarly, kFreezeLate, kInFrenzy, kInDouble};

// Where the HUD puts things at 480 x 320 (Data/screens/ingameHudArcadeScreen.xml):
// the countdown, its seconds (which a held clock must keep; a fruit flies
// past the minutes at one of the frames), and the power words under it
// (below).
constexpr Rect kCountdown{359, 11, 469, 45};
constexpr Rect kSeconds{410, 11, 469, 45};
// The playfield beside the HUD's right column.
constexpr Rect kPlayfield{0, 0, 350, 320};

// The wallet the runs start with, and the consumable each item pays for
// (the save letters of the "consumables" element).
const std::map<std::string, std::string> kWalletLetters = {{"40001", "b"}, {"40003", "s"}, {"40002", "p"}};

std::string WalletDocumentText()
{
    return "{\"version\": 1, \"currencies\": [], \"items\": [{\"id\": \"40001\", \"count\": 1}, "
           "{\"id\": \"40003\", \"count\": 2}, {\"id\": \"40002\", \"count\": 2}], \"transactions\": [], "
           "\"handedOver\": false}\n";
}

// The title menu's arcade fruit swiped, then the finger strokes down and
// up the whole height every two frames, moving across a little at each
// step and back at the sides, until the frame to; the pause key after it
// when asked.
void WriteTouchScript(const std::filesystem::path& path, int to, bool pause)
{
    Strokes strokes("The power run's touches (tests/Game/App/ArcadeRun)");
    strokes.ArcadeFruit().Sweep(kStrokesFrom, to, 0.05, 0.95, 0.03, {0.03, 0.5, 0.97, 0.5});
    if (pause)
        strokes.Pause(to + 5);
    strokes.Write(path);
}

// A power's span: the frames (game trace) and steps (wave trace) of its
// start and end; -1 when the trace has none.
struct Span
{
    int startFrame = -1;
    int endFrame = -1;
    int startStep = -1;
    int endStep = -1;

    bool HoldsFrame(int frame) const { return startFrame >= 0 && frame > startFrame && frame < endFrame; }
    bool HoldsStep(int step) const { return startStep >= 0 && step >= startStep && step < endStep; }
};

// The median over every fourth pixel of the rectangle of blue over red:
// the wood's colour, whatever juice and blades lie on some of it.
float MedianBlueToRed(const Picture& p, const Rect& r)
{
    std::vector<float> ratios;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); y += 4)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); x += 4)
        {
            const uint8_t* px = &p.pixels[(static_cast<size_t>(y) * p.width + x) * 4];
            ratios.push_back((px[2] + 1.0f) / (px[0] + 1.0f));
        }
    if (ratios.empty())
        return 0.0f;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

// The strokes of the three words (Data/art/word_*.svg) as the HUD and the
// popups draw them: the light inner ones, and the freeze's dark outline,
// which no juice or wood has.
bool FreezeLight(int r, int g, int b)
{
    return b > 220 && g > 200 && r > 150 && r < 230;
}
bool FreezeOutline(int r, int g, int b)
{
    return r < 50 && g > 35 && g < 100 && b > 70 && b < 150;
}
bool FrenzyLight(int r, int g, int b)
{
    return r > 225 && g > 160 && g < 225 && b < 120;
}
bool DoubleLight(int r, int g, int b)
{
    return r > 225 && g > 225 && b > 70 && b < 180;
}
bool CountdownRed(int r, int g, int b)
{
    return r > 200 && g < 140 && b < 140;
}

// Each power's word under the countdown, and a frame while it runs.
struct PowerWord
{
    const char* name;
    Rect rect;
    bool (*light)(int, int, int);
    int frame;
};
const PowerWord kPowerWords[] = {
    {"freeze", Rect{366, 52, 462, 76}, FreezeLight, kFreezeLate},
    {"frenzy", Rect{366, 78, 462, 102}, FrenzyLight, kInFrenzy},
    {"double", Rect{366, 104, 462, 128}, DoubleLight, kInDouble},
};

// The items the wallet paid one of ("FRAME wallet ID -1 TOTAL").
std::set<std::string> PaidAtStart(const std::vector<TraceLine>& trace)
{
    std::set<std::string> paid;
    for (const TraceLine& line : trace)
        if (line.kind == "wallet" && line.words.size() == 3 && line.words[1] == "-1")
            paid.insert(line.words[0]);
    return paid;
}

class PowerRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("power-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/power-run-data", folder / "data");
        ASSERT_TRUE(PelvaneTest::WriteToSave(folder / "save", "wallet.json", WalletDocumentText()));
        WriteTouchScript(folder / "power.touch", kFrames - 10, false);
        PelvaneTest::GameCommand command = Command(folder / "game.trace", folder / "wave.trace", kFrames)
                                               .Add("--touch-script", (folder / "power.touch").string())
                                               .Inside(folder);
        for (int frame : kShots)
            command.Screenshot(frame, Shot(frame));
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        game = ParseAll(ReadLines((folder / "game.trace").string()));
        waves = ReadWaveTrace(folder / "wave.trace");
        for (const char* name : {"freeze", "frenzy", "double"})
            spans[name] = SpanOf(name);
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static PelvaneTest::GameCommand Command(const std::filesystem::path& gameTrace,
                                            const std::filesystem::path& waveTrace, std::optional<int> frames)
    {
        return ArcadeCommand(folder / "data", gameTrace, waveTrace, frames);
    }

    static std::filesystem::path Shot(int frame) { return folder / ("frame-" + std::to_string(frame) + ".png"); }

    static Span SpanOf(const std::string& name)
    {
        Span span;
        for (const TraceLine& line : game)
            if (line.kind == "power" && line.words.size() == 2 && line.words[0] == name)
                (line.words[1] == "start" ? span.startFrame : span.endFrame) = line.frame;
        for (const WaveLine& line : waves)
            if (line.kind == "power" && line.words.size() == 4 && line.words[1] == name)
                (line.words[2] == "start" ? span.startStep : span.endStep) = std::atoi(line.words[0].c_str());
        return span;
    }

    // The table the golden file holds: the traces' lines of note, each
    // marked with the trace it came from.
    static std::vector<std::string> Table()
    {
        std::vector<std::string> table;
        for (const WaveLine& line : waves)
            if (line.kind == "power" || line.kind == "speed")
                table.push_back("wave " + line.text);
        for (const TraceLine& line : game)
            if (line.kind == "power" || line.kind == "score" || line.kind == "wallet")
                table.push_back("game " + line.text);
        return table;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::GameRun run;
    static inline std::vector<TraceLine> game;
    static inline std::vector<WaveLine> waves;
    static inline std::map<std::string, Span> spans;
};

TEST_F(PowerRun, TheTracesMatchTheGoldenTable)
{
    ExpectRanToTheEnd(run, PelvaneTest::ReadLines((folder / "game.trace").string()));
    const std::vector<std::string> table = Table();
    ExpectGoldenTable(table, kPowerGolden,
                      "# The power run's table (tests/Game/App/ArcadeRun): the wave trace's\n"
                      "# \"power STEP NAME start|end REMAINING\" and \"speed STEP FACTOR\" lines, then the\n"
                      "# game trace's \"FRAME power NAME start|end\", \"FRAME score PLAYER DELTA TOTAL\"\n"
                      "# and \"FRAME wallet ID DELTA TOTAL\" lines, each after the trace's name.\n");
}

TEST_F(PowerRun, EachPowerRunsItsLengthOnceWithWhatItDoes)
{
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    // Each banana's cut starts its power, which ends about five seconds
    // later (its length and the fade), one after the other.
    int previousEnd = 0;
    for (const char* name : {"freeze", "frenzy", "double"})
    {
        SCOPED_TRACE(name);
        const Span& span = spans.at(name);
        ASSERT_GE(span.startFrame, 0) << "the power never started";
        ASSERT_GT(span.endFrame, span.startFrame) << "the power never ended";
        EXPECT_GT(span.startFrame, previousEnd);
        previousEnd = span.endFrame;
        EXPECT_NEAR(span.endFrame - span.startFrame, 5.0 * 60.0, 0.5 * 60.0);
        const size_t start = PelvaneTest::Find(game, "power", {name, "start"});
        const size_t cut = PelvaneTest::Find(game, "cut", {std::string("banana_") + name});
        ASSERT_LT(cut, game.size());
        EXPECT_EQ(game[cut].frame, game[start].frame) << "the banana's cut started it";
    }

    // Freeze: the game slows to half speed and is back at full speed when
    // it ends; no other power changes the speed.
    const Span& freeze = spans.at("freeze");
    bool half = false;
    std::string lastSpeed;
    for (const WaveLine& line : waves)
    {
        if (line.kind != "speed" || line.words.size() != 2)
            continue;
        const int step = std::atoi(line.words[0].c_str());
        EXPECT_TRUE(freeze.HoldsStep(step) || step == freeze.endStep) << line.text;
        half = half || line.words[1] == "0.5000";
        lastSpeed = line.words[1];
    }
    EXPECT_TRUE(half) << "the freeze never reached half speed";
    EXPECT_EQ(lastSpeed, "1.0000");

    // Frenzy: fruit thrown from the sides (the overlay throws its own from
    // below; the bananas come from the power spawns) only while it runs.
    const Span& frenzy = spans.at("frenzy");
    int sideThrows = 0;
    for (const WaveLine& line : waves)
    {
        if (line.kind != "throw" || line.words.size() < 5 || line.words[2].rfind("banana_", 0) == 0)
            continue;
        if (std::fabs(std::atof(line.words[4].c_str())) < 250.0)
            continue;
        EXPECT_TRUE(frenzy.HoldsStep(std::atoi(line.words[0].c_str()))) << "a side throw outside the frenzy: "
                                                                         << line.text;
        ++sideThrows;
    }
    EXPECT_GE(sideThrows, 3) << "the frenzy threw no extra fruit";

    // Double: each fruit cut is worth twice its score while it runs, its
    // score otherwise: 1, and 50 for a starfruit the consumables may throw
    // (combo bonuses aside: a score line in the frame of a cut, just before
    // it).
    const Span& twice = spans.at("double");
    int doubled = 0;
    for (size_t i = 0; i + 1 < game.size(); ++i)
    {
        if (game[i].kind != "score" || game[i + 1].kind != "cut" || game[i + 1].frame != game[i].frame ||
            game[i + 1].words[0].rfind("banana_", 0) == 0)
            continue;
        const bool inDouble = twice.HoldsFrame(game[i].frame);
        const int worth = (game[i + 1].words[0] == "starfruit" ? 50 : 1) * (inDouble ? 2 : 1);
        EXPECT_EQ(game[i].words.at(1), "+" + std::to_string(worth)) << game[i].text;
        doubled += inDouble ? 1 : 0;
    }
    EXPECT_GE(doubled, 3) << "too few fruit cut while the double ran to show it";

    // The wallet paid a berry blast and a time peach at the game's start;
    // a deflect is paid only when it turns a bomb away, and no bomb comes.
    EXPECT_EQ(PaidAtStart(game), (std::set<std::string>{"40002", "40003"}));
}

TEST_F(PowerRun, TheScreenshotsShowThePopupTheTintTheWordAndTheHeldCountdown)
{
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const Span& freeze = spans.at("freeze");
    for (int frame : {kFreezeCut, kFreezeEarly, kFreezeLate})
        ASSERT_TRUE(freeze.HoldsFrame(frame)) << "frame " << frame << " is outside the freeze; the run has changed";
    ASSERT_LT(kBeforeFreeze, freeze.startFrame);
    ASSERT_TRUE(spans.at("frenzy").HoldsFrame(kInFrenzy + 20)) << "the run has changed";
    ASSERT_TRUE(spans.at("double").HoldsFrame(kInDouble + 20)) << "the run has changed";

    std::map<int, Picture> shots;
    for (int frame : kShots)
    {
        shots[frame] = LoadPicture(Shot(frame), frame);
        ASSERT_FALSE(shots[frame].Empty()) << "no screenshot of frame " << frame;
    }

    // The freeze's popup word where the banana was cut, on the playfield.
    EXPECT_LT(Share(shots[kBeforeFreeze], kPlayfield, FreezeOutline), 0.0005f);
    EXPECT_GT(Share(shots[kFreezeCut], kPlayfield, FreezeOutline), 0.002f) << "no popup word on the playfield";

    // Each power's word under the countdown while it runs, none before.
    for (const PowerWord& word : kPowerWords)
    {
        SCOPED_TRACE(word.name);
        EXPECT_LT(Share(shots[kBeforeFreeze], word.rect, word.light), 0.01f);
        EXPECT_GT(Share(shots[word.frame], word.rect, word.light), 0.1f) << "no word under the countdown";
    }

    // The back tints on the wood and the juice: the freeze's towards blue,
    // the frenzy's towards orange and the double's towards red.
    const float plain = MedianBlueToRed(shots[kBeforeFreeze], kPlayfield);
    EXPECT_GT(MedianBlueToRed(shots[kFreezeLate], kPlayfield), 1.4f * plain);
    EXPECT_LT(MedianBlueToRed(shots[kInFrenzy], kPlayfield), 0.8f * plain);
    EXPECT_LT(MedianBlueToRed(shots[kInDouble], kPlayfield), 0.9f * plain);

    // The countdown: white before, red while the clock is held, and the
    // same seconds at both frames of the freeze, 80 frames apart.
    EXPECT_LT(Share(shots[kBeforeFreeze], kCountdown, CountdownRed), 0.01f);
    const float early = Share(shots[kFreezeEarly], kCountdown, CountdownRed);
    EXPECT_GT(early, 0.05f) << "the held countdown is not red";
    int differ = 0;
    int red = 0;
    const Picture& a = shots[kFreezeEarly];
    const Picture& b = shots[kFreezeLate];
    for (int y = kSeconds.top; y < kSeconds.bottom; ++y)
        for (int x = kSeconds.left; x < kSeconds.right; ++x)
        {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 4;
            const bool inA = CountdownRed(a.pixels[i], a.pixels[i + 1], a.pixels[i + 2]);
            const bool inB = CountdownRed(b.pixels[i], b.pixels[i + 1], b.pixels[i + 2]);
            differ += inA != inB ? 1 : 0;
            red += inA ? 1 : 0;
        }
    EXPECT_LT(differ, red / 20 + 1) << "the countdown moved while the clock was held";
}

TEST_F(PowerRun, ASigtermMidFreezeSavesThePowersAndConsumablesAndTheNextRunRestoresThem)
{
    const std::filesystem::path runs = folder / "stopped";
    const std::filesystem::path save = runs / "save";
    ASSERT_TRUE(PelvaneTest::WriteToSave(save, "wallet.json", WalletDocumentText()));
    WriteTouchScript(runs / "pause.touch", kPauseFrame - 5, true);

    // Paused mid-freeze (the game stands still), then ended by SIGTERM once
    // the pause screen shows.
    const std::filesystem::path stoppedTrace = runs / "stopped.trace";
    bool paused = false;
    const int status = StopWhenPaused(Command(stoppedTrace, runs / "stopped-waves.trace", std::nullopt)
                                          .Add("--touch-script", (runs / "pause.touch").string())
                                          .Inside(runs),
                                      stoppedTrace, runs / "stopped.log", paused);
    ASSERT_TRUE(paused) << "the game never paused:\n" << PelvaneTest::ReadAll(runs / "stopped.log");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "wait status " << status << ":\n"
        << PelvaneTest::ReadAll(runs / "stopped.log");
    const std::vector<TraceLine> stopped = ParseAll(ReadLines(stoppedTrace.string()));
    const size_t started = PelvaneTest::Find(stopped, "power", {"freeze", "start"});
    const size_t pausedAt = PelvaneTest::Find(stopped, "command", {"PauseGame"});
    ASSERT_LT(started, stopped.size());
    ASSERT_LT(pausedAt, stopped.size());
    ASSERT_EQ(PelvaneTest::Find(stopped, "power", {"freeze", "end"}), stopped.size()) << "the freeze ended first";

    const std::optional<std::string> document = PelvaneTest::ReadFromSave(save, kSaveFileName);
    ASSERT_TRUE(document) << "no save document";
    const std::vector<std::string> powers = SavedElements(*document, "power");
    ASSERT_EQ(powers.size(), 1u) << *document;
    TiXmlDocument power;
    power.Parse(powers[0].c_str());
    const TiXmlElement* freeze = power.RootElement();
    ASSERT_NE(freeze, nullptr);
    EXPECT_STREQ(freeze->Attribute("name"), "freeze");
    double time = -1.0;
    double total = -1.0;
    ASSERT_EQ(freeze->QueryDoubleAttribute("time", &time), TIXML_SUCCESS) << powers[0];
    ASSERT_EQ(freeze->QueryDoubleAttribute("totalTime", &total), TIXML_SUCCESS) << powers[0];
    EXPECT_DOUBLE_EQ(total, 5.0);
    // The frames of play between the cut and the pause went off its time.
    const double played = (stopped[pausedAt].frame - stopped[started].frame) / 60.0;
    EXPECT_NEAR(time, 5.0 - played, 0.05) << powers[0];

    // The game's consumables by save letter: those the wallet paid for at
    // the start and the deflect, armed while the wallet holds one.
    std::set<std::string> expected{"b"};
    for (const std::string& id : PaidAtStart(stopped))
        expected.insert(kWalletLetters.at(id));
    ASSERT_EQ(expected.size(), 3u) << "the wallet did not pay for the berry blast and the time peach";
    const std::vector<std::string> consumables = SavedElements(*document, "consumables");
    ASSERT_EQ(consumables.size(), 1u) << *document;
    TiXmlDocument saved;
    saved.Parse(consumables[0].c_str());
    std::set<std::string> letters;
    for (const TiXmlElement* active = saved.RootElement()->FirstChildElement("active"); active != nullptr;
         active = active->NextSiblingElement("active"))
        letters.insert(active->Attribute("name") != nullptr ? active->Attribute("name") : "");
    EXPECT_EQ(letters, expected) << consumables[0];
    EXPECT_STREQ(saved.RootElement()->Attribute("active_count"), "3");

    // The next run on that save, the save runs' program, restores the
    // freeze and the consumables at its start-up as they were saved.
    const std::vector<std::string> loaded =
        LoadedBySaveRun(Command(runs / "next.trace", runs / "next-waves.trace", 3).Inside(runs), runs / "next.dump",
                        runs / "next-errors", {"loaded power ", "loaded consumable "});
    std::vector<std::string> written{"loaded power freeze " + std::string(freeze->Attribute("time")) + " " +
                                     freeze->Attribute("totalTime")};
    for (const TiXmlElement* active = saved.RootElement()->FirstChildElement("active"); active != nullptr;
         active = active->NextSiblingElement("active"))
        written.push_back(std::string("loaded consumable ") + active->Attribute("name") + " " +
                          active->Attribute("amt"));
    EXPECT_EQ(PelvaneTest::Joined(loaded), PelvaneTest::Joined(written));
}

} // namespace
