// The milestone run: the game application under the whole shell, headless
// at the fixed step, in classic mode, with the real wave manager seeded by
// the setting "random_seed". The data folder is the build's own with the
// classic wave list of tests/fixtures/app/milestone-data laid over it: one
// wave dropping a row of twelve fruit. The touch script
// tests/fixtures/app/milestone.touch swipes once across the row.
//
// The run's events (cuts with their juice, closed combos with their points,
// splats landing and freed, the score) are written one a line, each with its
// frame, and must equal tests/fixtures/app/milestone.trace. To write that
// table afresh after a deliberate change, run the test with
// KIVASTOREL_WRITE_GOLDEN=1 in the environment and read the diff.
//
// Three frames are read back: one during the stroke (the ribbon lies on the
// scripted path and the first cut fruit show as halves), one after the
// splats landed (juice-coloured splats at the cut points) and one seconds
// later (the splats have faded).
#include "Game/App/Startup/GameSessionServices.h"
#include "Game/App/GameApplication.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Drawing/RenderTransforms.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"
#include "support/Graphics/PlayfieldPicture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kGameStartFrame = 60;
constexpr const char* kSeed = "20261214";
constexpr int32_t kLowestCriticalOdds = 2;
constexpr int kRowSize = 12;
// The frames read back: the render of the sixth cut's frame; a third of a
// second after the last cut (every splat thrown and landed); twelve seconds
// after it, past the longest fade a landed splat can have (fade 6.25 at
// 1.5 x 0.375 a second is 11.1 s).
constexpr int kStrokeShotCut = 6;
constexpr int kLandedShotDelay = 20;
constexpr int kFadedShotDelay = 12 * 60;
constexpr int kFrames = 900;

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;

struct Picture
{
    int frame = -1;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    Matrix4 view{};
    Matrix4 projection{};
};

struct Cut
{
    int frame = 0;
    int juice = 0;
    std::string name;
    // The juice colour a landed splat of this cut starts with.
    Colour colour{};
    Vector3 at{};
};

struct RunRecord
{
    int frame = 1;
    std::vector<std::string> events;
    // Each frame's frame time, index = frame.
    std::vector<float> frameTimes{0.0f};
    std::vector<Cut> cuts;
    // A combo-closed line waiting for the points of its close.
    int openCombo = -1;
    int32_t shownScore = 0;
    Picture background;
    Picture stroke;
    Picture landed;
    Picture faded;
    // The fruit the blades have cut so far, in the order they were seen.
    std::vector<const GameObject*> cutFruit;
    // At the stroke shot: where the cut fruit's halves are.
    std::vector<Vector3> halves;
};

RunRecord& Record()
{
    static RunRecord record;
    return record;
}

std::string JuiceName(int32_t juice)
{
    const int32_t types = Fruit::GetInfoCount();
    const bool crit = juice >= types;
    const FruitInfo* info = Fruit::GetInfoByIndex(crit ? juice - types : juice);
    std::string name = info != nullptr ? info->name.CStr() : "?";
    return crit ? name + " crit" : name;
}

void Event(const std::string& text)
{
    RunRecord& run = Record();
    run.events.push_back(std::to_string(run.frame) + " " + text);
    run.openCombo = -1;
}

// The events the table holds; every other traced step is left out.
void TraceEvent(const char* what, int32_t value)
{
    RunRecord& run = Record();
    const std::string name = what;
    if (name == "cut")
    {
        Event("cut " + JuiceName(value));
        Cut cut;
        cut.frame = run.frame;
        cut.juice = value;
        cut.name = JuiceName(value);
        cut.colour = Fruit::GetColour(value >= Fruit::GetInfoCount() ? Fruit::GetInfoCount() : value);
        run.cuts.push_back(cut);
    }
    else if (name == "combo-closed")
    {
        Event("combo-closed " + std::to_string(value));
        run.openCombo = static_cast<int>(run.events.size()) - 1;
        run.events.back() += " points 0";
    }
    else if (name == "splat-landed" || name == "splat-freed")
    {
        Event(name + " " + std::to_string(value));
    }
}

