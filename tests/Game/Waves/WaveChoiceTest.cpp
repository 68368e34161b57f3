// The choice of the next wave and the run of a wave, on small wave lists and
// a small fruit list written by the tests: the weighed choice, regrowth,
// excluded tags, the games rule, delays and waits, spawn counts, overrides
// and the arcade power fruit, the end of a wave, and the fruit a special
// fruit rule chose.
#include "WaveWorldFixture.h"

#include "Game/Session/Objects/FruitThrower.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// A game mode here is the index into waves.modes and into save.waveCounts, so these values must
// match the manager's own numbering.
constexpr int32_t kClassic = 0;
constexpr int32_t kArcade = 2;
// The tests count time in whole steps of this length: three of them use up a delay of 0.05 s, so
// changing it changes the step counts expected below.
constexpr float kStep = WaveManager::kStep;

// A rule whose answers the test sets; it counts the chances it got back.
class TestRule : public GlobalProbability
{
public:
    // Read again when a waiting fruit is about to be thrown, so a test can let the rule choose a
    // fruit and then refuse it by clearing the flag in between.
    bool CanSpawn(const GlobalProbabilityContext&) override { return allowed; }
    // The type is written whether or not the rule fires, so only the returned flag says if it
    // counts.
    bool TrySpawn(const GlobalProbabilityContext&, int32_t& type) override
    {
        type = fruitType;
        return fires;
    }
    // Whatever the name suggests, the tests read this call as the chance coming back: they expect
    // it once for a watched fruit that is not thrown and not at all for one that is.
    void OnSpawned() override { ++returned; }

    // With these defaults the rule forbids nothing and never picks a fruit, so a test sets only
    // the answer it is about.
    bool allowed = true;
    bool fires = false;
    int32_t fruitType = 0;
    int32_t returned = 0;
};

// Adds a known fruit list and a known manager state to the wave world. Tests usually go Load,
// PrepareGameCounts, StartNextWave, then UpdateSpawning step by step; Load must come first because
// it also selects the game mode that List() reads.
class WaveChoiceTest : public WaveWorldTest
{
protected:
    // The base world is set up first, then its fruit list is replaced, and the manager is reset
    // last, so each test begins with the new types and an untouched manager.
    void SetUp() override
    {
        WaveWorldTest::SetUp();
        // Our own list: a fourth fruit that carries a power.
        Fruit::UnloadInfo();
        // The frenzy fruit has chance 0 and is the only one with a power; the arcade test brings
        // it in through an override record.
        WriteText("Config/fruitlist.xml",
                  "<?xml version=\"1.0\"?>\n<fruitInfoFile>\n"
                  "<FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/>\n"
                  "<FruitInfo name=\"banana\" score=\"1\" chance=\"10\"/>\n"
                  "<FruitInfo name=\"grape\" score=\"1\" chance=\"10\"/>\n"
                  "<FruitInfo name=\"frenzy\" score=\"1\" chance=\"0\"><power name=\"freeze\" chance=\"1\"/>"
                  "</FruitInfo>\n"
                  "</fruitInfoFile>\n");
        ASSERT_TRUE(Fruit::LoadInfo());
        ResetWaves();
    }

    // The watches tie fruit to rules, so they are dropped before the base fixture takes its world
    // down.
    void TearDown() override
    {
        waves.ruleFruitWatches.clear();
        WaveWorldTest::TearDown();
    }

    // Also used inside loops, so that one case leaves nothing for the next. The power fruit time
    // and the chosen type counts are set after ResetManager, which gives every case the same start
    // for them.
    void ResetWaves()
    {
        ResetManager(waves);
        waves.ruleFruitWatches.clear();
        waves.powerFruitTime = 15.0f;
        for (int32_t p = 0; p < kWavePlayerCount; ++p)
            waves.chosenTypeCount[p] = 1;
    }

    // A fresh world with one test rule loaded.
    TestRule& FreshRule()
    {
        // The watches go with ResetWaves before the objects are cleared, so clearing the old fruit
        // cannot hand a chance back to a rule from an earlier case.
        ResetWaves();
        objects.ClearAll();
        auto owned = std::make_unique<TestRule>();
        // The reference is taken before the move, which leaves the local pointer empty. The
        // manager owns the rule from then on, and the reference is valid only until
        // globalProbabilities is cleared.
        TestRule& rule = *owned;
        waves.globalProbabilities.push_back(std::move(owned));
        return rule;
    }

    // Writes a list of the body's elements and reads it into the mode.
    void Load(const std::string& body, int32_t mode = kClassic)
    {
        // Set before anything is read, because List() picks the mode's waves by this value. A test
        // that loads two modes therefore always sees the one loaded last.
        game_work.gameMode = mode;
        WriteText("WaveManager/test.xml",
                  "<?xml version=\"1.0\"?>\n<waveManagerFile>\n" + body + "</waveManagerFile>\n");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // whatever the mode holds.
        ASSERT_TRUE(ReadWaveList("WaveManager/test.xml", mode, waves.modes[mode]));
        for (int32_t p = 0; p < kWavePlayerCount; ++p)
            for (OverideProbability& record : waves.modes[mode].overrides[p])
                record.ResolveTypes(mode);
    }

    // Looks up the current mode at each call. The reference points into the manager's own list, so
    // writing to currentChance through it changes the odds of the next start.
    std::vector<WaveInfo>& List(int32_t player = 0) { return waves.modes[game_work.gameMode].waves[player]; }

    // Throws one fruit without any wave. A delay of 0 puts it in flight at once; a larger one
    // leaves it waiting to be thrown, which is the difference the waiting tests need. The check
    // does not stop the test, so the result can be null.
    Fruit* Throw(float delay, int32_t owner = 0)
    {
        FruitThrower::Throw entry;
        entry.type = TypeOf("apple");
        entry.velocity = Pelvane::Vector3{0.0f, 5.0f, 0.0f};
        entry.launchDelay = delay;
        entry.owner = owner;
        Fruit* fruit = FruitThrower::ThrowNow(entry);
        EXPECT_NE(fruit, nullptr);
        return fruit;
    }

