// The wave manager's core: the generator's draws against hand-computed
// values, the fixed spawning steps, global speed and its ramp, the game
// clock's side effects, speed factors, the per-game reset, counting a game,
// pending objects, critical odds, the saved state and start-up.
#include "WaveWorldFixture.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Waves/ComboBlitzControl.h"

#include <cmath>
#include <cstring>
#include <string>

using Pelvane::Vector3;

namespace
{

uint32_t Hash(const char* name)
{
    // The length leaves out the terminating zero, so the hash covers just the text. The clock test
    // needs it because HasValueByHash takes a hash in place of a name.
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

class WaveManagerTest : public WaveWorldTest
{
protected:
    // Runs frames of dt until seconds have passed.
    void Run(float seconds, float dt)
    {
        // The half frame in the condition absorbs rounding in the summed t. Run(5.0f, 0.5f)
        // updates at t = 0 to 4.5, ten times; at t = 5.0 the sum 5.25 ends the loop, and a t that
        // came out slightly under 5 would end it too.
        for (float t = 0.0f; t + dt / 2.0f < seconds; t += dt)
            waves.Update(dt);
    }
};

TEST_F(WaveManagerTest, DrawsMatchHandComputedValues)
{
    // From state 1: each draw is state x 0x5D588B656C078965 + 2531011, and
    // uses the high word h of the new state.
    enum Kind
    {
        Below,
        Raw,
        Percent,
        Fraction
    };
    struct Case
    {
        Kind kind;
        // Wide enough for both the negative count of Below, a signed 32-bit value, and the bound
        // 0xFFFFFFFF of RawBelow, an unsigned one.
        int64_t n;
        uint32_t h;
        double value;
    };
    // The rows share one generator and continue each other: a row's high word depends on the draws
    // before it, so inserting or removing a row invalidates those that follow.
    const Case cases[] = {
        {Below, 10, 0x5D588B65u, 3},        // 1566083941 x 10 >> 32
        {Below, 1000, 0xE3B543E4u, 889},    // 3820307428 x 1000 >> 32
        {Percent, 0, 0x3D7FCA1Au, 24},      // 1031785498 x 100 >> 32
        {Fraction, 0, 0x3FE714A2u, 0.249619006383908},
        {Raw, 0, 0x756B99A0u, 1969985952},  // n = 0: h itself
        {Raw, 0xFFFFFFFF, 0x79CA5414u, 2043302932},
        {Below, 0, 0x22DB0EB7u, 0},         // no count: 0, still one draw
        {Below, -5, 0x8EE8AA35u, 0},
        {Below, 3, 0x89CEDCE3u, 1},
    };
    Pelvane::RandomGenerator random;
    random.Seed(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.n);
        double value = 0;
        switch (c.kind)
        {
        case Below:
            value = WaveRandom::Below(random, static_cast<int32_t>(c.n));
            break;
        case Raw:
            // In the table a bound of 0xFFFFFFFF gives h unchanged. Multiplying and shifting as
            // Below does would give h - 1, so the two kinds of draw cannot stand in for each
            // other.
            value = WaveRandom::RawBelow(random, static_cast<uint32_t>(c.n));
            break;
        case Percent:
            value = WaveRandom::Percentage(random);
            break;
        case Fraction:
            value = WaveRandom::Fraction(random);
            break;
        }
        // Checking the state beside the value catches a draw that returns the right number but
        // steps the generator zero or two times, as a shortcut for a count of 0 or -5 might.
        EXPECT_EQ(static_cast<uint32_t>(random.state >> 32), c.h);
        // The tolerance is there for Fraction, about h / 2^32: 0x3FE714A2 gives 0.249619. For the
        // whole numbers 1e-7 amounts to equality.
        EXPECT_NEAR(value, c.value, 1e-7);
    }
}

TEST_F(WaveManagerTest, ResetReseedsFromTheCriticalHitGeneratorOutsideOnlineVersus)
{
    Pelvane::RandomGenerator::Global().Seed(77);
    // Values unlike the defaults show that reseeding restores the multiplier and increment as well
    // as the state.
    waves.generator.multiplier = 3;
    waves.generator.increment = 5;
    waves.ResetForNewGame(0);
    // 77 x 0x5D588B656C078965 + 2531011 = 0x13A1ED817E6AF224; its high word
    // is the new state, before the reset's own draws.
    Pelvane::RandomGenerator expected;
    expected.Seed(0x13A1ED81u);
    // This steps expected just as the reset steps its own generator, so the state comparison below
    // also proves that the power fruit time is the reset's one draw from it.
    const float time = WaveRandom::Fraction(expected);
    EXPECT_FLOAT_EQ(waves.powerFruitTime, 10.0f + 10.0f * time);
    EXPECT_EQ(waves.generator.state, expected.state);
    EXPECT_EQ(waves.generator.multiplier, Pelvane::RandomGenerator::DefaultMultiplier);
    EXPECT_EQ(waves.generator.increment, Pelvane::RandomGenerator::DefaultIncrement);

    // Online versus keeps the state the seed message gave.
    game_work.gameMode = 6;
    waves.generator.Seed(5);
    // Remembered to show that an online reset draws nothing from the global generator; the wave
    // generator still moves by the one draw for the power fruit time, which the single Next below
    // repeats.
    const uint64_t global = Pelvane::RandomGenerator::Global().state;
    waves.ResetForNewGame(0);
    EXPECT_EQ(Pelvane::RandomGenerator::Global().state, global);
    Pelvane::RandomGenerator kept;
    kept.Seed(5);
    kept.Next();
    EXPECT_EQ(waves.generator.state, kept.state);
}

TEST_F(WaveManagerTest, SpawningRunsInStepsOfOneSixtieth)
{
    // The next float below 1/60, the fullest accumulator that must still not run a step.
    const float justBelowStep = std::nextafter(static_cast<float>(1.0 / 60.0), 0.0f);
    struct Case
    {
        float start;
        float dt;
        int64_t steps;
        double kept;
    };
    // The steps are the whole sixtieths in start + dt, and the rest is kept for the next frame:
    // 0.01 + 0.1 = 0.11 holds 6.6 sixtieths, so six steps run and 0.01 stays.
    const Case cases[] = {
        {0.0f, 0.05f, 3, 0.05 - 3.0 / 60.0},
        // An accumulator of 1/60 (to float precision) runs none.
        {justBelowStep, 0.0f, 0, 1.0 / 60.0},
        {0.0f, 0.03f, 1, 0.03 - 1.0 / 60.0},
        {0.01f, 0.1f, 6, 0.11 - 6.0 / 60.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        waves.stepAccumulator = c.start;
        waves.stepCount = 0;
        waves.Update(c.dt);
        EXPECT_EQ(waves.stepCount, c.steps);
        EXPECT_NEAR(waves.stepAccumulator, c.kept, 1e-6);
        EXPECT_LE(waves.stepAccumulator, 1.0f / 60.0f);
    }

    // The time scale scales the steps; online versus waits for play.
    waves.stepAccumulator = 0.0f;
    waves.stepCount = 0;
    waves.timeScale = 2.0f;
    // 0.04 x 2 = 0.08 s holds 4.8 steps: four run and about 0.0133 s stays.
    waves.Update(0.04f);
    EXPECT_EQ(waves.stepCount, 4);
    game_work.gameMode = 6;
    waves.Update(0.04f);
    EXPECT_EQ(waves.stepCount, 4);
    game_work.versusFlags[kVersusPlayStarted] = 1;
    waves.Update(0.04f);
    // 0.0133 + 0.08 = 0.0933 s holds 5.6 steps, so five more run and the total is 9. Had the
    // waiting frame filled the accumulator too, 0.1733 s would have run ten and given 14.
    EXPECT_EQ(waves.stepCount, 9);
}

TEST_F(WaveManagerTest, AfterTheGameEndsOnlyTheMeterRuns)
{
    game_work.gameOver = 1;
    // The flag stops the steps and the clock with a wave count of 1 but not with 0, so the test
    // needs both values set.
    waves.waveCount[0] = 1;
    waves.Update(0.5f);
    EXPECT_EQ(waves.stepCount, 0);
    EXPECT_EQ(game_work.gameTime, 0.0f);
    // Before the first waves have run, the game-over flag does not stop it.
    waves.waveCount[0] = 0;
    waves.Update(0.5f);
    EXPECT_GT(waves.stepCount, 0);
    EXPECT_EQ(game_work.gameTime, 0.5f);
}

TEST_F(WaveManagerTest, GlobalSpeedGrowsToItsMaximum)
{
    struct Case
    {
        float inc, start, max;
        float seconds;
        float speed;
    };
    // The speed gains inc per second up to max: 1 + 0.01 x 10 = 1.1, 1 + 0.01 x 40 = 1.4, and 1 +
    // 0.01 x 80 = 1.8 is held at 1.5. In the last row inc is 0, so the speed does not grow and the
    // lower maximum of 1.0 does not pull 1.2 down.
    const Case cases[] = {
        {0.01f, 1.0f, 1.5f, 10.0f, 1.1f},
        {0.01f, 1.0f, 1.5f, 40.0f, 1.4f},
        {0.01f, 1.0f, 1.5f, 80.0f, 1.5f},
        // A start above the maximum gives the maximum on the frame the speed
        // grows past the start.
        {0.01f, 2.0f, 1.5f, 0.25f, 1.5f},
        {0.0f, 1.2f, 1.0f, 5.0f, 1.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " for " << c.seconds << " s");
        WaveModeList& list = waves.modes[0];
        list.globalDtInc = c.inc;
        list.globalDtStart = c.start;
        list.globalDtMax = c.max;
        // A reset would copy the start value here; this test runs without one and sets the running
        // speed by hand.
        waves.globalSpeed = c.start;
        Run(c.seconds, 0.25f);
        EXPECT_NEAR(waves.globalSpeed, c.speed, 1e-4);
        EXPECT_NEAR(waves.GetSpeedScale(0), c.speed, 1e-4);
    }
}

TEST_F(WaveManagerTest, SpeedRampRisesFromItsStartFactor)
{
    // The arguments are the ramp's length in seconds, its starting factor and its exponent. The
    // factor is start + (1 - start) x (t / length) ^ exponent.
    waves.SetSpeedRamp(2.0f, 0.5f, 1.0f);
    waves.Update(0.001f);
    EXPECT_NEAR(waves.GetSpeedScale(0), 0.5f, 0.001f);
    // With the first frame this makes 1 s, half the ramp: 0.5 + 0.5 x 0.5 = 0.75. A frame adds
    // just 0.00025, so the tolerance forgives being a few frames off.
    Run(0.999f, 0.001f);
    EXPECT_NEAR(waves.GetSpeedScale(0), 0.75f, 0.002f);
    // 2.25 s in all, past the end of the ramp, where the factor must rest at 1 and not go on
    // rising.
    Run(1.25f, 0.25f);
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(0), 1.0f);

    // Exponent 2 starts slower: a quarter of the rise at half time.
    waves.SetSpeedRamp(2.0f, 0.5f, 2.0f);
    Run(1.0f, 0.25f);
    EXPECT_NEAR(waves.GetSpeedScale(0), 0.625f, 1e-4);
}

TEST_F(WaveManagerTest, GameClockClearsRetriesAndStartProtection)
{
    const uint32_t retries = Hash("retries_in_a_row");
    save.SetValue("retries_in_a_row", 3, true, false);
    game_work.startProtection = 1;

    // The clock now stands at 5.0 s, which does not yet end the start protection.
    Run(5.0f, 0.5f);
    EXPECT_EQ(game_work.startProtection, 1);
    // A pause timer above 0 holds the protection though the clock goes on to 5.5 s; the frame
    // after it, at 6.0 s with the timer at 0, drops it.
    game_work.pauseTimer = 1.0f;
    waves.Update(0.5f);
    EXPECT_EQ(game_work.startProtection, 1);
    game_work.pauseTimer = 0.0f;
    waves.Update(0.5f);
    EXPECT_EQ(game_work.startProtection, 0);

    // Up to 10.5 s the counter stays; passing it removes it, once.
    Run(4.5f, 0.5f);
    // 5.0 + 0.5 + 0.5 + 4.5 = 10.5, so the frame under the pause timer counted as game time.
    EXPECT_FLOAT_EQ(game_work.gameTime, 10.5f);
    EXPECT_TRUE(save.HasValueByHash(retries));
    waves.Update(0.5f);
    EXPECT_FALSE(save.HasValueByHash(retries));
    // Written again after the clock has passed 10.5 s, the value must survive 20 more seconds: the
    // removal belongs to the moment of passing and is not repeated on later frames.
    save.SetValue("retries_in_a_row", 1, true, false);
    Run(20.0f, 0.5f);
    EXPECT_EQ(save.GetValue("retries_in_a_row"), 1);
}

TEST_F(WaveManagerTest, SpeedFactorsOfThePlayers)
{
    WaveInfo wave;
    wave.dt = 1.5f;
    wave.dtInc = 0.1f;
    wave.repeatCount = 2.0f;
    wave.dtSpInc = 0.5f;
    // With these values the wave part of the scale is dt + dtInc x repeatCount + dtSpInc x
    // displayedHeat = 1.5 + 0.1 x 2 + 0.5 x 1 = 2.2, for a player who has a current wave.
    waves.displayedHeat[0] = 1.0f;
    waves.displayedHeat[1] = 1.0f;
    waves.globalSpeed = 1.4f;
    waves.timeMultiplier = 0.5f;
    waves.timeScale = 2.0f;

    // Players 1 and 2 ignore the global speed and the time multiplier.
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(0), 1.4f);
    // Without a wave the wave part counts as 1: player 0 gets 1.4 x 0.5 x 2 = 1.4 above, while
    // player 1 has the time scale alone.
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(1), 2.0f);
    waves.currentWave[0] = &wave;
    waves.currentWave[1] = &wave;
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(0), 2.2f * 0.7f * 2.0f);
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(1), 2.2f * 2.0f);
    EXPECT_FLOAT_EQ(waves.GetSpeedScale(2), 2.0f);

    // 2.2 x 1000 = 2200 is cut to 100, and the same limit holds on the negative side.
    waves.timeScale = 1000.0f;
    EXPECT_EQ(waves.GetSpeedScale(1), 100.0f);
    waves.timeScale = -1000.0f;
    EXPECT_EQ(waves.GetSpeedScale(1), -100.0f);
}

