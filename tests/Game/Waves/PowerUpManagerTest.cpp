// The power-ups: starting, synchronising, refreshing and ending powers, the
// modifiers' frame values and limits, the effects' tints and named effects,
// the deferred points and the saved "powers" element.
#include "Game/Waves/PowerUpManager.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameVariableTasks.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Waves/WaveTrace.h"
#include "WaveWorldFixture.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The mode SetUp puts in game_work.gameMode, so a test that needs another mode sets it itself or
// passes a different saved mode to Restore.
constexpr int32_t kArcade = 2;

// Powers and effects are looked up by the hash of their name. The length is passed without the
// terminator, so the same characters give the same key.
uint32_t Hash(const std::string& name)
{
    return Pelvane::HashString(name.c_str(), static_cast<unsigned>(name.size()));
}

// What the application layer would have been asked.
struct Links
{
    // The last filter the manager handed over. An empty delegate stands for the default filter,
    // which is how the deferred points test sees that the bank has let go.
    Pelvane::Delegate1<int, int> filter;
    int32_t filterSets = 0;
    int32_t countdownResets = 0;
    float addedTime = 0.0f;
    std::vector<int32_t> scores;
};
// Lives at namespace scope so that the link callbacks can write to it without capturing anything.
// It outlasts a single test, so SetUp has to clear it.
Links recorded;

PowerUpLinks RecordingLinks()
{
    PowerUpLinks links;
    links.resetCountdown = [] { ++recorded.countdownResets; };
    links.addCountdownTime = [](float seconds) { recorded.addedTime += seconds; };
    links.setScoreFilter = [](const Pelvane::Delegate1<int, int>& filter) {
        recorded.filter = filter;
        ++recorded.filterSets;
    };
    links.addScore = [](int32_t points) { recorded.scores.push_back(points); };
    return links;
}

class PowerUpManagerTest : public WaveWorldTest
{
protected:
    // The base fixture goes first because the lines after it overwrite parts of the world it
    // prepares. A clock of 30 s keeps the start limit out of the way: it allows 30 - 0.333 =
    // 29.667 s, more than the lengths these tests use, so only tests that lower the clock see a
    // start cut short.
    void SetUp() override
    {
        WaveWorldTest::SetUp();
        game_work.gameMode = kArcade;
        save.timer = 30.0f;
        recorded = Links();
        powers.links = RecordingLinks();
        powers.meterLog.clear();
    }

    // The manager is a single instance shared by the tests, so its list, links and meter log must
    // be emptied here or they would reach the next test. The HUD pointer is cleared as well,
    // because the object it points to dies with the fixture.
    void TearDown() override
    {
        powers.UnloadPowerList();
        powers.links = PowerUpLinks();
        powers.meterLog.clear();
        game_work.hudControls = nullptr;
        WaveWorldTest::TearDown();
    }

    // A list of the power and effect elements given.
    void Load(const std::string& elements)
    {
        // The elements are wrapped in one root because ReadPowerList takes a root element and
        // walks its children. A failed ASSERT leaves only this helper, not the test that called
        // it.
        TiXmlDocument document;
        document.Parse(("<powerInfoFile>" + elements + "</powerInfoFile>").c_str());
        ASSERT_NE(document.RootElement(), nullptr) << elements;
        powers.ReadPowerList(*document.RootElement());
    }

    // Gives null when the loaded list has no power of that name. The pointer belongs to the
    // manager and must not be used after the power has ended.
    PowerInfo* Activate(const std::string& name) { return powers.ActivatePower(Hash(name), {}, nullptr); }

    void Run(float seconds, float dt = 1.0f / 64.0f)
    {
        // Stopping half a step early keeps rounding from adding or dropping a frame: 0.3 s in
        // steps of 0.1 s gives exactly three updates. The default step of 1/64 s is exact in
        // binary, so 2 s is 128 updates with no drift.
        for (float t = 0.0f; t < seconds - dt * 0.5f; t += dt)
            powers.Update(dt);
    }

    // Keeps the order of the manager's running list, so comparisons with an expected list check
    // the order of the powers as well as their presence.
    std::vector<std::string> RunningNames() const
    {
        std::vector<std::string> names;
        for (const auto& power : powers.GetRunningPowers())
            names.push_back(power->name);
        return names;
    }

    // Returns the first running power of that name, or null once it has ended. The pointer is
    // borrowed from the manager's list.
    PowerInfo* Running(const std::string& name) const
    {
        for (const auto& power : powers.GetRunningPowers())
            if (power->name == name)
                return power.get();
        return nullptr;
    }

    // Saves into a fresh element and prints it, so that two saved states can be compared as plain
    // text.
    std::string SavedText() const
    {
        TiXmlElement element("powers");
        powers.SaveRunningPowers(element);
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.CStr();
    }

    // The saved mode is passed on its own, apart from game_work.gameMode, so a test can restore a
    // state from one mode while the game is set to another.
    void Restore(const std::string& children, int32_t savedMode)
    {
        TiXmlDocument document;
        document.Parse(("<powers>" + children + "</powers>").c_str());
        ASSERT_NE(document.RootElement(), nullptr);
        powers.RestoreRunningPowers(*document.RootElement(), savedMode);
    }

    PowerUpManager& powers = PowerUpManager::GetInstance();
    // Made by the tests that look at the tints; outlives TearDown's reset.
    std::optional<HudControlList> hudControls;
};