    // Advances the objects only. Launch delays run down and rules are asked again, but no wave
    // spawns anything, so the number of fruit changes only through the fruit already there.
    void Frame()
    {
        game_work.frameTime = kStep;
        objects.UpdateAll(kStep);
    }

};

// The draw is made over ten times the sum of the chances: 10 + 30 gives 400, and the first wave
// owns the values below 10 * 10 = 100. The wave with waveNo 4 is no candidate at wave count 0 and
// must not add to the sum.
TEST_F(WaveChoiceTest, CandidatesAreWeighedByTheirCurrentChances)
{
    Load(R"(<defaults waveChanceRegrowth="0"/>
            <WaveInfo waveNo="0" chance="10"/><WaveInfo waveNo="0" chance="30"/><WaveInfo waveNo="4"/>)");
    std::set<int32_t> seen;
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        // A count of -1 makes the next start wave number 0 again, the only number these two waves
        // accept.
        waves.waveCount[0] = -1;
        // Refills the chances. With regrowth 0 the wave chosen for the previous seed would
        // otherwise stay at 0 and the sum would no longer be 40.
        waves.PrepareGameCounts();
        waves.generator.Seed(seed);
        // The copy makes the same draw in advance. This works only while the choice is the first
        // thing StartNextWave takes from the generator; a draw added before it would break the
        // prediction.
        Pelvane::RandomGenerator copy = waves.generator;
        const uint32_t r = copy.Below(400);
        const int32_t index = waves.StartNextWave(0);
        ASSERT_EQ(index, r >= 100 ? 1 : 0) << "draw " << r << " of 400";
        EXPECT_EQ(waves.GetCurrentWave(0), &List()[index]);
        EXPECT_EQ(List()[index].currentChance, 0) << "a chosen wave starts over";
        seen.insert(index);
    }
    // Both waves must have come up, so the loop did not pass by testing one side of the limit
    // only.
    EXPECT_EQ(seen.size(), 2u);

    // Every chance spent: the raw draw passes no running total, the first
    // candidate stays.
    for (uint64_t seed = 1; seed <= 20; ++seed)
    {
        // Zeroed again for each seed, so that no chance left from an earlier start can decide the
        // choice.
        List()[0].currentChance = 0;
        List()[1].currentChance = 0;
        waves.waveCount[0] = -1;
        waves.generator.Seed(seed);
        EXPECT_EQ(waves.StartNextWave(0), 0);
    }
}

// With every other chance at 0 the last of the thirty must win, which it can do only if the
// candidate list reaches that far.
TEST_F(WaveChoiceTest, ManyCandidatesHaveNoFixedLimit)
{
    // Thirty waves eligible at once; only the last has a chance left.
    std::string body = R"(<defaults waveChanceRegrowth="0" waveChance="0"/>)";
    for (int i = 0; i < 29; ++i)
        body += "<WaveInfo/>";
    body += R"(<WaveInfo chance="10"/>)";
    Load(body);
    waves.PrepareGameCounts();
    ASSERT_EQ(waves.StartNextWave(0), 29);
    // The address is kept to see whether the second start allocates again. An equal address and
    // thirty entries mean that the list was refilled in place.
    const WaveInfo* const* kept = waves.waveCandidates.data();
    EXPECT_EQ(waves.waveCandidates.size(), 30u);
    // The first start spent this chance and the regrowth is 0, so it is put back by hand to make
    // the same wave win again.
    List()[29].currentChance = 10;
    ASSERT_EQ(waves.StartNextWave(0), 29);
    EXPECT_EQ(waves.waveCandidates.data(), kept) << "the candidate list is reused";
}

// Three names give three chosen types, even though two of them are unknown. A known name keeps its
// place, and each unknown one is filled by a draw.
TEST_F(WaveChoiceTest, FirstCandidateChoosesThePlayersFruitTypes)
{
    Load(R"(<WaveInfo waveNo="0"><ChooseFrom types="banana,no_such,no_such"/></WaveInfo>
            <WaveInfo waveNo="1"><ChooseFrom types="grape"/></WaveInfo>)");
    for (uint64_t seed = 1; seed <= 30; ++seed)
    {
        // Forgets which wave number the types were chosen for. Without this the second seed would
        // start wave 0 again and keep the types of the first.
        waves.chosenTypeWave[0] = -1;
        waves.waveCount[0] = -1;
        waves.generator.Seed(seed);
        waves.StartNextWave(0);
        ASSERT_EQ(waves.chosenTypeCount[0], 3);
        EXPECT_EQ(waves.chosenTypeWave[0], 0);
        EXPECT_EQ(waves.chosenTypes[0][0], TypeOf("banana"));
        EXPECT_NE(waves.chosenTypes[0][1], TypeOf("banana")) << "an unknown name draws a type not chosen before";
        EXPECT_GE(waves.chosenTypes[0][2], 0);
    }
    // A later wave number replaces them; the same one does not.
    waves.StartNextWave(0);
    EXPECT_EQ(waves.chosenTypeCount[0], 1);
    EXPECT_EQ(waves.chosenTypes[0][0], TypeOf("grape"));
    // Puts the count back so that the next start is wave number 1 once more. The impossible type
    // -1 written next serves as a marker: it survives only if the start leaves the chosen types
    // alone.
    waves.waveCount[0] = 0;
    waves.chosenTypes[0][0] = -1;
    waves.StartNextWave(0);
    EXPECT_EQ(waves.chosenTypes[0][0], -1);
}

TEST_F(WaveChoiceTest, ChancesRegrowAfterTheWaveWasChosen)
{
    // Wave 0 is always the one chosen; the others are never candidates and
    // only regrow.
    Load(R"(<WaveInfo waveNo="0" until="forever"/>
            <WaveInfo waveNo="999" chance="10" chanceRegrowth="0.25"/>
            <WaveInfo waveNo="999" chance="10" chanceRegrowth="0.05"/>
            <WaveInfo waveNo="999" chance="10" chanceRegrowth="0"/>)");
    // One row per regrowing wave, one column per start. With a chance of 10, a regrowth of 0.25 is
    // 2.5 but adds 2 a start and stops at 10; 0.05 is only 0.5 but still adds 1; 0 adds nothing.
    const std::vector<std::vector<int32_t>> expected = {
        {2, 4, 6, 8, 10, 10},
        {1, 2, 3, 4, 5, 6},
        {0, 0, 0, 0, 0, 0},
    };
    // The waves begin spent, so each value in the table comes from regrowth alone.
    for (int32_t w = 1; w <= 3; ++w)
        List()[w].currentChance = 0;
    for (size_t start = 0; start < expected[0].size(); ++start)
    {
        ASSERT_EQ(waves.StartNextWave(0), 0);
        for (int32_t w = 1; w <= 3; ++w)
            EXPECT_EQ(List()[w].currentChance, expected[w - 1][start]) << "wave " << w << ", start " << start;
    }
}

