// The game flow's commands run through the UI manager, as the screens' scripts
// run them: starting a mode (the old HUD queued away, the tasks told the old
// mode, the new HUD brought in), a mode name that names nothing, the arcade
// statistic, retries early and late, leaving, pausing, the options, the
// versus settings, the toy mode's unlock and the multiplier board; and the
// handler's place in the command chain, over the one installed before it and
// under the results' and the store's, each leaving it in any order. HUD screens are
// empty screens made here, with the animations the flow plays.
#include "Game/App/Flow/GameFlow.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Commands/GameUICommandServices.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/App/Commands/ResultsCommands.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/TimerTask.h"
#include "Game/App/Startup/ToyGlue.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameVariableTasks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButtonToggle.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "support/Fakes/SocialRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using KestUI::Component;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;
using Strings = std::vector<std::string>;

namespace
{

// The terminating zero stays out of the hash. Voices compares the result with a voice's nameHash,
// and the retry test passes it to the save data's RemoveValue, so both must hash names in this
// same way.
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

// A task that notes every broadcast it hears.
class BroadcastRecorder : public Task
{
public:
    bool HandleEvent(int32_t arg) override
    {
        heard.push_back(arg);
        return false;
    }
    // Arguments in the order heard, repeats included. Tests compare the whole vector, so a second
    // broadcast fails them just as a wrong one does.
    std::vector<int32_t> heard;
};

// Raised by CountSave through the saveGame hook. SetUp zeroes it for each test; a test that loops
// over several cases has to zero it again itself.
int g_saves = 0;
void CountSave(int32_t)
{
    ++g_saves;
}

// The UI manager without a GL context with the game's commands and the flow
// installed; a sound pool on the null output, save data, a score board and
// a task that records broadcasts.
// The game's own flow services, each call written down first as
// "Name(argument)".
class RecordingFlowServices final : public GameFlowServices
{
public:
    // Each entry is written before the call is passed on, so the order here is the order in which
    // the flow asked. Tests compare the whole log, which makes an extra, missing or swapped call a
    // failure.
    std::vector<std::string> log;

