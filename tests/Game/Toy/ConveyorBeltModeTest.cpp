// The belt task's records, phases, speed ramp, turns and HUD animations.
#include "BeltFixture.h"

#include "Core/Vars/RegisteredVarRegistry.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace BeltTesting;
using Strings = std::vector<std::string>;

namespace
{

// Drives the belt task of the toy game through its whole life: reading wave records from small XML
// texts, starting, running, speeding up at a score threshold, ending a turn, changing sides and
// being destroyed. Tests build the task, set a phase, score or wave count by hand, call an update
// or an event, then read back the task's getters and the shared game state. The order of
// animations, phase changes and turns is checked through the recorded lists g_played and g_trace.
// Phases number 0 starting, 1 running, 2 speeding up and 3 turn over.
class ConveyorBeltModeTest : public BeltFixture
{
};

// Records build on one another in file order, so the third element, which gives only minDistance,
// still carries the speed, distance and throw values of the second.
TEST_F(ConveyorBeltModeTest, RecordsKeepMissingValuesAndTheOneInForceFollowsTheWaveCount)
{
    ConveyorBeltMode& belt = MakeMode("<properties wave=\"0\" minDistance=\"5\"/>"
                                      "<properties wave=\"100\" speed=\"0.2\" maxDistance=\"30\" bombChance=\"0.1\" "
                                      "throwGravity=\"300\" throwVelocity=\"500\"/>"
                                      "<properties wave=\"200\" minDistance=\"7\"/>");
    const std::vector<ConveyorBeltProperties>& records = belt.GetProperties();
    ASSERT_EQ(records.size(), 3u);
    // The first element's missing attributes are 0.
    EXPECT_EQ(records[0].speed, 0.0f);
    EXPECT_EQ(records[0].throwVelocity, 0.0f);
    EXPECT_EQ(records[0].minDistance, 5.0f);
    // A missing attribute keeps the element before's value.
    EXPECT_EQ(records[2].speed, 0.2f);
    EXPECT_EQ(records[2].maxDistance, 30.0f);
    EXPECT_EQ(records[2].minDistance, 7.0f);
    EXPECT_EQ(records[2].throwGravity, 300.0f);
    EXPECT_EQ(records[2].throwVelocity, 500.0f);
    // The XML gives no skipChance here; the record takes its value from bombChance, so one
    // attribute sets both the share of empty spawns and the share of bombs.
    EXPECT_EQ(records[1].skipChance, 0.1f);
    EXPECT_EQ(records[1].bombChance, 0.1f);
    // Without the three integer attributes the defaults stay.
    EXPECT_EQ(belt.GetScoreBeforeDragonFruit(), 50);
    EXPECT_EQ(belt.GetMinFruitBeforeNextDragonFruit(), 30);
    EXPECT_EQ(belt.GetMaxFruitBeforeNextDragonFruit(), 50);

    // The record in force is the last one whose wave does not exceed the wave count: 99 still uses
    // wave 0, 150 uses wave 100 and 500 stays on wave 200. A count of -1 lies below every record
    // and falls back to the first.
    const struct
    {
        int32_t waveCount;
        int32_t wave;
    } cases[] = {{-1, 0}, {0, 0}, {99, 0}, {100, 100}, {150, 100}, {200, 200}, {500, 200}};
    for (const auto& c : cases)
    {
        // The same task is asked again after each change, so the choice has to follow the wave
        // count at the time of the call and cannot be fixed at load.
        WaveManager::GetInstance().waveCount[0] = c.waveCount;
        EXPECT_EQ(belt.GetCurrentProperties().wave, c.wave) << c.waveCount;
    }
}

// With nothing to read the list still holds one record, which lets GetCurrentProperties return
// something valid. The three integer attributes sit on the enclosing element, so 70 replaces the
// default 50 even though no record follows.
TEST_F(ConveyorBeltModeTest, AFileWithoutRecordsGivesOneRecordOfZerosAndNamesTheFile)
{
    PelvaneTest::LogCapture log;
    WriteText("belt/none.xml", "<waveManagerFile><ConveyorBeltProperties scoreBeforeDragonFruit=\"70\"/>"
                               "</waveManagerFile>");
    ConveyorBeltMode belt;
    belt.LoadProperties("belt/none.xml");
    ASSERT_EQ(belt.GetProperties().size(), 1u);
    EXPECT_EQ(belt.GetCurrentProperties().speed, 0.0f);
    EXPECT_EQ(belt.GetScoreBeforeDragonFruit(), 70);
    EXPECT_TRUE(log.Contains("belt/none.xml", Pelvane::LogLevel::Error));

    ConveyorBeltMode missing;
    missing.LoadProperties("belt/missing.xml");
    EXPECT_EQ(missing.GetProperties().size(), 1u) << "a missing file likewise";
}

TEST_F(ConveyorBeltModeTest, TheGamesOwnRecordsLoad)
{
    // The real wave list of the mode, from the game's data.
    ConveyorBeltMode belt;
    belt.LoadProperties();
    const std::vector<ConveyorBeltProperties>& records = belt.GetProperties();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(belt.GetScoreBeforeDragonFruit(), 50);
    EXPECT_EQ(belt.GetMinFruitBeforeNextDragonFruit(), 30);
    EXPECT_EQ(belt.GetMaxFruitBeforeNextDragonFruit(), 50);
    // Walks the expected wave numbers 0, 50, 100 and 150; a record out of order or with another
    // spacing fails here.
    int32_t wave = 0;
    for (const ConveyorBeltProperties& record : records)
    {
        EXPECT_EQ(record.wave, wave);
        wave += 50;
        EXPECT_GE(record.speed, 0.05f);
        EXPECT_LE(record.speed, 0.12f);
        EXPECT_LT(record.minDistance, record.maxDistance);
        EXPECT_LT(record.throwGravity, 0.0f) << "a throw is pulled back across the screen";
        EXPECT_GT(record.throwVelocity, 0.0f);
        EXPECT_LT(record.bombChance, 0.5f);
    }
    // A fruit thrown straight away from the screen (velocity in units a
    // 1/60 s, the pull adding to it each second) turns within a second, is
    // still on its way after one and has crossed the 480 units of the screen
    // after three.
    for (const ConveyorBeltProperties& record : records)
    {
        // The sign is turned so that pull is positive, which the gravity check above makes sure
        // of; the turning time is then throwVelocity / pull seconds.
        const float pull = -record.throwGravity;
        // Counts distance towards the thrower's opponent, so it is negative while the fruit is
        // still moving off. For instance, a pull of 20 and a velocity of 10 turn after 0.5 s, give
        // 60 x (10 - 10) = 0 after one second and 60 x (90 - 30) = 3600 after three.
        const auto travelled = [&](float t) { return 60.0f * (pull * t * t / 2.0f - record.throwVelocity * t); };
        EXPECT_LT(record.throwVelocity / pull, 1.0f);
        EXPECT_LT(travelled(1.0f), 480.0f);
        EXPECT_GT(travelled(3.0f), 480.0f);
    }
}

TEST_F(ConveyorBeltModeTest, SpeedRampsAndPausingStopsEverything)
{
    ConveyorBeltMode& belt = MakeMode();
    // Cleared first, so that the 1 read after the update can only come from the starting phase.
    WaveManager::GetInstance().halt = 0;
    belt.Update(0.5f);
    EXPECT_EQ(WaveManager::GetInstance().halt, 1) << "starting halts the waves";
    EXPECT_FLOAT_EQ(belt.GetTargetSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(belt.GetSpeed(), 0.05f) << "0.1 turns a second gained each second";
    // Ten more half seconds would add 0.5 to the 0.05 already gained; the ramp has to stop at
    // 0.25, which it meets after four of them.
    for (int i = 0; i < 10; ++i)
        belt.Update(0.5f);
    EXPECT_FLOAT_EQ(belt.GetSpeed(), 0.25f) << "never past the target";

    // Paused, or another mode played after the toy game (the task stays
    // listed): nothing moves, nothing spawns, the waves are left alone.
    Fruit* fruit = CarriedFruit(375.0f, 0.0f);
    // A running update would turn the fruit, clear the halt and handle the spawn countdown, so
    // this phase gives the stopped cases below something to suppress.
    belt.SetPhase(ConveyorBeltPhaseRunning);
    for (const auto& [paused, mode] : {std::pair<uint8_t, int32_t>{1, 7}, std::pair<uint8_t, int32_t>{0, 5}})
    {
        game_work.paused = paused;
        game_work.gameMode = mode;
        // Set to 1 because running play resets it to 0; finding 1 afterwards shows the update
        // returned before touching the waves.
        WaveManager::GetInstance().halt = 1;
        belt.Update(kFrame);
        EXPECT_EQ(fruit->position.x, 375.0f);
        EXPECT_EQ(fruit->position.y, 0.0f);
        EXPECT_FLOAT_EQ(belt.GetSpeed(), 0.25f);
        EXPECT_EQ(belt.GetSpawnCountdown(), 0.0f);
        EXPECT_EQ(WaveManager::GetInstance().halt, 1);
    }
}

// The speed-up has two stages: fast while the screen's animation plays, then back down to the new
// record's speed. Only when both are done does running resume with a higher threshold.
TEST_F(ConveyorBeltModeTest, ReachingTheThresholdSpeedsUpThenRaisesIt)
{
    ConveyorBeltMode& belt = MakeMode("<properties wave=\"0\" speed=\"0.25\" minDistance=\"1000\" "
                                      "maxDistance=\"1000\"/><properties wave=\"50\" speed=\"0.3\"/>");
    AttachBelt(480.0f, 320.0f);
    KestUI::Component* screen = belt.GetBelt()->GetParentScreen();
    ASSERT_NE(screen, nullptr);
    KestUI::UIAnimation* speedUp = screen->AddAnimation(Pelvane::AsciiString("speedUp"), 0, Pelvane::AsciiString());
    ASSERT_NE(speedUp, nullptr);
    // Long enough that the animation cannot run out by itself; the test decides when it ends by
    // stopping it.
    speedUp->ExtendDuration(1000);
    belt.SetSpeed(0.25f);
    // Keeps spawning out of the way for the few frames played here.
    belt.SetSpawnCountdown(1000.0f);
    belt.SetPhase(ConveyorBeltPhaseRunning);

    scores.score[1] = 49;
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseRunning);
    EXPECT_EQ(WaveManager::GetInstance().halt, 0);

    // Reaching the threshold is enough, it need not be passed: 49 leaves the phase alone and 50
    // changes it. The wave count moves to 50 at the same moment, which brings the second record
    // into force.
    scores.score[1] = 50;
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseSpeedingUp);
    EXPECT_EQ(WaveManager::GetInstance().GetWaveCount(0), 50);
    EXPECT_TRUE(screen->IsAnimationPlaying(Pelvane::AsciiString("speedUp"), true));
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetTargetSpeed(), ConveyorBeltMode::kFastSpeed) << "fast while the animation plays";
    EXPECT_EQ(WaveManager::GetInstance().halt, 1);

    screen->StopAnimation(Pelvane::AsciiString("speedUp"), true);
    // Above the new target of 0.3, and the ramp takes off only 0.1 / 60 a frame, so one update
    // cannot finish the slowing down.
    belt.SetSpeed(0.5f);
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseSpeedingUp) << "slowing back down first";
    EXPECT_FLOAT_EQ(belt.GetTargetSpeed(), 0.3f) << "the record of wave 50";
    belt.SetSpeed(0.3f);
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseRunning);
    EXPECT_EQ(belt.GetNextWaveScore(), 100);
    EXPECT_EQ(g_trace, (Strings{"belt-phase 1", "belt-phase 2", "belt-phase 1"}));
}