TEST_F(WaveChoiceTest, AWaveIsNeverFollowedByOneSharingItsTag)
{
    // A regrowth of 1 gives a chosen wave its full chance back at the next start, so a wave that
    // stays away does so because of its tag and not for lack of chance.
    Load(R"(<defaults waveChanceRegrowth="1"/>
            <WaveInfo excludeTag="big"/><WaveInfo excludeTag="small, big"/><WaveInfo/><WaveInfo excludeTag="small"/>)");
    waves.PrepareGameCounts();
    // For each wave, the waves that share a tag with it, itself included. Wave 1 carries both tags
    // and so rules out 0, 1 and 3, while the untagged wave 2 rules out nothing and may even follow
    // itself.
    const std::vector<std::set<int32_t>> clashes = {{0, 1}, {0, 1, 3}, {}, {1, 3}};
    // Wave counts 0 and 1 start with nothing excluded.
    waves.StartNextWave(0);
    int32_t previous = waves.StartNextWave(0);
    int32_t taggedFollowed = 0;
    for (int32_t start = 0; start < 400; ++start)
    {
        const int32_t next = waves.StartNextWave(0);
        EXPECT_EQ(clashes[previous].count(next), 0u) << previous << " then " << next;
        taggedFollowed += clashes[previous].empty() ? 0 : 1;
        previous = next;
    }
    // Guards against an empty pass: if the untagged wave were chosen nearly every time, the check
    // in the loop would prove nothing.
    EXPECT_GT(taggedFollowed, 50);
}

// The save data holds, for each wave, how many more games it stays out. Choosing the wave writes
// that number, and each counted game start takes one off until it is 0.
TEST_F(WaveChoiceTest, GamesRuleKeepsARareWaveOutOfTheNextGamesOnly)
{
    Load(R"(<WaveInfo waveNo="0" games="2"/><WaveInfo waveNo="0"/>)");
    std::map<int32_t, int32_t>& counts = save.waveCounts[kClassic];
    counts[0] = 0;
    waves.PrepareGameCounts();
    EXPECT_EQ(List()[0].currentChance, 10) << "an entry of 0 leaves the wave in";

    // Chosen once: two games out, back in the third.
    List()[1].currentChance = 0;
    waves.waveCount[0] = -1;
    ASSERT_EQ(waves.StartNextWave(0), 0);
    EXPECT_EQ(counts[0], 2);
    // Without regrowth the wave cannot come back within the game that has just used it.
    EXPECT_EQ(List()[0].regrowthInUse, 0.0f);
    // The entry is tested before it is counted down. It goes 2 to 1 and 1 to 0 with the wave
    // blocked both times, so the second game still has no chance although 0 is already stored; the
    // third finds 0 and gives 10 back.
    const int32_t chances[] = {0, 0, 10, 10};
    const int32_t stored[] = {1, 0, 0, 0};
    for (int32_t game = 0; game < 4; ++game)
    {
        waves.PrepareGameCounts();
        EXPECT_EQ(List()[0].currentChance, chances[game]) << "game " << game + 1;
        EXPECT_EQ(counts[0], stored[game]) << "game " << game + 1;
    }

    // A start that is not counted blocks without counting down; an entry
    // above gamesMax is held to it.
    counts[0] = 9;
    waves.PrepareGameCounts(false);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(List()[0].currentChance, 0);
}

// Covers both numbers the games rule draws: the entry made when the save data has none for the
// wave, and the one stored when the wave is chosen.
TEST_F(WaveChoiceTest, GamesRuleEntriesStayInRange)
{
    struct Case
    {
        const char* attributes;
        int32_t lowest;
        int32_t highest;
    };
    // A new entry is s / 8 plus less than s / 4 (s = gamesMin + gamesMax); a
    // wave chosen stores gamesMin plus less than gamesMax - gamesMin.
    const Case cases[] = {
        {R"(games="1")", 0, 0},
        {R"(games="1" gamesMax="2")", 0, 0},
        {R"(games="3" gamesMax="2")", 0, 0},
        {R"(games="4" gamesMax="12")", 2, 5},
        {R"(games="4" gamesMax="-1")", 1, 2},
    };
    // Runs parallel to the table above, row for row. For 4 and 12 the result is 4 plus 0 to 7, so
    // 12 itself is not reached; where gamesMax is not above gamesMin there is nothing to draw and
    // gamesMin is stored.
    const Case chosen[] = {
        {R"(games="1")", 1, 1},
        {R"(games="1" gamesMax="2")", 1, 1},
        {R"(games="3" gamesMax="2")", 3, 3},
        {R"(games="4" gamesMax="12")", 4, 11},
        {R"(games="4" gamesMax="-1")", 4, 4},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ResetWaves();
        Load(std::string("<WaveInfo ") + cases[i].attributes + "/>");
        for (uint64_t seed = 1; seed <= 100; ++seed)
        {
            // An empty map makes PrepareGameCounts draw a new entry instead of counting down the
            // one of the previous seed.
            save.waveCounts[kClassic].clear();
            waves.generator.Seed(seed);
            waves.PrepareGameCounts();
            const int32_t entry = save.waveCounts[kClassic].at(0);
            ASSERT_GE(entry, cases[i].lowest) << cases[i].attributes;
            ASSERT_LE(entry, cases[i].highest) << cases[i].attributes;
            // A newly drawn entry keeps the wave out of this game even when it is 0, unlike an
            // entry of 0 that was already stored.
            EXPECT_EQ(List()[0].currentChance, 0);

            // The wave's chance is 0 here, but it is the only candidate and is therefore chosen
            // all the same.
            waves.waveCount[0] = -1;
            waves.StartNextWave(0);
            const int32_t games = save.waveCounts[kClassic].at(0);
            ASSERT_GE(games, chosen[i].lowest) << chosen[i].attributes;
            ASSERT_LE(games, chosen[i].highest) << chosen[i].attributes;
        }
    }
}

