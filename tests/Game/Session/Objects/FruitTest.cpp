// The fruit object and its cut, on a small fruit list written by the tests
// and the real object manager: flight under gravity, the launch delay and
// its throw sound, misses and the versus penalty, time running backwards
// past a cut, the critical roll, the cut strength, the casino chain, the
// halves' velocities and the juice splats.
#include "Game/Session/Objects/Fruit.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/FruitThrower.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/NetworkObjectRegistry.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Hud/HudPopups.h"
#include "Game/Session/Hud/MissControl.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Files/TempFolder.h"
#include "Render/Collision/CollisionSphere.h"
#include "support/LogCapture.h"
#include "support/Fakes/SessionStandIns.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Pelvane::Vector3;

namespace
{

// Each test throws fruit through the real thrower and object manager, steps time by hand, and
// reads the results from the fruit, the global game state and recorders standing in for the score
// board, the waves and the splat effects. The fixture installs the recorders, and tests steer
// outcomes through their fields, such as the score and the critical factor. Sounds and events
// arrive as names through the trace hook. A cut takes two stages: OnSlice scores it and starts a
// short timer, and Split parts the halves when later frames run that timer out. One step is 0.95 /
// 60, about 0.0158 s.
constexpr float kStep = 0.95f / 60.0f;

// Names passed to the trace hook since the last clear, in call order. It outlives a single test,
// so SetUp empties it, and tests that count within one case empty it again before the part they
// measure.
std::vector<std::string> g_traces;

// Keeps the name and drops the number that comes with it, so tests can tell which event fired and
// how often, but not its argument.
void RecordTrace(const char* what, int32_t)
{
    g_traces.emplace_back(what);
}

int g_launches = 0;

// Registered on a fruit's onLaunched to show that the throw happens once, at the end of the delay.
// The counter is global, so the test sets it to zero before each fruit.
void CountLaunch(Fruit*)
{
    ++g_launches;
}

// Matches the whole name, so "combo-1" would not count a "combo-10".
int CountTrace(const std::string& name)
{
    int count = 0;
    for (const std::string& trace : g_traces)
        count += trace == name ? 1 : 0;
    return count;
}

using SessionStandIns::Blade;
using SessionStandIns::ScoreBoard;
using SessionStandIns::ScoreEntry;

struct VersusSlice
{
    int32_t points;
};

// Wave service whose answers are plain fields. The factors start at a neutral 1 and the flags at
// 0, so a test changes just the answer it is about. Requests for extra fruit and cuts reported to
// the other player are recorded instead of carried out.
class CritWaves : public FruitThrower
{
public:
    float GetCriticalFactor(int32_t) override { return criticalFactor; }
    float GetFruitCountFactor() override { return fruitFactor; }
    void SpawnExtraFruit(int32_t count, int32_t pattern) override
    {
        extraCounts.push_back(count);
        patterns.push_back(pattern);
    }
    uint32_t GetPowerEffectFlags() override { return powerFlags; }
    // Keeps the points alone, which is enough to tell a cut reported to the opponent from one that
    // was not.
    void SendVersusSlice(uint16_t, uint32_t, float, int32_t points) override { sent.push_back(points); }

    float criticalFactor = 1.0f;
    float fruitFactor = 1.0f;
    uint32_t powerFlags = 0;
    std::vector<int32_t> extraCounts;
    std::vector<int32_t> patterns;
    std::vector<int32_t> sent;
};

// Records each splat request instead of drawing it, so tests can check the number, juice type and
// size factors of the splats a split throws.
class SplatCounter : public FruitEffects
{
public:
    void ThrowSplat(const FruitSplatThrow& splat) override { splats.push_back(splat); }
    std::vector<FruitSplatThrow> splats;
};

class FruitTest : public TempFolderTest
{
protected:
    // The order matters: the folder must exist before it is mounted, the list must be written
    // before LoadInfo reads it, and the global state must be reset before the save data, odds and
    // hooks are put in. The heap is created ahead of the object manager set up after it.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        log.emplace();
        auto* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
        mounted = fs;
        // The critical line sets the numbers the critical tests rely on: base odds 5, raised by 30
        // to 35 after a critical, and 10 splats. Grape throws no splats, gold and super_strawberry
        // reach the score of 5 where misses change, soft takes a weaker push from the blade, and
        // star scores nothing.
        WriteText("Config/fruitlist.xml",
                  "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                  "<critical chance=\"5\" chance_inc=\"30\" score=\"5\" splats=\"10\"/>\n"
                  "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                  "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                  "<FruitInfo name=\"grape\" score=\"1\" chance=\"10\" noSplats=\"true\"/>\n"
                  "<FruitInfo name=\"gold\" score=\"5\" chance=\"1\"/>\n"
                  "<FruitInfo name=\"super_strawberry\" score=\"5\" chance=\"1\"/>\n"
                  "<FruitInfo name=\"soft\" score=\"1\" chance=\"1\" hitInfluence=\"0.25\"/>\n"
                  "<FruitInfo name=\"star\" score=\"0\"/>\n"
                  "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());

        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        Fruit::ResetSharedState();
        g_traces.clear();
        GetGameHooks().trace = RecordTrace;
        // The game state points at the fixture's own save data, so each test starts with fresh
        // counts; a test that resets game_work has to set this pointer again.
        game_work.saveData = &save;
        game_work.criticalOdds = 5;
        game_work.frameTime = kStep;
        SetGameAppServices(&board);
        SetWaveService(&waves);
        SetFruitEffects(&splats);
        // A fixed seed makes the tests that count random outcomes over many cuts or throws give
        // the same result on each run.
        Pelvane::RandomGenerator::Global().Seed(1234);

        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallBomb();
    }

    // Takes things down roughly in reverse. Objects go first, while the heap, hooks and fruit list
    // they were made with still exist. The services and effects point at members of this fixture,
    // so they are unhooked before it dies, and the folder is unmounted before the base class
    // finishes with it.
    void TearDown() override
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        SetFruitEffects(nullptr);
        ResetSessionServices();
        ResetGameHooks();
        Fruit::ResetSharedState();
        game_work.Reset();
        Fruit::UnloadInfo();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(mounted);
        log.reset();
        TempFolderTest::TearDown();
    }

    static int32_t TypeOf(const char* name) { return Fruit::FindInfoIndex(name, 0); }

    // Goes through ThrowNow rather than filling a Fruit by hand, so the delay rules, owner and
    // launch state are those of a real throw. Velocity is in units per 1/60 s. A failed throw is
    // reported here but still returns null, so callers that use the fruit check it again.
    Fruit* Throw(const char* type, Vector3 at, Vector3 v, float delay = 0.0f, int32_t owner = 0)
    {
        FruitThrower::Throw entry;
        entry.type = TypeOf(type);
        entry.position = at;
        entry.velocity = v;
        entry.launchDelay = delay;
        entry.owner = owner;
        Fruit* fruit = FruitThrower::ThrowNow(entry);
        EXPECT_NE(fruit, nullptr);
        return fruit;
    }

    // Sets the global frame time to the same value that is passed to the objects, so code reading
    // either one sees the same step.
    void Frame(float dt = kStep)
    {
        game_work.frameTime = dt;
        objects.UpdateAll(dt);
    }