TEST_F(WaveManagerTest, SurvivalSpeedIsScaledEveryGameWithoutCompounding)
{
    // These values stand for the loaded ones; each reset below must scale from them and not from
    // the result of the reset before.
    WaveModeList& survival = waves.modes[5];
    survival.globalDtStart = 1.0f;
    survival.globalDtInc = 0.02f;
    survival.globalDtMax = 2.0f;
    game_work.gameMode = 5;
    struct Case
    {
        int32_t option;
        float factor;
    };
    // Option 2 comes twice because compounding would show there as 1.3 x 1.3 = 1.69. Option 1 at
    // the end must bring back the plain values after two other factors.
    for (const Case c : {Case{2, 1.3f}, Case{2, 1.3f}, Case{0, 0.75f}, Case{1, 1.0f}})
    {
        SCOPED_TRACE(c.option);
        save.SetValue("vs_option_survival", c.option, true, false);
        waves.ResetForNewGame(0);
        EXPECT_FLOAT_EQ(survival.globalDtStart, 1.0f * c.factor);
        EXPECT_FLOAT_EQ(survival.globalDtInc, 0.02f * c.factor);
        EXPECT_FLOAT_EQ(survival.globalDtMax, 2.0f * c.factor);
        EXPECT_FLOAT_EQ(waves.globalSpeed, c.factor);
    }
}