    // Like the other overrides, this one notes the call and then runs the base class, so the real
    // effect still takes place. The multiplier board test needs that: its score filter really has
    // to come back.
    void SetLocationRewardsAllowed(bool allowed) override
    {
        log.push_back(std::string("SetLocationRewardsAllowed(") + (allowed ? "true" : "false") + ")");
        GameFlowServices::SetLocationRewardsAllowed(allowed);
    }
    // The name is joined to a std::string, so it must not be null; the same holds for the key of
    // SetDashboardModeKey.
    void LoadFullscreenAd(const char* name) override
    {
        log.push_back(std::string("LoadFullscreenAd(") + name + ")");
        GameFlowServices::LoadFullscreenAd(name);
    }
    void SetDashboardModeKey(const char* key) override
    {
        log.push_back(std::string("SetDashboardModeKey(") + key + ")");
        GameFlowServices::SetDashboardModeKey(key);
    }
    void ResetStarfruitBonus() override
    {
        log.push_back("ResetStarfruitBonus()");
        GameFlowServices::ResetStarfruitBonus();
    }
    void RehookScoreFilter() override
    {
        log.push_back("RehookScoreFilter()");
        GameFlowServices::RehookScoreFilter();
    }
};

// Much of what the flow changes is process-wide: game_work, the hooks, the sound, power-up, wave
// and UI managers. SetUp and TearDown therefore both reset it, or one test's mode or score filter
// would leak into the next.
class GameFlowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        // The resets come before the assignments below, so they cannot wipe the hook, the pool or
        // the pointers to this fixture's save data and board.
        game_work.Reset();
        ResetGameTaskState();
        ResetGameHooks();
        g_saves = 0;
        GetGameHooks().saveGame = CountSave;
        Pelvane::SoundManager::GetInstance().Start();
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        game_work.saveData = &save;
        game_work.scoreBoard = &board;
        ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter());
        PowerUpManager::GetInstance().Reset(0);
        WaveManager::GetInstance().timeScale = 1.0f;

        // The manager is a singleton and may still hold an earlier test's screens, so it is shut
        // down before it is set up anew.
        manager.Shutdown();
        KestUI::UIManager::AddComponentRegistrar(RegisterMenuButtonCreator);
        KestUI::UIProjectConfig config;
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        RegisterGameUICommands(manager);

        // The recording services are in place before the flow is installed, and the flow's static
        // state is made new, so that a reseed left pending by another test cannot change the
        // random generator here.
        SetGameFlowServices(&flowServices);
        GetGameCallRecord().Clear();
        GetGameFlowState() = GameFlowState();
        InstallGameFlow();
        TaskList::GetInstance().Add(&recorder);
    }

    // Takes down roughly in reverse. The flow and the recorder leave first, because the chain and
    // the task list would otherwise still refer to things that end with this fixture.
    void TearDown() override
    {
        // Some tests have removed the flow themselves by now, so removing it again has to be
        // without effect.
        RemoveGameFlow();
        TaskList::GetInstance().Remove(&recorder);
        manager.Shutdown();
        ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter());
        PowerUpManager::GetInstance().Reset(0);
        game_work.scoreBoard = nullptr;
        game_work.soundPool = nullptr;
        // The pool is destroyed after game_work has let go of it and before the sound manager it
        // was made under shuts down.
        pool.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        SetGameFlowServices(nullptr);
        GetGameCallRecord().Clear();
        ResetGameHooks();
        ResetSessionServices();
        game_work.Reset();
    }

    // The result is the number the manager hands back. It does not tell success: StartGame gives 0
    // for a mode it refuses as well as for one it starts. The owner stands for the component whose
    // script runs the command; ToggleSound, for one, reads its "checked".
    int32_t Run(const char* name, const Arguments& arguments, Component* owner = nullptr)
    {
        return manager.ExecuteCommand(owner, name, arguments);
    }

    // An empty screen of that name, enabled or not, with a one-second
    // animation of each name.
    KestUI::ComponentScreen* AddScreen(const char* name, bool enabled, std::initializer_list<const char*> animations)
    {
        KestUI::ComponentScreen* screen = manager.DisplayOrCreateScreen(name);
        // An ASSERT cannot stand in a function that returns a value, so a missing screen is
        // reported here and returned as null. Tests that use the pointer check it again.
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return nullptr;
        for (const char* animation : animations)
            AddAnimation(screen, animation);
        // Set last, so the screen ends in the state the caller asked for whatever displaying it
        // did.
        screen->SetEnabled(enabled);
        return screen;
    }

    static void AddAnimation(Component* component, const char* name)
    {
        KestUI::UIAnimation* animation = component->AddAnimation(AsciiString(name), 0, AsciiString());
        ASSERT_NE(animation, nullptr);
        // Gives the animation a length of 1000 ms, so that it is still running when a test asks
        // for it right after the command.
        animation->ExtendDuration(1000);
    }

    // A component under parent (the root when null).
    template <typename T = Component>
    T* Add(const char* name, Component* parent = nullptr)
    {
        T* component = new T();
        component->SetName(name);
        (parent != nullptr ? parent : manager.GetRoot())->AddChild(component);
        // The component now hangs in the UI tree. The fixture keeps no list of what it made and
        // deletes none of it.
        return component;
    }

    // Looks at the manager's waiting list and not at the screens themselves, so ask before the
    // next manager.Update.
    bool QueuedForRemoval(const char* name) const
    {
        const auto& queued = manager.GetScreensToRemove();
        return std::find(queued.begin(), queued.end(), AsciiString(name)) != queued.end();
    }

    // How many busy voices of the pool play the sound at that weight.
    int Voices(const char* name, float weight) const
    {
        int count = 0;
        // A voice with free at 0 is in use. The weights are compared exactly, which works because
        // they are plain constants and not computed: 1.0f for "Game-start", 0.0f for "Pause" and
        // "Unpause".
        for (const GameSoundVoice& voice : pool->voices)
            count += voice.free == 0 && voice.nameHash == Hash(name) && voice.weight == weight ? 1 : 0;
        return count;
    }
    // Counts whatever is sounding, for tests in which the flow must stay silent.
    int BusyVoices() const
    {
        int count = 0;
        for (const GameSoundVoice& voice : pool->voices)
            count += voice.free == 0 ? 1 : 0;
        return count;
    }

    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    // Held by pointer so that the pause test can swap in a new pool, with no busy voices, between
    // its cases.
    std::unique_ptr<GameSoundPool> pool;
    // GoogleTest builds a new fixture object for each test, so this and the members below start
    // empty without a reset in SetUp.
    SaveData save;
    ScoreTask board;
    BroadcastRecorder recorder;
    RecordingFlowServices flowServices;
};

TEST_F(GameFlowTest, ZenFromClassicSwapsTheHudAndTellsTheTasksTheOldMode)
{
    // The state of a finished classic game. The values differ from those expected after the start,
    // so the checks below can pass only if the start wrote them: the intro timer goes from -1 to
    // 0, the game time from 7 to 0, the wave speed from 0 to 1.
    game_work.gameMode = 0;
    game_work.gameOver = 1;
    game_work.introTimer = -1.0f;
    game_work.gameTime = 7.0f;
    WaveManager::GetInstance().timeScale = 0.0f;
    AddScreen("ingameHudClassicScreen", true, {"animateIn"});
    KestUI::ComponentScreen* zen = AddScreen("ingameHudZenScreen", false, {"animateIn"});
    ASSERT_NE(zen, nullptr);

    EXPECT_EQ(Run("StartGame", {"ZEN"}), 0);

    EXPECT_TRUE(QueuedForRemoval("ingameHudClassicScreen"));
    EXPECT_FALSE(QueuedForRemoval("ingameHudZenScreen"));
    // One broadcast, carrying 0 for classic, the mode being left. Had the mode been changed before
    // the tasks were told, a 3 would stand here.
    EXPECT_EQ(recorder.heard, std::vector<int32_t>{0});
    EXPECT_EQ(game_work.gameMode, 3);
    EXPECT_TRUE(zen->IsEnabled());
    EXPECT_TRUE(zen->IsAnimationPlaying(AsciiString("animateIn"), false));
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_EQ(game_work.introTimer, 0.0f);
    EXPECT_TRUE(game_work.isGamePlaying.Get());
    EXPECT_EQ(Voices("Game-start", 1.0f), 1);
    EXPECT_EQ(game_work.gameTime, 0.0f) << "the waves were reset";
    EXPECT_EQ(WaveManager::GetInstance().timeScale, 1.0f);
    EXPECT_EQ(flowServices.log,
              (Strings{"ResetStarfruitBonus()", "SetDashboardModeKey(zen_mode)",
                       "LoadFullscreenAd(KV_AFTER_GAME_FULLSCREEN)", "SetLocationRewardsAllowed(false)"}));

    // The same mode again: nothing queued away, nobody told.
    manager.Update(0.0f);
    // Forgets the first start's broadcast, so that an empty list below speaks of the second start
    // alone.
    recorder.heard.clear();
    EXPECT_EQ(Run("StartGame", {"zen"}), 0) << "mode names ignore case";
    EXPECT_FALSE(QueuedForRemoval("ingameHudZenScreen"));
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_NE(manager.FindScreen("ingameHudZenScreen"), nullptr);
}