TEST_F(WaveChoiceTest, HostileNumbersOfAListAreDrawnWithoutWrapping)
{
    // Two chances at the i32 limit: ten times their sum needs 36 bits. The
    // choice still weighs them evenly.
    Load(R"(<defaults waveChanceRegrowth="0"/>
            <WaveInfo waveNo="0" chance="2147483647"/><WaveInfo waveNo="0" chance="2147483647"/>)");
    // Even odds give about 100 of 200 with a spread of about 7, so limits 40 away leave ample
    // room. The seeds are fixed, so the result is the same on every run.
    int32_t second = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        waves.waveCount[0] = -1;
        waves.PrepareGameCounts();
        waves.generator.Seed(seed);
        second += waves.StartNextWave(0) == 1 ? 1 : 0;
    }
    EXPECT_GT(second, 60);
    EXPECT_LT(second, 140);

    // Games at the i32 limit: a new entry is s / 8 plus less than s / 4 of
    // s = 2^32 - 2; a chosen wave stores gamesMin.
    ResetWaves();
    Load(R"(<WaveInfo games="2147483647" gamesMax="2147483647"/>)");
    for (uint64_t seed = 1; seed <= 20; ++seed)
    {
        save.waveCounts[kClassic].clear();
        waves.generator.Seed(seed);
        waves.PrepareGameCounts();
        const int32_t entry = save.waveCounts[kClassic].at(0);
        // s is 4294967294, too large for a signed 32-bit number. An eighth of it is 536870911 and
        // a quarter 1073741823, so even the largest entry, just below 1610612734, fits the stored
        // type.
        EXPECT_GE(entry, 536870911);
        EXPECT_LT(entry, 536870911 + 1073741823);
        waves.waveCount[0] = -1;
        waves.StartNextWave(0);
        EXPECT_EQ(save.waveCounts[kClassic].at(0), INT32_MAX);
    }
}

// The player number is used as an array index, so a value outside 0 to 2 has to be turned away
// before any state is touched.
TEST_F(WaveChoiceTest, PlayersOutsideZeroToTwoAreRefused)
{
    Load(R"(<WaveInfo waveNo="0"><Spawn type="apple" min="1" max="1"/></WaveInfo>)");
    // Started after the load so that only messages of the refused calls are counted: four players
    // times three calls make the 12 expected below.
    log.emplace();
    const int32_t counts[] = {waves.GetWaveCount(0), waves.GetWaveCount(1), waves.GetWaveCount(2)};
    for (int32_t player : {-1, 3, INT32_MAX, INT32_MIN})
    {
        SCOPED_TRACE(player);
        EXPECT_EQ(waves.StartNextWave(player), -1);
        waves.UpdateSpawning(kStep, player);
        EXPECT_FALSE(waves.IsWaitingForObjects(player));
    }
    for (int32_t p = 0; p < kWavePlayerCount; ++p)
        EXPECT_EQ(waves.GetWaveCount(p), counts[p]);
    EXPECT_EQ(objects.CountObjects(0), 0u);
    EXPECT_TRUE(log->Contains("no player 3"));
    EXPECT_EQ(log->Count(), 12);
}

// Spells out how a start turns the attributes of NextWaveDelay into the two timers: the pause
// before the objects and the wait after them.
TEST_F(WaveChoiceTest, DelaysAndWaitsOfANewWave)
{
    struct Case
    {
        const char* wave;
        float heat;
        float before;
        float wait;
    };
    // Without the element the pause is 2 s. The inc already counts on the first wave: 0.5 + 0.25 =
    // 0.75. A given delay of 0.01 is raised to 0.05, while one left out next to a wait gives 0.
    // The heat scales waitSpinc: 1 + 2 * 3 = 7, and 1 - 1 * 5 = -4 is raised to 0.05.
    const Case cases[] = {
        {R"(<WaveInfo/>)", 0.0f, 2.0f, 0.0f},
        {R"(<WaveInfo><NextWaveDelay wait="1"/></WaveInfo>)", 0.0f, 0.0f, 1.0f},
        {R"(<WaveInfo><NextWaveDelay wait="1" delay="0.5" inc="0.25"/></WaveInfo>)", 0.0f, 0.75f, 1.0f},
        {R"(<WaveInfo><NextWaveDelay delay="0.01"/></WaveInfo>)", 0.0f, 0.05f, 0.0f},
        {R"(<WaveInfo><NextWaveDelay wait="1" waitSpinc="2"/></WaveInfo>)", 3.0f, 0.0f, 7.0f},
        {R"(<WaveInfo><NextWaveDelay wait="1" waitSpinc="-1"/></WaveInfo>)", 5.0f, 0.0f, 0.05f},
    };
    for (const Case& c : cases)
    {
        ResetWaves();
        Load(c.wave);
        waves.PrepareGameCounts();
        waves.displayedHeat[0] = c.heat;
        ASSERT_EQ(waves.StartNextWave(0), 0);
        EXPECT_FLOAT_EQ(waves.beforeDelay[0], c.before) << c.wave;
        EXPECT_FLOAT_EQ(waves.waitTimer[0], c.wait) << c.wave;
    }
}