// Two powers with a timed modifier and one whose modifier has no length. The third shows which
// operations touch timed powers only.
const char* const kTimedList = "<power name=\"long\"><time_mod length=\"8\"/></power>"
                               "<power name=\"short\"><time_mod length=\"5\"/></power>"
                               "<power name=\"untimed\"><wave_mod fruitMultiplyer=\"2\"/></power>";

// ---------------------------------------------------------------------------
// Starting, refreshing and ending powers
// ---------------------------------------------------------------------------

TEST_F(PowerUpManagerTest, ATimedPowerStartedBesideAnotherHoldsBothToTheShortestLength)
{
    Load(kTimedList);
    PowerInfo* first = Activate("long");
    ASSERT_NE(first, nullptr);
    Run(2.0f);
    EXPECT_NEAR(first->remaining, 6.0f, 1e-3f);

    PowerInfo* second = Activate("short");
    ASSERT_NE(second, nullptr);
    // The first power has 6 s left and the new one brings 5 s, so both are held to the smaller
    // value. The running power is shortened; the new one is not stretched.
    EXPECT_FLOAT_EQ(first->modifiers[0]->remaining, 5.0f);
    EXPECT_FLOAT_EQ(second->modifiers[0]->remaining, 5.0f);
    EXPECT_EQ(powers.CountRunningPowers(), 2);

    // Their modifiers end on the same frame.
    int frames = 0;
    // The frame limit keeps a modifier that never ends from hanging the test. Comparing the counts
    // on each frame catches one modifier ending even a single frame before the other.
    while (!first->modifiers.empty() && frames < 1000)
    {
        EXPECT_EQ(first->modifiers.size(), second->modifiers.size()) << "frame " << frames;
        powers.Update(1.0f / 64.0f);
        ++frames;
    }
    EXPECT_TRUE(second->modifiers.empty());
    // 5 s at 64 frames a second is 5 * 64 = 320 frames.
    EXPECT_EQ(frames, 320);
    // One meter entry for each start, in the order of the starts. Shortening the first power adds
    // no entry.
    EXPECT_EQ(powers.meterLog, (std::vector<std::string>{"OnPowerStarted(" + std::to_string(Hash("long")) + ")",
                                                         "OnPowerStarted(" + std::to_string(Hash("short")) + ")"}));
}

TEST_F(PowerUpManagerTest, ActivatingARunningSingleRestartsItAndCountsEachStartInItsScore)
{
    Load("<power name=\"double\" single=\"true\"><time_mod length=\"5\"/>"
         "<score_mod length=\"5\"><multiplier gainAdd=\"1\"/></score_mod></power>");
    PowerInfo* power = Activate("double");
    Run(3.0f);
    EXPECT_NEAR(power->remaining, 2.0f, 1e-3f);
    // The gain starts from 1 and a single start adds 1, giving 2.
    EXPECT_EQ(powers.gainAdd, 2);

    // A power marked single is reused, so a second activation returns the same object instead of
    // adding another to the running list.
    EXPECT_EQ(Activate("double"), power);
    EXPECT_FLOAT_EQ(power->modifiers[0]->remaining, 5.0f) << "restarted at its full length";
    EXPECT_EQ(Activate("double"), power);
    EXPECT_EQ(powers.GetRunningPowers().size(), 1u);
    EXPECT_EQ(powers.FindRunningSingle(Hash("double")), power);

    // Three starts of gainAdd 1: 1 + 3.
    powers.Update(0.01f);
    // The gain is read after an update because the manager works out its frame values there;
    // activating alone is not enough to rely on.
    EXPECT_EQ(powers.gainAdd, 4);
    EXPECT_EQ(powers.gainMultiply, 1);
    EXPECT_EQ(powers.GetScoreFactor(10), 4);
    // Only points won are multiplied. A loss keeps the factor 1, so a running power never makes a
    // penalty bigger.
    EXPECT_EQ(powers.GetScoreFactor(-10), 1);
}

TEST_F(PowerUpManagerTest, ABombEndsEveryTimedPowerAndLeavesTheUntimedOnes)
{
    Load(kTimedList);
    Activate("long");
    Activate("untimed");
    Activate("short");
    // Emptied after the starts, so that the entries counted below come from the ending alone.
    powers.meterLog.clear();
    powers.EndTimedPowers();
    EXPECT_EQ(RunningNames(), std::vector<std::string>{"untimed"});
    // The untimed power is still in the running list, yet the count is 0: CountRunningPowers
    // leaves untimed powers out.
    EXPECT_EQ(powers.CountRunningPowers(), 0);
    EXPECT_EQ(powers.meterLog.size(), 2u) << "the meters of both timed powers go";

    // The untimed power keeps changing the frame.
    waves.fruitAllowance = 1.0f;
    // The modifier works on the value already in fruitAllowance, which is why it is set to 1
    // first: 1 with a multiplier of 2 gives 2.
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(waves.fruitAllowance, 2.0f);
}