// With no belt component there is no screen to play the animation on, and the wait for it must not
// hold the task forever. The speed is still far below its target of 0.25 when running resumes:
// only being too fast delays the change.
TEST_F(ConveyorBeltModeTest, WithoutABeltTheSpeedUpCountsAsFinished)
{
    ConveyorBeltMode& belt = MakeMode();
    belt.SetSpawnCountdown(1000.0f);
    belt.SetPhase(ConveyorBeltPhaseRunning);
    scores.score[1] = 60;
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseSpeedingUp);
    belt.Update(kFrame);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseRunning);
    // The threshold goes up by a fixed 50 from its old value, so a score of 60 leads to 100 and
    // not to 110.
    EXPECT_EQ(belt.GetNextWaveScore(), 100);
}

TEST_F(ConveyorBeltModeTest, AGameOverEndsTheTurnOnlyOncePlayStarted)
{
    ConveyorBeltMode& belt = MakeMode();
    Bomb* bomb = CarriedBomb(0.0f, 0.0f);
    // Armed by hand, so that both the untouched bomb in phase 0 and the disarmed one after the
    // real game over can be told apart.
    bomb->disarmed = 0;
    belt.OnGameOver(1);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseStarting) << "phase 0: nothing";
    EXPECT_TRUE(g_played.empty());
    EXPECT_EQ(bomb->disarmed, 0);

    belt.SetPhase(ConveyorBeltPhaseRunning);
    belt.OnGameOver(1);
    EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseTurnOver);
    EXPECT_EQ(belt.GetTargetSpeed(), ConveyorBeltMode::kFastSpeed);
    EXPECT_EQ(bomb->disarmed, 1);
    EXPECT_EQ(WaveManager::GetInstance().halt, 1);
    EXPECT_EQ(g_played, (Strings{"hud:showGameOver", "hud:animateOut", "hud:animateOutConveyorBeltBlue"}));

    g_played.clear();
    // A second game over during the same turn's end must not replay the HUD animations or start
    // the ending again.
    belt.OnGameOver(2);
    EXPECT_TRUE(g_played.empty()) << "phase 3: nothing more";
    // Speeding up counts as play too, so a game over ends the turn from phase 2 as well as from
    // phase 1.
    belt.SetPhase(ConveyorBeltPhaseSpeedingUp);
    belt.OnGameOver(2);
    EXPECT_EQ(g_played.back(), "hud:animateOutConveyorBeltRed");
}