// Counted at file level because the hook's lambda captures nothing and so cannot reach a local
// variable.
int g_gameStarts = 0;

TEST_F(WaveManagerTest, ResetStartsAFreshGame)
{
    GameCamera camera;
    // The game holds the camera by pointer and the object is local, so the pointer is cleared
    // again further down.
    game_work.camera = &camera;
    camera.shakeTime = 1.0f;
    camera.blend = 0.5f;
    game_work.gameOver = 1;
    game_work.gameTime = 30.0f;
    g_gameStarts = 0;
    GetWaveHooks().consumablesGameStart = [] { ++g_gameStarts; };

    // The fields get values that the reset must change, since a check against a field's starting
    // value would pass even if the reset skipped it.
    waves.halt = 1;
    waves.balanceCounter = 3;
    waves.stepAccumulator = 0.01f;
    waves.stepCount = 500;
    waves.timeScale = 0.5f;
    waves.fruitThrown = 9;
    waves.modes[0].globalDtStart = 1.25f;
    for (int32_t p = 0; p < kWavePlayerCount; ++p)
    {
        waves.waveCount[p] = 7;
        waves.waveCounter[p] = 7;
        waves.heat[p] = 5.0f;
        waves.meter[p] = 0.5f;
        waves.blitzLevel[p] = 2;
        waves.chosenTypes[p][0] = 1;
        waves.chosenTypeCount[p] = 4;
        waves.ownerCounts[p] = 3;
    }
    // Two overrides under one key: the one with a wave count set must go, the other must stay and
    // have its type name turned into a type index.
    OverideProbability temporary;
    temporary.numWaves = 2;
    OverideProbability loaded;
    loaded.typeNames.emplace_back("kiwi");
    waves.modes[0].overrides[1] = {temporary, loaded};

    // A fruit still waiting goes; one in flight stays but is no miss.
    Fruit* waiting = waves.SpawnFruit(1, -1, nullptr, 0);
    Spawn now;
    // A cursor this low launches at once, so this fruit is in flight, while the one thrown above
    // without a record still waits out its launch delay.
    now.launchCursor = -20.0f;
    Fruit* flying = waves.SpawnFruit(1, -1, &now, 0);
    ASSERT_TRUE(waiting != nullptr && flying != nullptr);
    waves.SpawnBombs(1, nullptr, 0);

    // Games played are the player's over every run: the saved count goes on.
    save.SetValue("analytic_games_played", 5, true, false);
    // The session's 0 differs from the saved 5 on purpose: a result of 6 shows that the saved
    // count is the one raised, where 1 would mean the session's count won.
    game_work.gamesPlayed = 0;
    waves.ResetForNewGame(1);

    EXPECT_EQ(waves.halt, 0);
    EXPECT_EQ(waves.balanceCounter, 0);
    EXPECT_EQ(waves.stepAccumulator, 0.0f);
    EXPECT_EQ(waves.stepCount, 0);
    EXPECT_EQ(waves.timeScale, 1.0f);
    EXPECT_EQ(game_work.gameOver, 0);
    EXPECT_EQ(game_work.gameTime, 0.0f);
    EXPECT_EQ(game_work.startProtection, 1);
    // The time is 10 + 10 x a fraction below 1, hence the open upper end.
    EXPECT_GE(waves.powerFruitTime, 10.0f);
    EXPECT_LT(waves.powerFruitTime, 20.0f);
    for (int32_t p = 0; p < kWavePlayerCount; ++p)
    {
        EXPECT_EQ(waves.waveCount[p], -1);
        EXPECT_EQ(waves.waveCounter[p], 0);
        EXPECT_EQ(waves.heat[p], 0.0f);
        EXPECT_EQ(waves.meter[p], 0.0f);
        EXPECT_EQ(waves.blitzLevel[p], 0);
        // The list of chosen types is not left empty but holds one entry of -1, the same value the
        // throws in these tests pass when they name no type.
        EXPECT_EQ(waves.chosenTypes[p][0], -1);
        EXPECT_EQ(waves.chosenTypeCount[p], 1);
        EXPECT_EQ(waves.ownerCounts[p], 0);
        EXPECT_EQ(waves.waitingForObjects[p], 1);
        EXPECT_EQ(waves.GetCurrentWave(p), nullptr);
    }
    // The counted game: the temporary override goes, the loaded one is
    // resolved.
    ASSERT_EQ(waves.modes[0].overrides[1].size(), 1u);
    ASSERT_FALSE(waves.modes[0].overrides[1][0].resolvedTypes.empty());
    EXPECT_EQ(waves.modes[0].overrides[1][0].resolvedTypes[0], TypeOf("kiwi"));
    EXPECT_EQ(g_gameStarts, 1);
    EXPECT_EQ(game_work.gamesPlayed, 6);
    EXPECT_EQ(waves.fruitThrown, 0);
    EXPECT_EQ(save.GetValue("analytic_games_played"), 6);

    EXPECT_EQ(LiveFruit(), std::vector<Fruit*>{flying});
    EXPECT_EQ(flying->leftOut, 1);
    EXPECT_TRUE(LiveBombs().empty());

    EXPECT_EQ(camera.shakeTime, 0.0f);
    EXPECT_EQ(camera.blend, 0.0f);
    EXPECT_EQ(camera.GetTarget()[0], 0.0f);
    EXPECT_EQ(camera.GetUp()[1], 1.0f);
    game_work.camera = nullptr;

    // Without counting, the game is not counted; the speed starts at the
    // list's start value.
    waves.ResetForNewGame(0);
    EXPECT_EQ(waves.globalSpeed, 1.25f);
    EXPECT_EQ(game_work.gamesPlayed, 6);
    EXPECT_EQ(g_gameStarts, 1);
}