TEST_F(GameFlowTest, ToyVersusMakesItsBeltTaskWhichPlaysTheHudEntry)
{
    InstallToyGlue();
    KestUI::ComponentScreen* toy =
        AddScreen("ingameHudVSKobbletonScreen", false, {"animateIn", "useBlueSenseiAnimateIn"});
    ASSERT_NE(toy, nullptr);
    // Called directly and not through the command, because the command's 0 would not show whether
    // the mode was accepted.
    EXPECT_TRUE(StartNewGame(7));
    EXPECT_EQ(game_work.gameMode, 7);
    ConveyorBeltMode* belt = GetConveyorBeltMode();
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->GetList(), &TaskList::GetInstance()) << "added, and so started";
    EXPECT_EQ(game_work.toyVersusState, 1);
    EXPECT_EQ(belt->GetBeltSide(), 2);
    EXPECT_TRUE(toy->IsEnabled());
    EXPECT_FALSE(toy->IsAnimationPlaying(AsciiString("animateIn"), false)) << "the belt's entry plays instead";
    EXPECT_TRUE(toy->IsAnimationPlaying(AsciiString("useBlueSenseiAnimateIn"), false));
    EXPECT_EQ(flowServices.log,
              (Strings{"ResetStarfruitBonus()", "SetDashboardModeKey(default)",
                       "LoadFullscreenAd(KV_AFTER_GAME_FULLSCREEN)", "SetLocationRewardsAllowed(false)"}));

    // Another start keeps the task; right after the toy's first unlock the
    // HUD plays the unlock in place of the entry.
    AddAnimation(toy, "kobbletonUnlocked");
    // Stops the entry of the first start; otherwise the last check of this block would find it
    // still playing and could not tell which start had begun it.
    toy->StopAnimation(AsciiString("useBlueSenseiAnimateIn"), false);
    // 1 is the counter's value just after a first unlock; a repeated unlock would make it 2.
    save.SetValue("kobbletonVsUnlock", 1, true, true);
    EXPECT_TRUE(StartNewGame(7));
    EXPECT_EQ(GetConveyorBeltMode(), belt);
    EXPECT_TRUE(toy->IsAnimationPlaying(AsciiString("kobbletonUnlocked"), false));
    EXPECT_FALSE(toy->IsAnimationPlaying(AsciiString("useBlueSenseiAnimateIn"), false));

    // The UI data attaches only a belt and sets the phase.
    Run("Kobbleton", {"attachBelt"}, toy);
    EXPECT_EQ(belt->GetBelt(), nullptr) << "a screen is no belt";
    Run("Kobbleton", {"state", "1"});
    EXPECT_EQ(belt->GetPhase(), 1);
    Run("Kobbleton", {"state"});
    EXPECT_EQ(belt->GetPhase(), 1) << "no number, no change";

    // The test deletes the task itself. Deleting it must clear game_work.modeTask as well, or the
    // game would keep a pointer to freed memory.
    delete belt;
    EXPECT_EQ(game_work.modeTask, nullptr) << "the game forgets a deleted task";
    RemoveToyGlue();
}

// The start asks the prize-dashboard provider, through the social-network
// manager's forwarder, for the score threshold of the mode's contest.
TEST_F(GameFlowTest, AGameStartAsksTheDashboardProviderForTheModesThreshold)
{
    SocialRecording::InstallNetworks({new SocialFakes::DashboardNetwork()});
    // Classic, arcade and zen (0, 2 and 3) have contest keys of their own. Mode 6 asks with
    // "default", the key the toy versus start also sets.
    for (int32_t mode : {0, 2, 3, 6})
        EXPECT_TRUE(StartNewGame(mode)) << mode;
    EXPECT_EQ(SocialFakes::JournalOf("threshold"),
              (Strings{"threshold PlayerDashboard classic_mode", "threshold PlayerDashboard arcade_mode",
                       "threshold PlayerDashboard zen_mode", "threshold PlayerDashboard default"}));
    SocialRecording::RemoveRecordingNetwork();
}

TEST_F(GameFlowTest, ArcadeThreeTimesAddsThirtyToComingSoon)
{
    for (int i = 0; i < 3; ++i)
        Run("StartGame", {"ARCADE"});
    // The sum after three starts is what is pinned here. The second and third start arcade from
    // arcade, so the statistic does not depend on a change of mode.
    EXPECT_EQ(save.GetValue("coming_soon"), 30);
    Run("StartGame", {"CLASSIC"});
    EXPECT_EQ(save.GetValue("coming_soon"), 30) << "only arcade counts";
}