// Leaving the turn-over phase waits for two things, the end of the game-over animation and the
// last fruit gone. The loop runs the full match once for each unlock, since they differ in the
// animations that open the second turn.
TEST_F(ConveyorBeltModeTest, TheFirstTurnEndsIntoTheSecondAndTheSecondIntoTheEndScreen)
{
    for (bool finger : {false, true})
    {
        SCOPED_TRACE(finger ? "finger unlock" : "toy");
        ConveyorBeltMode& belt = MakeMode();
        game_work.kobbletonUnlockState.Set(finger ? 3 : 2);
        // Gives the HUD an animation that keeps playing, without which the first wait would be
        // over at once.
        hud->AddTimed("showGameOver");
        belt.SetPhase(ConveyorBeltPhaseRunning);
        belt.OnGameOver(1);
        Fruit* fruit = CarriedFruit(0.0f, 100.0f);
        // Owned by the toy side, so it is no longer on the belt; the wait has to count thrown
        // fruit too.
        fruit->SetOwner(1);
        g_played.clear();

        belt.Update(kFrame);
        EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseTurnOver) << "the game-over animation plays";
        hud->StopAnimation(Pelvane::AsciiString("showGameOver"), true);
        belt.Update(kFrame);
        EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseTurnOver) << "a fruit is still about";
        objects().RemoveObject(fruit);
        // Far from the record's 0.25, so a ramp of 0.1 a second could not reach it in one frame;
        // the new turn has to set the speed directly.
        belt.SetSpeed(3.0f);
        belt.Update(kFrame);
        EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseStarting);
        EXPECT_EQ(game_work.toyVersusState, 2);
        EXPECT_EQ(belt.GetBeltSide(), 1);
        EXPECT_EQ(belt.GetNextWaveScore(), 50);
        EXPECT_FLOAT_EQ(belt.GetSpeed(), 0.25f) << "the record's speed at once";
        const Strings expected = finger ? Strings{"hud:blueClassic", "hud:blueClassic", "hud:animateIn",
                                                  "hud:animateInConveyorBeltRed"}
                                        : Strings{"hud:blueClassic", "hud:blueClassic", "hud:useRedSenseiAnimateIn"};
        EXPECT_EQ(g_played, expected);

        // The second turn's end brings the end screen.
        g_played.clear();
        belt.SetPhase(ConveyorBeltPhaseRunning);
        belt.OnGameOver(2);
        hud->StopAnimation(Pelvane::AsciiString("showGameOver"), true);
        belt.Update(kFrame);
        EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseStarting);
        EXPECT_TRUE(end->IsEnabled());
        EXPECT_EQ(g_played.back(), "end:animateIn_Kobbleton");
        EXPECT_EQ(host.calls.back(), "find multiLocalEnd kept");
        EXPECT_EQ(game_work.toyVersusState, 2) << "the turns are over";

        // The next pass makes its own task, and the pointer must not go on naming the deleted one.
        delete mode;
        mode = nullptr;
        // Switched off again so that the second pass proves for itself that the end screen is
        // enabled.
        end->SetEnabled(false);
    }
}