// The stand-in's score, with every addition seen: the points a closing
// combo scores go on its line.
class RecordingScore : public GameSessionServices
{
public:
    void AddScore(int32_t points, int32_t player, int32_t a, int32_t b, bool c) override
    {
        GameSessionServices::AddScore(points, player, a, b, c);
        RunRecord& run = Record();
        if (run.openCombo >= 0)
        {
            std::string& line = run.events[static_cast<size_t>(run.openCombo)];
            line.replace(line.rfind(" points "), std::string::npos, " points " + std::to_string(points));
            run.openCombo = -1;
        }
    }
};

RecordingScore& Score()
{
    static RecordingScore score;
    return score;
}

class ScriptedMenus : public GameUI
{
public:
    void Update(float) override
    {
        if (Record().frame == kGameStartFrame)
        {
            game_work.gameMode = 0;
            GameTask::StartGameTransition();
        }
    }
};

Picture ReadPicture(GameCamera::ViewMode mode)
{
    Picture picture;
    picture.frame = Record().frame;
    picture.pixels = ReadViewportTopDown(picture.width, picture.height);
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    game_work.camera->Apply(mode, true);
    picture.view = transforms.GetMatrix(RenderTransforms::ViewSlot);
    picture.projection = transforms.GetMatrix(RenderTransforms::ProjectionSlot);
    return picture;
}

class MilestoneApplication : public GameApplication
{
public:
    static PelvaneGame* Create() { return new MilestoneApplication(); }

    void GameInit(int32_t a, int32_t b) override
    {
        SetGameAppServices(&Score());
        GameApplication::GameInit(a, b);
        GetGameHooks().trace = TraceEvent;
        // A player at the lowest odds, every other cut of the row critical:
        // the row shows both kinds of juice.
        game_work.criticalOdds = kLowestCriticalOdds;
    }

    void Update(float dt) override
    {
        GameApplication::Update(dt);
        RunRecord& run = Record();
        run.frameTimes.push_back(game_work.frameTime);
        RecordCutPositions(run);
        const int32_t score = Score().GetScore(0);
        if (score != run.shownScore)
        {
            run.shownScore = score;
            Event("score " + std::to_string(score));
        }
    }

    void Render(float dt) override
    {
        GameApplication::Render(dt);
        RunRecord& run = Record();
        // The playfield of the running game before the row comes in.
        if (run.background.frame < 0 && run.frame > kGameStartFrame && game_work.gameOver == 0 &&
            game_work.startTransition == 0)
            run.background = ReadPicture(GameCamera::ModePlayfield);
        if (run.stroke.frame < 0 && static_cast<int>(run.cuts.size()) == kStrokeShotCut)
        {
            run.stroke = ReadPicture(GameCamera::ModePlayfield);
            RecordHalves(run);
        }
        if (static_cast<int>(run.cuts.size()) == kRowSize)
        {
            const int last = run.cuts.back().frame;
            if (run.frame == last + kLandedShotDelay)
                run.landed = ReadPicture(GameCamera::ModePlayfield);
            if (run.frame == last + kFadedShotDelay)
                run.faded = ReadPicture(GameCamera::ModePlayfield);
        }
        ++run.frame;
    }

private:
    // Where each fruit was when a blade cut it: a fruit newly cut by a
    // blade in this frame's update belongs to the next cut without a place
    // (one cut an update, as the row test checks).
    static void RecordCutPositions(RunRecord& run)
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            const Fruit* fruit = static_cast<const Fruit*>(o);
            if (fruit->slicer == nullptr || fruit->slicer->type != kObjectSlash ||
                std::find(run.cutFruit.begin(), run.cutFruit.end(), o) != run.cutFruit.end())
                continue;
            run.cutFruit.push_back(o);
            if (run.cutFruit.size() <= run.cuts.size())
                run.cuts[run.cutFruit.size() - 1].at = fruit->position;
        }
    }

    static void RecordHalves(RunRecord& run)
    {
        ObjectManager& objects = ObjectManager::GetInstance();
        ObjectManager::Cursor cursor;
        for (GameObject* o = objects.GetFirstObject(kObjectFruit, cursor); o != nullptr;
             o = objects.GetNextObject(kObjectFruit, cursor))
        {
            const Fruit* fruit = static_cast<const Fruit*>(o);
            if (fruit->sliced != 0)
            {
                run.halves.push_back(fruit->position);
                run.halves.push_back(fruit->half1Position);
            }
        }
    }
};

class MilestoneRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("milestone");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/milestone-data", folder / "data");
        ResetGameSession();
        Record() = RunRecord();
        static ScriptedMenus menus;
        SetGameUI(&menus);

        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", kFrames)
                                                     .Add("--data", (folder / "data").string())
                                                     .Add("--save", (folder / "save").string())
                                                     .Add("--touch-script", kFixtures + "/milestone.touch")
                                                     .Set("KIVASTOREL_RANDOM_SEED", kSeed);
        status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                               &MilestoneApplication::Create);
        ResetGameSession();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    static int status;
    static std::filesystem::path folder;
};

int MilestoneRun::status = -1;
std::filesystem::path MilestoneRun::folder;

void WriteTable(const std::string& path, const std::vector<std::string>& events)
{
    std::ofstream out(path, std::ios::trunc);
    out << "# The milestone run's events (tests/Game/App/MilestoneRun), one a line:\n"
           "# FRAME cut TYPE [crit] | combo-closed N points P | splat-landed I |\n"
           "# splat-freed I (I: the splat's pool record) | score TOTAL.\n"
           "# Written by the test with KIVASTOREL_WRITE_GOLDEN=1 in the environment.\n";
    for (const std::string& e : events)
        out << e << "\n";
}

std::vector<std::string> EventsNamed(const std::string& name)
{
    std::vector<std::string> out;
    for (const std::string& e : Record().events)
    {
        std::istringstream fields(e);
        std::string frame;
        std::string what;
        fields >> frame >> what;
        if (what == name)
            out.push_back(e);
    }
    return out;
}

int FrameOf(const std::string& event)
{
    return std::atoi(event.c_str());
}

// The touch script's samples: frame, x and y across and down the view.
struct Sample
{
    int frame = 0;
    float x = 0.0f;
    float y = 0.0f;
};

std::vector<Sample> ReadScript()
{
    std::vector<Sample> samples;
    for (const std::string& line : PelvaneTest::ReadLines(kFixtures + "/milestone.touch"))
    {
        std::istringstream fields(line);
        Sample s;
        std::string action;
        int finger = 0;
        fields >> s.frame >> action >> finger >> s.x >> s.y;
        if (!fields.fail())
            samples.push_back(s);
    }
    return samples;
}

// The closest a pixel in a square of side 2r + 1 around a point comes to a
// colour (sum of the channel differences).
int NearestColourAround(const Picture& picture, ScreenPoint at, int r, Colour colour)
{
    int best = 3 * 255;
    const int cx = static_cast<int>(std::lround(at.x));
    const int cy = static_cast<int>(std::lround(at.y));
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, picture.height - 1); ++y)
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, picture.width - 1); ++x)
        {
            const size_t i = (static_cast<size_t>(y) * picture.width + x) * 4;
            const int d = std::abs(picture.pixels[i] - colour.r) + std::abs(picture.pixels[i + 1] - colour.g) +
                          std::abs(picture.pixels[i + 2] - colour.b);
            best = std::min(best, d);
        }
    return best;
}

ScreenPoint OnPicture(const Picture& picture, const Vector3& p)
{
    return Project(picture.view, picture.projection, p, picture.width, picture.height);
}

TEST_F(MilestoneRun, TheEventsEqualTheGoldenTable)
{
    ASSERT_EQ(status, 0);
    const std::string path = kFixtures + "/milestone.trace";
    const std::vector<std::string>& events = Record().events;
    if (const char* write = std::getenv("KIVASTOREL_WRITE_GOLDEN"); write != nullptr && write[0] == '1')
    {
        WriteTable(path, events);
        std::printf("wrote %zu events to %s\n", events.size(), path.c_str());
    }
    const std::vector<std::string> golden = PelvaneTest::ReadLines(path);
    for (size_t i = 0; i < std::min(golden.size(), events.size()); ++i)
        ASSERT_EQ(events[i], golden[i]) << "event " << i << " differs from " << path;
    EXPECT_EQ(events.size(), golden.size()) << "the run and " << path << " differ in length";
}