TEST_F(GameFlowTest, AnArcadeStartRestartsTheCountdownAtOneMinute)
{
    TimerTask timer;
    game_work.timerTask = &timer;
    // The start reaches the countdown through this link of the power-up manager, so the test ties
    // it to the timer by hand.
    PowerUpManager::GetInstance().links.resetCountdown = &TimerTask::ResetGameTimer;
    game_work.gameMode = 0;
    timer.Reset();
    // Resetting in classic gives the configured time. With that established, the different value
    // expected below must come from the arcade start.
    ASSERT_EQ(timer.GetRemaining(), timer.GetConfiguredTime());
    // A stopped timer shows that the start sets it running again as well as refilling it.
    timer.SetStopped(true);

    Run("StartGame", {"ARCADE"});

    EXPECT_FLOAT_EQ(timer.GetRemaining(), TimerTask::kTimedStartTime);
    EXPECT_FALSE(timer.IsStopped());
    // The timer is a local of this test, so the link and the pointer to it are dropped before it
    // goes.
    PowerUpManager::GetInstance().links.resetCountdown = nullptr;
    game_work.timerTask = nullptr;
}

TEST_F(GameFlowTest, UnknownModeIsRefusedBeforeAnythingChanges)
{
    // A made-up state in which each value differs from what an accepted start would leave. A name
    // refused too late, after some of the work, would show up in one of the checks.
    game_work.gameMode = 0;
    game_work.gameOver = 1;
    game_work.fastForward = 1;
    game_work.introTimer = -1.0f;
    save.SetValue("total_fruit", 4, false, false);
    AddScreen("ingameHudClassicScreen", true, {"animateIn"});

    // Mode names ignore case, but the words RETRY and QUIT do not, and blanks are not trimmed:
    // "quit" and "RETRY " fall through to the mode names and match none of them.
    for (const char* name : {"SURVIVAL", "", "RETRY ", "quit"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run("StartGame", {name}), 0);
        EXPECT_EQ(game_work.gameMode, 0);
        EXPECT_EQ(game_work.gameOver, 1);
        EXPECT_FALSE(game_work.isGamePlaying.Get());
        EXPECT_EQ(game_work.fastForward, 1);
        EXPECT_EQ(game_work.introTimer, -1.0f);
        EXPECT_EQ(save.GetValue("total_fruit"), 4);
        EXPECT_TRUE(manager.GetScreensToRemove().empty());
        EXPECT_TRUE(recorder.heard.empty());
        EXPECT_EQ(BusyVoices(), 0);
        EXPECT_TRUE(flowServices.log.empty());
    }
    // The numbers just outside the modes: 8 is one above the toy versus mode's 7, and -1 is one
    // below classic's 0.
    EXPECT_FALSE(StartNewGame(8));
    EXPECT_FALSE(StartNewGame(-1));
    EXPECT_EQ(game_work.gameMode, 0);
    EXPECT_EQ(BusyVoices(), 0);
}

TEST_F(GameFlowTest, RetryCountsTowardRetriesInARowOnlyEarlyInAPlayedGame)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool playing;
        float gameTime;
        int32_t counted;
    };
    // Each row after the first breaks one condition: the time, the game in progress, the mode. The
    // time limit lies somewhere between 5 and 12 seconds; the test does not pin where.
    const Case cases[] = {
        {"5 seconds in", 0, true, 5.0f, 1},
        {"12 seconds in", 0, true, 12.0f, 0},
        {"no game playing", 0, false, 5.0f, 0},
        {"online versus", 6, true, 5.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one save, so the count of the one before is removed. A missing value
        // reads as 0, which is what the uncounted cases expect.
        save.RemoveValue(Hash("retries_in_a_row"));
        game_work.gameMode = c.mode;
        game_work.isGamePlaying.Set(c.playing);
        game_work.gameTime = c.gameTime;
        Run("StartGame", {"RETRY"});
        EXPECT_EQ(save.GetValue("retries_in_a_row"), c.counted);
        // Counted or not, the retry itself goes ahead, even when no game was being played.
        EXPECT_TRUE(game_work.isGamePlaying.Get());
    }
}