TEST_F(WaveManagerTest, JumpingClearsWaitingObjects)
{
    Fruit* waiting = waves.SpawnFruit(1, -1, nullptr, 0);
    Spawn now;
    now.launchCursor = -20.0f;
    Fruit* flying = waves.SpawnFruit(1, -1, &now, 0);
    // With these there are a waiting fruit, a flying fruit and two waiting bombs: the jump must
    // clear by whether an object still waits, not by its type.
    waves.SpawnBombs(2, nullptr, 0);
    ASSERT_TRUE(waiting != nullptr && flying != nullptr);
    ASSERT_EQ(Bomb::Count(-1, false), 2);

    waves.beforeDelay[0] = 1.0f;
    waves.JumpToWave(4, -100.0f, 0);
    EXPECT_EQ(waves.beforeDelay[0], 0.0f);
    EXPECT_EQ(LiveFruit(), std::vector<Fruit*>{flying});
    EXPECT_EQ(Bomb::Count(-1, false), 0);
}

TEST_F(WaveManagerTest, CriticalOddsOfTheCurrentWave)
{
    // The fruit list's critical chance 5 halves to 2.
    struct Case
    {
        float waveChance; // 0: no current wave
        float factor;
        float product;
        bool exceeds;
    };
    // The product is the wave's chance, or 1 with no wave, times the factor, and it must be
    // strictly above 2: 2.0 is not enough, while 1 x 2.5 and 1.5 x 2 = 3 are.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, false}, {3.0f, 1.0f, 3.0f, true}, {2.0f, 1.0f, 2.0f, false},
        {0.0f, 2.5f, 2.5f, true},  {1.5f, 2.0f, 3.0f, true},
    };
    WaveInfo wave;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.waveChance << " x " << c.factor);
        wave.criticalChance = c.waveChance;
        waves.currentWave[0] = c.waveChance > 0.0f ? &wave : nullptr;
        waves.criticalFactor = c.factor;
        EXPECT_FLOAT_EQ(waves.GetCriticalFactor(0), c.product);
        EXPECT_EQ(waves.CriticalChanceExceedsHalf(0), c.exceeds);
    }
}