TEST_F(WaveChoiceTest, SpawnCountsAndLaunchCursors)
{
    struct Case
    {
        float min, minInc, max, maxInc, repeat;
        std::set<int32_t> counts;
    };
    // The upper bound is never reached.
    const Case cases[] = {
        {1, 0, 3, 0, 1, {1, 2}},
        {2, 0, 2, 0, 1, {2}},
        {3, 0, 1, 0, 1, {3}},
        {-3, 0, -1, 0, 1, {0}},
        {1, 0.5f, 1, 1.5f, 2, {2, 3}},
    };
    for (const Case& c : cases)
    {
        Spawn spawn;
        spawn.min = c.min;
        spawn.minInc = c.minInc;
        spawn.max = c.max;
        spawn.maxInc = c.maxInc;
        std::set<int32_t> seen;
        // Two hundred draws are enough to see each possible count, so the sets can be compared
        // exactly and not just by range.
        for (int i = 0; i < 200; ++i)
            seen.insert(WaveManager::ChooseSpawnCount(spawn, c.repeat, waves.generator));
        EXPECT_EQ(seen, c.counts) << c.min << ".." << c.max;
    }

    Spawn spawn;
    spawn.typeNames.emplace_back("banana");
    spawn.typeNames.emplace_back("bomb");
    spawn.min = spawn.max = 4;
    spawn.delay = 0.5f;
    spawn.delayInc = 0.25f;
    // A leftover from an earlier run of the same spawn, which StartSpawn has to set back to 0.
    spawn.thrown = 7;
    WaveManager::StartSpawn(spawn, 2.0f, kClassic, waves.generator);
    EXPECT_EQ(spawn.remaining, 4);
    EXPECT_EQ(spawn.total, 4);
    EXPECT_EQ(spawn.thrown, 0);
    // The first launch is due after 0.5 + 0.25 * 2 = 1.0 s. With the delay of -3 below the same
    // sum is -2.5 and is held to 0, so no object is due in the past.
    EXPECT_FLOAT_EQ(spawn.launchCursor, 1.0f);
    EXPECT_EQ(*spawn.typeIndices, (std::vector<int32_t>{TypeOf("banana"), kTypeBomb}));
    spawn.delay = -3.0f;
    WaveManager::StartSpawn(spawn, 2.0f, kClassic, waves.generator);
    EXPECT_FLOAT_EQ(spawn.launchCursor, 0.0f);
}

// Follows one wave through its three stages: the before-delay, the step that hands out the
// objects, and the wait that leads to the next start.
TEST_F(WaveChoiceTest, WaveRunsThroughItsDelayItsObjectsAndItsWait)
{
    Load(R"(<WaveInfo><Spawn type="apple" min="3" max="3" delay="0.5"/>
                <NextWaveDelay wait="0.1" delay="0.05" waitForProcessing="false"/></WaveInfo>)");
    waves.fruitAllowance = 0.0f;
    waves.PrepareGameCounts();
    ASSERT_EQ(waves.StartNextWave(0), 0);
    // Refers to the spawn inside the manager's list, so its counters can be watched while the
    // steps run.
    const Spawn& spawn = List()[0].spawns[0];

    // The before-delay holds the wave for its steps.
    int32_t steps = 0;
    // The limit of 100 turns a wave that never spawns into a failed count instead of an endless
    // loop.
    while (spawn.remaining > 0 && steps < 100)
    {
        waves.UpdateSpawning(kStep, 0);
        ++steps;
    }
    EXPECT_EQ(steps, 4) << "0.05 s of delay, then the step that hands out every object";
    EXPECT_EQ(waves.waitingForObjects[0], 0) << "no wait for processing";
    // In the spawning step the cursor first moves back by one step, and each object then adds its
    // delay of 0.5 s. The three apples are handed out together but are due to be launched one
    // after another.
    EXPECT_FLOAT_EQ(spawn.launchCursor, 0.5f - kStep + 3 * 0.5f);
    EXPECT_NEAR(waves.waitTimer[0], 0.1f - kStep, 1e-6f) << "the wait began in the same step";

    // The wait runs out, then the next wave starts.
    int32_t more = 0;
    // One step of the 0.1 s is already gone. Five more use up the rest, and the sixth starts the
    // next wave.
    while (waves.GetWaveCount(0) == 0 && more < 100)
    {
        waves.UpdateSpawning(kStep, 0);
        ++more;
    }
    EXPECT_EQ(more, 6);
    EXPECT_EQ(waves.GetWaveCount(0), 1);

    // Halted, nothing moves; game over ends the waves.
    waves.halt = 1;
    const float before = waves.beforeDelay[0];
    waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(waves.beforeDelay[0], before);
    waves.halt = 0;
    game_work.gameOver = 1;
    // A hundred steps are far more than this wave's delay and wait together, so an unchanged count
    // shows that the game being over stops new starts.
    for (int i = 0; i < 100; ++i)
        waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(waves.GetWaveCount(0), 1);
}

// A fruit is alive in both cases, so the flag alone decides whether the wait may begin before the
// screen is empty.
TEST_F(WaveChoiceTest, WithoutWaitForProcessingTheWaitBeginsWithTheLastObject)
{
    struct Case
    {
        const char* flags;
        bool waitRuns;
    };
    const Case cases[] = {{R"(waitForProcessing="false")", true}, {"", false}};
    for (const Case& c : cases)
    {
        ResetWaves();
        objects.ClearAll();
        Load(std::string(R"(<WaveInfo><Spawn type="apple" min="2" max="2"/><NextWaveDelay wait="1" )") + c.flags +
             "/></WaveInfo>");
        waves.fruitAllowance = 0.0f;
        Throw(0.0f); // still on screen
        waves.PrepareGameCounts();
        waves.StartNextWave(0);
        waves.UpdateSpawning(kStep, 0);
        EXPECT_EQ(List()[0].spawns[0].remaining, 0);
        // The timer has lost one step if the wait began in the step that handed out the last
        // object. It is untouched if the wave still waits for its objects.
        EXPECT_FLOAT_EQ(waves.waitTimer[0], c.waitRuns ? 1.0f - kStep : 1.0f) << c.flags;
    }
}