TEST_F(PowerUpManagerTest, APowerRunsOnUntilItsFadeHasFallenToZero)
{
    Load("<power name=\"blink\"><time_mod length=\"1\"/></power>");
    PowerInfo* power = Activate("blink");
    // Seven steps of 0.125 s make 0.875 s, still short of the length of 1 s, so the modifier is
    // there and the fade has not begun to fall.
    for (int i = 0; i < 7; ++i)
        powers.Update(0.125f);
    EXPECT_EQ(power->modifiers.size(), 1u);
    EXPECT_FLOAT_EQ(power->fade, 1.0f);

    // The modifier ends; 12 a second, 0.125 s takes the whole fade, and the
    // power still runs. The next frame ends it.
    powers.Update(0.125f);
    EXPECT_TRUE(power->modifiers.empty());
    // The step would take 12 * 0.125 = 1.5 from a fade of 1, so the result is held at 0 and does
    // not go negative.
    EXPECT_FLOAT_EQ(power->fade, 0.0f);
    EXPECT_EQ(RunningNames(), std::vector<std::string>{"blink"});
    powers.Update(0.125f);
    EXPECT_TRUE(RunningNames().empty());
}

TEST_F(PowerUpManagerTest, TimedPowerFractionIsTwoWithoutATimedPowerElseTheLastOnesShare)
{
    Load(kTimedList);
    // A share of the time lies between 0 and 1, so 2 cannot be mistaken for one. An untimed power
    // does not change this answer.
    EXPECT_FLOAT_EQ(powers.GetTimedPowerFraction(0.0f), 2.0f);
    Activate("untimed");
    EXPECT_FLOAT_EQ(powers.GetTimedPowerFraction(0.0f), 2.0f);
    Activate("long");
    Run(2.0f);
    EXPECT_NEAR(powers.GetTimedPowerFraction(0.0f), 6.0f / 8.0f, 1e-3f);
    // The argument looks ahead by that many seconds: 6 s left less 1 s gives 5 of 8. A negative
    // argument counts as 0, so it cannot raise the share.
    EXPECT_NEAR(powers.GetTimedPowerFraction(1.0f), 5.0f / 8.0f, 1e-3f);
    EXPECT_NEAR(powers.GetTimedPowerFraction(-1.0f), 6.0f / 8.0f, 1e-3f);
}

TEST_F(PowerUpManagerTest, AFullArcadeResetStartsTheAutomaticPowersInNameHashOrder)
{
    const std::vector<std::string> names = {"aura", "zest", "mist", "glow", "hum"};
    // Not marked automatic, so its absence from the running names shows that the reset picks by
    // the attribute and does not start the whole list.
    std::string list = "<power name=\"plain\"><wave_mod/></power>";
    for (const std::string& name : names)
        list += "<power name=\"" + name + "\" automatic=\"true\"><wave_mod/></power>";
    Load(list);
    std::vector<std::string> expected = names;
    // The expected order is worked out from the hashes, since neither the order in the list nor
    // the alphabet decides it.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return Hash(a) < Hash(b); });

    powers.Reset(1);
    EXPECT_EQ(RunningNames(), expected);
    EXPECT_EQ(recorded.countdownResets, 1);
    EXPECT_TRUE(powers.meterLog.empty()) << "automatic powers show no meter";

    // A reset that is not full, or a full one outside arcade, starts none.
    powers.Reset(0);
    EXPECT_TRUE(RunningNames().empty());
    game_work.gameMode = 1;
    powers.Reset(1);
    EXPECT_TRUE(RunningNames().empty());
    // Three resets have run by now and only two of them reset the countdown, so the call is not
    // made on every reset.
    EXPECT_EQ(recorded.countdownResets, 2);
}

// Reads the list that ships with the game, so changing a length, a multiplier or an effect name in
// that data can fail this test without any change in the code.
TEST_F(PowerUpManagerTest, TheGamesListGivesFreezeFrenzyDoubleAndTheBlitzEffects)
{
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(KIVASTOREL_DATA_DIR "/Config/poweruplist.xml"));
    ASSERT_NE(document.RootElement(), nullptr);
    powers.ReadPowerList(*document.RootElement());
    for (int level = 1; level <= 6; ++level)
        EXPECT_TRUE(powers.StartNamedEffect(Hash("blitz_" + std::to_string(level)))) << level;

    for (const char* name : {"freeze", "frenzy", "double"})
    {
        // The three are started together and run side by side, each with a total of 5 s, so none
        // of them is shortened by the others.
        PowerInfo* power = Activate(name);
        ASSERT_NE(power, nullptr) << name;
        EXPECT_TRUE(power->single) << name;
        EXPECT_FLOAT_EQ(power->total, 5.0f) << name;
    }
    Run(1.0f);
    // The wave manager starts its frame modifiers at 1 every frame.
    waves.fruitAllowance = 1.0f;
    powers.Update(1.0f / 64.0f);
    EXPECT_FLOAT_EQ(powers.gameSpeed, 0.5f);
    // About 1 s of the 5 s has run, so close to 4 s should be left. The looser bound of 3 leaves
    // room for the steps.
    EXPECT_GT(powers.stoppedClockTime, 3.0f) << "freeze holds the countdown";
    EXPECT_FLOAT_EQ(waves.fruitAllowance, 2.5f);
    EXPECT_EQ(powers.GetScoreFactor(1), 2);
    EXPECT_EQ(waves.GetOverrideList(0).size(), 1u) << "frenzy's override";
    EXPECT_EQ(powers.CountRunningPowers(), 3);
    // Frenzy is still running, so its override is still in the wave manager's list and is removed
    // by hand before the next test.
    waves.GetOverrideList(0).clear();
}

