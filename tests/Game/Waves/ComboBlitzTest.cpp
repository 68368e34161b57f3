// The combo blitz: heat from combos, the levels with their points, effects,
// sounds and statistics, the HUD's displayed heat and meter, the meter
// draining with the wave's speed loss, and a stopped clock (time scale 0).
#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/ComboBlitzControl.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Tests the combo blitz by driving the WaveManager singleton directly and reading back its
// per-player heat, meter, quota and level. A combo passed to UpdateBlitz raises heat and, on a new
// level, sends points to ScoreBoard, an effect to PowerUpManager, a sound to the pool and counts
// to SaveData, so the fixture wires all four up before each test. UpdateBlitzMeter is the timed
// half: it moves the displayed heat, drains the meter and keeps the HUD control in step. The
// singletons outlive each test, so SetUp and TearDown both reset the manager, and the tests share
// state only through the fixture.
constexpr int32_t kArcade = 2;
constexpr float kStep = 1.0f / 60.0f;

// Stands in for the game's services and records the points and player of each AddScore call in
// order. The other arguments are dropped, so a test can compare the whole list, such as {5, 0} for
// level 1 by player 0.
class ScoreBoard : public GameAppServices
{
public:
    void AddScore(int32_t points, int32_t player, int32_t, int32_t, bool) override
    {
        added.emplace_back(points, player);
    }

    std::vector<std::pair<int32_t, int32_t>> added;
};

class ComboBlitzTest : public testing::Test
{
protected:
    // Order matters: the sound manager starts before the pool is made, and game_work is reset
    // before its pointers are set, since a later Reset would undo them. The environment variable
    // is set without overwriting, so a driver chosen outside still wins.
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        log.emplace();
        Pelvane::SoundManager::GetInstance().Start();
        sounds = std::make_unique<GameSoundPool>();
        game_work.Reset();
        game_work.saveData = &save;
        game_work.soundPool = sounds.get();
        game_work.gameMode = kArcade;
        // The meter does not run while this timer is negative, so 0 puts every test in play from
        // the start.
        game_work.introTimer = 0.0f;
        hud = std::make_unique<HudControlList>();
        game_work.hudControls = hud.get();
        SetGameAppServices(&board);
        LoadBlitzEffects();
        ResetManager();
    }

    // Undoes SetUp while the objects it points to still exist: game_work is reset before the pool
    // is destroyed, and the pool goes before the sound manager shuts down.
    void TearDown() override
    {
        PowerUpManager::GetInstance().UnloadPowerList();
        // The list's controls leave through their removal callback.
        hud.reset();
        // This has to come before ResetManager, which nulls the slot itself and would hide a
        // removal callback that failed to do so.
        EXPECT_EQ(waves.speedControls[0], nullptr);
        ResetManager();
        ResetSessionServices();
        game_work.Reset();
        sounds.reset();
        Pelvane::SoundManager::GetInstance().Shutdown();
        Pelvane::MixerOutput::SetInstance(nullptr);
        log.reset();
    }

    // Puts the singleton back to an idle state at normal speed. It only forgets the HUD controls:
    // one still in the list stays there, and the next running meter step makes another because the
    // slot is null.
    void ResetManager()
    {
        for (int32_t p = 0; p < kWavePlayerCount; ++p)
        {
            waves.heat[p] = waves.displayedHeat[p] = waves.meter[p] = waves.blitzQuota[p] = 0.0f;
            waves.blitzLevel[p] = 0;
            waves.speedControls[p] = nullptr;
            waves.currentWave[p] = nullptr;
        }
        waves.timeScale = 1.0f;
        waves.globalSpeed = 1.0f;
        waves.timeMultiplier = 1.0f;
    }

    // The names of the sounds started so far, in order (the pool takes the
    // first free voice, and nothing frees one here).
    std::vector<uint32_t> Heard() const
    {
        std::vector<uint32_t> hashes;
        for (const GameSoundVoice& voice : sounds->voices)
            if (voice.free == 0)
                hashes.push_back(voice.nameHash);
        return hashes;
    }

    static uint32_t Hash(const std::string& name)
    {
        return Pelvane::HashString(name.c_str(), static_cast<unsigned>(name.size()));
    }

    // Named effects "blitz_1" to "blitz_6", each running a second.
    static void LoadBlitzEffects()
    {
        std::string text = "<powerInfoFile>";
        for (int level = 1; level <= 6; ++level)
            text += "<effect name=\"blitz_" + std::to_string(level) + "\" length=\"1\"/>";
        text += "</powerInfoFile>";
        TiXmlDocument document;
        document.Parse(text.c_str());
        ASSERT_NE(document.RootElement(), nullptr);
        PowerUpManager::GetInstance().ReadPowerList(*document.RootElement());
    }

    // The names of the running named effects, in start order.
    std::vector<std::string> Effects() const
    {
        std::vector<std::string> names;
        for (const auto& effect : PowerUpManager::GetInstance().GetRunningNamedEffects())
            names.push_back(effect->name);
        return names;
    }

    // Three combos of 3 fruit: the blitz at level 1.
    void StartBlitz()
    {
        for (int32_t i = 0; i < 3; ++i)
            waves.UpdateBlitz(1.0f, 0);
        ASSERT_EQ(waves.blitzLevel[0], 1);
    }

    // Meter steps as the spawning runs them, for seconds of scaled time.
    void RunMeter(float seconds)
    {
        const int32_t steps = static_cast<int32_t>(std::lround(seconds / kStep));
        for (int32_t i = 0; i < steps; ++i)
            waves.UpdateBlitzMeter(kStep * waves.timeScale);
    }

    WaveManager& waves = WaveManager::GetInstance();
    std::optional<PelvaneTest::LogCapture> log;
    std::unique_ptr<GameSoundPool> sounds;
    std::unique_ptr<HudControlList> hud;
    // The save and the score board are plain members because game_work and the services hold their
    // addresses until TearDown clears them.
    SaveData save;
    ScoreBoard board;
};