// Two flags act differently. Without waitForProcessing nothing is waited for; without
// waitForEntities only objects still to be thrown are. Player 0 waits for fruit of any owner,
// players 1 and 2 only for their own.
TEST_F(WaveChoiceTest, EndOfAWaveWaitsForObjectsAsItsFlagsSay)
{
    struct Case
    {
        const char* what;
        int32_t player;
        const char* flags;
        float delay; // of the one fruit alive; -1 for none
        int32_t owner;
        bool waiting;
    };
    const Case cases[] = {
        {"no wait for processing", 0, R"(waitForProcessing="false")", 1.0f, 0, false},
        {"no wait for entities, a fruit still to be thrown", 0, R"(waitForEntities="false")", 1.0f, 0, true},
        {"no wait for entities, the fruit in flight", 0, R"(waitForEntities="false")", 0.0f, 0, false},
        {"waits for any fruit", 0, "", 0.0f, 2, true},
        {"nothing alive", 0, "", -1.0f, 0, false},
        {"player 1 waits for its own fruit", 1, "", 0.0f, 1, true},
        {"not for the other side's", 1, "", 0.0f, 2, false},
    };
    for (const Case& c : cases)
    {
        ResetWaves();
        objects.ClearAll();
        // The second defaults element drops the restriction to players 1 and 2, so that player 0
        // gets a wave with the same flags.
        Load(std::string(R"(<defaults players="1,2"/><WaveInfo><NextWaveDelay )") + c.flags + "/></WaveInfo>" +
             R"(<defaults/><WaveInfo><NextWaveDelay )" + c.flags + "/></WaveInfo>");
        if (c.delay >= 0.0f)
            Throw(c.delay, c.owner);
        waves.StartNextWave(c.player);
        // Set by hand to stand at the end of a wave without running one. IsWaitingForObjects is
        // more than a query: it clears this flag once nothing is left to wait for, which the last
        // check of the loop confirms.
        waves.waitingForObjects[c.player] = 1;
        EXPECT_EQ(waves.IsWaitingForObjects(c.player), c.waiting) << c.what;
        EXPECT_EQ(waves.waitingForObjects[c.player], c.waiting ? 1 : 0) << c.what;
    }
    waves.waitingForObjects[0] = 0;
    // This fruit would hold the wave if the flag were set, so the answer can come only from the
    // flag.
    Throw(1.0f);
    EXPECT_FALSE(waves.IsWaitingForObjects(0)) << "the flag clear, nothing is waited for";

    // An arcade bomb (owner 5) still to be thrown is waited for too.
    ResetWaves();
    objects.ClearAll();
    Load(R"(<WaveInfo><NextWaveDelay waitForEntities="false"/></WaveInfo>)", kArcade);
    waves.StartNextWave(0);
    waves.SpawnBombs(1, nullptr, 0);
    ASSERT_EQ(LiveBombs().size(), 1u);
    // The case depends on a bomb that has not been thrown yet; one already in flight would not be
    // waited for with this flag.
    ASSERT_GT(LiveBombs()[0]->launchDelay, 0.0f);
    waves.waitingForObjects[0] = 1;
    EXPECT_TRUE(waves.IsWaitingForObjects(0));
}

// Each wave spawns four apples, and used tells how many of them the record replaced. The numbers
// are chosen so that the outcome is all, none or a fixed limit, whatever the generator gives.
TEST_F(WaveChoiceTest, OverridesAreCountedByChanceUseAndLimits)
{
    struct Case
    {
        const char* record;
        int32_t pool;
        uint8_t powerFruitThrown;
        int32_t used;
    };
    // A chance equal to the pool always hits, and a pool of 0 does not disable the record. The
    // limit of 2 in disableWhenPowered switches the record off here, while 1.9 does not. The two
    // PowerAllowance entries close the record themselves and open a dummy element, because the
    // loop appends the closing "/>" to every entry.
    const Case cases[] = {
        {R"(percentageChance="100")", 100, 0, 4},
        {R"(percentageChance="0")", 100, 0, 0},
        {R"(percentageChance="100" perWave="2")", 100, 0, 2},
        {R"(percentageChance="100" waveCount="5")", 100, 0, 0},
        {R"(percentageChance="100" disableWhenPowered="2")", 100, 0, 0},
        {R"(percentageChance="100" disableWhenPowered="1.9")", 100, 0, 4},
        {R"(percentageChance="100"><PowerAllowance allowPercentage="0"/></OverideProbability><X a="")", 100, 0, 0},
        {R"(percentageChance="100"><PowerAllowance allowPercentage="100"/></OverideProbability><X a="")", 100, 0, 4},
        {R"(percentageChance="1")", 1, 0, 4},
        {R"(percentageChance="1")", 1, 6, 0},
        {R"(percentageChance="100")", 0, 0, 4},
    };
    for (const Case& c : cases)
    {
        ResetWaves();
        Load("<defaults overideProbabiltyPool=\"" + std::to_string(c.pool) + "\"/><OverideProbability types=\"grape\" " +
             c.record + "/><WaveInfo><Spawn type=\"apple\" min=\"4\" max=\"4\"/><NextWaveDelay wait=\"5\"/></WaveInfo>");
        waves.fruitAllowance = 0.0f;
        // Set after ResetWaves so that the reset does not undo it. With six power fruit already
        // thrown, the record that was used four times before is not used at all.
        waves.powerFruitThrown = c.powerFruitThrown;
        waves.PrepareGameCounts();
        waves.StartNextWave(0);
        waves.UpdateSpawning(kStep, 0);
        ASSERT_EQ(waves.modes[kClassic].overrides[0].size(), 1u);
        EXPECT_EQ(waves.modes[kClassic].overrides[0][0].used, c.used) << c.record << " pool " << c.pool;
        // A new start sets used back to 0, so the count above is meaningful only while this wave
        // is still the current one.
        EXPECT_EQ(waves.GetWaveCount(0), 0) << "the wave's wait holds the next";
    }
}

// A record with numWaves 2 lives through the first start untouched, drops to 1 at the second and
// is removed at the third. A record without the attribute has -1 and stays.
TEST_F(WaveChoiceTest, OverridesWithAWaveLimitGoAfterTheirWaves)
{
    Load(R"(<OverideProbability types="grape" numWaves="2"/><OverideProbability types="grape"/><WaveInfo/>)");
    std::vector<OverideProbability>& records = waves.modes[kClassic].overrides[0];
    // A nonzero count shows that each start clears the use count of the records.
    for (OverideProbability& record : records)
        record.used = 3;
    waves.StartNextWave(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].numWaves, 2) << "the first wave of a game leaves the limit";
    EXPECT_EQ(records[0].used, 0);
    waves.StartNextWave(0);
    EXPECT_EQ(records[0].numWaves, 1);
    waves.StartNextWave(0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].numWaves, -1);
}