TEST_F(GameFlowTest, RetryResetsTheGameAndBeginsTheStartTransition)
{
    game_work.gameMode = 0;
    game_work.isGamePlaying.Set(true);
    game_work.gameTime = 30.0f;
    // This play time becomes the seed of the random generator, because the pending flag below asks
    // for a reseed.
    game_work.playTimeMs = 4321;
    game_work.fastForward = 1;
    GetGameFlowState().reseedPending = true;
    save.SetValue("total_fruit", 9, false, false);
    save.SetValue("bombs_hit", 2, false, false);
    PowerUpManager::GetInstance().gainMultiply = 3;
    KestUI::ComponentScreen* hud = AddScreen("ingameHudClassicScreen", false, {"animateIn"});
    KestUI::ComponentScreen* end = AddScreen("multiOnlineEnd", true, {"animateOut"});
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(end, nullptr);
    // Any state other than that of seed 4321, so that a retry which does not reseed is noticed.
    Pelvane::RandomGenerator::Global().Seed(99);

    Run("StartGame", {"RETRY"});

    EXPECT_TRUE(end->IsAnimationPlaying(AsciiString("animateOut"), false));
    EXPECT_EQ(recorder.heard, std::vector<int32_t>{0}) << "the objects were thrown away";
    // A second generator with the expected seed. Equal states prove both that the seed was 4321
    // and that nothing has drawn a number since.
    Pelvane::RandomGenerator expected;
    expected.Seed(4321);
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, expected.state);
    EXPECT_FALSE(GetGameFlowState().reseedPending);
    EXPECT_EQ(save.GetValue("total_fruit"), 0);
    EXPECT_EQ(save.GetValue("bombs_hit"), 0);
    EXPECT_EQ(game_work.fastForward, 0);
    EXPECT_EQ(g_saves, 1);
    EXPECT_EQ(PowerUpManager::GetInstance().gainMultiply, 1);
    EXPECT_EQ(game_work.startTransition, 1);
    EXPECT_EQ(Voices("Game-start", 1.0f), 1);
    EXPECT_TRUE(hud->IsEnabled());
    EXPECT_TRUE(hud->IsAnimationPlaying(AsciiString("animateIn"), false));
    // Not the order of a new game: the rewards come first and the bonus reset last. The dashboard
    // key is not set at all, since the mode stays the same.
    EXPECT_EQ(flowServices.log,
              (Strings{"SetLocationRewardsAllowed(false)", "LoadFullscreenAd(KV_AFTER_GAME_FULLSCREEN)",
                       "ResetStarfruitBonus()"}));
}

TEST_F(GameFlowTest, QuitLeavesTheGameAndAVersusModeFallsBackToClassic)
{
    struct Case
    {
        int32_t mode;
        int32_t after;
    };
    // Arcade (2) stays the mode after leaving; the versus modes 4 and 6 go back to 0.
    for (const Case c : {Case{2, 2}, Case{4, 0}, Case{6, 0}})
    {
        SCOPED_TRACE(c.mode);
        game_work.gameMode = c.mode;
        game_work.gameOver = 0;
        game_work.isGamePlaying.Set(true);
        // The three cases share the fixture, so the save count and the log start again here, and
        // the update lets the manager deal with the screen the last case queued away.
        g_saves = 0;
        flowServices.log.clear();
        manager.Update(0.0f);
        AddScreen(GetIngameHudScreenName(c.mode), true, {"animateIn"});

        Run("StartGame", {"QUIT"});

        // The HUD of the mode that was left. For 4 and 6 the mode is already 0 by now, so a flow
        // that looked the name up too late would queue the classic HUD instead.
        EXPECT_TRUE(QueuedForRemoval(GetIngameHudScreenName(c.mode)));
        EXPECT_FALSE(game_work.isGamePlaying.Get());
        EXPECT_EQ(game_work.gameOver, 1);
        EXPECT_EQ(game_work.gameMode, c.after);
        EXPECT_EQ(g_saves, 1);
        EXPECT_EQ(flowServices.log, (Strings{"ResetStarfruitBonus()", "SetLocationRewardsAllowed(true)"}));
    }
}

TEST_F(GameFlowTest, PauseGamePausesUnlessOnlineAndResumesWithAReseed)
{
    struct Case
    {
        const char* value;
        int32_t mode;
        uint8_t paused;
    };
    // The word is read without regard to case. In mode 6, online versus, the game runs on, yet the
    // pause sound is still played.
    for (const Case& c : {Case{"TRUE", 0, 1}, Case{"true", 3, 1}, Case{"True", 6, 0}})
    {
        SCOPED_TRACE(std::string(c.value) + " in mode " + std::to_string(c.mode));
        game_work.gameMode = c.mode;
        game_work.paused = 0;
        // A new pool has no busy voices, so the counts below belong to this case. Until the next
        // line game_work still points at the destroyed pool; nothing may play a sound in between.
        pool = std::make_unique<GameSoundPool>();
        game_work.soundPool = pool.get();
        Run("PauseGame", {c.value});
        EXPECT_EQ(game_work.paused, c.paused);
        EXPECT_EQ(Voices("Pause", 0.0f), 1);
        EXPECT_EQ(Voices("Unpause", 0.0f), 0);
    }

    game_work.gameMode = 0;
    game_work.paused = 1;
    game_work.playTimeMs = 777;
    GetGameFlowState().reseedPending = true;
    Pelvane::RandomGenerator::Global().Seed(5);
    // Anything but "true" resumes; there is no separate word for it.
    Run("PauseGame", {"no"});
    EXPECT_EQ(Voices("Unpause", 0.0f), 1);
    // Resuming is a request left in the task state. The test looks at that request and not at the
    // paused flag.
    EXPECT_EQ(GetGameTaskState().unpauseRequested, 1);
    Pelvane::RandomGenerator expected;
    expected.Seed(777);
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, expected.state);
    EXPECT_FALSE(GetGameFlowState().reseedPending);

    // Without the flag the generator goes on undisturbed.
    Pelvane::RandomGenerator::Global().Seed(5);
    // The first resume used the pending flag up. This one leaves the generator exactly where seed
    // 5 put it, although the play time of 777 is still there.
    Run("PauseGame", {"false"});
    expected.Seed(5);
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, expected.state);
}