TEST_F(ComboBlitzTest, ThreeCombosOfThreeStartTheBlitzAtLevelOneWithFivePoints)
{
    // The blade closes its combos through the session's wave service.
    WaveService& service = waves;
    // Two combos give heat 2 and a full meter, but no level and no points: the meter fills before
    // the blitz begins.
    service.AddComboBlitz(1.0f, 0);
    service.AddComboBlitz(1.0f, 0);
    EXPECT_FLOAT_EQ(waves.heat[0], 2.0f);
    EXPECT_FLOAT_EQ(waves.meter[0], 1.0f);
    EXPECT_EQ(waves.blitzLevel[0], 0);
    EXPECT_TRUE(board.added.empty());

    waves.UpdateBlitz(1.0f, 0);
    EXPECT_FLOAT_EQ(waves.heat[0], 3.0f);
    EXPECT_EQ(waves.blitzLevel[0], 1);
    // Starting level 1 also sets the quota, the heat still to be earned before level 2.
    EXPECT_FLOAT_EQ(waves.blitzQuota[0], 2.5f);
    EXPECT_EQ(board.added, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}}));
    EXPECT_EQ(Effects(), std::vector<std::string>{"blitz_1"});
    EXPECT_EQ(Heard(), std::vector<uint32_t>{Hash("combo-blitz-1")});
    EXPECT_EQ(save.GetValue("blitz_bonus"), 1);
    EXPECT_EQ(save.GetValue("total_blitz"), 1);
    EXPECT_EQ(save.GetValue("blitz_count"), 1);
    EXPECT_EQ(save.GetValue("best_blitz"), 1);

    // Only the blitz count outlives the game.
    save.ClearGameValues();
    EXPECT_EQ(save.GetValue("blitz_count"), 1);
    EXPECT_EQ(save.GetValue("total_blitz"), 0);
    EXPECT_EQ(save.GetValue("best_blitz"), 0);
}

TEST_F(ComboBlitzTest, ANineFruitComboReachesTheNextLevelAtOnceWhateverTheOvershoot)
{
    StartBlitz();
    waves.UpdateBlitz(1.0f, 0);
    EXPECT_FLOAT_EQ(waves.blitzQuota[0], 1.5f);
    EXPECT_EQ(waves.blitzLevel[0], 1);
    // The quota stands at 1.5 and the combo brings 3. The 1.5 left over is dropped, so the level
    // rises by one and the quota restarts at a full 2.5. Heat still takes the whole amount: 3 + 1
    // + 3 = 7.
    waves.UpdateBlitz(3.0f, 0);
    EXPECT_EQ(waves.blitzLevel[0], 2);
    EXPECT_FLOAT_EQ(waves.blitzQuota[0], 2.5f);
    EXPECT_EQ(board.added.back(), std::make_pair(10, 0));
    EXPECT_FLOAT_EQ(waves.heat[0], 7.0f);
}