// Unlock value 3 plays the finger entry, 2 the toy entry and 1 nothing. When paused, the current
// HUD and belt are animated out before the entry plays, and the task goes back to its starting
// phase.
TEST_F(ConveyorBeltModeTest, EntryAnimationsByUnlockAndPause)
{
    ConveyorBeltMode& belt = MakeMode();
    const struct
    {
        int32_t unlock;
        uint8_t paused;
        Strings played;
    } cases[] = {
        {3, 0, {"hud:animateIn", "hud:fingerInput", "hud:animateInConveyorBeltBlue"}},
        {1, 0, {}},
        {2, 0, {"hud:useBlueSenseiAnimateIn"}},
        {2, 1,
         {"hud:animateOut", "hud:redClassic", "hud:animateOutConveyorBeltBlue", "hud:useBlueSenseiAnimateIn"}},
    };
    for (const auto& c : cases)
    {
        SetKobbletonUnlockValue(c.unlock);
        game_work.paused = c.paused;
        belt.SetPhase(ConveyorBeltPhaseRunning);
        // Cleared after the setters, so that only what PlayEntryAnimations plays is compared.
        g_played.clear();
        belt.PlayEntryAnimations();
        EXPECT_EQ(g_played, c.played) << c.unlock << " " << int(c.paused);
        if (c.paused != 0)
        {
            EXPECT_EQ(belt.GetPhase(), ConveyorBeltPhaseStarting);
        }
    }
}

