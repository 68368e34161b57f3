/*
 * Tests the frame step that starts, updates, switches, draws and shuts down the session's tasks,
 * together with the game values it keeps: smoothed time, play time, misses and scores. Frames are
 * driven by hand with RunTaskFrame and RenderTaskFrame, and the resulting order is read from the
 * recorder's events. The fixture's tests share game_work and the dispatcher, which are reset
 * around each test. Day numbers and the variables registered by name are checked at the end
 * without the fixture.
 */
#include "SessionRecorder.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace SessionTest;

namespace
{

class TaskFrameTest : public SessionFixture
{
};

// The events that show the frame step's decisions; the game task's update
// shows as "update" (its first hook call).
std::vector<std::string> StepEvents()
{
    // The filter leaves out the many other events of an update, so the expected lists stay short
    // and unrelated hooks can change without breaking them.
    std::vector<std::string> names = Names({"task-start", "task-exit", "tick", "coin-value", "misses", "frame"});
    for (std::string& n : names)
    {
        if (n == "coin-value")
            n = "update";
    }
    return names;
}

struct Frame
{
    float dt;
    bool active;
};

struct FrameCase
{
    const char* name;
    bool started;                 // a task runs and the first start is done
    std::function<void()> before; // changes before the frames
    std::vector<Frame> frames;    // "frame" is recorded after each
    std::vector<std::string> expected;
    float frameTime;   // the smoothed time the last update got; NaN: not checked
    bool allEvents;    // expected lists every event, not only the step's
};

// NaN never compares equal, even to itself, so rows holding it are recognised with isnan and not
// with ==.
const float kUnchecked = std::nanf("");

TEST_F(TaskFrameTest, FrameStepCases)
{
    // The frame time is held between 0.01 and 0.04 s and then multiplied by 0.95: 0.005 becomes
    // 0.01 x 0.95 = 0.0095, 0.02 becomes 0.019 and 0.5 becomes 0.04 x 0.95 = 0.038. A task switch
    // takes three frames to reach an update: one exits the old task, one starts the new one and
    // the third updates it.
    const std::vector<FrameCase> cases = {
        {"short frame is lengthened", true, nullptr, {{0.005f, true}}, {"tick", "update", "frame"}, 0.0095f, false},
        {"frame is shortened by 5 %", true, nullptr, {{0.02f, true}}, {"tick", "update", "frame"}, 0.019f, false},
        {"long frame is capped", true, nullptr, {{0.5f, true}}, {"tick", "update", "frame"}, 0.038f, false},
        {"first start is updated in its frame", false, nullptr, {{1.0f / 60, true}},
         {"task-start", "tick", "update", "frame"}, kUnchecked, false},
        {"task switch exits, then starts a frame later without an update", true,
         [] { game_work.currentTask = 1; },
         {{1.0f / 60, true}, {1.0f / 60, true}, {1.0f / 60, true}},
         {"task-exit", "frame", "task-start", "frame", "tick", "update", "frame"}, kUnchecked, false},
        {"explosion: no save tick, still updated", true, [] { game_work.explosionTimer = 2.0f; },
         {{0.02f, true}}, {"update", "frame"}, 0.019f, false},
        {"background frame runs only the services", true, nullptr, {{0.02f, false}},
         {"providers", "services", "frame"}, kUnchecked, true},
    };

    for (const FrameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh session inside one test. The pair keeps SetUp and TearDown
        // balanced with the calls the test framework makes around the whole test.
        TearDown();
        SetUp();
        // Past the logo splash, which holds the game's clock at 0.
        GetGameTaskState().splashTimer = 0.0f;
        if (c.started)
        {
            // The first frame both starts and updates the task; clearing afterwards leaves only
            // the events of the row's own frames.
            RunTaskFrame(1.0f / 60, true);
            ClearEvents();
        }
        if (c.before)
            c.before();
        // Taken after the row's changes and the warm-up frame, so a difference later can only come
        // from the frames under test.
        const int32_t playTimeBefore = game_work.playTimeMs;
        const float frameTimeBefore = game_work.frameTime;

        for (const Frame& f : c.frames)
        {
            RunTaskFrame(f.dt, f.active);
            // Separates the frames in the event list, so an event in the wrong frame fails even
            // when the overall order is right.
            Record("frame");
        }

        EXPECT_EQ(c.allEvents ? Names() : StepEvents(), c.expected);
        if (!std::isnan(c.frameTime))
        {
            EXPECT_FLOAT_EQ(game_work.frameTime, c.frameTime);
            // Calling back() on an empty list is undefined, so the test must stop here when no
            // update ran.
            ASSERT_FALSE(Values("coin-value").empty());
            EXPECT_FLOAT_EQ(Values("coin-value").back(), c.frameTime);
        }
        // A background frame must leave both the play time and the last smoothed time exactly as
        // they were.
        if (!c.frames.back().active)
        {
            EXPECT_EQ(game_work.playTimeMs, playTimeBefore);
            EXPECT_EQ(game_work.frameTime, frameTimeBefore);
        }
    }
}

TEST_F(TaskFrameTest, ShutdownExitsTheRunningTaskOnce)
{
    RunTaskFrame(1.0f / 60, true);
    ClearEvents();
    ShutdownTask();
    // The second call finds no running task and must not exit it again.
    ShutdownTask();
    EXPECT_EQ(StepEvents(), std::vector<std::string>{"task-exit"});
    EXPECT_EQ(GetTaskDispatcher().taskRunning, 0);
    EXPECT_EQ(GetTaskDispatcher().taskActive, 0);
}

TEST_F(TaskFrameTest, RenderDrawsOnlyTheTaskThatRuns)
{
    // The render asks for a provider overlay just before it draws the task.
    GetGameTaskState().splashTimer = 0.0f;
    // The rows build on each other: each continues from the session the previous one left, so
    // their order matters. Drawing uses the time gathered since the last render, so two frames of
    // 0.019 s are drawn as 0.038 s. The frame that also starts the first task leaves 0.019 +
    // 0.01805 = 0.03705 s.
    const struct
    {
        const char* name;
        std::function<void()> frame;
        int renders;
        float frameTime;
    } steps[] = {
        {"before any task", [] {}, 0, 0.0f},
        {"after the first frame", [] { RunTaskFrame(0.02f, true); }, 1, 0.019f + 0.019f * 0.95f},
        {"two frames are drawn as one", [] { RunTaskFrame(0.02f, true); RunTaskFrame(0.02f, true); }, 1, 0.038f},
        {"after a task switch", [] { game_work.currentTask = 2; RunTaskFrame(0.02f, true); }, 0, 0.019f},
        {"once the new task runs", [] { RunTaskFrame(0.02f, true); RunTaskFrame(0.02f, true); }, 1, 0.038f},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.frame();
        ClearEvents();
        // Called in the rows without a running task too, where it must draw nothing and still
        // return 0.
        EXPECT_EQ(RenderTaskFrame(), 0);
        EXPECT_EQ(Count("overlay"), s.renders);
        EXPECT_NEAR(game_work.frameTime, s.frameTime, 1e-6f);
        // The gathered time is emptied even when nothing is drawn; otherwise it would be counted
        // again in the next row.
        EXPECT_EQ(GetTaskDispatcher().renderAccumulator, 0.0f);
    }
}

TEST_F(TaskFrameTest, MissesOfAllPlayersTellTheHudForEachPlayer)
{
    // A player of -1 sets the misses of all three players and reports each one separately.
    SetMisses(2, -1);
    // The recorder writes player x 100 + misses.
    EXPECT_EQ(Values("misses"), (std::vector<float>{2.0f, 102.0f, 202.0f}));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(GetMisses(p), 2);

    ClearEvents();
    SetMisses(1, 2);
    // Only player 2 is reported, as 2 x 100 + 1, and the others keep their 2 misses.
    EXPECT_EQ(Values("misses"), std::vector<float>{201.0f});
    EXPECT_EQ(GetMisses(2), 1);
    EXPECT_EQ(GetMisses(0), 2);
}

TEST_F(TaskFrameTest, PlayTimeCountsTheFractionsOfMilliseconds)
{
    // Gets the task's start out of the way before the counters are zeroed, so only the 60 frames
    // below are counted.
    RunTaskFrame(1.0f / 60, true);
    game_work.playTimeMs = 0;
    game_work.playTimeFraction = 0.0f;
    for (int i = 0; i < 60; ++i)
        RunTaskFrame(1.0f / 60, true);
    // 60 smoothed frames of 1/60 x 0.95 s: 950 ms (900 when each frame's
    // fraction is dropped).
    EXPECT_GE(game_work.playTimeMs, 949);
    // Each frame adds about 15.83 ms. One millisecond of slack allows for float rounding that
    // leaves the last fraction just short of a whole one.
    EXPECT_LE(game_work.playTimeMs, 950);
}

TEST_F(TaskFrameTest, ScoreLeadComparesWithTheOtherPlayer)
{
    GetScript().scores[0] = 50;
    GetScript().scores[1] = 30;
    GetScript().scores[2] = 70;
    // Players 1 and 2 are compared with each other: 30 - 70 = -40 and 70 - 30 = 40. Player 0 is
    // compared with player 1: 50 - 30 = 20.
    EXPECT_EQ(GetScoreLead(1), -40);
    EXPECT_EQ(GetScoreLead(2), 40);
    EXPECT_EQ(GetScoreLead(0), 20);
}

TEST(DayNumber, ConsecutiveDaysDifferByOne)
{
    struct Day
    {
        int year, month, day;
    };
    // Covers month and year ends and the century rule: 2000 is a leap year and has a 29 February,
    // while 2100 is not, so 28 February leads straight to 1 March.
    const struct
    {
        Day from, to;
    } pairs[] = {
        {{2024, 12, 31}, {2025, 1, 1}}, {{2024, 2, 28}, {2024, 2, 29}}, {{2024, 2, 29}, {2024, 3, 1}},
        {{2023, 2, 28}, {2023, 3, 1}},  {{2100, 2, 28}, {2100, 3, 1}},  {{2000, 2, 29}, {2000, 3, 1}},
        {{2025, 4, 30}, {2025, 5, 1}},  {{1999, 12, 31}, {2000, 1, 1}},
    };
    for (const auto& p : pairs)
    {
        SCOPED_TRACE(testing::Message() << p.from.year << "-" << p.from.month << "-" << p.from.day);
        const int from = DayNumberOfDate(p.from.year, p.from.month, p.from.day);
        // Only differences are compared, so the test does not fix which day counts as number zero.
        EXPECT_EQ(DayNumberOfDate(p.to.year, p.to.month, p.to.day) - from, 1);
    }
    EXPECT_EQ(DayNumberOfDate(2025, 1, 1) - DayNumberOfDate(2024, 1, 1), 366);
    EXPECT_EQ(DayNumberOfDate(2024, 1, 1) - DayNumberOfDate(2023, 1, 1), 365);
}

TEST(GameWorkVariables, RegisteredByNameWithTheirDefaults)
{
    // There is no fixture here, so values changed by earlier tests have to be reset first.
    game_work.Reset();
    enum Kind
    {
        Bool,
        Int,
        Text
    };
    // For Text rows the value column is not read; they are expected to be empty.
    const struct
    {
        const char* name;
        Kind kind;
        int value;
    } vars[] = {
        {"soundEnabled", Bool, 1},
        {"musicEnabled", Bool, 1},
        {"TollamerVidId", Text, 0},
        {"TollamerId", Text, 0},
        {"iCloudStatusCode", Int, 0},
        {"HasIdFromiCloud", Bool, 0},
        {"VersionString", Text, 0},
        {"CurrentFruitFact", Text, 0},
        {"NumFruitTypesInSliceCombo", Int, 0},
        {"TollamerServer", Text, 0},
        {"KobbletonUnlockState", Int, 0},
        {"gameOverWinner", Int, -1},
        {"ClassicSpeed", Int, 1},
        {"ZenTime", Int, 2},
        {"isGamePlaying", Bool, 0},
        {"signUpForEmail", Int, 0},
        {"hasInternetConnection", Bool, 0},
        {"youtubeEnabled", Bool, 1},
        {"fruitStoreEnabled", Bool, 1},
        {"isRemoveAdsPurchased", Bool, 0},
        {"unreadNewsPostCount", Int, 0},
        {"socialButtonEnabled", Bool, 0},
    };
    for (const auto& v : vars)
    {
        SCOPED_TRACE(v.name);
        Pelvane::RegisteredVarRef ref{Pelvane::AsciiString(v.name)};
        // An unknown name ends the whole test, because reading an unresolved reference would tell
        // nothing; the names after it are then not checked.
        ASSERT_TRUE(ref.Resolve());
        switch (v.kind)
        {
        case Bool:
            EXPECT_EQ(ref.GetBool(), v.value != 0);
            break;
        case Int:
            EXPECT_EQ(ref.GetInt(), v.value);
            break;
        case Text:
            EXPECT_STREQ(ref.GetString().CStr(), "");
            break;
        }
    }
}

} // namespace