TEST_F(ComboBlitzTest, EachLevelHasItsPointsEffectAndSoundUpToTheSixth)
{
    struct Level
    {
        int32_t points;
        const char* effect;
        const char* sound;
    };
    // Points grow by 5 a level up to 30. Levels 7 and 8 repeat the sixth row, since the level goes
    // on counting while the rewards stay at the sixth.
    const Level levels[] = {
        {5, "blitz_1", "combo-blitz-1"},  {10, "blitz_2", "combo-blitz-2"}, {15, "blitz_3", "combo-blitz-3"},
        {20, "blitz_4", "combo-blitz-4"}, {25, "blitz_5", "combo-blitz-5"}, {30, "blitz_6", "combo-blitz-6"},
        {30, "blitz_6", "combo-blitz-6"}, {30, "blitz_6", "combo-blitz-6"},
    };
    StartBlitz();
    // Each call spends the quota of 2.5 exactly, so it gains one level. Heat would add up to 3 + 7
    // * 2.5 = 20.5, which is why the check below finds it at its limit of 14.
    for (int32_t level = 2; level <= 8; ++level)
        waves.UpdateBlitz(2.5f, 0);
    ASSERT_EQ(board.added.size(), std::size(levels));
    ASSERT_EQ(Effects().size(), std::size(levels));
    ASSERT_EQ(Heard().size(), std::size(levels));
    for (size_t i = 0; i < std::size(levels); ++i)
    {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(board.added[i], std::make_pair(levels[i].points, 0));
        EXPECT_EQ(Effects()[i], levels[i].effect);
        EXPECT_EQ(Heard()[i], Hash(levels[i].sound));
    }
    EXPECT_EQ(waves.blitzLevel[0], 8);
    EXPECT_EQ(save.GetValue("blitz_bonus"), 8);
    EXPECT_EQ(save.GetValue("total_blitz"), 8);
    EXPECT_EQ(save.GetValue("best_blitz"), 8);
    EXPECT_FLOAT_EQ(waves.heat[0], 14.0f); // held at the top
    EXPECT_FLOAT_EQ(waves.GetBlitzProgress(0), 1.0f);
}

TEST_F(ComboBlitzTest, HeatChangesAndResetsEndTheBlitzButKeepTheBest)
{
    StartBlitz();
    waves.UpdateBlitz(2.5f, 0);
    ASSERT_EQ(waves.blitzLevel[0], 2);
    // A meter below full makes a refill visible; at 1 the check after the negative change would
    // pass either way.
    waves.meter[0] = 0.4f;

    // A heat change alone neither fills the meter nor counts toward a level.
    waves.UpdateBlitz(-2.0f, 0);
    EXPECT_FLOAT_EQ(waves.heat[0], 3.5f);
    EXPECT_FLOAT_EQ(waves.meter[0], 0.4f);
    EXPECT_FLOAT_EQ(waves.blitzQuota[0], 2.5f);
    // The loss is larger than the 3.5 heat left, so heat stops at 0 and does not go negative.
    waves.UpdateBlitz(-20.0f, 0);
    EXPECT_FLOAT_EQ(waves.heat[0], 0.0f);

    waves.UpdateBlitzMeter(kStep); // makes the HUD control
    ASSERT_NE(waves.speedControls[0], nullptr);
    waves.ResetBlitz(0);
    EXPECT_EQ(waves.blitzLevel[0], 0);
    EXPECT_FLOAT_EQ(waves.blitzQuota[0], 0.0f);
    EXPECT_FLOAT_EQ(waves.meter[0], 0.0f);
    EXPECT_FLOAT_EQ(waves.speedControls[0]->heat, 0.0f);
    EXPECT_FLOAT_EQ(waves.speedControls[0]->level, 0.0f);
    // The bonus value is removed, not set to 0, when the blitz ends, while the best level stays at
    // 2.
    EXPECT_FALSE(save.HasValue("blitz_bonus"));
    EXPECT_EQ(save.GetValue("best_blitz"), 2);

    // The next blitz starts again at level 1 and keeps the best level.
    StartBlitz();
    EXPECT_EQ(save.GetValue("blitz_bonus"), 1);
    EXPECT_EQ(save.GetValue("best_blitz"), 2);
    EXPECT_EQ(board.added.back(), std::make_pair(5, 0));
}