// The sides are 1 and 2 and the belt takes the one not selected, 3 minus the side: 2 gives 1, and
// 1 gives 2.
TEST_F(ConveyorBeltModeTest, SelectSidePaintsTheHudAndGivesTheBeltTheOtherSide)
{
    ConveyorBeltMode& belt = MakeMode();
    belt.SelectSide(2);
    EXPECT_EQ(belt.GetBeltSide(), 1);
    belt.SelectSide(1);
    EXPECT_EQ(belt.GetBeltSide(), 2);
    EXPECT_EQ(game_work.toyVersusState, 1);
    EXPECT_EQ(g_played, (Strings{"hud:blueClassic", "hud:redClassic"}));
    EXPECT_EQ(g_trace, (Strings{"turn 2", "turn 1"}));
}

TEST_F(ConveyorBeltModeTest, LaunchedFruitGrowInTheToyGameAloneAndTheTaskLetsGoOfEverything)
{
    auto* belt = new ConveyorBeltMode();
    belt->LoadProperties("belt/missing.xml");
    game_work.modeTask = belt;
    auto* fruit = static_cast<Fruit*>(objects().CreateObject(0));
    fruit->Init(0, 0, nullptr);
    fruit->scale = Pelvane::Vector3{1.0f, 2.0f, 3.0f};
    Fruit::GetShared().launched.Fire(fruit);
    // Launching multiplies the scale by 1.2, so 2.0 becomes 2.4. A second growth would show as
    // 2.88, which is what the checks below rule out.
    EXPECT_FLOAT_EQ(fruit->scale.y, 2.4f);

    // The task stays listed after the toy game: a classic game's fruit, and
    // the title menu's, keep their size.
    for (const int32_t mode : {0, 5})
    {
        game_work.gameMode = mode;
        Fruit::GetShared().launched.Fire(fruit);
        EXPECT_FLOAT_EQ(fruit->scale.y, 2.4f) << "mode " << mode;
    }
    // Back in the toy game, so that the silence after the deletion is due to the task being gone
    // and not to the mode.
    game_work.gameMode = 7;

    delete belt;
    // The destructor clears the shared pointer, drops the launch listener and takes conveyorSpeed
    // out of the registry; anything left behind would reach into a deleted task.
    EXPECT_EQ(game_work.modeTask, nullptr);
    Fruit::GetShared().launched.Fire(fruit);
    EXPECT_FLOAT_EQ(fruit->scale.y, 2.4f) << "no longer listening";
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> speed;
    EXPECT_FALSE(Pelvane::RegisteredVarRegistry::GetInstance().Find(Pelvane::AsciiString("conveyorSpeed"), speed));
}

} // namespace