    // A fresh flying fruit of the type, cut at once by the blade.
    Fruit* Cut(const char* type, const Vector3& bladeVelocity, int32_t owner = 0)
    {
        Fruit* fruit = Throw(type, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f}, 0.0f, owner);
        if (fruit != nullptr)
        {
            // A result of 0 means the cut was accepted; a fruit already cut answers 1. The halves
            // have not parted yet on return: the split timer has just started, so a caller that
            // needs halves must run frames first.
            EXPECT_EQ(fruit->OnSlice(&blade, 0, 0, &bladeVelocity), 0);
        }
        return fruit;
    }

    std::optional<PelvaneTest::LogCapture> log;
    Pelvane::IFileSystem* mounted = nullptr;
    ObjectManager& objects = ObjectManager::GetInstance();
    SaveData save;
    ScoreBoard board;
    CritWaves waves;
    SplatCounter splats;
    Blade blade;
};

// Compares the flight with the exact curve. Velocity is per 1/60 s and falls by 12 a second,
// giving y = start + 60 (v t - 6 t squared). Thrown at 9 from -150, the fruit peaks after 0.75 s
// at 202.5 above its start, which is 52.5.
TEST_F(FruitTest, FlightFollowsTheThrowUnderGravity)
{
    struct Case
    {
        Vector3 start;
        Vector3 velocity; // per 1/60 s
    };
    const Case cases[] = {
        {{-100.0f, -150.0f, 0.0f}, {1.5f, 9.0f, 0.0f}},
        {{120.0f, -150.0f, 0.0f}, {-2.0f, 7.0f, 0.0f}},
        {{0.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.velocity.y);
        Fruit* fruit = Throw("apple", c.start, c.velocity);
        ASSERT_NE(fruit, nullptr);
        float t = 0.0f;
        int frames = 0;
        for (; frames < 200 && (fruit->flags & GameObject::kFlagRemove) == 0; ++frames)
        {
            Frame();
            t += kStep;
            // The frame that takes the fruit out of play is left unchecked and uncounted, so the
            // curve is compared only while the fruit is still in flight.
            if ((fruit->flags & GameObject::kFlagRemove) != 0)
                break;
            // The narrow tolerance pins the integration. Moving by the old velocity and then
            // applying gravity would drift by about 360 x t x 0.0158, nearly 6 units after one
            // second, far beyond 0.01.
            EXPECT_NEAR(fruit->position.y, c.start.y + 60.0f * (c.velocity.y * t - 6.0f * t * t), 0.01f)
                << "frame " << frames;
            EXPECT_NEAR(fruit->position.x, c.start.x + 60.0f * c.velocity.x * t, 0.01f);
            // Until a cut parts them, the second half must travel with the first; a gap here would
            // make the halves jump when the fruit splits.
            EXPECT_EQ(fruit->half1Position.y, fruit->position.y);
        }
        EXPECT_GT(frames, 20) << "the fruit flew for a while";
        EXPECT_LT(frames, 200) << "and then fell out of play";
        objects.ClearAll();
    }
}

TEST_F(FruitTest, LaunchDelayWaitsThenThrows)
{
    struct Case
    {
        float delay;
        float stored;
        int waitingFrames; // frames of 0.05 s before the throw
    };
    // A negative delay, however small, is stored as 0.125, while zero stays zero and launches in
    // the first frame. With steps of 0.05, 0.125 goes to 0.075 and 0.025 and runs out in the third
    // frame, so two frames wait. 0.32 is down to 0.02 after six and launches in the seventh.
    const Case cases[] = {{-1.0f, 0.125f, 2}, {-0.001f, 0.125f, 2}, {0.0f, 0.0f, 0}, {0.32f, 0.32f, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        Fruit* fruit = Throw("apple", Vector3{10.0f, -100.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, c.delay);
        ASSERT_NE(fruit, nullptr);
        EXPECT_FLOAT_EQ(fruit->launchDelay, c.stored);
        EXPECT_EQ(fruit->half1Position.y, -100.0f);
        g_launches = 0;
        fruit->onLaunched.Register(&CountLaunch);
        for (int i = 0; i < c.waitingFrames; ++i)
        {
            Frame(0.05f);
            EXPECT_EQ(fruit->position.y, -100.0f) << "still waiting after frame " << i;
        }
        Frame(0.05f);
        // Checked after the frame that ends the wait: the callback has run once and the same frame
        // has already moved the fruit, so launching does not cost an extra frame.
        EXPECT_EQ(g_launches, 1);
        EXPECT_GT(fruit->position.y, -100.0f);
        objects.ClearAll();
    }
}

// The throw sound belongs to the moment the remaining delay falls below 0.2 s, ahead of the
// launch. After it plays, it stays quiet until the objects have been drawn, so several fruit
// crossing together, or several updates between two drawings, make one sound.
TEST_F(FruitTest, ThrowSoundPlaysOncePerDrawnFrame)
{
    Throw("apple", Vector3{-50.0f, -200.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.25f);
    Throw("banana", Vector3{50.0f, -200.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.22f);
    Frame(0.04f); // 0.21 and 0.18: only the banana crosses 0.2
    EXPECT_EQ(CountTrace("Throw-fruit"), 1);
    Frame(0.04f); // the apple crosses too, but nothing was drawn in between
    EXPECT_EQ(CountTrace("Throw-fruit"), 1);

    g_traces.clear();
    // The first pair is still in the manager, but both have already crossed 0.2 and add no sound,
    // so the count below comes from this pair alone.
    Throw("apple", Vector3{-50.0f, -200.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.25f);
    Throw("banana", Vector3{50.0f, -200.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.25f);
    objects.DrawAll();
    Frame(0.1f); // both cross 0.2 in the same frame
    EXPECT_EQ(CountTrace("Throw-fruit"), 1);

    // While the game is over the sound stays silent.
    g_traces.clear();
    objects.DrawAll();
    game_work.gameOver = 1;
    game_work.gameMode = 2;
    Throw("apple", Vector3{-50.0f, -200.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f}, 0.25f);
    Frame(0.1f);
    EXPECT_EQ(CountTrace("Throw-fruit"), 0);
}

// A miss needs a whole fruit falling in a mode that counts misses, with a score above 0 and below
// 5; super_strawberry counts in spite of its 5. The "gank" sound must come exactly as often as the
// miss.
TEST_F(FruitTest, FallingFruitCountsAMissByScore)
{
    struct Case
    {
        const char* type;
        int32_t mode;
        bool sliced;
        int expectedMisses;
    };
    const Case cases[] = {
        {"apple", 0, false, 1},
        {"gold", 0, false, 0},             // score 5 or more: no miss
        {"super_strawberry", 0, false, 1}, // the one exception
        {"star", 0, false, 0},             // a super fruit has no score
        {"apple", 0, true, 0},             // cut halves falling are no miss
        {"apple", 3, false, 0},            // a timed mode counts no misses
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        game_work.gameMode = c.mode;
        // Misses live in the global state and would carry over from one case to the next, so they
        // are cleared before each throw.
        SetMisses(0, -1);
        g_traces.clear();
        Fruit* fruit = Throw(c.type, Vector3{0.0f, -150.0f, 0.0f}, Vector3{0.0f, -1.0f, 0.0f});
        ASSERT_NE(fruit, nullptr);
        if (c.sliced)
        {
            const Vector3 v{30.0f, 0.0f, 0.0f};
            fruit->OnSlice(nullptr, 0, 0, &v);
            // Split is called directly instead of waiting for the timer, so the fruit falls as two
            // halves from its first frame.
            fruit->Split();
        }
        for (int i = 0; i < 120 && (fruit->flags & GameObject::kFlagRemove) == 0; ++i)
            Frame();
        EXPECT_NE(fruit->flags & GameObject::kFlagRemove, 0u) << "the fruit left the playfield";
        EXPECT_EQ(GetMisses(0), c.expectedMisses);
        EXPECT_EQ(CountTrace("gank"), c.expectedMisses);
        objects.ClearAll();
    }
}

TEST_F(FruitTest, ThirdMissEndsClassicAndResetsTheChain)
{
    game_work.gameMode = 0;
    // The chain is given values that differ from its reset state, so that finding -1 and 0
    // afterwards proves that the end of the game cleared it.
    Fruit::GetShared().lastSlicedType = 2;
    Fruit::GetShared().chainLength = 4;
    for (int i = 0; i < 3; ++i)
        Throw("apple", Vector3{static_cast<float>(i) * 50.0f, -170.0f, 0.0f}, Vector3{0.0f, -2.0f, 0.0f});
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(GetMisses(0), 3);
    EXPECT_EQ(game_work.gameOver, 1);
    EXPECT_EQ(CountTrace("end-game"), 1);
    EXPECT_EQ(Fruit::GetShared().lastSlicedType, -1);
    EXPECT_EQ(Fruit::GetShared().chainLength, 0);

    // A fourth fruit falling after the end changes nothing.
    Throw("apple", Vector3{0.0f, -170.0f, 0.0f}, Vector3{0.0f, -2.0f, 0.0f});
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_EQ(GetMisses(0), 3);
    EXPECT_EQ(CountTrace("gank"), 3);
}

// In two-player play each player has a miss counter, slots 1 and 2, and the third miss loses. Both
// start at 2 here, so one falling fruit decides. The result is held back until versusFruitCheck,
// so when both fruit fall in one frame it is a draw, winner 0, whichever was updated first.
TEST_F(FruitTest, TwoPlayerClassicThirdMissesDecideTheWinner)
{
    struct Case
    {
        bool first;  // player 1's third fruit falls
        bool second; // player 2's third fruit falls
        int32_t winner;
    };
    const Case cases[] = {{true, true, 0}, {true, false, 2}, {false, true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.winner);
        game_work.Reset();
        // The reset above cleared the pointer to the save data and the mode, so they are put back
        // before anything is thrown.
        game_work.saveData = &save;
        game_work.gameMode = 5;
        game_work.frameTime = kStep;
        g_traces.clear();
        Fruit::ResetSharedState();
        game_work.misses[1] = 2;
        game_work.misses[2] = 2;
        if (c.first)
            Throw("apple", Vector3{-50.0f, -170.0f, 0.0f}, Vector3{0.0f, -2.0f, 0.0f}, 0.0f, 1);
        if (c.second)
            Throw("apple", Vector3{50.0f, -170.0f, 0.0f}, Vector3{0.0f, -2.0f, 0.0f}, 0.0f, 2);
        // Both fall out in the same frame; the game ends at the next check.
        int frames = 0;
        while (frames < 60 && objects.CountObjects(kObjectFruit) > 0)
        {
            Frame();
            ++frames;
        }
        ASSERT_LT(frames, 60);
        // The fruit are already gone but the game must still be running. Ending it here would let
        // the first fruit updated decide a result that should be a draw.
        EXPECT_EQ(game_work.gameOver, 0);
        GetGameHooks().versusFruitCheck();
        EXPECT_EQ(game_work.gameOver, 1);
        EXPECT_EQ(game_work.gameOverWinner.Get(), c.winner);
        EXPECT_FALSE(Fruit::UpdateVersusPenalty()) << "the penalties were cleared";
        objects.ClearAll();
    }
}

// Checks that a cut can be undone. The velocity saved at the split is what makes it possible: once
// time has run back past that moment the fruit takes it back, the halves rejoin and no cut is
// pending.
TEST_F(FruitTest, TimeRunningBackwardsPastTheCutMakesTheFruitWhole)
{
    Fruit* fruit = Throw("apple", Vector3{0.0f, -100.0f, 0.0f}, Vector3{1.0f, 8.0f, 0.0f}, 0.0f, 1);
    ASSERT_NE(fruit, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame();
    const Vector3 cut{40.0f, 10.0f, 0.0f};
    ASSERT_EQ(fruit->OnSlice(&blade, 0, 0, &cut), 0);
    EXPECT_EQ(fruit->OnSlice(&blade, 0, 0, &cut), 1) << "a second cut is ignored";
    // Eight frames are about 0.127 s, longer than the wait before the split, which is 0.03 s or
    // 0.075 s after a critical, so the halves have parted and flown on for a while.
    for (int i = 0; i < 8; ++i)
        Frame();
    ASSERT_EQ(fruit->sliced, 1);
    const Vector3 before = fruit->savedVelocity;
    EXPECT_NE(fruit->half1Velocity.x, fruit->velocity.x) << "the halves part";

    // A negative scale turns time around for the fruit while Frame goes on passing a positive
    // step. The rejoining must take no more frames than were run since the cut, hence the limit of
    // 8 below.
    waves.speedScale = -1.0f;
    int frames = 0;
    while (fruit->sliced != 0 && frames < 30)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(fruit->sliced, 0);
    EXPECT_LE(frames, 8);
    EXPECT_EQ(fruit->velocity.x, before.x);
    EXPECT_EQ(fruit->velocity.y, before.y);
    EXPECT_EQ(fruit->half1Position.x, fruit->position.x);
    EXPECT_EQ(fruit->half1Velocity.y, fruit->velocity.y);
    // -1 means no cut is pending. Leaving the timer at 0 or above would let the fruit split again
    // by itself.
    EXPECT_EQ(fruit->splitTimer, -1.0f);
    EXPECT_EQ(fruit->OnSlice(&blade, 0, 0, &cut), 0) << "the whole fruit can be cut again";
}

// A score of 0 or 1 gives no roll and leaves the odds alone. From 2 on, a cut without a critical
// lowers the stored odds by one, to no less than 2, so criticals grow likelier until one comes and
// sets them to 35.
TEST_F(FruitTest, CriticalRollFollowsTheOddsAndTheScore)
{
    struct Case
    {
        const char* what;
        int32_t score;
        int32_t odds;
        float factor;
        int cuts;
        int leastCrits;
        int mostCrits;
        int32_t oddsAfterNoCrit; // the odds after a cut without a critical
    };
    // The ranges leave room around the expected counts: 2000 cuts at one in two give 1000, at one
    // in five 400 and at one in four 500. Rows that always roll a critical never reach the check
    // of the last column, as it needs at least one cut without one.
    const Case cases[] = {
        {"score 0 never crits", 0, 5, 100.0f, 200, 0, 0, 5},
        {"score 1 never crits", 1, 5, 100.0f, 200, 0, 0, 5},
        {"factor at the odds always crits", 2, 5, 4.0f, 100, 100, 100, 3},
        {"factor above C always crits", 50, 35, 5.0f, 100, 100, 100, 34},
        {"factor 0 never crits", 10, 5, 0.0f, 200, 0, 0, 4},
        {"odds 2 give one in two", 10, 2, 1.0f, 2000, 900, 1100, 2},
        {"odds 10 give one in five", 10, 10, 1.0f, 2000, 330, 470, 9},
        {"odds 5 give one in four", 10, 5, 1.0f, 2000, 420, 580, 4},
    };
    Fruit* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
    ASSERT_NE(fruit, nullptr);
    const Vector3 v{30.0f, 0.0f, 0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        board.scores[0] = c.score;
        waves.criticalFactor = c.factor;
        int crits = 0;
        int32_t oddsAfterMiss = -1;
        for (int i = 0; i < c.cuts; ++i)
        {
            // One fruit serves every cut: Init makes it whole again, which saves creating
            // thousands of objects. The odds are set again each time because the cut before has
            // changed them, and the row is about one fixed starting value.
            fruit->Init(0, TypeOf("apple"), nullptr);
            game_work.criticalOdds = c.odds;
            ASSERT_EQ(fruit->OnSlice(&blade, 0, 0, &v), 0);
            if (fruit->critical != 0)
            {
                ++crits;
                EXPECT_EQ(game_work.criticalOdds, 35) << "a critical sets the odds to C + I";
            }
            else
            {
                oddsAfterMiss = game_work.criticalOdds;
            }
        }
        EXPECT_GE(crits, c.leastCrits);
        EXPECT_LE(crits, c.mostCrits);
        if (crits < c.cuts)
        {
            EXPECT_EQ(oddsAfterMiss, c.oddsAfterNoCrit);
        }
    }

    // Cut after cut without a critical, the odds never fall below 2.
    board.scores[0] = 10;
    waves.criticalFactor = 0.0f;
    game_work.criticalOdds = 4;
    // The odds are left to run on from cut to cut here: 4 becomes 3, then 2, and the remaining
    // cuts must hold it at 2.
    for (int i = 0; i < 6; ++i)
    {
        fruit->Init(0, TypeOf("apple"), nullptr);
        fruit->OnSlice(&blade, 0, 0, &v);
    }
    EXPECT_EQ(game_work.criticalOdds, 2);
}

// The expected strengths fit a tenth of the blade speed kept between 4 and 8, with the lower end
// raised to 6 for a critical: 20 gives 4 or 6, 70 gives 7 either way and 100 stops at 8. A
// critical also holds the halves together longer, 0.075 s instead of 0.03.
TEST_F(FruitTest, CutStrengthFollowsTheBladeSpeed)
{
    struct Case
    {
        float speed;
        bool critical;
        float strength;
    };
    const Case cases[] = {
        {20.0f, false, 4.0f}, {70.0f, false, 7.0f}, {100.0f, false, 8.0f},
        {20.0f, true, 6.0f},  {70.0f, true, 7.0f},  {100.0f, true, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        // A score of 0 rules the critical out, while 10 with a factor of 100 makes it certain, so
        // each row gets the kind of cut it names. Splitting the speed 0.6 and 0.8 keeps its
        // length: 100 becomes 60 and -80.
        board.scores[0] = c.critical ? 10 : 0;
        waves.criticalFactor = 100.0f;
        // The blade's speed split over x and y.
        Fruit* fruit = Cut("apple", Vector3{c.speed * 0.6f, -c.speed * 0.8f, 0.0f});
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(fruit->critical, c.critical ? 1 : 0);
        EXPECT_NEAR(fruit->cutStrength, c.strength, 1e-4f);
        EXPECT_NEAR(fruit->splitTimer, c.critical ? 0.075f : 0.03f, 1e-6f);
    }
}

// Repeating a fruit in casino mode builds a chain that pays nothing extra while it grows; cutting
// a different fruit closes it and pays. Four apples make three repeats, heard as combo-1 to
// combo-3, and the banana then brings 15 points instead of 1.
TEST_F(FruitTest, CasinoChainOfApplesPaysOnTheBanana)
{
    game_work.gameMode = 1;
    const Vector3 v{30.0f, 0.0f, 0.0f};
    for (const char* type : {"apple", "apple", "apple", "apple", "banana"})
        Cut(type, v);
    ASSERT_EQ(board.added.size(), 5u);
    const int32_t expected[] = {1, 1, 1, 1, 15};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(board.added[i].points, expected[i]) << "cut " << i;
    std::vector<std::string> combos;
    for (const std::string& trace : g_traces)
    {
        // Other sounds are recorded between the cuts, so the combo names are picked out by their
        // start, which also keeps their order for the comparison.
        if (trace.rfind("combo-", 0) == 0)
            combos.push_back(trace);
    }
    EXPECT_EQ(combos, (std::vector<std::string>{"combo-1", "combo-2", "combo-3"}));

    // Outside casino mode the chain earns nothing.
    board.added.clear();
    g_traces.clear();
    game_work.gameMode = 0;
    for (const char* type : {"apple", "apple", "apple", "banana"})
        Cut(type, v);
    for (const ScoreEntry& entry : board.added)
        EXPECT_EQ(entry.points, 1);
    EXPECT_EQ(CountTrace("combo-1"), 0);
}

// With no slicer the cut is still accepted and the halves part, but neither the board nor the
// saved counts change. The blade cut at the end shows that the same counters do move for a real
// cut, so the zeros above mean something.
TEST_F(FruitTest, NoSlicerCutsWithoutScoring)
{
    Fruit* fruit = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f});
    ASSERT_NE(fruit, nullptr);
    const Vector3 push{0.0f, 20.0f, 0.0f};
    EXPECT_EQ(fruit->OnSlice(nullptr, 0, 0, &push), 0);
    EXPECT_GT(fruit->splitTimer, 0.0f);
    EXPECT_TRUE(board.added.empty());
    // Five frames are about 0.079 s, enough to outlast the split timer of 0.03 s.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(fruit->sliced, 1) << "the halves still separate";
    EXPECT_EQ(save.GetValue("total_fruit"), 0);

    Cut("apple", Vector3{30.0f, 0.0f, 0.0f});
    ASSERT_EQ(board.added.size(), 1u);
    EXPECT_EQ(save.GetValue("total_fruit"), 1);
    EXPECT_EQ(save.GetValue("apple"), 1);
    EXPECT_EQ(save.GetValue("apple_total"), 1);
}

// A menu button's fruit stands still (it was never thrown); cut by the
// blade while no game is over it still must not score, roll a critical or
// count, though it splits like any fruit.
TEST_F(FruitTest, MenuFruitCutScoresNothingWhileNoGameIsOver)
{
    game_work.gameMode = 0;
    game_work.gameOver = 0;
    game_work.criticalOdds = 2;
    board.scores[0] = 10;
    // With odds of 2, a score of 10 and this factor, a roll would be certain to give a critical,
    // so finding none shows that no roll was made for a fruit that is not in flight.
    waves.criticalFactor = 1000.0f;
    Fruit* fruit = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(fruit, nullptr);
    fruit->inFlight = 0;
    const Vector3 v{30.0f, 0.0f, 0.0f};
    ASSERT_EQ(fruit->OnSlice(&blade, 0, 0, &v), 0);
    EXPECT_EQ(fruit->critical, 0);
    EXPECT_TRUE(board.added.empty());
    EXPECT_EQ(save.GetValue("total_fruit"), 0);
    EXPECT_EQ(save.GetValue("apple_total"), 0);
    EXPECT_FALSE(save.HasValue("score_without_double"));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(fruit->sliced, 1) << "the halves still separate";

    Cut("banana", v);
    EXPECT_EQ(board.added.size(), 1u) << "a thrown fruit scores as before";
}

// Released with the playfield, a menu fruit flies off like the others but
// cannot be cut any more; a thrown fruit stays cuttable.
TEST_F(FruitTest, ReleasedMenuFruitCanNoLongerBeCut)
{
    Fruit* menu = Throw("apple", Vector3{-40.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    Fruit* thrown = Throw("banana", Vector3{40.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f});
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(thrown, nullptr);
    menu->inFlight = 0;
    // Both fruit are given colliders first, so that losing one can be put down to the release. The
    // collider is what a blade can hit, which is why its absence stands for "cannot be cut".
    menu->SetCollidable(true);
    thrown->SetCollidable(true);
    ASSERT_NE(menu->collider, nullptr);
    ASSERT_NE(thrown->collider, nullptr);

    ReleaseFruit();

    EXPECT_EQ(menu->released, 1);
    EXPECT_EQ(menu->inFlight, 1) << "it falls away";
    EXPECT_EQ(menu->collider, nullptr);
    EXPECT_NE(thrown->collider, nullptr);
}

// Recomputes the split by drawing the same random numbers. Each half gets the blade's push,
// weighted by h, plus 1 - h of the flight velocity. For grape h is 0.75, so a flight of (1, 4)
// contributes (0.25, 1) to both halves.
TEST_F(FruitTest, HalvesLeaveAlongTheCut)
{
    struct Case
    {
        const char* type;
        float hitInfluence;
        Vector3 blade;
        Vector3 flight;
        uint64_t seed;
    };
    const Case cases[] = {
        {"grape", 0.75f, {50.0f, 0.0f, 0.0f}, {1.0f, 4.0f, 0.0f}, 7},
        {"grape", 0.75f, {0.0f, -60.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}, 99},
        {"soft", 0.25f, {30.0f, 40.0f, 0.0f}, {0.5f, -1.0f, 0.0f}, 4242},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        board.scores[0] = 0; // no critical
        Fruit* fruit = Throw(c.type, Vector3{0.0f, 0.0f, 0.0f}, c.flight);
        ASSERT_NE(fruit, nullptr);
        ASSERT_EQ(fruit->OnSlice(&blade, 0, 0, &c.blade), 0);
        // Upright fruit: the orientation gives no flip.
        fruit->orientation[0] = Pelvane::Quaternion::Identity();
        // Seeding after OnSlice keeps that call's own draws out of the replay. The copy then
        // starts at the state Split will start from, and must make its draws in the same order, or
        // every later value differs.
        Pelvane::RandomGenerator::Global().Seed(c.seed);
        Pelvane::RandomGenerator replay = Pelvane::RandomGenerator::Global();
        // Split overwrites the velocity, so the flight before it has to be read now, as the
        // expected values below are built from it.
        const Vector3 before = fruit->velocity;
        const uint16_t cutAngle = fruit->cutAngle;
        const float s = fruit->cutStrength;
        fruit->Split();

        // The draws of the split: the splat count (no splats for these
        // types but the soft one), then the two offsets.
        const bool splat = replay.Next() & 0x80000000u;
        // The draw above is made even for grape, whose splats are then dropped. For soft its top
        // bit chooses 3 splats or 2; each takes two draws of its own, and a single draw among
        // three follows the last of them.
        int splatCount = std::string(c.type) == "grape" ? 0 : (splat ? 3 : 2);
        for (int i = 0; i < splatCount; ++i)
        {
            replay.Below(65520);
            replay.Next();
        }
        if (splatCount > 0)
            replay.Below(3);
        EXPECT_EQ(static_cast<int>(splats.splats.size()), splatCount);
        splats.splats.clear();
        auto offset = [&]() {
            uint32_t value = replay.Below(21840);
            // A first draw up to 10920 gives exactly 10920; a higher one is thrown away for a
            // fresh draw that may be anything from 0 to 21839. Of 65536 steps to a full turn,
            // 10920 is about 60 degrees. Grape's factor (1 - 0.75) x 4 is 1 and leaves it so;
            // soft's is 3 and makes it about 180.
            value = value < 10921 ? 10920 : replay.Below(21840);
            return static_cast<int32_t>((1.0f - c.hitInfluence) * static_cast<float>(value) * 4.0f);
        };
        // The order counts: the first offset drawn turns half 0 back from the cut angle, the
        // second turns half 1 forward. Swapping them would exchange the two directions. The mask
        // below wraps a sum or a negative difference into one full turn.
        const int32_t o1 = offset();
        const int32_t o2 = offset();
        const uint32_t a1 = static_cast<uint32_t>(cutAngle + o2) & 0xFFFFu;
        const uint32_t a0 = static_cast<uint32_t>(cutAngle - o1) & 0xFFFFu;
        const float h = c.hitInfluence;
        // Sine gives x and cosine y, so angle 0 points up the screen rather than to the right.
        EXPECT_NEAR(fruit->half1Velocity.x, h * s * Pelvane::AngleSin(a1) + (1 - h) * before.x, 1e-4f);
        EXPECT_NEAR(fruit->half1Velocity.y, h * s * Pelvane::AngleCos(a1) + (1 - h) * before.y, 1e-4f);
        EXPECT_NEAR(fruit->velocity.x, h * s * Pelvane::AngleSin(a0) + (1 - h) * before.x, 1e-4f);
        EXPECT_NEAR(fruit->velocity.y, h * s * Pelvane::AngleCos(a0) + (1 - h) * before.y, 1e-4f);
        EXPECT_EQ(fruit->sliced, 1);
        EXPECT_FLOAT_EQ(fruit->savedVelocity.y, before.y);
        objects.ClearAll();
    }
}

// A plain cut throws 2 or 3 splats, a critical the 10 set in the fruit list, and a fruit marked
// noSplats none in either case. The clean slice sound goes with the splats: one for the whole cut
// however many there are, and none without them.
TEST_F(FruitTest, SplatCountsOfPlainCriticalAndNoSplatsCuts)
{
    struct Case
    {
        const char* type;
        bool critical;
        int least;
        int most;
    };
    const Case cases[] = {
        {"apple", false, 2, 3},
        {"apple", true, 10, 10},
        {"grape", false, 0, 0},
        {"grape", true, 0, 0}, // no splats, critical or not
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.critical ? " critical" : ""));
        board.scores[0] = c.critical ? 10 : 0;
        waves.criticalFactor = 100.0f;
        splats.splats.clear();
        g_traces.clear();
        Fruit* fruit = Cut(c.type, Vector3{40.0f, 0.0f, 0.0f});
        ASSERT_NE(fruit, nullptr);
        ASSERT_EQ(fruit->critical, c.critical ? 1 : 0);
        // Six frames are about 0.095 s, which outlasts even the critical's split wait of 0.075 s.
        for (int i = 0; i < 6; ++i)
            Frame();
        ASSERT_EQ(fruit->sliced, 1);
        const int count = static_cast<int>(splats.splats.size());
        EXPECT_GE(count, c.least);
        EXPECT_LE(count, c.most);
        const int cleanSlices =
            CountTrace("Clean-Slice-1") + CountTrace("Clean-Slice-2") + CountTrace("Clean-Slice-3");
        EXPECT_EQ(cleanSlices, count > 0 ? 1 : 0);
        // Critical juice types follow the plain ones: the type's index plus the number of fruit in
        // the list. With the 7 fruit here, a critical cut of the first would use 7 instead of 0.
        for (const FruitSplatThrow& splat : splats.splats)
            EXPECT_EQ(splat.juiceType, TypeOf(c.type) + (c.critical ? Fruit::GetInfoCount() : 0));
        if (c.critical && count == 10)
        {
            // The critical's first splats keep the normal size and the scale from the settings
            // starts with the fourth, so both sides of that change are checked, along with the
            // slower z velocity of the last.
            EXPECT_FLOAT_EQ(splats.splats[2].sizeFactor, 1.0f);
            EXPECT_FLOAT_EQ(splats.splats[3].sizeFactor, Fruit::GetCriticalSettings().scale);
            EXPECT_FLOAT_EQ(splats.splats[9].zVelocityFactor, 0.3f);
        }
        objects.ClearAll();
    }
}

// Clearing takes the flying apple and also the banana still waiting for its launch. After the
// first frame the banana has about 0.484 s of delay left and the 30 frames cover 0.475 s, so it
// cannot have gone by being thrown and falling.
TEST_F(FruitTest, ClearingThePlayfieldCutsWithoutScoringOrMisses)
{
    game_work.gameMode = 0;
    Throw("apple", Vector3{-40.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f});
    Throw("banana", Vector3{40.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    Frame();
    GetGameHooks().clearFruit(0, 1, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(board.added.empty());
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(objects.CountObjects(kObjectFruit), 0u);
    EXPECT_EQ(GetMisses(0), 0);
}

// Below 1 the factor is the chance that a fruit is thrown at all: 0.4 of 500 is 200, with 165 to
// 235 allowed. Above 1 every fruit flies and asks for the surplus, so 3 asks for 2 more each time.
TEST_F(FruitTest, FruitCountFactorLeavesOutOrAddsFruit)
{
    struct Case
    {
        float factor;
        int throws;
        int leastLaunched; // of the throws
        int mostLaunched;
        int32_t extraEach; // extra fruit asked for by each launched fruit
    };
    const Case cases[] = {
        {1.0f, 20, 20, 20, 0}, {2.0f, 20, 20, 20, 1}, {3.0f, 5, 5, 5, 2},
        {0.0f, 20, 0, 0, 0},   {0.4f, 500, 165, 235, 0},
    };
    game_work.gameMode = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        waves.fruitFactor = c.factor;
        waves.extraCounts.clear();
        waves.patterns.clear();
        int launched = 0;
        for (int i = 0; i < c.throws; ++i)
        {
            Fruit* fruit = Throw("apple", Vector3{0.0f, -100.0f, 0.0f}, Vector3{0.0f, 8.0f, 0.0f});
            ASSERT_NE(fruit, nullptr);
            Frame();
            // With no delay the launch comes in this one frame, so the position tells the two
            // outcomes apart: higher than the start if thrown, more than a screen height below the
            // middle if left out.
            if (fruit->position.y > -100.0f)
                ++launched;
            else
                EXPECT_LT(fruit->position.y, -GetVirtualScreenHeight()) << "left out: dropped below the screen";
            objects.ClearAll();
        }
        EXPECT_GE(launched, c.leastLaunched);
        EXPECT_LE(launched, c.mostLaunched);
        // Each launched fruit makes its own request; at a factor of 1 or less none is made at all,
        // not even one for zero fruit.
        EXPECT_EQ(waves.extraCounts.size(), c.extraEach > 0 ? static_cast<size_t>(launched) : 0u);
        for (int32_t count : waves.extraCounts)
            EXPECT_EQ(count, c.extraEach);
        for (int32_t pattern : waves.patterns)
        {
            EXPECT_GE(pattern, 1);
            EXPECT_LE(pattern, 3);
        }
    }
    // A left-out fruit falls away without counting a miss.
    EXPECT_EQ(GetMisses(0), 0);
}

// For a cut made here the points depend on the fruit's owner: -3 for the opponent's fruit, 3 for
// the bonus fruit and 1 otherwise, credited to player 1 and sent on. A cut reported by the network
// goes to player 2 and must not be sent back.
TEST_F(FruitTest, OnlineVersusCutsScoreForTheirPlayer)
{
    struct Case
    {
        int32_t owner;
        bool received; // the opponent's cut, reported by the network
        int32_t points;
        int32_t player;
        bool sent;
    };
    const Case cases[] = {
        {2, false, -3, 1, true}, {3, false, 3, 1, true}, {1, false, 1, 1, true},
        {0, false, 1, 1, true},  {3, true, 0, 2, false}, {1, true, 1, 2, false},
    };
    game_work.gameMode = 6;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "owner " << c.owner << (c.received ? " received" : ""));
        board.added.clear();
        waves.sent.clear();
        Fruit* fruit = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f}, 0.0f, c.owner);
        ASSERT_NE(fruit, nullptr);
        const Vector3 v{30.0f, 0.0f, 0.0f};
        // Passing the fruit as its own slicer is how a cut received from the network is marked; it
        // is recorded as slice kind 2, while a blade cut is 0.
        ASSERT_EQ(fruit->OnSlice(c.received ? static_cast<GameObject*>(fruit) : &blade, 0, 0, &v), 0);
        // An entry is expected even when it is worth 0, as for the opponent's cut of the bonus
        // fruit.
        ASSERT_EQ(board.added.size(), 1u);
        EXPECT_EQ(board.added[0].points, c.points);
        EXPECT_EQ(board.added[0].player, c.player);
        EXPECT_EQ(fruit->sliceKind, c.received ? 2 : 0);
        if (c.sent)
        {
            EXPECT_EQ(waves.sent, (std::vector<int32_t>{c.points}));
        }
        else
        {
            EXPECT_TRUE(waves.sent.empty());
        }
        objects.ClearAll();
    }
}

TEST_F(FruitTest, WholeFruitNudgesCloseBombsApart)
{
    // The fruit starts at the origin flying up at 5 per 1/60 s; one update
    // of kStep moves it less than 5 units before the bombs are looked at.
    const float k = 0.5f * GetVirtualScreenWidth() / GetVirtualScreenHeight();
    // The nudge changes velocity by 12 a second, so one step gives 0.19. Upward and downward
    // nudges between a fruit and a bomb of the same owner are scaled further by k.
    const float push = kStep * 12.0f;
    struct Case
    {
        const char* what;
        int32_t fruitOwner;
        int32_t bombKind;
        Vector3 at;
        Vector3 v;
        float delay;
        bool hit;
        bool collider;
        bool sliced;
        float dvx;
        float dvy;
    };
    // Without an owner the push is sideways, away from the fruit, and a bomb straight above goes
    // right. With an owner it is up or down, and only for a bomb of the same player. The rows that
    // expect no change each alter one condition of a case that would otherwise be pushed.
    const Case cases[] = {
        {"right of the fruit", 0, 0, {30.0f, 0.0f, 0.0f}, {0.5f, 5.0f, 0.0f}, 0.0f, false, true, false, push, 0.0f},
        {"left of the fruit", 0, 0, {-30.0f, 0.0f, 0.0f}, {0.5f, 5.0f, 0.0f}, 0.0f, false, true, false, -push, 0.0f},
        {"level with it", 0, 0, {0.0f, 40.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false, push, 0.0f},
        {"a player's bomb, fruit without owner", 0, 1, {30.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true,
         false, push, 0.0f},
        {"too far", 0, 0, {75.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false, 0.0f, 0.0f},
        {"flying apart too fast", 0, 0, {30.0f, 0.0f, 0.0f}, {8.0f, 5.0f, 0.0f}, 0.0f, false, true, false, 0.0f, 0.0f},
        {"still waiting", 0, 0, {30.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.5f, false, true, false, 0.0f, 0.0f},
        {"gone off", 0, 0, {30.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, true, true, false, 0.0f, 0.0f},
        {"no collider", 0, 0, {30.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, false, false, 0.0f, 0.0f},
        {"the fruit is cut", 0, 0, {30.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, true, 0.0f, 0.0f},
        {"same owner, above", 1, 1, {0.0f, 30.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false, 0.0f,
         push * k},
        {"same owner, below", 2, 2, {10.0f, -30.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false, 0.0f,
         -push * k},
        {"the other player's bomb", 1, 2, {0.0f, 30.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false, 0.0f,
         0.0f},
        {"an ordinary bomb, owned fruit", 1, 0, {0.0f, 30.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 0.0f, false, true, false,
         0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fruit* fruit = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f}, 0.0f, c.fruitOwner);
        ASSERT_NE(fruit, nullptr);
        if (c.sliced)
            fruit->sliced = 1;
        auto* bomb = static_cast<Bomb*>(objects.CreateObject(kObjectBomb));
        ASSERT_NE(bomb, nullptr);
        bomb->kind = c.bombKind;
        bomb->position = c.at;
        bomb->velocity = c.v;
        bomb->launchDelay = c.delay;
        bomb->hit = c.hit ? 1 : 0;
        bomb->collider = c.collider ? new Pelvane::CollisionSphere() : nullptr;
        // Only the fruit is updated, not the whole manager, so the bomb's own flight and gravity
        // do not run and any change in its velocity comes from the nudge.
        fruit->Update(kStep);
        EXPECT_NEAR(bomb->velocity.x - c.v.x, c.dvx, 1e-5f);
        EXPECT_NEAR(bomb->velocity.y - c.v.y, c.dvy, 1e-5f);
        objects.ClearAll();
    }
}

// A cut always shows one popup at the fruit, white for ours and red for the opponent's. The bonus
// fruit adds a particle effect, turned along the cut for our own cut and left unturned for a
// received one.
TEST_F(FruitTest, BonusFruitMarksSitAtTheFruitAndTheOpponentsAreRed)
{
    // The two emitters differ in nothing but their names, which is what the test reads back. They
    // live for 2 and their dot longer still, so the effect is there to be found straight after the
    // cut.
    WriteText("particles/particles.xml", R"(<particle_file><body>
        <particleTemplate name="dot"><life>600</life></particleTemplate>
        <emitter name="plus_3"><life>2</life><particleSet name="dot"><particleNumber init="1"/></particleSet></emitter>
        <emitter name="plus_3_red"><life>2</life><particleSet name="dot"><particleNumber init="1"/></particleSet></emitter>
        </body></particle_file>)");
    ParticleManager& particles = ParticleManager::GetInstance();
    ASSERT_TRUE(particles.Load("particles", "particles/particles.xml"));
    auto hud = std::make_unique<HudControlList>();
    HudPopups::Create(HudPopups::kGameCount, hud.get());
    game_work.gameMode = 6;

    const Pelvane::Colour red{10, 10, 255, 120};
    struct Case
    {
        const char* what;
        int32_t owner;
        bool received;
        const char* effect; // null: none
        bool turned;
        Pelvane::Colour popup;
    };
    const Case cases[] = {
        {"our cut of the bonus fruit", 3, false, "plus_3", true, Pelvane::Colour::White},
        {"the opponent's cut of the bonus fruit", 3, true, "plus_3_red", false, red},
        {"the opponent's cut of our fruit", 1, true, nullptr, false, red},
        {"our cut of the opponent's fruit", 2, false, nullptr, false, Pelvane::Colour::White},
    };
    // Away from the origin on both axes, so that a mark left at a default position of zero would
    // be noticed.
    const Vector3 at{40.0f, -25.0f, 0.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fruit* fruit = Throw("apple", at, Vector3{0.0f, 5.0f, 0.0f}, 0.0f, c.owner);
        ASSERT_NE(fruit, nullptr);
        const Vector3 v{20.0f, 20.0f, 0.0f};
        ASSERT_EQ(fruit->OnSlice(c.received ? static_cast<GameObject*>(fruit) : &blade, 0, 0, &v), 0);

        const ParticleEffectInstance* effect = nullptr;
        int effects = 0;
        // Walks the list of live effects, counting them and keeping the last; since exactly one is
        // required before it is used, the last is also the only one.
        for (const ParticleEffectInstance* e = particles.GetLiveInstances(); e != nullptr; e = e->next, ++effects)
            effect = e;
        if (c.effect == nullptr)
        {
            EXPECT_EQ(effects, 0);
        }
        else
        {
            ASSERT_EQ(effects, 1);
            EXPECT_STREQ(effect->def->name, c.effect);
            EXPECT_FLOAT_EQ(effect->position[0], at.x);
            EXPECT_FLOAT_EQ(effect->position[1], at.y);
            EXPECT_FLOAT_EQ(effect->position[2], at.z + fruit->depth);
            // Sine 0 and cosine 1 stand for no rotation, the values expected for the opponent's
            // mark.
            EXPECT_FLOAT_EQ(effect->sine, c.turned ? Pelvane::AngleSin(fruit->cutAngle) : 0.0f);
            EXPECT_FLOAT_EQ(effect->cosine, c.turned ? Pelvane::AngleCos(fruit->cutAngle) : 1.0f);
        }

        const MissControl* popup = nullptr;
        for (int i = 0; i < HudPopups::GetCount(); ++i)
        {
            if (HudPopups::GetEntry(i)->active != 0)
            {
                EXPECT_EQ(popup, nullptr) << "one popup";
                popup = HudPopups::GetEntry(i);
            }
        }
        ASSERT_NE(popup, nullptr);
        EXPECT_FLOAT_EQ(popup->offset[0], at.x);
        EXPECT_FLOAT_EQ(popup->offset[1], at.y);
        EXPECT_EQ(popup->colour.GetPacked(), c.popup.GetPacked());

        objects.ClearAll();
        particles.ReturnAllEffects();
        // Popups and effects are cleared after each case, or the next one would find two and fail
        // its count of one.
        hud->ResetAll();
    }
    // The list goes before the popups it holds.
    hud.reset();
    HudPopups::Destroy();
    particles.Release();
}

TEST_F(FruitTest, SideWallsPushFruitBack)
{
    const float wall = 0.4f * GetVirtualScreenWidth();
    struct Case
    {
        float x;
        bool bounce;
        float velocityX;
        float driftX;
        float x2; // x after the wall
    };
    // Past 0.4 of the screen width a fruit is normally slowed and drifts back without being moved:
    // at 2 to the right, 0.1 s of 16 a second leaves 0.4. With flag 0x20 in mode 2 it is set on
    // the wall with its speed reversed and no drift. In the middle nothing changes.
    const Case cases[] = {
        {wall + 10.0f, false, 2.0f - 16.0f * 0.1f, -20.0f, wall + 10.0f},
        {-wall - 10.0f, false, 2.0f + 16.0f * 0.1f, 20.0f, -wall - 10.0f},
        {wall + 10.0f, true, -2.0f, 0.0f, wall},
        {-wall - 10.0f, true, -2.0f, 0.0f, -wall},
        {0.0f, false, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << (c.bounce ? " bounce" : ""));
        game_work.gameMode = c.bounce ? 2 : 0;
        waves.powerFlags = c.bounce ? 0x20u : 0u;
        Fruit* fruit = Throw("apple", Vector3{c.x, 0.0f, 0.0f}, Vector3{2.0f, 5.0f, 0.0f});
        ASSERT_NE(fruit, nullptr);
        // PostUpdate is called alone, so no flight step moves the fruit first and the values show
        // the wall's effect by itself.
        fruit->PostUpdate(0.1f);
        EXPECT_NEAR(fruit->velocity.x, c.velocityX, 1e-5f);
        EXPECT_FLOAT_EQ(fruit->drift.x, c.driftX);
        EXPECT_FLOAT_EQ(fruit->position.x, c.x2);
        objects.ClearAll();
    }
}

// A transition a quarter done leaves three quarters of the launch size and stops both flight and
// spin. The release then gives a new velocity, at most 5 per axis, away from the centre and never
// downward.
TEST_F(FruitTest, StartTransitionShrinksAndReleaseThrowsFruitOutward)
{
    Fruit* left = Throw("apple", Vector3{-60.0f, 0.0f, 0.0f}, Vector3{1.0f, 5.0f, 0.0f});
    Fruit* right = Throw("banana", Vector3{60.0f, 0.0f, 0.0f}, Vector3{-1.0f, 5.0f, 0.0f}, 0.0f, 0);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    GetGameHooks().shrinkForStartTransition(0.25f);
    for (Fruit* fruit : {left, right})
    {
        EXPECT_FLOAT_EQ(fruit->scale.x, fruit->launchScale.x * 0.75f);
        EXPECT_EQ(fruit->velocity.y, 0.0f);
        EXPECT_EQ(fruit->spin[0].x, 0.0f);
        EXPECT_EQ(fruit->spin[1].z, 0.0f);
    }

    ReleaseFruit();
    EXPECT_LE(left->velocity.x, 0.0f) << "a fruit left of the centre goes left";
    EXPECT_GE(right->velocity.x, 0.0f);
    for (Fruit* fruit : {left, right})
    {
        EXPECT_EQ(fruit->released, 1);
        EXPECT_LE(std::fabs(fruit->velocity.x), 5.0f);
        EXPECT_GE(fruit->velocity.y, 0.0f);
        EXPECT_LE(fruit->velocity.y, 5.0f);
    }
    // Kept to show that a second release passes over a fruit already marked as released, rather
    // than giving it another throw.
    const Vector3 once = left->velocity;
    ReleaseFruit();
    EXPECT_EQ(left->velocity.x, once.x) << "a released fruit is let go only once";
}

// The numbers start again with each online game; a fruit numbered before
// that leaves the fruit now holding its number registered.
TEST_F(FruitTest, AFruitOfAnEarlierNumberingLeavesTheNewHolderOfItsNumber)
{
    game_work.gameMode = 6;
    Fruit* earlier = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f});
    Fruit* later = Throw("banana", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 5.0f, 0.0f});
    ASSERT_TRUE(earlier && later);
    // Clearing starts the numbering again, so the two registrations either side of the next clear
    // get the same number. The earlier fruit is left holding a handle that now belongs to the
    // later one.
    NetworkObjectRegistry::Clear(-1);
    const uint16_t number = NetworkObjectRegistry::Register(earlier, 0, 0);
    NetworkObjectRegistry::Clear(-1);
    ASSERT_EQ(NetworkObjectRegistry::Register(later, 0, 0), number);

    // Removing the earlier fruit must clear its own handle without emptying the slot, since the
    // slot holds another object by now. Otherwise cuts sent under that number would no longer find
    // the later fruit.
    earlier->Remove(false);
    EXPECT_EQ(earlier->networkHandle, 0);
    EXPECT_EQ(NetworkObjectRegistry::Find(0, number), later);
    later->Remove(false);
    EXPECT_EQ(NetworkObjectRegistry::Find(0, number), nullptr);
    NetworkObjectRegistry::Clear(-1);
}

// A whole fruit leaves play below the screen only while falling, and not while a cut is pending,
// as its halves are still to come. Once cut, it stays until both halves are out, so neither
// vanishes in view.
TEST_F(FruitTest, OutOfPlayNeedsBothHalvesGone)
{
    const float h = GetVirtualScreenHeight();
    struct Case
    {
        const char* what;
        bool sliced;
        float splitTimer;
        Vector3 half0, speed0, half1, speed1;
        bool out;
    };
    // The split timer tells the whole-fruit rows apart: -1 means no cut, while 0.02 is a cut still
    // waiting to part the halves, which keeps the fruit in play even below the screen.
    const Case cases[] = {
        {"whole, below and falling", false, -1.0f, {0, -h, 0}, {0, -1, 0}, {0, -h, 0}, {0, -1, 0}, true},
        {"whole, below and rising", false, -1.0f, {0, -h, 0}, {0, 3, 0}, {0, -h, 0}, {0, 3, 0}, false},
        {"whole, cut pending", false, 0.02f, {0, -h, 0}, {0, -1, 0}, {0, -h, 0}, {0, -1, 0}, false},
        {"one half still in", true, 0.0f, {0, -h, 0}, {0, -1, 0}, {0, 0, 0}, {0, -1, 0}, false},
        {"both halves below", true, 0.0f, {-30, -h, 0}, {0, -1, 0}, {30, -h, 0}, {0, -2, 0}, true},
        {"both halves flung high come back below", true, 0.0f, {0, h, 0}, {0, 4, 0}, {0, h, 0}, {0, 4, 0}, true},
        {"halves out at both sides", true, 0.0f, {-h * 2, 0, 0}, {-1, 0, 0}, {h * 2, 0, 0}, {1, 0, 0}, true},
    };
    Fruit* fruit = Throw("apple", Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(fruit, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The state is written straight into one fruit and no frame is run, so each row tests the
        // decision itself and nothing carries over from the row before.
        fruit->sliced = c.sliced ? 1 : 0;
        fruit->splitTimer = c.splitTimer;
        fruit->position = c.half0;
        fruit->velocity = c.speed0;
        fruit->half1Position = c.half1;
        fruit->half1Velocity = c.speed1;
        EXPECT_EQ(fruit->IsOutOfPlay(), c.out);
    }
}

} // namespace