TEST_F(ComboBlitzTest, TheMeterGrowsOnlyWhileItRuns)
{
    // An empty meter ignores the advance, so this path cannot start it. Once running it adds up
    // and stops at 1: 0.75 + 0.5 gives 1, not 1.25.
    waves.AdvanceBlitzMeter(0.5f, 0);
    EXPECT_FLOAT_EQ(waves.meter[0], 0.0f);
    waves.meter[0] = 0.5f;
    waves.AdvanceBlitzMeter(0.25f, 0);
    EXPECT_FLOAT_EQ(waves.meter[0], 0.75f);
    waves.AdvanceBlitzMeter(0.5f, 0);
    EXPECT_FLOAT_EQ(waves.meter[0], 1.0f);
}

TEST_F(ComboBlitzTest, BlitzProgressCountsLevelsAndTheQuotaSpent)
{
    struct Case
    {
        int32_t level;
        float quota;
        float progress;
    };
    // Progress is the level plus the spent share of the 2.5 quota, over 6. Level 3 with 0.5 left
    // has spent 2.0 / 2.5 = 0.8, giving 3.8 / 6. A quota above 2.5 counts as nothing spent, and
    // the result stops at 1.
    const Case cases[] = {
        {1, 2.5f, 1.0f / 6.0f}, {1, 1.25f, 1.5f / 6.0f}, {3, 0.5f, 3.8f / 6.0f},
        {2, 3.0f, 2.0f / 6.0f}, {6, 2.5f, 1.0f},         {9, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        waves.blitzLevel[0] = c.level;
        waves.blitzQuota[0] = c.quota;
        EXPECT_NEAR(waves.GetBlitzProgress(0), c.progress, 1e-6f) << c.level << " " << c.quota;
    }
}

TEST_F(ComboBlitzTest, TheHudShowsHeatOnlyFromTheBlitzOnAndRisesAtMostFiveASecond)
{
    struct Case
    {
        float heat;
        float timeScale;
        float seconds; // real time
        float shown;
    };
    // The displayed heat moves 5 a second in real time whatever the time scale: 0.1 seconds shows
    // 0.5 at scale 1 and at 0.5, and heat 10 reaches only 5 after a second at scale 2. Heat 2.5 is
    // too low to show, while 2.9 already shows in full.
    const Case cases[] = {
        {2.5f, 1.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 0.1f, 0.5f},  {3.0f, 1.0f, 1.0f, 3.0f},
        {3.0f, 0.5f, 0.1f, 0.5f}, {10.0f, 2.0f, 1.0f, 5.0f}, {2.9f, 1.0f, 1.0f, 2.9f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.heat) + " at time scale " + std::to_string(c.timeScale));
        ResetManager();
        waves.heat[0] = c.heat;
        waves.timeScale = c.timeScale;
        RunMeter(c.seconds);
        EXPECT_NEAR(waves.GetSmoothedHeat(0), c.shown, 1e-4f);
        ASSERT_NE(waves.speedControls[0], nullptr);
        EXPECT_FLOAT_EQ(waves.speedControls[0]->heat, waves.GetSmoothedHeat(0));
    }

    // Falling back to 0 goes as fast.
    waves.displayedHeat[0] = 5.0f;
    // Heat 1 is too low to show, so the target is 0, not 1: 5 - 0.2 * 5 = 4.
    waves.heat[0] = 1.0f;
    RunMeter(0.2f);
    EXPECT_NEAR(waves.GetSmoothedHeat(0), 4.0f, 1e-4f);
}