// Goes through the ways a name can be missing: nothing loaded, a file that cannot be opened, and a
// list without that name. Each gives null or false and starts nothing.
TEST_F(PowerUpManagerTest, UnknownPowersAndAMissingListStartNothing)
{
    EXPECT_EQ(Activate("freeze"), nullptr);
    EXPECT_FALSE(powers.LoadPowerList("Config/no-such-list.xml"));
    EXPECT_EQ(Activate("freeze"), nullptr);
    Load(kTimedList);
    EXPECT_EQ(Activate("freeze"), nullptr);
    EXPECT_FALSE(powers.StartNamedEffect(Hash("blitz_1")));
}

// ---------------------------------------------------------------------------
// Modifiers
// ---------------------------------------------------------------------------

TEST_F(PowerUpManagerTest, AStartIsHeldToWhatTheGameClockAllows)
{
    Load("<power name=\"ten\"><time_mod length=\"10\"/></power>"
         "<power name=\"freeze\" single=\"true\"><wave_mod/></power>");
    struct Case
    {
        float clock;
        bool freeze;
        float expected;
    };
    // The limit is the clock less 0.333 s and never under 0.1 s. With a clock of 4 s, 3.667 s is
    // allowed; with 0.2 s the result is negative, so 0.1 s is used; with 30 s the full length of
    // 10 s fits. A running freeze lifts the limit, even at a clock of 0.
    const Case cases[] = {
        {30.0f, false, 10.0f}, {4.0f, false, 3.667f}, {0.2f, false, 0.1f}, {4.0f, true, 10.0f}, {0.0f, true, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("clock " + std::to_string(c.clock) + (c.freeze ? " with freeze" : ""));
        // Ends the powers of the case before, which would otherwise hold the new one to their own
        // time left or keep freeze running.
        powers.Reset(0);
        save.timer = c.clock;
        if (c.freeze)
        {
            ASSERT_NE(Activate("freeze"), nullptr);
        }
        PowerInfo* power = Activate("ten");
        ASSERT_NE(power, nullptr);
        EXPECT_NEAR(power->modifiers[0]->remaining, c.expected, 1e-4f);
    }
}

TEST_F(PowerUpManagerTest, APowerTimeFactorOfZeroCountsAsOneInTheStartLimit)
{
    Load("<power name=\"stall\"><wave_mod powerUpDtMod=\"0\"/></power>"
         "<power name=\"ten\"><time_mod length=\"10\"/></power>"
         "<power name=\"half\"><wave_mod powerUpDtMod=\"0.5\"/></power>");
    Activate("stall");
    // The start limit reads the committed factor, and that is set by an update, so one has to run
    // between the two activations.
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(powers.committedPowerTimeFactor, 0.0f);
    save.timer = 30.0f;
    // Taken literally, a factor of 0 would allow 30 * 0 - 0.333 s and leave only the minimum of
    // 0.1 s. Counted as 1 it allows 29.667 s, so the full 10 s stands.
    EXPECT_FLOAT_EQ(Activate("ten")->modifiers[0]->remaining, 10.0f);

    // A factor of one half halves what the clock allows.
    powers.Reset(0);
    Activate("half");
    powers.Update(0.1f);
    save.timer = 4.0f;
    // The factor applies before the margin is taken off: 4 * 0.5 - 0.333 = 1.667 s.
    EXPECT_NEAR(Activate("ten")->modifiers[0]->remaining, 4.0f * 0.5f - 0.333f, 1e-4f);
}

TEST_F(PowerUpManagerTest, ATimeModifierEasesTheGameSpeedInAndOutAndHoldsTheClock)
{
    Load("<power name=\"slow\"><time_mod length=\"5\" stopClock=\"true\" slowClock=\"0.5\">"
         "<dt_speed dt=\"0.5\" transitionTime=\"1.0\"/></time_mod></power>");
    ASSERT_NE(Activate("slow"), nullptr);
    struct Sample
    {
        float elapsed;
        float speed;
    };
    // The speed moves by dt / transitionTime towards the target, and back
    // along the last second.
    const Sample samples[] = {{0.25f, 0.75f}, {0.5f, 0.5f},   {1.0f, 0.5f},
                              {2.5f, 0.5f},  {4.5f, 0.75f}, {4.875f, 0.9375f}};
    float elapsed = 0.0f;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE("at " + std::to_string(sample.elapsed) + " s");
        // The samples are times since the start, so only the difference from the last one is run.
        // They must stay in rising order.
        Run(sample.elapsed - elapsed);
        elapsed = sample.elapsed;
        EXPECT_NEAR(powers.gameSpeed, sample.speed, 1e-3f);
        EXPECT_NEAR(powers.stoppedClockTime, 5.0f - elapsed, 1e-3f);
        EXPECT_FLOAT_EQ(powers.clockSpeed, 0.5f);
    }
    // The modifier ends after another 0.125 s. The fade then needs about 1/12 s, so the power is
    // gone within this run.
    Run(0.25f);
    EXPECT_EQ(Running("slow"), nullptr) << "ended, its fade run out";
    EXPECT_FLOAT_EQ(powers.gameSpeed, 1.0f);
    EXPECT_FLOAT_EQ(powers.stoppedClockTime, 0.0f);
}

TEST_F(PowerUpManagerTest, AClockAdditionIsMadeOnceAndEndsTheModifier)
{
    Load("<power name=\"plus\"><time_mod addClock=\"2.5\"/></power>");
    ASSERT_NE(Activate("plus"), nullptr);
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(recorded.addedTime, 2.5f);
    EXPECT_EQ(Running("plus"), nullptr) << "nothing left to run or fade";
    // A second update shows that the time is not added again; the recorded value is a sum and
    // would read 5 if it were.
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(recorded.addedTime, 2.5f);
}