TEST_F(WaveManagerTest, SavedStateHoldsTheEligibleWaves)
{
    std::vector<WaveInfo>& list = waves.modes[0].waves[0];
    // The list gets its full size before currentWave takes an address in it, since a later resize
    // could move the waves and leave the pointer dangling.
    list.resize(3);
    list[0].waveNo = 0;
    list[0].until = 2;
    list[1].waveNo = 1;
    list[1].until = kUntilForever;
    list[1].repeatCount = 3.0f;
    list[1].spawns.resize(2);
    list[1].spawns[0].remaining = 4;
    list[1].spawns[0].launchCursor = 0.4f;
    // This wave starts at number 5, after the current count of 2, and is the one left out. The
    // first still qualifies, as its until of 2 includes wave 2.
    list[2].waveNo = 5;
    list[2].until = kUntilForever;
    waves.currentWave[0] = &list[1];
    waves.waveCount[0] = 2;
    waves.waveCounter[0] = 3;
    waves.beforeDelay[0] = 0.5f;
    waves.waitTimer[0] = 0.25f;
    waves.globalSpeed = 1.2f;
    waves.meter[0] = 0.6f;
    waves.blitzQuota[0] = 1.5f;
    waves.heat[0] = 4.0f;
    waves.chosenTypeCount[0] = 2;
    waves.chosenTypes[0][1] = 2;

    ASSERT_TRUE(waves.SaveState(save));
    ASSERT_EQ(save.savedWaves.size(), 2u);
    EXPECT_EQ(save.savedWaves[0].index, 0);
    EXPECT_TRUE(save.savedWaves[0].spawners.empty());
    EXPECT_EQ(save.savedWaves[1].index, 1);
    // The saved names differ from the live ones: inc takes repeatCount, toSpawn takes remaining
    // and delay takes launchCursor.
    EXPECT_EQ(save.savedWaves[1].inc, 3.0f);
    ASSERT_EQ(save.savedWaves[1].spawners.size(), 2u);
    EXPECT_EQ(save.savedWaves[1].spawners[0].toSpawn, 4);
    EXPECT_EQ(save.savedWaves[1].spawners[0].delay, 0.4f);
    EXPECT_EQ(save.globalWaveDt, 1.2f);
    EXPECT_EQ(save.waveCount, 2);
    // The wave number and the separate waveCounter are saved side by side; 2 and 3 differ so that
    // a mix-up would show.
    EXPECT_EQ(save.numberOfWavesSpawned, 3);
    EXPECT_EQ(save.waveDelay, 0.5f);
    EXPECT_EQ(save.waveWait, 0.25f);
    // speedLossTime holds the meter, nextComboBonus the blitz quota and desiredSpeed the heat, so
    // a change to one of these live fields has to be followed under another name.
    EXPECT_EQ(save.speedLossTime, 0.6f);
    EXPECT_EQ(save.nextComboBonus, 1.5f);
    EXPECT_EQ(save.desiredSpeed, 4.0f);
    EXPECT_EQ(save.typesToPickFromCount, 2);
    EXPECT_EQ(save.typesToPickFrom[1], 2);

    // A finished game saves no waves.
    game_work.gameOver = 1;
    EXPECT_FALSE(waves.SaveState(save));
    // The refusal also empties what the call before had saved, so no waves of a finished game stay
    // behind.
    EXPECT_TRUE(save.savedWaves.empty());
    EXPECT_EQ(save.speedLossTime, 0.0f);
    EXPECT_EQ(save.desiredSpeed, 0.0f);
    EXPECT_EQ(save.nextComboBonus, 0.0f);

    // The service's form writes the session's save data.
    game_work.gameOver = 0;
    save.savedWaves.clear();
    // The cast reaches the SaveState without arguments that WaveService offers, which has to find
    // the save data by itself.
    static_cast<WaveService&>(waves).SaveState();
    EXPECT_EQ(save.savedWaves.size(), 2u);
}