TEST_F(ComboBlitzTest, TheMeterDrainsOverTheWavesSpeedLossAndNoFasterAtHigherSpeed)
{
    WaveInfo wave;
    wave.speedLoss = 4.0f;
    // The manager keeps a pointer to this local wave, so no meter step may run after the test body
    // ends; ResetManager in TearDown drops it.
    waves.currentWave[0] = &wave;
    struct Case
    {
        const char* what;
        float waveDt;
        float globalSpeed;
    };
    const Case cases[] = {{"speed 1", 1.0f, 1.0f}, {"a faster wave", 2.0f, 1.0f}, {"a faster game", 1.0f, 3.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        waves.heat[0] = waves.displayedHeat[0] = 0.0f;
        StartBlitz();
        wave.dt = c.waveDt;
        waves.globalSpeed = c.globalSpeed;
        ASSERT_FLOAT_EQ(waves.meter[0], 1.0f);
        // With a speed loss of 4 the full meter lasts 4 seconds: 0.5 is left after 2, about 0.025
        // after 3.9, and none after 4.1. Neither the wave's dt nor globalSpeed changes this.
        RunMeter(2.0f);
        EXPECT_NEAR(waves.meter[0], 0.5f, 1e-3f);
        RunMeter(1.9f);
        EXPECT_GT(waves.meter[0], 0.0f);
        EXPECT_EQ(waves.blitzLevel[0], 1);
        RunMeter(0.2f);
        // Drained: the blitz is over.
        EXPECT_FLOAT_EQ(waves.meter[0], 0.0f);
        EXPECT_EQ(waves.blitzLevel[0], 0);
        EXPECT_FLOAT_EQ(waves.heat[0], 0.0f);
    }

    // A wave without speed loss keeps the meter full.
    wave.speedLoss = 0.0f;
    StartBlitz();
    RunMeter(10.0f);
    EXPECT_FLOAT_EQ(waves.meter[0], 1.0f);
}

TEST_F(ComboBlitzTest, AStoppedClockHoldsTheHudAndTheMeter)
{
    WaveInfo wave;
    wave.speedLoss = 4.0f;
    waves.currentWave[0] = &wave;
    StartBlitz();
    RunMeter(0.5f);
    const float shown = waves.GetSmoothedHeat(0);
    const float meter = waves.meter[0];
    ASSERT_GT(shown, 0.0f);
    ASSERT_LT(meter, 1.0f);

    waves.timeScale = 0.0f;
    // Both the step and the time scale are 0 here, so dividing one by the other would give NaN,
    // and that would stay in the displayed heat. The comparisons below are exact because nothing
    // may move at all.
    for (int32_t i = 0; i < 120; ++i)
        waves.UpdateBlitzMeter(0.0f);
    EXPECT_EQ(waves.GetSmoothedHeat(0), shown);
    EXPECT_EQ(waves.meter[0], meter);
    EXPECT_FALSE(std::isnan(waves.speedControls[0]->heat));
    EXPECT_EQ(waves.speedControls[0]->level, meter);
    EXPECT_EQ(waves.blitzLevel[0], 1);

    // The clock runs again: so do both.
    waves.timeScale = 1.0f;
    RunMeter(0.1f);
    EXPECT_GT(waves.GetSmoothedHeat(0), shown);
    EXPECT_LT(waves.meter[0], meter);
}

TEST_F(ComboBlitzTest, TheHudControlIsMadeOnceAndForgottenWhenItLeaves)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float introTimer;
        bool runs;
    };
    // The running case must come last: the first two expect no control, and one made earlier would
    // stay in its slot.
    const Case cases[] = {
        {"classic", 0, 0.0f, false},
        {"arcade before play", kArcade, -1.0f, false},
        {"arcade in play", kArcade, 0.0f, true},
    };
    WaveInfo wave;
    wave.speedLoss = 1.0f;
    waves.currentWave[0] = &wave;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        game_work.gameMode = c.mode;
        game_work.introTimer = c.introTimer;
        waves.heat[0] = 5.0f;
        waves.meter[0] = 1.0f;
        waves.displayedHeat[0] = 0.0f;
        waves.UpdateBlitzMeter(0.1f);
        EXPECT_EQ(waves.speedControls[0] != nullptr, c.runs);
        EXPECT_EQ(waves.meter[0] < 1.0f, c.runs);
        EXPECT_EQ(waves.displayedHeat[0] > 0.0f, c.runs);
    }

    ComboBlitzControl* control = waves.speedControls[0];
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(hud->Contains(control));
    EXPECT_EQ(std::string(control->name.CStr()), "speedControl");
    EXPECT_FLOAT_EQ(control->heat, waves.displayedHeat[0]);
    waves.UpdateBlitzMeter(0.1f);
    EXPECT_EQ(waves.speedControls[0], control);
    EXPECT_EQ(hud->GetCount(), 1u);

    hud->RemoveControl(control);
    EXPECT_EQ(waves.speedControls[0], nullptr);
    // Removal takes the control out of the list without freeing it, so the test has to delete it.
    delete control;
    waves.UpdateBlitzMeter(0.1f);
    ASSERT_NE(waves.speedControls[0], nullptr);
    EXPECT_TRUE(hud->Contains(waves.speedControls[0]));

    // Without a HUD list there is nothing to show it in; the meter still runs.
    hud.reset();
    EXPECT_EQ(waves.speedControls[0], nullptr);
    // The list is already destroyed, so this pointer must be cleared before the next meter step
    // looks for a place to put a control.
    game_work.hudControls = nullptr;
    waves.meter[0] = 1.0f;
    waves.UpdateBlitzMeter(0.1f);
    EXPECT_EQ(waves.speedControls[0], nullptr);
    EXPECT_LT(waves.meter[0], 1.0f);
}

} // namespace