TEST_F(PowerUpManagerTest, AWaveModifierJumpsBackOnlyFromALaterWave)
{
    Load("<power name=\"back\"><wave_mod length=\"3\" waveOveride=\"3\"/></power>");
    struct Case
    {
        int32_t wave;
        bool jumps;
    };
    // Waves 8 and 4 lie past the override of 3 and jump. Wave 3 is the override itself and wave 2
    // comes before it, so both stay: the modifier never moves the game forward.
    for (const Case& c : {Case{8, true}, Case{4, true}, Case{3, false}, Case{2, false}})
    {
        SCOPED_TRACE("from wave " + std::to_string(c.wave));
        powers.Reset(0);
        waves.waveCount[0] = c.wave;
        Activate("back");
        if (c.jumps)
            EXPECT_LE(waves.waveCount[0], 3);
        else
            EXPECT_EQ(waves.waveCount[0], c.wave);
    }
}

TEST_F(PowerUpManagerTest, AWaveModifiersEndJumpsToWaveFiveOnlyFromANegativeWaveAtOrAboveItsOverride)
{
    struct Case
    {
        int32_t waveOveride;
        int32_t wave;
        int32_t mode;
        bool jumps;
    };
    // The first case meets every condition and each later one breaks one of them: the wave is
    // below the override, the override is above the wave, the mode is not arcade, or the wave is
    // not negative.
    const Case cases[] = {
        {-5, -1, kArcade, true}, {-5, -6, kArcade, false}, {3, -1, kArcade, false}, {-5, -1, 6, false},
        {-5, 2, kArcade, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.waveOveride) + " at " + std::to_string(c.wave) + " mode " +
                     std::to_string(c.mode));
        game_work.gameMode = c.mode;
        waves.waveCount[0] = c.wave;
        // The modifier is built by hand and End is called directly, so no power, list or start
        // jump can affect the wave count.
        WaveModifier modifier;
        modifier.waveOveride = c.waveOveride;
        modifier.End();
        if (c.jumps)
            EXPECT_GE(waves.waveCount[0], 4);
        else
            EXPECT_EQ(waves.waveCount[0], c.wave);
    }
}

TEST_F(PowerUpManagerTest, AWaveModifiersOverridesGoInFrontOnceAndLeaveAtItsEnd)
{
    Load("<power name=\"frenzy\" single=\"true\"><wave_mod length=\"2\" fruitMultiplyer=\"2.5\">"
         "<OverideProbability percentageChance=\"50\" types=\"kiwi\"/></wave_mod></power>");
    std::vector<OverideProbability>& list = waves.GetOverrideList(0);
    list.clear();
    list.emplace_back();
    // A recognisable chance marks the entry that was there before the power, so the test can tell
    // that the right one is left at the end.
    list.back().percentageChance = 7;

    Activate("frenzy");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front().percentageChance, 50);
    // The type names in the list are resolved to fruit type indices by the time the override is in
    // use.
    EXPECT_EQ(list.front().resolvedTypes, std::vector<int32_t>{TypeOf("kiwi")});
    Activate("frenzy"); // a refresh adds none
    EXPECT_EQ(list.size(), 2u);

    waves.fruitAllowance = 1.0f;
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(waves.fruitAllowance, 2.5f);
    // Together with the step of 0.1 s this passes the length of 2 s, so the modifier ends and
    // takes out its own entry only.
    Run(2.0f);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().percentageChance, 7);
    list.clear();
}

TEST_F(PowerUpManagerTest, AFruitTypeModifierTurnsLooseFruitIntoItsTypeSparingTheExempt)
{
    // The exempt list holds a space after the comma and a type that does not exist. Neither may
    // keep the kiwi from being spared.
    Load("<power name=\"bananas\"><fruitType_mod length=\"2\" type=\"banana\" exempt=\"kiwi, melon\"/></power>"
         "<power name=\"nothing\"><fruitType_mod length=\"2\" type=\"melon\"/></power>");
    Fruit* apple = waves.SpawnFruit(1, TypeOf("apple"), nullptr, 0);
    Fruit* kiwi = waves.SpawnFruit(1, TypeOf("kiwi"), nullptr, 0);
    Fruit* sliced = waves.SpawnFruit(1, TypeOf("apple"), nullptr, 0);
    Fruit* cutting = waves.SpawnFruit(1, TypeOf("apple"), nullptr, 0);
    ASSERT_TRUE(apple != nullptr && kiwi != nullptr && sliced != nullptr && cutting != nullptr);
    // These two fruits have the same type as the loose apple and differ only in state: one is
    // sliced, the other has a split under way. The modifier must leave both alone.
    sliced->sliced = 1;
    cutting->splitTimer = 0.5f;

    // A type no fruit has does nothing.
    Activate("nothing");
    powers.Update(0.1f);
    EXPECT_EQ(apple->typeIndex, TypeOf("apple"));

    Activate("bananas");
    powers.Update(0.1f);
    EXPECT_EQ(apple->typeIndex, TypeOf("banana"));
    EXPECT_EQ(kiwi->typeIndex, TypeOf("kiwi"));
    EXPECT_EQ(sliced->typeIndex, TypeOf("apple"));
    EXPECT_EQ(cutting->typeIndex, TypeOf("apple"));
}

// ---------------------------------------------------------------------------
// Deferred points and the score filter
// ---------------------------------------------------------------------------