TEST_F(WaveManagerTest, InitReadsEveryListAndLogsTheBrokenOnes)
{
    WriteText("WaveManager/originalwavelist.xml",
              "<?xml version=\"1.0\"?>\n<waveManagerFile>\n"
              "<defaults globalDtInc=\"0.01\" globalDtMax=\"1.5\"/>\n"
              "<WaveInfo><Spawn type=\"apple\" min=\"1\" max=\"2\"/></WaveInfo>\n"
              "<WaveInfo waveNo=\"2\"/>\n"
              "</waveManagerFile>\n");
    // The players attribute gives this list to players 1 and 2, which leaves player 0 without
    // waves.
    WriteText("WaveManager/survivalwavelist.xml", "<?xml version=\"1.0\"?>\n<waveManagerFile>\n"
                                                  "<defaults players=\"1,2\"/><WaveInfo/>\n"
                                                  "</waveManagerFile>\n");
    // Neither element is closed, so the list cannot be parsed.
    WriteText("WaveManager/combowavelist.xml", "<waveManagerFile><WaveInfo>");
    ComboBlitzControl control;
    WaveInfo stale;
    waves.speedControls[0] = &control;
    // Stale state for Init to drop: this pointer leads to a wave outside the lists about to be
    // read.
    waves.currentWave[0] = &stale;
    waves.timeScale = 3.0f;

    waves.Init();

    EXPECT_EQ(waves.speedControls[0], nullptr);
    EXPECT_EQ(waves.GetCurrentWave(0), nullptr);
    EXPECT_EQ(waves.timeScale, 1.0f);
    EXPECT_EQ(waves.modes[0].waves[0].size(), 2u);
    EXPECT_FLOAT_EQ(waves.modes[0].globalDtMax, 1.5f);
    EXPECT_TRUE(waves.modes[5].waves[0].empty());
    EXPECT_EQ(waves.modes[5].waves[1].size(), 1u);
    EXPECT_EQ(waves.modes[5].waves[2].size(), 1u);
    EXPECT_TRUE(waves.modes[1].waves[0].empty());
    // The broken list and the one not written at all are both named in the log, and neither keeps
    // the readable lists from loading.
    EXPECT_TRUE(log->Contains("combowavelist.xml"));
    EXPECT_TRUE(log->Contains("arcadewavelist.xml"));
}

} // namespace
