/*
 * Drives the game task through start, frame update, pause, bomb explosion, start transition and
 * end, and checks what each step does to the session. Evidence comes from the recorder's event
 * list, read with Names, Count and Values, and from the shared state in game_work and
 * GetGameTaskState(). GetScript() settles beforehand how the recorder's side answers, such as
 * whether a new tap is seen or a set-up step fails. Events pile up until they are cleared, so a
 * count covers everything since the last ClearEvents or SetUp. Tests that need a fresh session for
 * each case call TearDown and SetUp inside their loop.
 */
#include "SessionRecorder.h"

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SessionTest;
using Pelvane::Vector3;

namespace
{

class GameTaskTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        RegisterGameObjectKind<TestFruit>(kObjectFruit);
        // The bomb test reads camera.shakeDuration back, so game_work has to point at the
        // fixture's own camera.
        game_work.camera = &camera;
    }

    // One object on the playfield, moving right.
    GameObject* AddMovingFruit()
    {
        // The result can be null, so each caller asserts on it before going on.
        GameObject* fruit = ObjectManager::GetInstance().CreateObject(kObjectFruit);
        if (fruit != nullptr)
            fruit->velocity = Vector3{10.0f, 0.0f, 0.0f};
        return fruit;
    }

    // A game in play: started, past the start transition.
    void PlayGame(int32_t mode)
    {
        // The start runs first and the fields are then written over what it left. A case that
        // wants another introTimer must set it after this call, as the bomb test does.
        StartPastSplash();
        game_work.gameMode = mode;
        game_work.gameOver = 0;
        game_work.introTimer = 0.0f;
        game_work.isGamePlaying.Set(true);
    }
};

// A logo that is never drawn here.
class LogoTexture : public Pelvane::Texture
{
protected:
    // The splash test compares the logo by address only, so no pixels have to reach the GPU.
    bool Upload() override { return false; }
};

char saveDataStandIn;
char consumablesStandIn;

using Names_ = std::vector<std::string>;