TEST_F(PowerUpManagerTest, DeferredPointsBankOnTheBoardUntilTheFilterIsRehooked)
{
    Load("<power name=\"bank\" single=\"true\"><score_mod length=\"5\">"
         "<multiplier deferPoints=\"true\"/></score_mod></power>");
    MultiplierBoardTask board;
    // The board is a local object, so this pointer has to be cleared before the test returns.
    game_work.multiplierBoard = &board;

    PowerInfo* power = Activate("bank");
    // The filter is installed by the activation itself, before any update, so points scored in the
    // same frame are already held back.
    ASSERT_FALSE(recorded.filter.IsEmpty());
    EXPECT_EQ(power->deferredPoints, 0);
    EXPECT_EQ(recorded.filter.Call(10), 0) << "the points do not reach the score now";
    EXPECT_EQ(recorded.filter.Call(-5), 0);
    EXPECT_EQ(recorded.filter.Call(15), 0);
    // Losses are banked along with gains: 10 - 5 + 15 = 20. The same sum is written to the saved
    // element, under the attribute name deferedPoints.
    EXPECT_EQ(power->deferredPoints, 20);
    EXPECT_EQ(board.score.Get(), 20);
    EXPECT_EQ(board.total.Get(), 40);
    EXPECT_NE(SavedText().find("deferedPoints=\"20\""), std::string::npos) << SavedText();

    // The board paid out and gave the filter back to the power.
    const Pelvane::Delegate1<int, int> before = recorded.filter;
    // Emptying the filter stands in for what the board does when it pays out. The rehook must then
    // hand over a delegate equal to the first one.
    recorded.filter = Pelvane::Delegate1<int, int>();
    EXPECT_TRUE(powers.RehookScoreFilter());
    EXPECT_TRUE(recorded.filter == before);

    // Once the power ends the default filter is back, and stays so.
    powers.EndTimedPowers();
    EXPECT_TRUE(recorded.filter.IsEmpty());
    // With no banking power running there is nothing to hook, so the call returns false and leaves
    // the filter as it is.
    EXPECT_FALSE(powers.RehookScoreFilter());
    EXPECT_TRUE(recorded.filter.IsEmpty());
    game_work.multiplierBoard = nullptr;
}

// ---------------------------------------------------------------------------
// Effects
// ---------------------------------------------------------------------------

TEST_F(PowerUpManagerTest, NamedEffectsRunTheirOwnLengthAndANamelessOneIsIgnored)
{
    Load("<effect name=\"blitz_1\"/><effect name=\"blitz_2\" length=\"0.5\"/><effect length=\"3\"/>");
    EXPECT_TRUE(powers.StartNamedEffect(Hash("blitz_1")));
    EXPECT_TRUE(powers.StartNamedEffect(Hash("blitz_2")));
    // Starting an effect that already runs adds a second copy, unlike a single power, so three are
    // running afterwards.
    EXPECT_TRUE(powers.StartNamedEffect(Hash("blitz_2")));
    EXPECT_FALSE(powers.StartNamedEffect(Hash("void")));
    ASSERT_EQ(powers.GetRunningNamedEffects().size(), 3u);

    // Without a length it goes after its first update.
    powers.Update(0.1f);
    ASSERT_EQ(powers.GetRunningNamedEffects().size(), 2u);
    EXPECT_EQ(powers.GetRunningNamedEffects()[0]->name, "blitz_2");

    // A time scale of 0 leaves the step as it is.
    waves.timeScale = 0.0f;
    powers.Update(0.1f);
    ASSERT_EQ(powers.GetRunningNamedEffects().size(), 2u);
    // Two steps of 0.1 s from 0.5 s leave 0.3 s. The second was taken at a time scale of 0, which
    // must not become a division by zero.
    EXPECT_NEAR(powers.GetRunningNamedEffects()[0]->remaining, 0.3f, 1e-5f);
    // The step is divided by the time scale: 0.4 / 2 = 0.2, so 0.3 s falls to 0.1 s. The next step
    // of the same size ends both copies.
    waves.timeScale = 2.0f;
    powers.Update(0.4f);
    EXPECT_NEAR(powers.GetRunningNamedEffects()[0]->remaining, 0.1f, 1e-5f);
    powers.Update(0.4f);
    EXPECT_TRUE(powers.GetRunningNamedEffects().empty());
}