TEST_F(MilestoneRun, TheRowClosesAComboOfTenThenOneOfTheRestByItsClock)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_EQ(run.cuts.size(), static_cast<size_t>(kRowSize)) << "the swipe did not cut the whole row";
    const char* row[kRowSize] = {"strawberry", "orange", "kiwi", "watermelon", "mango", "lime",
                                 "strawberry", "orange", "kiwi", "watermelon", "plum",  "peach"};
    const std::vector<std::string> cuts = EventsNamed("cut");
    for (int i = 0; i < kRowSize; ++i)
    {
        EXPECT_NE(cuts[static_cast<size_t>(i)].find(std::string(" cut ") + row[i]), std::string::npos)
            << "left to right, cut " << i << ": " << cuts[static_cast<size_t>(i)];
        if (i > 0)
        {
            EXPECT_GT(run.cuts[static_cast<size_t>(i)].frame, run.cuts[static_cast<size_t>(i - 1)].frame)
                << "two fruit cut in one update";
        }
    }

    const std::vector<std::string> combos = EventsNamed("combo-closed");
    ASSERT_EQ(combos.size(), 2u);
    // The tenth fruit closes its combo in the update that cut it; ten score
    // ten points in classic.
    EXPECT_EQ(combos[0], std::to_string(run.cuts[9].frame) + " combo-closed 10 points 10");
    // The other two: a combo of two scores nothing, and it closes by its
    // clock, which runs from the last fruit's update by the frame time: in
    // the first update whose sum reaches 0.095 s.
    const int last = run.cuts[11].frame;
    const int closed = FrameOf(combos[1]);
    EXPECT_EQ(combos[1], std::to_string(closed) + " combo-closed 2 points 0");
    float clock = 0.0f;
    for (int f = last; f < closed; ++f)
        clock += run.frameTimes[static_cast<size_t>(f)];
    EXPECT_LT(clock, 0.095f) << "the combo closed late";
    clock += run.frameTimes[static_cast<size_t>(closed)];
    EXPECT_GE(clock, 0.095f) << "the combo closed early";

    // A point a fruit, five more for a critical hit, and the combo's ten.
    const std::vector<std::string> scores = EventsNamed("score");
    ASSERT_FALSE(scores.empty());
    const int crits = static_cast<int>(std::count_if(cuts.begin(), cuts.end(), [](const std::string& e) {
        return e.find(" crit") != std::string::npos;
    }));
    EXPECT_EQ(scores.back().substr(scores.back().rfind(' ') + 1), std::to_string(10 + kRowSize + 5 * crits));

    // Every splat that landed was freed again, once.
    std::vector<std::string> landed = EventsNamed("splat-landed");
    std::vector<std::string> freed = EventsNamed("splat-freed");
    EXPECT_EQ(landed.size(), freed.size());
    EXPECT_GE(landed.size(), static_cast<size_t>(kRowSize));
}