// Keeps order and repeats; the repeats matter because "save-flag" is expected twice in a normal
// active update.
Names_ Join(std::initializer_list<Names_> parts)
{
    Names_ all;
    for (const Names_& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(GameTaskTest, UpdateRunsItsStepsInOrder)
{
    const Names_ head = {"services", "refresh", "best-combo", "server", "ui", "coin-value", "touches", "input", "items"};
    const Names_ tail = {"particles", "camera", "tasks", "hud"};
    const Names_ end = {"providers", "fuse", "shrink", "versus-timeout", "consumables", "hud-screens", "rewarded-video",
                        "deep-link"};
    // The cases differ only between head and end. Versus adds "versus-check" after the objects; a
    // pause drops the objects, splats and tap but adds "blades"; an explosion drops the second
    // "save-flag" and the waves.
    const struct
    {
        const char* name;
        int32_t mode;
        bool active;
        float explosion;
        Names_ expected;
    } cases[] = {
        {"active", 0, true, 0.0f,
         Join({head, {"save-flag", "blade-effects", "splats", "save-flag", "waves", "object"}, tail, {"tap"}, end})},
        {"active in versus", 5, true, 0.0f,
         Join({head, {"save-flag", "blade-effects", "splats", "save-flag", "waves", "object", "versus-check"}, tail,
               {"tap"}, end})},
        {"paused", 0, false, 0.0f, Join({head, {"blade-effects", "blades", "waves"}, tail, end})},
        {"exploding", 0, true, 3.0f, Join({head, {"save-flag", "blade-effects", "splats", "object"}, tail, {"tap"}, end})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // gtest has already called SetUp once and calls TearDown after the body, so tearing down
        // first keeps the calls paired.
        TearDown();
        SetUp();
        StartPastSplash();
        ASSERT_NE(AddMovingFruit(), nullptr);
        game_work.gameMode = c.mode;
        game_work.paused = c.active ? 0 : 1;
        game_work.explosionTimer = c.explosion;
        game_work.saveData = reinterpret_cast<SaveData*>(&saveDataStandIn);
        game_work.consumables = reinterpret_cast<ConsumableManager*>(&consumablesStandIn);
        game_work.pendingAction = new RecordingAction();
        // Shorter than the 0.0095 s frame below, so the one update is enough to reach
        // "versus-timeout".
        game_work.versusTimer = 0.005f;
        game_work.startTransition = 1;
        // Longer than the frame, so the transition is still running and "shrink" is recorded
        // rather than a new game started.
        game_work.startTransitionTimer = 0.1f;
        game_work.fastForward = 1;

        GameTask::Update(0.0095f, c.active);

        EXPECT_EQ(Names(), c.expected);
        // The update takes the action over and must leave the pointer null, so that a later frame
        // does not meet it again.
        EXPECT_EQ(game_work.pendingAction, nullptr);
        EXPECT_EQ(GetGameTaskState().unpauseRequested, 1);
    }
}

TEST_F(GameTaskTest, SplashHoldsTheGameStillAndKeepsInputAway)
{
    GameInit(0);
    GameObject* fruit = AddMovingFruit();
    ASSERT_NE(fruit, nullptr);
    GetScript().logo = new LogoTexture();
    // Kept as a plain pointer so that the loop can tell when the task's own reference has been
    // dropped.
    const Pelvane::Texture* logo = GetScript().logo.Get();
    ClearEvents();

    // 1.5 s of splash falling at twice the frame time: 0.75 s of frames.
    const float dt = 0.125f;
    for (int frame = 1; frame <= 6; ++frame)
    {
        SCOPED_TRACE(frame);
        GameTask::Update(dt, true);
        // Each frame takes 0.25 s off: 1.25 is left after the first and 0 after the sixth, which
        // is also the frame that lets go of the logo.
        EXPECT_FLOAT_EQ(GetGameTaskState().splashTimer, 1.5f - 2.0f * dt * static_cast<float>(frame));
        EXPECT_EQ(GetGameTaskState().logoTexture.Get(), frame < 6 ? logo : nullptr);
    }
    // Nothing was cleared inside the loop, so these checks cover all six splash frames together.
    EXPECT_EQ(Count("input"), 0);
    EXPECT_EQ(Count("logo"), 1);
    EXPECT_EQ(fruit->position.x, 0.0f);
    for (float t : Values("object"))
        EXPECT_EQ(t, 0.0f);
    for (float t : Values("camera"))
        EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(game_work.frameTime, 0.0f);

    // Cleared so that the input count belongs to the seventh update alone, the first one with no
    // splash time left.
    ClearEvents();
    GameTask::Update(dt, true);
    EXPECT_EQ(Count("input"), 1);
    EXPECT_GT(fruit->position.x, 0.0f);
}

TEST_F(GameTaskTest, SecondStartSkipsTheOnceOnlyPart)
{
    GameInit(0);
    GameInit(0);
    EXPECT_EQ(Count("create-tasks"), 1);
    EXPECT_EQ(Count("waves-init"), 1);
    EXPECT_EQ(Count("start-screens"), 2);
    // Still 30 after two starts: a repeated start must not create a second set of fruit.
    EXPECT_EQ(ObjectManager::GetInstance().CountObjects(kObjectFruit), 30u);

    // Exit ends the session; the start after it builds it again.
    GameTask::Exit();
    EXPECT_FALSE(ObjectHeap::Exists());
    GameInit(0);
    // The count runs on from the first session, so 2 means one creation per session.
    EXPECT_EQ(Count("create-tasks"), 2);
    EXPECT_EQ(ObjectManager::GetInstance().CountObjects(kObjectFruit), 30u);
}

TEST_F(GameTaskTest, FastForwardDecaysAndTapsDoubleIt)
{
    const struct
    {
        uint8_t fastForward;
        float factor;
        bool tap;
        float dt;
        float expected;     // the factor after the update
        // The decay comes first, then the particles, then the tap. With factor 4.0 and a tap, 4.0
        // - 5 * 0.1 gives 3.5, the particles get 0.1 * 3.5 = 0.35, and only then is 3.5 doubled to
        // 7.0 and cut to 5.0.
        float particleTime; // dt times the factor before any tap
    } cases[] = {
        {1, 4.0f, false, 0.1f, 3.5f, 0.35f}, // 5 a second while fast-forwarding
        {0, 4.0f, false, 0.1f, 3.0f, 0.3f},  // 10 a second otherwise
        {1, 5.0f, false, 0.8f, 1.0f, 0.8f},  // down to 1.0 and no further
        {1, 1.0f, true, 0.1f, 2.0f, 0.1f},   // a tap doubles it
        {1, 4.0f, true, 0.1f, 5.0f, 0.35f},  // up to 5.0
        {0, 1.0f, true, 0.1f, 1.0f, 0.1f},   // taps count only while fast-forwarding
    };
    // One session serves all the cases, which works because each case sets the flag, the factor
    // and the tap anew.
    StartPastSplash();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " tap " << c.tap);
        game_work.fastForward = c.fastForward;
        GetGameTaskState().fastForwardFactor = c.factor;
        GetScript().newTap = c.tap;
        ClearEvents();
        GameTask::Update(c.dt, true);
        EXPECT_FLOAT_EQ(GetGameTaskState().fastForwardFactor, c.expected);
        ASSERT_EQ(Values("particles").size(), 1u);
        EXPECT_FLOAT_EQ(Values("particles")[0], c.particleTime);
    }
}

TEST_F(GameTaskTest, BombHitRunsTheExplosionSequence)
{
    const struct
    {
        const char* name;
        int32_t mode;
        float introTimer;
        // The timer starts at 3.2 s, so 3.2 / 0.05 gives 64 updates, or 32 where it falls at
        // double speed.
        int frames; // updates of 0.05 s until the timer is out
    } cases[] = {
        {"classic", 0, 0.0f, 64},
        {"arcade in play runs twice as fast", 2, 0.0f, 32},
        {"arcade once the intro timer reached 1", 2, 1.0f, 64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayGame(c.mode);
        game_work.introTimer = c.introTimer;

        OnBombHit(Vector3{30.0f, 40.0f, 0.0f});
        EXPECT_FLOAT_EQ(game_work.explosionTimer, 3.2f);
        EXPECT_FLOAT_EQ(camera.shakeDuration, 1.6f);
        EXPECT_EQ(game_work.fastForward, c.mode == 0 ? 1 : 0);

        const float dt = 0.05f;
        int frames = 0;
        // The limit of 200 ends the loop with a failed check, not a hang, should the timer ever
        // stop falling.
        while (game_work.explosionTimer > 0.0f && frames < 200)
        {
            SCOPED_TRACE(frames);
            const float before = game_work.explosionTimer;
            // Cleared every frame so that the counts below speak of this update only.
            ClearEvents();
            GameTask::Update(dt, true);
            ++frames;
            const float after = game_work.explosionTimer;
            // The camera's time runs backwards while above 1.55 s.
            ASSERT_EQ(Values("camera").size(), 1u);
            // The sign depends on the timer after it has been lowered, so the frame that reaches
            // 1.55 s or less already runs forwards, at twice the frame time. This holds for both
            // arcade cases too.
            EXPECT_FLOAT_EQ(Values("camera")[0], after > 1.55f ? -dt : 2.0f * dt);
            // The playfield is cleared and the game ends as the timer crosses 1.5 s.
            const int crossing = (before > 1.5f && after <= 1.5f) ? 1 : 0;
            EXPECT_EQ(Count("clear-fruit"), crossing);
            EXPECT_EQ(Count("end-game"), crossing);
            EXPECT_EQ(Count("results-task"), crossing);
        }
        // Taking 0.05 off again and again in floats can leave a tiny remainder, which costs or
        // saves one update.
        EXPECT_NEAR(frames, c.frames, 1);
        EXPECT_EQ(game_work.explosionTimer, 0.0f);
        EXPECT_EQ(game_work.gameOver, 1);
    }
}

TEST_F(GameTaskTest, StartTransitionShrinksTheObjectsThenStartsTheGame)
{
    StartPastSplash();
    GameTask::StartGameTransition();
    EXPECT_EQ(game_work.gameOver, 1);
    EXPECT_FLOAT_EQ(game_work.startTransitionTimer, 0.1f);

    // 0.1 s in updates of 0.03 s: the shrink follows the square of the time
    // passed, and the update after the last one starts the game.
    const float shrink[] = {0.0f, 0.09f, 0.36f, 0.81f};
    for (float s : shrink)
    {
        SCOPED_TRACE(s);
        ClearEvents();
        GameTask::Update(0.03f, true);
        ASSERT_EQ(Values("shrink").size(), 1u);
        EXPECT_NEAR(Values("shrink")[0], s, 1e-5f);
        EXPECT_EQ(game_work.startTransition, 1);
    }
    ClearEvents();
    GameTask::Update(0.03f, true);
    // Names with a list keeps only the events named in it, in the order they came. Asking for
    // "shrink" as well proves that the starting update no longer shrinks anything.
    EXPECT_EQ(Names({"shrink", "reset-score", "clear-fruit", "waves-restart"}),
              (Names_{"reset-score", "clear-fruit", "waves-restart"}));
    EXPECT_EQ(game_work.startTransition, 0);
    EXPECT_EQ(game_work.startTransitionTimer, 0.0f);
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_EQ(game_work.introTimer, 0.0f);
}

TEST_F(GameTaskTest, EndGameDecidesTheWinnerOnceOnly)
{
    const struct
    {
        const char* name;
        int32_t mode;
        int32_t score1, score2;
        uint8_t abandoned;
        int expectedWinner;
    } cases[] = {
        {"classic", 0, 10, 5, 0, -1},
        {"versus, player 1 ahead", 4, 10, 5, 0, 1},
        {"versus, player 2 ahead", 4, 5, 10, 0, 2},
        {"versus tie", 4, 7, 7, 0, 0},
        {"versus abandoned", 4, 10, 5, 1, -1},
        {"versus classic keeps the winner it has", 5, 10, 5, 0, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        game_work.gameMode = c.mode;
        game_work.versusAbandoned = c.abandoned;
        // The value 9 is no real outcome, so it shows whether EndGame wrote a winner: -1 means it
        // wrote "none", while 9 means it left the field alone.
        game_work.gameOverWinner.Set(9);
        GetScript().scores[1] = c.score1;
        GetScript().scores[2] = c.score2;

        EndGame(-1, 0);
        // The second call must change nothing, which is why each count below is 1 and not 2.
        EndGame(-1, 0);

        EXPECT_EQ(game_work.gameOverWinner.Get(), c.expectedWinner);
        EXPECT_EQ(Count("end-game"), 1);
        EXPECT_EQ(Count("waves-stop"), 1);
        EXPECT_EQ(Count("normal-end"), 1);
        // The results task is recorded with the game mode as its value, so this checks both that
        // it was made once and for which mode.
        EXPECT_EQ(Values("results-task"), std::vector<float>{static_cast<float>(c.mode)});
        EXPECT_EQ(TaskList::GetInstance().GetCount(), 2u); // the recorder's task and the results
    }
}

// The toy game's side of the game task, as the toy library provides it.
class RecordingToyMode : public ToyModeService
{
public:
    void MarkReady() override { Record("toy-ready"); }
    bool StartGameIfAsked() override
    {
        Record("toy-start");
        return asked;
    }
    void OnGameEnd(int32_t player) override { Record("toy-end", static_cast<float>(player)); }
    // The answer StartGameIfAsked gives; when true, GameInit leaves out the start screens.
    bool asked = false;
};

TEST_F(GameTaskTest, EndGameInToyVersusWaitsForTheToyMode)
{
    RecordingToyMode toy;
    SetToyModeService(&toy);
    game_work.gameMode = 7;
    game_work.toyVersusState = 1;
    EndGame(-1, 1);
    // In state 1 the end of a turn is only passed on to the toy mode with its player number; the
    // game itself stays open.
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_EQ(Count("end-game"), 0);
    EXPECT_EQ(Values("toy-end"), std::vector<float>{1.0f});

    // The second turn's end ends the game.
    game_work.toyVersusState = 2;
    EndGame(-1, 2);
    EXPECT_EQ(Count("end-game"), 1);
    // The service is a local object, so the pointer to it has to be withdrawn before the test
    // returns.
    SetToyModeService(nullptr);
}

TEST_F(GameTaskTest, AToyGameAskedForAtLaunchStartsInPlaceOfTheStartScreens)
{
    RecordingToyMode toy;
    SetToyModeService(&toy);
    GameInit(0);
    EXPECT_EQ(Count("toy-ready"), 1);
    EXPECT_EQ(Count("start-screens"), 1);
    toy.asked = true;
    GameInit(0);
    // The toy mode is asked at both starts, but only the first, refused one led to the start
    // screens.
    EXPECT_EQ(Count("toy-start"), 2);
    EXPECT_EQ(Count("start-screens"), 1);
    SetToyModeService(nullptr);
}

TEST_F(GameTaskTest, DepthSequencesWrap)
{
    std::vector<float> bombs;
    std::vector<float> fruit;
    for (int i = 0; i < 9; ++i)
        bombs.push_back(NextBombDepth());
    for (int i = 0; i < 22; ++i)
        fruit.push_back(NextFruitDepth());
    // Steps of 50 run down to -360 and then wrap to -10, so the cycle has 8 depths and the ninth
    // call repeats the first.
    EXPECT_EQ(bombs, (std::vector<float>{-60, -110, -160, -210, -260, -310, -360, -10, -60}));
    std::vector<float> expectedFruit;
    for (int i = 1; i <= 20; ++i)
        expectedFruit.push_back(-500.0f - 100.0f * static_cast<float>(i));
    expectedFruit.back() = -500.0f; // -2500 is past the deepest fruit
    expectedFruit.push_back(-600.0f);
    expectedFruit.push_back(-700.0f);
    EXPECT_EQ(fruit, expectedFruit);

    // Each result is half the depth less 2350: -500 gives -250 - 2350 = -2600. Fruit depths from
    // -500 to -2400 therefore land between -2600 and -3550, clear of the range they came from.
    const float halves[][2] = {{-500.0f, -2600.0f}, {-2400.0f, -3550.0f}, {0.0f, -2350.0f}};
    for (const auto& h : halves)
    {
        float z = h[0];
        HalfDepth(z);
        EXPECT_FLOAT_EQ(z, h[1]);
    }
}

// A fruit too big for 30 of it to fit the object heap.
class BigFruit : public TestFruit
{
public:
    // Thirty of these need 245,760 bytes for the padding alone.
    char padding[8192];
};

TEST_F(GameTaskTest, FailedFirstStartIsUndoneAndTriedAgain)
{
    const struct
    {
        const char* name;
        std::function<void()> breakIt;
        // Tells whether the start got as far as making the session tasks, since only then does
        // undoing it destroy them.
        bool tasksMade;
    } cases[] = {
        {"object heap too small", [] { RegisterGameObjectKind<BigFruit>(kObjectFruit); }, true},
        {"an object kind fails to construct",
         [] {
             // A constructor that returns null stands for an object that could not be built; the
             // registered size is still a valid one.
             const GameObjectConstructor fails = [](void*) -> GameObject* { return nullptr; };
             RegisterGameObjectKind(kObjectBomb, GameObjectKind{sizeof(TestFruit), fails});
         },
         true},
        {"session tasks not made", [] { GetScript().createTasks = false; }, false},
        {"input not set up", [] { GetScript().setupInput = false; }, true},
        {"juice splats not made", [] { GetScript().createSplats = false; }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GetGameTaskState().splashTimer = 0.0f;
        c.breakIt();
        {
            PelvaneTest::LogCapture log;
            GameInit(0);
            EXPECT_GE(log.Count(Pelvane::LogLevel::Error), 1);
        }
        EXPECT_EQ(GetGameTaskState().gameInitDone, 0);
        EXPECT_FALSE(ObjectHeap::Exists());
        EXPECT_FALSE(ObjectManager::GetInstance().IsSetUp());
        EXPECT_EQ(Count("start-screens"), 0);
        EXPECT_EQ(Count("destroy-hud"), 1);
        EXPECT_EQ(Count("destroy-tasks"), c.tasksMade ? 1 : 0);

        // The task still runs frames without a session, and ends cleanly.
        GameTask::Update(0.0095f, true);
        OnBombHit(Vector3{});
        GameTask::Update(0.0095f, true);
        ClearPlayfield(0, 1);
        DisableAllBlasts();
        GameTask::Exit();

        // Mended, the next start builds the session.
        GetScript() = Script();
        UnregisterGameObjectKind(-1);
        RegisterGameObjectKind<TestFruit>(kObjectFruit);
        // Without this the start-screens count would not be the retry's alone.
        ClearEvents();
        GameInit(0);
        EXPECT_EQ(GetGameTaskState().gameInitDone, 1);
        EXPECT_TRUE(ObjectHeap::Exists());
        EXPECT_EQ(ObjectManager::GetInstance().CountObjects(kObjectFruit), 30u);
        EXPECT_EQ(Count("start-screens"), 1);
    }
}

TEST_F(GameTaskTest, PauseHoldsTheGameExceptInOnlineVersus)
{
    const struct
    {
        // Modes 0 and 4 pause while mode 6 plays on, yet a pending unpause request is dropped in
        // all three.
        int32_t mode;
        uint8_t paused;
    } cases[] = {{0, 1}, {4, 1}, {6, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        game_work.paused = 0;
        game_work.gameMode = c.mode;
        GetGameTaskState().unpauseRequested = 1;
        GameTask::Pause();
        EXPECT_EQ(game_work.paused, c.paused);
        EXPECT_EQ(GetGameTaskState().unpauseRequested, 0);
    }
}

} // namespace