TEST_F(PowerUpManagerTest, TintsFadeInHoldAndFadeOutAndMultiplyPerTint)
{
    HudControlList& hud = hudControls.emplace();
    game_work.hudControls = &hud;
    Load("<power name=\"dim\"><time_mod length=\"10\"/><effect>"
         "<tint timeStart=\"1.0\" timeEnd=\"0\" transitionTime=\"0.5\" tint=\"0.5\"/></effect></power>"
         "<power name=\"pair\"><wave_mod/><effect><tint tint=\"2.0\"/><tint tint=\"0.5,0.25\" hudTint=\"1\"/>"
         "</effect></power>");
    Activate("dim");
    struct Sample
    {
        float elapsed;
        float factor;
    };
    // The weight rises over 0.5 s, holds, and falls over the last 0.5 s.
    const Sample samples[] = {{0.25f, 0.75f}, {0.5f, 0.5f}, {5.0f, 0.5f}, {9.75f, 0.75f}};
    float elapsed = 0.0f;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE("at " + std::to_string(sample.elapsed) + " s");
        Run(sample.elapsed - elapsed);
        elapsed = sample.elapsed;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(hud.backgroundTint[i], sample.factor, 1e-3f);
            EXPECT_NEAR(hud.sharedTint[i], sample.factor, 1e-3f) << "\"tint\" sets both";
        }
    }

    // Two tints at full weight: each factor held to 0..1 before the product.
    powers.Reset(0);
    Activate("pair");
    powers.Update(0.1f);
    EXPECT_FLOAT_EQ(hud.backgroundTint[0], 0.5f);
    // The tint of 2 is held to 1 first, so the product is 1 * 0.25. Multiplying before limiting
    // would give 0.5.
    EXPECT_FLOAT_EQ(hud.backgroundTint[1], 0.25f);
    EXPECT_FLOAT_EQ(hud.backgroundTint[2], 0.25f) << "a missing component repeats the one before";
    // The second tint names its own hudTint of 1, which replaces its tint value for the shared
    // colour, so only the background darkens.
    EXPECT_FLOAT_EQ(hud.sharedTint[0], 1.0f);
    powers.Reset(0);
    // The reset itself puts the tints back to 1; no update has to follow.
    EXPECT_FLOAT_EQ(hud.backgroundTint[0], 1.0f);
}

TEST_F(PowerUpManagerTest, ASoundPlaysOnceOrFromItsStartUntilTheEffectGoes)
{
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    // The driver has to be chosen before this call. "null" is OpenAL Soft's silent output, and the
    // last argument of 0 keeps a driver already set in the environment.
    Pelvane::SoundManager::GetInstance().Start();
    auto pool = std::make_unique<GameSoundPool>();
    game_work.soundPool = pool.get();
    // Counts the voices in use that carry the name's hash, so a sound started twice shows as 2.
    auto playing = [&](const char* name) {
        int count = 0;
        for (const GameSoundVoice& voice : pool->voices)
            count += voice.free == 0 && voice.nameHash == Hash(name) ? 1 : 0;
        return count;
    };
    // The sound times are shares of the time left, running from 1 at the start to 0 at the end.
    // With 4 s in all, hum starts when 2 s are left: it is silent after 1 s and heard after 2.5 s.
    Load("<power name=\"tune\"><time_mod length=\"4\"/><effect>"
         "<sound name=\"chime\" timeStart=\"1.0\" timeEnd=\"-1\"/>"
         "<sound name=\"hum\" timeStart=\"0.5\" timeEnd=\"0\"/></effect></power>");
    Activate("tune");
    Run(1.0f);
    EXPECT_EQ(playing("chime"), 1);
    EXPECT_EQ(playing("hum"), 0) << "not before half the time has run";
    Run(1.5f);
    EXPECT_EQ(playing("chime"), 1) << "played once";
    EXPECT_EQ(playing("hum"), 1);
    Run(1.0f);
    EXPECT_EQ(playing("hum"), 1);

    // The power ends: the effect goes and takes its sound with it.
    Run(1.0f);
    EXPECT_EQ(Running("tune"), nullptr);
    EXPECT_EQ(playing("hum"), 0);

    // The order matters: the game lets go of the pool, the pool is destroyed, and only then does
    // the sound system under it shut down.
    game_work.soundPool = nullptr;
    pool.reset();
    Pelvane::SoundManager::GetInstance().Shutdown();
    Pelvane::MixerOutput::SetInstance(nullptr);
}

TEST_F(PowerUpManagerTest, TheWaveTraceTellsOfPowersAndOfEachNewGameSpeed)
{
    Load("<power name=\"slow\"><time_mod length=\"0.5\"><dt_speed dt=\"0.5\"/></time_mod></power>");
    char* text = nullptr;
    size_t size = 0;
    // The stream writes to a growing buffer in memory. Its address and size can be read only after
    // a flush or close, and the buffer must be released with free.
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    WaveTrace trace(out);
    WaveTrace::Set(&trace);
    waves.stepCount = 42;
    // A speed line is written only when the speed differs from the last one traced, so the
    // starting value must be known or the first line could be missing.
    powers.tracedGameSpeed = 1.0f;

    Activate("slow");
    powers.Update(0.25f);
    powers.Update(0.125f); // the same speed: no line
    waves.stepCount = 60;
    powers.Update(0.125f);
    powers.Update(0.125f);
    powers.Update(0.125f);
    // The trace is taken out of use before its stream is closed, so nothing can write to a closed
    // file.
    WaveTrace::Set(nullptr);
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    // The step numbers show when each line was written: the start and the slower speed at step 42,
    // the return to full speed and the end at step 60. The repeated update at speed 0.5 leaves no
    // line.
    EXPECT_EQ(written, "power 42 slow start 0.500\n"
                       "speed 42 0.5000\n"
                       "speed 60 1.0000\n"
                       "power 60 slow end 0.000\n");
}

// ---------------------------------------------------------------------------
// The saved state
// ---------------------------------------------------------------------------

const char* const kSavedList = "<power name=\"long\"><time_mod length=\"8\"/></power>"
                               "<power name=\"untimed\"><wave_mod fruitMultiplyer=\"2\"/></power>"
                               "<power name=\"auto\" automatic=\"true\"><wave_mod/></power>";