// The distance of a point from the polyline of the script's samples up to
// frame last, in the picture's pixels.
float DistanceFromPath(const std::vector<Sample>& script, int last, ScreenPoint p, const Picture& picture)
{
    float best = 1e9f;
    const float w = static_cast<float>(picture.width);
    const float h = static_cast<float>(picture.height);
    for (size_t i = 1; i < script.size() && script[i].frame <= last; ++i)
    {
        const float ax = script[i - 1].x * w;
        const float ay = script[i - 1].y * h;
        const float dx = script[i].x * w - ax;
        const float dy = script[i].y * h - ay;
        const float t = std::clamp(((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        best = std::min(best, std::hypot(p.x - ax - t * dx, p.y - ay - t * dy));
    }
    return best;
}

TEST_F(MilestoneRun, DuringTheStrokeTheRibbonLiesOnThePathAndTheHalvesShow)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_GE(run.background.frame, 0);
    ASSERT_GE(run.stroke.frame, 0);
    const Picture& shot = run.stroke;
    const std::vector<Sample> script = ReadScript();
    // The ribbon is drawn on the plain screen, where the view's 0-1 is the
    // picture's width and height. Over the last four steps of the path,
    // at each sample and half way between, the pixel or one next to it is
    // far from the bare playfield (the light ribbon on the dark wood
    // changes the channels by 350 or more; 150 leaves room for its
    // thinning tail).
    int checked = 0;
    for (size_t i = 1; i < script.size(); ++i)
    {
        const Sample& a = script[i - 1];
        const Sample& b = script[i];
        if (b.frame > shot.frame || b.frame < shot.frame - 3)
            continue;
        for (float t : {0.0f, 0.5f, 1.0f})
        {
            const ScreenPoint at{(a.x + t * (b.x - a.x)) * static_cast<float>(shot.width),
                                 (a.y + t * (b.y - a.y)) * static_cast<float>(shot.height)};
            EXPECT_GT(MostChangedAround(shot.pixels, run.background.pixels, shot.width, shot.height, at, 1), 150)
                << "no ribbon at (" << at.x << ", " << at.y << ") between the samples of frames " << a.frame
                << " and " << b.frame;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12);

    // The halves of the fruit cut so far, through the playfield camera.
    // Only those that have fallen clear of the path (20 pixels, twice the
    // ribbon's widest half) tell a half from the ribbon; around their
    // centres the picture differs clearly from the playfield (the halves'
    // flesh and skin change the channels by 100 or more; 60 is the fruit
    // run's own threshold for something drawn).
    int clear = 0;
    for (const Vector3& half : run.halves)
    {
        const ScreenPoint at = OnPicture(shot, half);
        if (DistanceFromPath(script, shot.frame, at, shot) < 20.0f)
            continue;
        ++clear;
        EXPECT_GT(MostChangedAround(shot.pixels, run.background.pixels, shot.width, shot.height, at, 2), 60)
            << "no half drawn at (" << at.x << ", " << at.y << ")";
    }
    EXPECT_GE(clear, 2) << "too few halves away from the ribbon to see them";
}

// Splats are drawn under the falling halves and thrown from the finger,
// which runs on by up to 12 units a frame while the blade's splats go; the
// blade cuts in the first step that reaches a fruit, so the finger may also
// stand a whole step past its edge at the cut. A splat of each cut is looked
// for within 28 pixels (the playfield is drawn one pixel a virtual unit) of
// the fruit's centre in the frame it was cut.
constexpr int kSplatReach = 28;
// A landed splat at full opacity shows its colour through the texture's
// solid middle: within 24 of the juice colour (channel differences summed;
// blending and the texture's soft edge account for the rest), while the
// bare playfield there is at least 60 from it.
constexpr int kJuiceTolerance = 24;
constexpr int kPlayfieldDistance = 60;

TEST_F(MilestoneRun, LandedSplatsShowTheJuiceAtTheCutPoints)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_GE(run.landed.frame, 0);
    for (const std::string& e : EventsNamed("splat-landed"))
        ASSERT_LT(FrameOf(e), run.landed.frame) << "a splat landed after the picture: " << e;
    for (const Cut& cut : run.cuts)
    {
        // A critical cut's splats keep the critical colour until their glow
        // falls to one half, longer than the third of a second waited here.
        const ScreenPoint at = OnPicture(run.landed, cut.at);
        EXPECT_LE(NearestColourAround(run.landed, at, kSplatReach, cut.colour), kJuiceTolerance)
            << "no juice of " << cut.name << " near (" << at.x << ", " << at.y << ")";
        EXPECT_GE(NearestColourAround(run.background, at, kSplatReach, cut.colour), kPlayfieldDistance)
            << "the playfield itself looks like the juice of " << cut.name;
    }
}

TEST_F(MilestoneRun, SecondsLaterTheSplatsHaveFaded)
{
    ASSERT_EQ(status, 0);
    const RunRecord& run = Record();
    ASSERT_GE(run.faded.frame, 0);
    // Every splat was freed before the picture...
    for (const std::string& e : EventsNamed("splat-freed"))
        ASSERT_LT(FrameOf(e), run.faded.frame) << "a splat was still drawn: " << e;
    // ...and around each cut point the picture is the bare playfield again
    // (the playfield is still; 8 allows for rounding in its blending).
    for (const Cut& cut : run.cuts)
    {
        const ScreenPoint at = OnPicture(run.faded, cut.at);
        EXPECT_LE(MostChangedAround(run.faded.pixels, run.background.pixels, run.faded.width, run.faded.height, at,
                                    kSplatReach),
                  8)
            << "something is left near the cut of " << cut.name;
    }
}

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// The same row falls in the game's real window on a virtual X server, at
// the window's own pace. xdotool drags the mouse down the column of the
// watermelon at x = -75, top to bottom, again and again until the program
// logs the cut (the fruit falls through the column wherever a drag meets
// it); SIGTERM ends the program. Every wait has a generous deadline and
// polls, so a loaded machine only makes the test slower.
TEST(MilestoneWindow, AMouseDragAcrossAFallingFruitCutsIt)
{
    if (!OnPath("xvfb-run") || !OnPath("xdotool"))
        GTEST_SKIP() << "needs xvfb-run and xdotool (apt-get install xvfb xdotool)";

    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("milestone-window");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/milestone-data", folder / "data");
    const std::string output = (folder / "output.txt").string();
    const std::string script = (folder / "drag.sh").string();
    std::ofstream(script)
        << "out='" << output << "'\n"
        << "KIVASTOREL_RANDOM_SEED=" << kSeed << " KIVASTOREL_WAVE_TRACE='" << (folder / "waves.trace").string()
        << "' ALSOFT_DRIVERS=null '" << MILESTONE_WINDOW_GAME << "' --data '" << (folder / "data").string()
        << "' --save '" << (folder / "save").string() << "' > \"$out\" 2>&1 &\n"
        << "game=$!\n"
        << "if ! timeout 120 tail -n +1 -F --pid=$game \"$out\" 2>/dev/null | grep -qF -m 1 "
           "'The first frame is on screen'; then\n"
        << "  echo 'the window never showed' >&2; kill -TERM $game 2>/dev/null; exit 3\n"
        << "fi\n"
        << "wid=$(timeout 120 xdotool search --sync --name Kivastorel | head -n 1)\n"
        << "eval $(xdotool getwindowgeometry --shell $wid)\n"
        // The virtual screen is 320 units high and at least 480 wide; x = -75
        // in pixels from the window's left edge.
        << "if [ $((WIDTH * 320)) -gt $((HEIGHT * 480)) ]; then x=$((WIDTH / 2 - 75 * HEIGHT / 320));\n"
        << "else x=$((WIDTH / 2 - 75 * WIDTH / 480)); fi\n"
        << "deadline=$(($(date +%s) + 120))\n"
        << "while ! grep -qF 'A blade cut a fruit' \"$out\"; do\n"
        << "  if [ $(date +%s) -ge $deadline ] || ! kill -0 $game 2>/dev/null; then\n"
        << "    echo 'no cut' >&2; kill -TERM $game 2>/dev/null; exit 3\n"
        << "  fi\n"
        << "  xdotool mousemove --window $wid $x $((HEIGHT / 20)) mousedown 1\n"
        << "  for i in 2 4 6 8 10 12 14 16 18 19; do\n"
        // --sync: each step waits until the pointer has moved there.
        << "    xdotool mousemove --sync --window $wid $x $((HEIGHT * i / 20))\n"
        << "  done\n"
        << "  xdotool mouseup 1\n"
        << "done\n"
        << "kill -TERM $game\n"
        << "wait $game\n";
    const std::string command = "timeout -s KILL 280 xvfb-run -a -s '-screen 0 800x600x24' sh '" + script + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const std::string said = PelvaneTest::ReadAll(output);
    ASSERT_NE(WEXITSTATUS(status), 3) << "no cut was logged; the program said:\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the program did not end cleanly on SIGTERM:\n" << said;
    EXPECT_NE(said.find("A blade cut a fruit: watermelon"), std::string::npos)
        << "the drag cut something else:\n" << said;
    std::filesystem::remove_all(folder);
}

} // namespace