TEST_F(GameFlowTest, QuitGameAsksTheShellToQuit)
{
    // The quit request stays for the process's life: it is made in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the "threadsafe" style the child starts the test program afresh and runs this test up to
    // the statement, SetUp included. It reports through its exit code, 0 when the quit was
    // requested, and _Exit leaves without running static destructors.
    EXPECT_EXIT(
        {
            Run("GameOption", {"QuitGame"});
            std::_Exit(Pelvane::FrameClock::GetRunMode() == Pelvane::FrameClock::RunModeQuitRequested ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The parent has not run the command, so its own run mode is untouched and the tests that
    // follow can go on.
    EXPECT_EQ(Pelvane::FrameClock::GetRunMode(), Pelvane::FrameClock::RunModeRunning);
}

TEST_F(GameFlowTest, ToggleSoundFollowsTheButtonsCheckedAndSetsTheToggles)
{
    Pelvane::SoundManager& sound = Pelvane::SoundManager::GetInstance();
    sound.SetSoundVolume(0.5f);
    game_work.soundEnabled.Set(true);
    // The flow finds the switches by these names, along the paths mainscreen/buttons and
    // pauseScreen/music_soundButtons; a renamed part would simply not be found.
    Component* mainscreen = Add("mainscreen");
    Component* buttons = Add("buttons", mainscreen);
    auto* toggle = Add<ComponentKVMenuButton>("soundToggle", buttons);
    // Carries the right name but is a plain component, to show that the flow checks the type
    // before it sets anything.
    Component* plain = Add("musicToggle", buttons);
    Component* pause = Add("pauseScreen");
    Component* pauseButtons = Add("music_soundButtons", pause);
    auto* pauseSwitch = Add<KestUI::ComponentButtonToggle>("soundButton", pauseButtons);
    auto* pauseMusic = Add<KestUI::ComponentButtonToggle>("musicButton", pauseButtons);
    pauseSwitch->SetChecked(true);
    pauseMusic->SetChecked(true);

    // A button without "checked" changes nothing.
    Component* unchecked = Add("unchecked");
    Run("GameOption", {"ToggleSound"}, unchecked);
    EXPECT_TRUE(game_work.soundEnabled.Get());
    EXPECT_EQ(sound.GetSoundVolume(), 0.5f);
    // Not even an unset property was added to the toggle.
    EXPECT_EQ(toggle->FindProperty(AsciiString("checked")), nullptr);

    Component* owner = Add("owner");
    // The pointer is kept because later steps flip this value in place of a tap on the button.
    auto* checked = owner->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("checked", false);
    Run("GameOption", {"ToggleSound"}, owner);
    EXPECT_FALSE(game_work.soundEnabled.Get());
    EXPECT_EQ(sound.GetSoundVolume(), 0.0f);
    // The toggle got its "checked" from the command. The cast relies on that property holding a
    // bool, as the owner's does.
    auto* toggleChecked =
        static_cast<KestUI::TypedComponentProperty<bool>*>(toggle->FindProperty(AsciiString("checked")));
    ASSERT_NE(toggleChecked, nullptr);
    EXPECT_FALSE(toggleChecked->GetValue());
    EXPECT_FALSE(pauseSwitch->IsChecked()) << "the other screen's switch shows what was set";
    EXPECT_TRUE(pauseMusic->IsChecked());

    checked->SetValue(true);
    Run("GameOption", {"ToggleSound"}, owner);
    EXPECT_TRUE(game_work.soundEnabled.Get());
    // Switching off set the volume to 0, so the 0.5 must have been remembered somewhere and not
    // read back from the sound manager.
    EXPECT_EQ(sound.GetSoundVolume(), 0.5f);
    EXPECT_TRUE(toggleChecked->GetValue());
    EXPECT_TRUE(pauseSwitch->IsChecked());

    // Music: the variable only, the volume stays.
    game_work.musicEnabled.Set(true);
    sound.SetMusicVolume(0.7f);
    checked->SetValue(false);
    Run("GameOption", {"ToggleMusic"}, owner);
    EXPECT_FALSE(game_work.musicEnabled.Get());
    EXPECT_EQ(sound.GetMusicVolume(), 0.7f);
    EXPECT_FALSE(pauseMusic->IsChecked());
    EXPECT_TRUE(pauseSwitch->IsChecked()) << "the sound switch is not the music's";
    EXPECT_EQ(plain->FindProperty(AsciiString("checked")), nullptr) << "no switch: left alone";
}

TEST_F(GameFlowTest, SimpleOptionsAndSettings)
{
    struct Case
    {
        const char* command;
        Arguments arguments;
        const char* statistic; // null: none
        int32_t stored;
        int32_t classicSpeed;
        int32_t zenTime;
        uint8_t slicing;
        uint8_t fastForward;
    };
    // Numbers are held within a range: 0 to 4 for ZenTime, so 9 is stored as 4 and -3 as 0, and 0
    // to 2 for ClassicSpeed, so 5 becomes 2. Text that is no number counts as 0. Setting names are
    // exact, so "zentime" changes nothing and leaves the defaults, 1 and 2. The two switches turn
    // on for "true" and off for anything else, a missing value included.
    const Case cases[] = {
        {"MultiplayerSetting", {"ZenTime", "9"}, "vs_option_zen", 4, 1, 4, 0, 0},
        {"MultiplayerSetting", {"ZenTime", "-3"}, "vs_option_zen", 0, 1, 0, 0, 0},
        {"MultiplayerSetting", {"ZenTime", "2"}, "vs_option_zen", 2, 1, 2, 0, 0},
        {"MultiplayerSetting", {"ClassicSpeed", "5"}, "vs_option_survival", 2, 2, 2, 0, 0},
        {"MultiplayerSetting", {"ClassicSpeed", "x"}, "vs_option_survival", 0, 0, 2, 0, 0},
        {"MultiplayerSetting", {"zentime", "1"}, nullptr, 0, 1, 2, 0, 0},
        {"GameOption", {"SliceEnabled", "TRUE"}, nullptr, 0, 1, 2, 1, 0},
        {"GameOption", {"SliceEnabled"}, nullptr, 0, 1, 2, 0, 0},
        {"EnableFastForward", {"true"}, nullptr, 0, 1, 2, 0, 1},
        {"EnableFastForward", {"1"}, nullptr, 0, 1, 2, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + c.arguments[0].CStr());
        // Reset comes first and the pointer is set again after it. Assigning an empty SaveData
        // below keeps the object's address, so that pointer stays good.
        game_work.Reset();
        game_work.saveData = &save;
        save = SaveData();
        Run(c.command, c.arguments);
        if (c.statistic != nullptr)
        {
            EXPECT_EQ(save.GetValue(c.statistic), c.stored);
        }
        else
        {
            // A case without a statistic must write neither key, not even with a default value.
            EXPECT_FALSE(save.HasValue("vs_option_zen") || save.HasValue("vs_option_survival"));
        }
        EXPECT_EQ(game_work.classicSpeed.Get(), c.classicSpeed);
        EXPECT_EQ(game_work.zenTime.Get(), c.zenTime);
        EXPECT_EQ(game_work.slicingEnabled, c.slicing);
        EXPECT_EQ(game_work.fastForward, c.fastForward);
    }
}

TEST_F(GameFlowTest, WaveManagerPauseHoldsTheWavesAndTheCountdown)
{
    WaveManager& waves = WaveManager::GetInstance();
    Run("WaveManager", {"PAUSE"});
    EXPECT_EQ(waves.timeScale, 0.0f) << "no countdown yet: the waves alone";

    TimerTask timer;
    game_work.timerTask = &timer;
    Run("WaveManager", {"Pause"});
    EXPECT_EQ(waves.timeScale, 0.0f);
    EXPECT_TRUE(timer.IsStopped());
    // An unknown word is neither pause nor unpause, so waves and countdown both stay as they were.
    Run("WaveManager", {"hold"});
    EXPECT_EQ(waves.timeScale, 0.0f);
    EXPECT_TRUE(timer.IsStopped());
    Run("WaveManager", {"unpause"});
    EXPECT_EQ(waves.timeScale, 1.0f);
    EXPECT_FALSE(timer.IsStopped());
    game_work.timerTask = nullptr;
}

TEST_F(GameFlowTest, KobbletonUnlockStates)
{
    // Each step's word and the counter after it, held by the save and the
    // registered variable alike.
    const std::pair<const char*, int32_t> steps[] = {
        {"toy", 1},    // first unlock
        {"toy", 2},    // unlocked already
        {"finger", 3},
        {"Off", 3},    // words are exact
        {"toy", 2},    // a toy after a finger: unlocked already
        {"off", 0},
        {"toy", 1},    // locked again: a first unlock
    };
    // The order matters, since each word acts on the counter the one before it left: 1, 2, 3,
    // still 3 for the unknown "Off", 2, 0 and then 1 again.
    for (const auto& [word, value] : steps)
    {
        Run("Kobbleton", {"unlock", word});
        EXPECT_EQ(save.GetValue("kobbletonVsUnlock"), value) << word;
        EXPECT_EQ(game_work.kobbletonUnlockState.Get(), value) << word;
    }

    // No belt task yet: attaching and the state do nothing.
    Run("Kobbleton", {"attachBelt"});
    Run("Kobbleton", {"state", "2"});
    // Mode 7 was not started in this test, and it is the start that makes the belt task; the
    // commands must not make one themselves.
    EXPECT_EQ(game_work.modeTask, nullptr);
}

TEST_F(GameFlowTest, FinishScoreMultiplierBoardAddsTheTotalUnfiltered)
{
    Run("FinishScoreMultiplierBoard", {});
    EXPECT_EQ(board.GetScore(0), 0) << "no board: nothing";

    MultiplierBoardTask multiplier;
    game_work.multiplierBoard = &multiplier;
    game_work.gameMode = 2;
    game_work.isGamePlaying.Set(true);
    // Makes a filtered total visible: with the multiplier of 3 applied, the 40 would arrive on the
    // board as 120.
    PowerUpManager::GetInstance().gainMultiply = 3;
    // The application's link: no deferring power runs, so the rehook puts
    // the default filter back.
    PowerUpManager::GetInstance().links.setScoreFilter = &ScoreTask::SetScoreFilter;
    multiplier.total.Set(40);
    multiplier.score.Set(7);
    save.SetValue("all", 100, true, false);

    EXPECT_EQ(Run("FinishScoreMultiplierBoard", {}), 0);

    // The two numbers go different ways: the total of 40 to the score board, the score of 7 to the
    // "all" statistic, where 100 + 7 = 107.
    EXPECT_EQ(board.GetScore(0), 40) << "the power-ups' multiplier is not applied";
    EXPECT_EQ(save.GetValue("all"), 107);
    EXPECT_EQ(game_work.pointsTotal, 107);
    // Emptied once added, so that the same 7 points cannot be counted twice.
    EXPECT_EQ(multiplier.score.Get(), 0);
    EXPECT_EQ(flowServices.log, Strings{"RehookScoreFilter()"});
    board.AddScore(2, 0, false, false, false);
    // The 2 points now pass through the filter and are multiplied by 3: 40 + 6 = 46.
    EXPECT_EQ(board.GetScore(0), 46) << "the default filter is back";
    // The link and the pointer to the local board are undone here, before the local goes out of
    // scope.
    PowerUpManager::GetInstance().links = PowerUpLinks();
    game_work.multiplierBoard = nullptr;
}

// A handler installed before the flow's, which notes what reaches it.
class EarlierHandler : public GameCommandHandler
{
public:
    // Takes note and answers Skip, which Run gives back as 1. It acts on nothing, so a command
    // that lands here leaves the game's state alone.
    KestUI::UICommandResult Execute(const AsciiString& command, Component*, const Arguments&) override
    {
        seen.emplace_back(command.CStr());
        return KestUI::UICommandResultSkip;
    }
    Strings seen;
};

TEST_F(GameFlowTest, OtherCommandsGoToTheHandlerInstalledBefore)
{
    // Over the recording default.
    EXPECT_EQ(Run("ExternalLink", {"store"}), 0);
    EXPECT_EQ(Run("IfItemPurchased", {"60003"}), 1);
    // With no handler set below the flow, commands it does not know end in the call record,
    // written as name and arguments.
    EXPECT_EQ(std::vector<std::string>(GetGameCallRecord().GetCalls().begin(), GetGameCallRecord().GetCalls().end()),
              (Strings{"ExternalLink(store)", "IfItemPurchased(60003)"}));

    // Over another handler; removing the flow puts that one back.
    RemoveGameFlow();
    EarlierHandler earlier;
    SetGameCommandHandler(&earlier);
    InstallGameFlow();
    // Installing twice must not put the flow on top of itself: the single removal below has to
    // bring the earlier handler back.
    InstallGameFlow();
    EXPECT_EQ(Run("CodeEffect", {"BombFlash"}), 1);
    Run("EnableFastForward", {"true"});
    EXPECT_EQ(earlier.seen, Strings{"CodeEffect"});
    EXPECT_EQ(game_work.fastForward, 1);
    RemoveGameFlow();
    EXPECT_EQ(&GetGameCommandHandler(), &earlier);
    Run("EnableFastForward", {"false"});
    EXPECT_EQ(earlier.seen, (Strings{"CodeEffect", "EnableFastForward"}));
    // Still 1: with the flow gone, "false" reached a handler that merely notes it.
    EXPECT_EQ(game_work.fastForward, 1);
    SetGameCommandHandler(nullptr);
}

TEST_F(GameFlowTest, HandlersLeaveTheChainInAnyOrder)
{
    // SetUp's flow goes first, so that the earlier handler can lie at the bottom with the flow,
    // the results and the store on it in that order.
    RemoveGameFlow();
    EarlierHandler earlier;
    SetGameCommandHandler(&earlier);
    InstallGameFlow();
    InstallResultsCommands();
    InstallStoreCommands();

    // Out of the middle: the store above it passes straight to the flow.
    RemoveResultsCommands();
    Run("StopParticleEffect", {"7"});
    Run("ItemManager", {"none"});
    Run("EnableFastForward", {"true"});
    EXPECT_EQ(game_work.fastForward, 1);
    // One entry out of three commands: the store took ItemManager and the flow took
    // EnableFastForward. StopParticleEffect found no results handler any more and fell through to
    // the bottom.
    EXPECT_EQ(earlier.seen, Strings{"StopParticleEffect"});

    // Out of the bottom, under the store: the store passes to the earlier one.
    RemoveGameFlow();
    // The store is still on top, so the chain does not yet begin with the earlier handler.
    EXPECT_NE(&GetGameCommandHandler(), &earlier);
    Run("EnableFastForward", {"false"});
    Run("ItemManager", {"none"});
    EXPECT_EQ(game_work.fastForward, 1);
    // EnableFastForward now arrives here because the flow is gone, while ItemManager is still
    // missing because the store still takes it.
    EXPECT_EQ(earlier.seen, (Strings{"StopParticleEffect", "EnableFastForward"}));

    // Removed twice, the store leaves once; the earlier one is the chain again.
    RemoveStoreCommands();
    RemoveStoreCommands();
    EXPECT_EQ(&GetGameCommandHandler(), &earlier);
    Run("ItemManager", {"none"});
    EXPECT_EQ(earlier.seen, (Strings{"StopParticleEffect", "EnableFastForward", "ItemManager"}));
    // The earlier handler is a local, so the chain must let go of it before the test returns and
    // TearDown runs.
    SetGameCommandHandler(nullptr);
}

} // namespace