TEST_F(WaveChoiceTest, ArcadePowerFruitIsForcedOnceItsTimeHasCome)
{
    // A pool so large that the override is never drawn by chance.
    Load(R"(<defaults overideProbabiltyPool="1000000"/>
            <OverideProbability types="frenzy" percentageChance="1"/>
            <WaveInfo><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="5"/></WaveInfo>)",
         kArcade);
    // Put below zero so that the intro does not count as still running.
    game_work.introTimer = -1.0f;
    // Stays valid over all three steps because the record has no wave limit and is therefore not
    // removed from the list.
    const OverideProbability& record = waves.modes[kArcade].overrides[0][0];
    waves.powerFruitTime = 12.0f;

    struct Step
    {
        float elapsed;
        uint8_t stage;
        int32_t used;
        const char* thrown;
    };
    // The time is 12 s: at 11.5 s nothing is forced, at 12.5 s the record is used in spite of its
    // tiny chance. At 20 s the next time has already been moved to 35 s or later, so the apple is
    // thrown again while the stage stays at 1.
    const Step steps[] = {{11.5f, 0, 0, "apple"}, {12.5f, 1, 1, "frenzy"}, {20.0f, 1, 0, "apple"}};
    for (const Step& step : steps)
    {
        objects.ClearAll();
        // The game clock counts down, and the elapsed time is measured from 60.9: a timer of 48.4
        // means 12.5 s have passed.
        save.timer = 60.9f - step.elapsed;
        waves.PrepareGameCounts();
        waves.StartNextWave(0);
        waves.UpdateSpawning(kStep, 0);
        EXPECT_EQ(waves.powerFruitStage, step.stage) << step.elapsed << " s";
        EXPECT_EQ(record.used, step.used) << step.elapsed << " s";
        const std::vector<Fruit*> fruit = LiveFruit();
        ASSERT_EQ(fruit.size(), 1u) << step.elapsed << " s";
        EXPECT_EQ(fruit[0]->typeIndex, TypeOf(step.thrown)) << step.elapsed << " s";
    }
    EXPECT_EQ(waves.powerFruitThrown, 1);
    EXPECT_GE(waves.powerFruitTime, 35.0f);
    EXPECT_LT(waves.powerFruitTime, 45.0f);

    // The session's one-shot request forces one in any mode.
    ResetWaves();
    Load(R"(<defaults overideProbabiltyPool="1000000"/><OverideProbability types="grape" percentageChance="1"/>
            <WaveInfo><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="5"/></WaveInfo>)");
    // Works without the arcade clock and for a fruit that has no power. The first forced fruit
    // uses the request up, so it is back at 0 afterwards.
    GetWaveSessionState().powerFruitRequest = 1;
    waves.PrepareGameCounts();
    waves.StartNextWave(0);
    waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(waves.modes[kClassic].overrides[0][0].used, 1);
    EXPECT_EQ(GetWaveSessionState().powerFruitRequest, 0);
}

// A rule counts its chance as spent when it picks a fruit, although the fruit is thrown only
// later. The watch covers that gap and has to end in every case, whether the fruit is thrown,
// refused, removed or left without its rule.
TEST_F(WaveChoiceTest, RuleFruitGivesItsChanceBackWhenNotThrown)
{
    struct Case
    {
        const char* what;
        float delay;
        bool removeFirst;  // removed while waiting
        bool allowed;      // the rule's answer at the throw
        bool unload;       // the rules are unloaded before anything happens
        int32_t returned;
        bool alive;
    };
    // The ten frames below last about 0.17 s. A delay of 0.05 s runs out within them, while 0.5 s
    // does not, so the first fruit is certainly still waiting when it is removed.
    const Case cases[] = {
        {"removed while waiting", 0.5f, true, true, false, 1, false},
        {"thrown when the rule no longer allows it", 0.05f, false, false, false, 1, false},
        {"thrown and allowed", 0.05f, false, true, false, 0, true},
        {"the rule unloaded first", 0.05f, false, false, true, 0, true},
    };
    for (const Case& c : cases)
    {
        TestRule& rule = FreshRule();
        rule.allowed = c.allowed;
        Fruit* fruit = Throw(c.delay);
        ASSERT_NE(fruit, nullptr);
        waves.WatchRuleFruit(*fruit, rule);
        int32_t returned = 0;
        // Destroys the rule, so the reference above is dead from here on. The watch must neither
        // call the rule nor hold the fruit back, which is why the fruit is thrown and stays alive.
        if (c.unload)
            waves.globalProbabilities.clear();
        if (c.removeFirst)
            fruit->Remove(false);
        for (int i = 0; i < 10; ++i)
            Frame();
        // Read only while the rule still exists; after the unload the local 0 stands in for it.
        if (!c.unload)
            returned = rule.returned;
        EXPECT_EQ(returned, c.returned) << c.what;
        EXPECT_EQ(objects.CountObjects(0), c.alive ? 1u : 0u) << c.what;
        // A fruit taken back before its throw was never seen by the player and must not count as
        // missed.
        EXPECT_EQ(game_work.missedThisGame, 0) << c.what;
        EXPECT_TRUE(waves.ruleFruitWatches.empty()) << c.what;
    }

    // A watched fruit that is thrown and later removed gives nothing back.
    TestRule& rule = FreshRule();
    // A delay of 0.02 s is longer than one frame and shorter than two, so the fruit is launched by
    // the second Frame. From then on its chance is spent for good.
    Fruit* fruit = Throw(0.02f);
    waves.WatchRuleFruit(*fruit, rule);
    Frame();
    Frame();
    ASSERT_EQ(fruit->launched, 1);
    fruit->Remove(false);
    EXPECT_EQ(rule.returned, 0);
}