TEST_F(PowerUpManagerTest, RestoringOutsideArcadeBringsBackOnlyUntimedPowersThatAreNotAutomatic)
{
    Load(kSavedList);
    // The last name is not in the loaded list and is skipped even in arcade. A time of 0 is valid
    // and belongs to the powers without a length.
    const std::string saved = "<power name=\"long\" time=\"4\" totalTime=\"8\"/>"
                              "<power name=\"untimed\" time=\"0\"/><power name=\"auto\" time=\"0\"/>"
                              "<power name=\"gone\" time=\"1\"/>";
    struct Case
    {
        int32_t mode;
        std::vector<std::string> names;
    };
    // The game's own mode stays arcade throughout, so the results follow the saved mode that is
    // passed in.
    const Case cases[] = {{kArcade, {"long", "untimed", "auto"}}, {1, {"untimed"}}, {5, {"untimed"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("saved mode " + std::to_string(c.mode));
        powers.Reset(0);
        Restore(saved, c.mode);
        EXPECT_EQ(RunningNames(), c.names);
    }
}

TEST_F(PowerUpManagerTest, ARestoredPowerTakesItsTimesAndFadeOrTheFadeOfItsElapsedTime)
{
    Load(kSavedList + std::string("<power name=\"bank\"><score_mod length=\"5\">"
                                  "<multiplier deferPoints=\"true\"/></score_mod></power>"));
    Restore("<power name=\"long\" time=\"7.9\" totalTime=\"8\"/>", kArcade);
    PowerInfo* power = Running("long");
    ASSERT_NE(power, nullptr);
    EXPECT_FLOAT_EQ(power->remaining, 7.9f);
    EXPECT_FLOAT_EQ(power->total, 8.0f);
    // The fade rises by 4 a second from the start: 8 - 7.9 = 0.1 s has run, so it is 0.1 * 4 =
    // 0.4.
    EXPECT_NEAR(power->fade, 0.4f, 1e-4f) << "no \"osa\": the fade of 0.1 s run, not the last number read";

    powers.Reset(0);
    Restore("<power name=\"long\" time=\"3\" osa=\"0.25\"/>", kArcade);
    EXPECT_FLOAT_EQ(Running("long")->total, 3.0f) << "no totalTime: the time";
    EXPECT_FLOAT_EQ(Running("long")->fade, 0.25f);

    // A total below the time left gives no negative fade.
    powers.Reset(0);
    Restore("<power name=\"long\" time=\"6\" totalTime=\"2\"/>", kArcade);
    // The elapsed time would be 2 - 6 = -4 s, so the fade is held at 0.
    EXPECT_FLOAT_EQ(Running("long")->fade, 0.0f);

    // A bank is paid at once.
    powers.Reset(0);
    // The 17 saved points go out through the addScore link during the restore, without waiting for
    // the power to end.
    Restore("<power name=\"bank\" time=\"2\" totalTime=\"5\" deferedPoints=\"17\"/>", kArcade);
    EXPECT_EQ(recorded.scores, std::vector<int32_t>{17});
}

TEST_F(PowerUpManagerTest, ARestoreStartsOnePowerPerDefinitionAndSkipsUnusableTimes)
{
    Load(kSavedList);
    // The first entry for a power wins, so long keeps 2 s and the later two are dropped. None of
    // the four times for untimed is a finite number of 0 or more, so that power is not started at
    // all.
    Restore("<power name=\"long\" time=\"2\"/><power name=\"long\" time=\"3\"/><power name=\"long\" time=\"5\"/>"
            "<power name=\"untimed\" time=\"nan\"/><power name=\"untimed\" time=\"-1\"/>"
            "<power name=\"untimed\" time=\"inf\"/><power name=\"untimed\" time=\"soon\"/>",
            kArcade);
    EXPECT_EQ(RunningNames(), std::vector<std::string>{"long"});
    EXPECT_FLOAT_EQ(Running("long")->remaining, 2.0f);
}

TEST_F(PowerUpManagerTest, SavedPowersReadAndWrittenAgainGiveTheSameTextInAnyNumericLocale)
{
    const std::string longName(100, 'w');
    Load(kSavedList + ("<power name=\"" + longName + "\" single=\"true\"><time_mod length=\"6.5\"/></power>"));
    Activate("untimed");
    Activate("long");
    // Steps of 0.1 s are not exact in binary, so the saved times are not round numbers and the
    // comparison also tests how they are written and read.
    Run(1.5f, 0.1f);
    Activate(longName);
    Run(0.3f, 0.1f);
    const std::string first = SavedText();
    ASSERT_NE(first.find("totalTime=\"8.000000\""), std::string::npos) << first;
    ASSERT_NE(first.find(longName), std::string::npos) << "names are not cut";

    // Reset ends the powers but keeps the loaded definitions, so the restore can find them again.
    // The lambda returns a value, so it cannot use ASSERT and checks the root by hand before using
    // it.
    auto roundTrip = [&](const std::string& text) {
        powers.Reset(0);
        TiXmlDocument document;
        document.Parse(text.c_str());
        EXPECT_NE(document.RootElement(), nullptr);
        if (document.RootElement() != nullptr)
            powers.RestoreRunningPowers(*document.RootElement(), kArcade);
        return SavedText();
    };
    EXPECT_EQ(roundTrip(first), first);

    // In such a locale the C library writes and reads 8,000000 for 8.000000. The object stays
    // alive to the end of the test, so the saving and the restoring below both run under it.
    PelvaneTest::CommaLocale comma;
    // A machine without such a locale can check only the first half, which has already run by this
    // point.
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale here";
    EXPECT_EQ(SavedText(), first);
    EXPECT_EQ(roundTrip(first), first);
}

} // namespace