TEST_F(WaveChoiceTest, StartTellsTheAchievementsTheVersusFlowAndTheTrace)
{
    // Static so that the lambda can reach it without a capture. It keeps its value if the test is
    // repeated in the same process, hence the separate reset.
    static int32_t achievementChecks = 0;
    achievementChecks = 0;
    GetWaveHooks().checkWaveAchievements = [](int32_t, int32_t) { ++achievementChecks; };
    RecordingVersusLink link;
    waves.SetVersusLink(&link);

    std::FILE* file = std::fopen(PathOf("trace.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    WaveTrace trace(file);
    WaveTrace::Set(&trace);

    // Mode 5 is a two-player mode, and the list is for players 1 and 2 only. Player 0 therefore
    // has no waves, which the last checks use as the empty list.
    Load(R"(<defaults players="1,2"/><WaveInfo/><WaveInfo waveNo="1"/>)", 5);
    waves.stepCount = 42;
    waves.versusWaitTimer = 3.0f;
    EXPECT_EQ(waves.StartNextWave(1), 0);
    EXPECT_EQ(waves.StartNextWave(2), 0);
    EXPECT_EQ(waves.StartNextWave(2), 1);
    // The trace is detached before its file is closed, so nothing can write to a closed file.
    // Closing also flushes the text, which is read back further down.
    WaveTrace::Set(nullptr);
    std::fclose(file);

    EXPECT_EQ(achievementChecks, 3);
    // Each start sends the wave message, with player 0's wave count (none
    // in the two-player modes).
    ASSERT_EQ(link.sent.size(), 3u);
    for (const VersusWavePacket& message : link.sent)
        EXPECT_EQ(message.waveNumber, static_cast<uint32_t>(-1));
    // A new wave ends a running versus wait: the 3 s set above are gone.
    EXPECT_EQ(waves.versusWaitTimer, 0.0f);
    EXPECT_EQ(waves.waveCounter[2], 2);
    EXPECT_EQ(ReadText("trace.txt"), "wave 42 1 0 0\nwave 42 2 0 0\nwave 42 2 1 1\n");

    // An empty list gives no wave.
    EXPECT_EQ(waves.StartNextWave(0), -1);
    // A failed start leaves no current wave, so callers have to be ready for null.
    EXPECT_EQ(waves.GetCurrentWave(0), nullptr);
}

// A spawn of six may hold at most three bombs as long as it also lists another type. Once the cap
// is reached the remaining objects become fruit, so the total stays at six.
TEST_F(WaveChoiceTest, BombsOfOneSpawnAreCappedAtHalfItsObjects)
{
    struct Case
    {
        const char* types;
        int32_t lowest;
        int32_t highest;
    };
    // Every type a bomb: no cap, and the step ends.
    const Case cases[] = {{"bomb,apple", 0, 3}, {"bomb,bomb", 6, 6}, {"bomb", 6, 6}};
    for (const Case& c : cases)
    {
        int32_t most = 0;
        for (uint64_t seed = 1; seed <= 40; ++seed)
        {
            ResetWaves();
            objects.ClearAll();
            Load(std::string(R"(<WaveInfo><Spawn type=")") + c.types +
                 R"(" min="6" max="6"/><NextWaveDelay wait="5"/></WaveInfo>)");
            waves.generator.Seed(seed);
            waves.PrepareGameCounts();
            waves.StartNextWave(0);
            waves.UpdateSpawning(kStep, 0);
            const int32_t bombs = static_cast<int32_t>(objects.CountObjects(1));
            ASSERT_GE(bombs, c.lowest) << c.types;
            ASSERT_LE(bombs, c.highest) << c.types;
            EXPECT_EQ(bombs + static_cast<int32_t>(objects.CountObjects(0)), 6) << c.types;
            most = std::max(most, bombs);
        }
        // The largest number over all seeds must equal the limit. This shows that the cap is
        // really reached and is not lower than half.
        EXPECT_EQ(most, c.highest) << c.types;
    }
}

TEST_F(WaveChoiceTest, TwoPlayerWavesThrowOnTheirOwnSide)
{
    Load(R"(<defaults players="1,2"/><WaveInfo><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="5"/>
            </WaveInfo>)",
         5);
    for (int32_t player = 1; player <= 2; ++player)
    {
        objects.ClearAll();
        waves.StartNextWave(player);
        waves.UpdateSpawning(kStep, player);
        EXPECT_EQ(Fruit::CountFruits(player, true), 1) << "player " << player;
        // The expression 3 - player gives the opposite side: 2 for player 1 and 1 for player 2.
        EXPECT_EQ(Fruit::CountFruits(3 - player, true), 0) << "player " << player;
        // The list does not turn off waitForProcessing, so after handing out its fruit the wave
        // waits for that side's objects.
        EXPECT_EQ(waves.waitingForObjects[player], 1);
    }
}

// Takes the whole path that the watch test shortens: the wave asks the rule, the rule replaces the
// apple by a grape, and the manager itself sets up the watch.
TEST_F(WaveChoiceTest, RuleChoosesTheFruitAndGetsItsChanceBackWhenNotThrown)
{
    struct Case
    {
        const char* what;
        bool allowed;
        int32_t returned;
        uint32_t alive;
    };
    const Case cases[] = {{"still allowed at the throw", true, 0, 1}, {"no longer allowed", false, 1, 0}};
    for (const Case& c : cases)
    {
        TestRule& rule = FreshRule();
        rule.fires = true;
        rule.fruitType = TypeOf("grape");
        Load(R"(<WaveInfo><Spawn type="apple" min="1" max="1" delay="0.1"/><NextWaveDelay wait="5"/></WaveInfo>)");
        waves.PrepareGameCounts();
        waves.StartNextWave(0);
        waves.UpdateSpawning(kStep, 0);
        ObjectManager::Cursor cursor;
        auto* fruit = static_cast<Fruit*>(objects.GetFirstObject(0, cursor));
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(fruit->typeIndex, TypeOf("grape")) << c.what;
        // Changed only after the fruit was chosen. The rule still allowed it at the spawn, so the
        // refusal can come only from the second question at the throw.
        rule.allowed = c.allowed;
        // Thirty frames are about 0.5 s, well past the launch delay of 0.1 s, so the throw has
        // been decided by the time the results are read.
        for (int i = 0; i < 30; ++i)
            Frame();
        EXPECT_EQ(rule.returned, c.returned) << c.what;
        EXPECT_EQ(objects.CountObjects(0), c.alive) << c.what;
    }
}

} // namespace
