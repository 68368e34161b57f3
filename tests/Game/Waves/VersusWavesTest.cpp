// The waves of online versus: the sequence both devices build from one
// seed (mirrored pairs, closing entries, shared fruit, the fill's draws),
// the owners it hands out, the catch-up of a trailing player, the wave
// exchange (resends, answers, the opponent's time, giving up after 15 s of
// silence) and two wave managers playing one game over a wire that delays,
// loses and duplicates messages.
#include "WaveWorldFixture.h"

#include "Game/Waves/VersusMatch.h"
#include "support/Fakes/LossyMatchPair.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int32_t kVersus = 6;
constexpr float kStep = WaveManager::kStep;

// Waves 0 to 2 are drawn (waits 1.5, 2.5 and 3 s), wave 3 closes the
// game four times over, wave 4 ends it.
const char* const kList = R"(<defaults beforeDelay="0.5" waitForEntities="false"/>
<WaveInfo chance="10"><Spawn type="apple,banana" min="2" max="4" delay="0.2"/><NextWaveDelay wait="1.5"/></WaveInfo>
<WaveInfo chance="6"><Spawn type="kiwi,bomb" min="3" max="5" delay="0.1"/><NextWaveDelay wait="2.5"/></WaveInfo>
<WaveInfo chance="5"><Spawn type="apple,kiwi" min="5" max="7" delay="0.15"/><NextWaveDelay wait="3.0"/></WaveInfo>
<WaveInfo chance="0"><Spawn type="banana" min="4" max="4"/><NextWaveDelay wait="1.0"/></WaveInfo>
<WaveInfo chance="0"><Spawn type="apple" min="6" max="6"/><NextWaveDelay wait="2.0"/></WaveInfo>
)";

// The score board and countdown of one side.
struct Board : GameAppServices
{
    int32_t GetScore(int32_t player) override { return player >= 0 && player < 3 ? scores[player] : 0; }
    bool GetTimerRemaining(float& seconds) override
    {
        seconds = remaining;
        return true;
    }
    void SetTimerRemaining(float seconds) override { remaining = seconds; }

    int32_t scores[3] = {};
    float remaining = WaveManager::kVersusGameSeconds;
};

// Each entry as its wave index followed by its owners.
std::vector<std::vector<int32_t>> Describe(const VersusSequence& list)
{
    std::vector<std::vector<int32_t>> out;
    for (const VersusSequenceEntry& entry : list)
    {
        std::vector<int32_t> row{entry.waveIndex};
        row.insert(row.end(), entry.owners.begin(), entry.owners.end());
        out.push_back(row);
    }
    return out;
}

// The first seed from `from` on whose first percentage draw is at most 59
// (low) or above it.
uint64_t SeedWithFirstPercentage(bool low, uint64_t from = 1)
{
    for (uint64_t seed = from;; ++seed)
    {
        Pelvane::RandomGenerator probe;
        probe.Seed(seed);
        if ((WaveRandom::Percentage(probe) <= 59) == low)
            return seed;
    }
}

class VersusWavesTest : public WaveWorldTest
{
protected:
    void SetUp() override
    {
        WaveWorldTest::SetUp();
        game_work.gameMode = kVersus;
        SetGameAppServices(&board);
        LoadList(waves, kList);
    }

    void TearDown() override
    {
        // A match the test left in play goes before its wire does.
        if (VersusMatch::GetMatch() != nullptr)
            VersusMatch::EndMatch("", false, false);
        WaveWorldTest::TearDown();
    }

    void LoadList(WaveManager& manager, const std::string& body)
    {
        WriteText(WaveListFileName(kVersus),
                  "<?xml version=\"1.0\"?>\n<waveManagerFile>\n" + body + "</waveManagerFile>\n");
        manager.modes[kVersus].Clear();
        ASSERT_TRUE(ReadWaveList(WaveListFileName(kVersus), kVersus, manager.modes[kVersus]));
    }

    static VersusSequence Build(WaveManager& manager, uint64_t seed)
    {
        manager.generator.Seed(seed);
        manager.BuildVersusWaveSequence();
        return manager.versusSequence != nullptr ? *manager.versusSequence : VersusSequence{};
    }

    Board board;
};

// ---------------------------------------------------------------------------
// The sequence
// ---------------------------------------------------------------------------

TEST_F(VersusWavesTest, OneSeedBuildsOneSequenceOfMirroredPairsThenTheClosingWaves)
{
    WaveManager other;
    LoadList(other, kList);
    for (uint64_t seed : {1ull, 99ull, 20261216ull})
    {
        SCOPED_TRACE(seed);
        const VersusSequence a = Build(waves, seed);
        const VersusSequence b = Build(other, seed);
        EXPECT_EQ(Describe(a), Describe(b));

        // Pairs of one drawn wave, four closing entries, the last wave.
        const size_t n = a.size();
        ASSERT_GE(n, 7u);
        ASSERT_EQ((n - 5) % 2, 0u);
        for (size_t k = 0; k + 5 < n; k += 2)
        {
            EXPECT_EQ(a[k].waveIndex, a[k + 1].waveIndex);
            EXPECT_LE(a[k].waveIndex, 2);
            ASSERT_EQ(a[k].owners.size(), a[k + 1].owners.size());
            for (size_t i = 0; i < a[k].owners.size(); ++i)
            {
                // The sides are exchanged; shared fruit are added later, to
                // each entry on its own.
                const int32_t first = a[k].owners[i];
                const int32_t second = a[k + 1].owners[i];
                if (first != 3 && second != 3)
                {
                    EXPECT_EQ(first, 3 - second) << "pair " << k << " object " << i;
                }
            }
        }
        for (size_t k = n - 5; k < n - 1; ++k)
            EXPECT_EQ(a[k].waveIndex, 3);
        EXPECT_EQ(a[n - 1].waveIndex, 4);
        for (const VersusSequenceEntry& entry : a)
        {
            for (int32_t owner = 0; owner < 4; ++owner)
                EXPECT_EQ(entry.counts[owner], std::count(entry.owners.begin(), entry.owners.end(), owner));
        }
    }
    // Another seed, another sequence.
    EXPECT_NE(Describe(Build(waves, 1)), Describe(Build(waves, 2)));
}

TEST_F(VersusWavesTest, AWaveLongerThanTheTimeLeftToFillIsDrawnAgain)
{
    LoadList(waves, R"(<WaveInfo chance="10"><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="10"/></WaveInfo>
<WaveInfo chance="10"><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="1.5"/></WaveInfo>
<WaveInfo chance="0"><NextWaveDelay wait="1"/></WaveInfo><WaveInfo chance="0"><NextWaveDelay wait="1"/></WaveInfo>
)");
    bool longTaken = false;
    bool longWasDue = false;
    for (uint64_t seed = 1; seed <= 200; ++seed)
    {
        const VersusSequence list = Build(waves, seed);
        ASSERT_GE(list.size(), 7u);
        // The drawn waves in their order: the second of each pair.
        float left = WaveManager::kVersusFillSeconds;
        for (size_t k = 1; k + 5 < list.size(); k += 2)
        {
            const float wait = waves.modes[kVersus].waves[0][list[k].waveIndex].wait;
            if (wait == 10.0f)
            {
                EXPECT_GE(left, 9.0f) << "seed " << seed;
                longTaken = true;
            }
            longWasDue |= left < 9.0f;
            left -= wait;
        }
        EXPECT_LE(left, 1.0f);
    }
    EXPECT_TRUE(longTaken);
    EXPECT_TRUE(longWasDue);
}

TEST_F(VersusWavesTest, DrawsThatKeepFindingLongWavesEndOnTheShortestOne)
{
    // Only the 30 s wave can be drawn: the fill would draw for ever.
    LoadList(waves, R"(<WaveInfo chance="10"><NextWaveDelay wait="30"/></WaveInfo>
<WaveInfo chance="0"><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="1.5"/></WaveInfo>
<WaveInfo chance="0"><NextWaveDelay wait="2"/></WaveInfo><WaveInfo chance="0"><NextWaveDelay wait="2"/></WaveInfo>
)");
    const VersusSequence list = Build(waves, 5);
    // 27 s of 1.5 s waves, each twice, then the closing five.
    ASSERT_EQ(list.size(), 2u * 18u + 5u);
    for (size_t k = 0; k + 5 < list.size(); ++k)
        EXPECT_EQ(list[k].waveIndex, 1);
}

TEST_F(VersusWavesTest, AListWithoutAShortWaveIsRefusedAtLoad)
{
    struct Case
    {
        const char* what;
        const char* body;
        bool used;
    };
    const Case cases[] = {
        {"no wave waits 2 s or less",
         R"(<WaveInfo><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="2.5"/></WaveInfo>
<WaveInfo><NextWaveDelay wait="4"/></WaveInfo>)",
         false},
        {"one wave waits exactly 2 s",
         R"(<WaveInfo><Spawn type="apple" min="1" max="1"/><NextWaveDelay wait="2.5"/></WaveInfo>
<WaveInfo><NextWaveDelay wait="2"/></WaveInfo>)",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.emplace();
        WriteText(WaveListFileName(kVersus),
                  std::string("<?xml version=\"1.0\"?>\n<waveManagerFile>\n") + c.body + "</waveManagerFile>\n");
        for (WaveModeList& list : waves.modes)
            list.Clear();
        waves.Init();
        game_work.gameMode = kVersus;
        EXPECT_EQ(!waves.modes[kVersus].waves[0].empty(), c.used);
        EXPECT_EQ(log->Contains("online versus needs", Pelvane::LogLevel::Error), !c.used);

        // Without a usable list a game builds no sequence and throws nothing.
        waves.versusSequence.reset();
        waves.generator.Seed(3);
        EXPECT_EQ(waves.StartNextWave(0) >= 0, c.used);
        EXPECT_EQ(waves.versusSequence != nullptr, c.used);
    }
}

TEST_F(VersusWavesTest, TheGamesOwnListCanFillASequence)
{
    std::ifstream file(std::string(KIVASTOREL_DATA_DIR) + "/" + WaveListFileName(kVersus));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    WriteText(WaveListFileName(kVersus), text.str());
    waves.modes[kVersus].Clear();
    ASSERT_TRUE(ReadWaveList(WaveListFileName(kVersus), kVersus, waves.modes[kVersus]));
    EXPECT_TRUE(WaveManager::HasShortVersusWave(waves.modes[kVersus].waves[0]));
    EXPECT_GE(Build(waves, 42).size(), 7u);
}

TEST_F(VersusWavesTest, AClosingEntryAlternatesItsOwnersFromTheDrawnOne)
{
    // Wave 3 expects four objects.
    ASSERT_EQ(waves.modes[kVersus].waves[0][3].objectEstimate, 4);
    struct Case
    {
        bool startsWithOne;
        std::vector<int32_t> owners;
    };
    for (const Case& c : {Case{true, {1, 2, 1, 2}}, Case{false, {2, 1, 2, 1}}})
    {
        // The entry's first draw: 51 or more starts with owner 1.
        uint64_t seed = 1;
        for (;; ++seed)
        {
            Pelvane::RandomGenerator probe;
            probe.Seed(seed);
            if ((WaveRandom::Percentage(probe) >= 51) == c.startsWithOne)
                break;
        }
        waves.generator.Seed(seed);
        VersusSequence list;
        waves.AppendSequenceEntry(list, 3, true);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].owners, c.owners);
        EXPECT_EQ(list[0].counts[1], 2);
        EXPECT_EQ(list[0].counts[2], 2);
        EXPECT_EQ(list[0].waveIndex, 3);
    }
}

TEST_F(VersusWavesTest, SharedFruitComeAtMostTwiceAnEntryAndAtLeastEverySixthEntry)
{
    int32_t shared = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed)
    {
        const VersusSequence list = Build(waves, seed);
        ASSERT_FALSE(list.empty());
        int32_t without = 0;
        // The last wave is added after the shared fruit.
        for (size_t k = 0; k + 1 < list.size(); ++k)
        {
            const int32_t count = static_cast<int32_t>(std::count(list[k].owners.begin(), list[k].owners.end(), 3));
            EXPECT_LE(count, 2) << "seed " << seed << " entry " << k;
            without = count == 0 ? without + 1 : 0;
            EXPECT_LE(without, 5) << "seed " << seed << " entry " << k;
            shared += count;
        }
        EXPECT_EQ(list.back().counts[3], 0);
    }
    EXPECT_GT(shared, 0);
}

// ---------------------------------------------------------------------------
// Owners and the catch-up
// ---------------------------------------------------------------------------

TEST_F(VersusWavesTest, TheSequencesOwnersComeFirstSeenFromTheLocalPlayer)
{
    struct Case
    {
        int32_t localPlayer;
        std::vector<int32_t> owners;
    };
    for (const Case& c : {Case{1, {1, 2, 3, 1}}, Case{2, {2, 1, 3, 2}}})
    {
        RecordingVersusLink link;
        link.localPlayer = c.localPlayer;
        waves.SetVersusLink(&link);
        waves.versusSequenceEntry = std::make_unique<VersusSequenceEntry>();
        waves.versusSequenceEntry->owners = {1, 2, 3, 1};
        waves.balanceCounter = 0;
        waves.generator.Seed(11);
        const uint64_t state = waves.generator.state;
        std::vector<int32_t> owners;
        for (int i = 0; i < 4; ++i)
            owners.push_back(waves.NextFruitOwner());
        EXPECT_EQ(owners, c.owners);
        // Taken from the entry: no draw, no share counted.
        EXPECT_EQ(waves.generator.state, state);
        EXPECT_EQ(waves.ownerCounts[1] + waves.ownerCounts[2], 0);
        // Used up: the drawn owners follow.
        const int32_t drawn = waves.NextFruitOwner();
        EXPECT_TRUE(drawn == 1 || drawn == 2);
        EXPECT_NE(waves.generator.state, state);
        waves.ownerCounts[1] = waves.ownerCounts[2] = 0;
    }
}

TEST_F(VersusWavesTest, ALeadOfSixOrMoreMayHandOneOfTheLeadersFruitOver)
{
    struct Case
    {
        const char* what;
        int32_t a;
        int32_t b;
        bool lowDraw;
        std::vector<int32_t> owners;
        bool changed;
        int32_t ones; // owner 1 objects after
    };
    const Case cases[] = {
        {"120 to 100, draw up to 59", 120, 100, true, {1, 2, 1, 3}, true, 1},
        {"120 to 100, draw above 59", 120, 100, false, {1, 2, 1, 3}, false, 2},
        {"player 2 leads", 100, 120, true, {1, 2, 1, 3}, true, 3},
        {"a lead of 5", 105, 100, true, {1, 2, 1, 3}, false, 2},
        {"the leader has no fruit here", 120, 100, true, {2, 2, 3}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VersusSequenceEntry entry;
        entry.owners = c.owners;
        for (int32_t owner : c.owners)
            ++entry.counts[owner];
        waves.generator.Seed(SeedWithFirstPercentage(c.lowDraw));
        const uint64_t state = waves.generator.state;
        EXPECT_EQ(waves.BalanceVersusSpawns(entry, c.a, c.b), c.changed);
        EXPECT_EQ(std::count(entry.owners.begin(), entry.owners.end(), 1), c.ones);
        EXPECT_EQ(entry.counts[1], c.ones);
        EXPECT_EQ(entry.counts[1] + entry.counts[2] + entry.counts[3], static_cast<int32_t>(c.owners.size()));
        EXPECT_EQ(std::count(entry.owners.begin(), entry.owners.end(), 3), 1);
        // Below a lead of 6 nothing is drawn.
        if (std::abs(c.a - c.b) < 6)
        {
            EXPECT_EQ(waves.generator.state, state);
        }
    }

    // An entry of 80 of the leader's objects: any of them may go, the last
    // ones too.
    std::set<size_t> moved;
    for (uint64_t seed = 1; seed <= 400; ++seed)
    {
        VersusSequenceEntry entry;
        entry.owners.assign(80, 1);
        entry.owners.push_back(2);
        entry.counts[1] = 80;
        entry.counts[2] = 1;
        waves.generator.Seed(seed);
        if (!waves.BalanceVersusSpawns(entry, 300, 100))
            continue;
        ASSERT_EQ(std::count(entry.owners.begin(), entry.owners.end(), 2), 2);
        ASSERT_EQ(entry.counts[1], 79);
        moved.insert(static_cast<size_t>(std::find(entry.owners.begin(), entry.owners.end(), 2) -
                                         entry.owners.begin()));
    }
    ASSERT_FALSE(moved.empty());
    EXPECT_GE(*moved.rbegin(), 59u);
}

TEST_F(VersusWavesTest, EachWaveStartTakesTheNextEntryUntilTheSequenceIsUsedUp)
{
    RecordingVersusLink link;
    waves.SetVersusLink(&link);
    WaveManager other;
    LoadList(other, kList);
    const VersusSequence expected = Build(other, 77);

    waves.generator.Seed(77);
    for (size_t k = 0; k < expected.size(); ++k)
    {
        ASSERT_EQ(waves.StartNextWave(0), expected[k].waveIndex) << "entry " << k;
        ASSERT_NE(waves.versusSequenceEntry, nullptr);
        // Every object but the bombs takes an owner: the entry holds the
        // wave's estimate.
        EXPECT_EQ(static_cast<int32_t>(waves.versusSequenceEntry->owners.size()),
                  waves.GetCurrentWave(0)->objectEstimate);
    }
    // Used up: the waves are drawn as in the other modes; nothing is built
    // again.
    EXPECT_GE(waves.StartNextWave(0), 0);
    EXPECT_EQ(waves.versusSequenceEntry, nullptr);
    ASSERT_NE(waves.versusSequence, nullptr);
    EXPECT_TRUE(waves.versusSequence->empty());
    EXPECT_EQ(link.sent.size(), expected.size() + 1);
    EXPECT_EQ(link.sent.back().waveNumber, expected.size());
}

// ---------------------------------------------------------------------------
// The exchange at each wave start
// ---------------------------------------------------------------------------

class VersusExchangeTest : public VersusWavesTest
{
protected:
    void SetUp() override
    {
        VersusWavesTest::SetUp();
        waves.SetVersusLink(&link);
        game_work.versusFlags[kVersusPlayStarted] = 1;
        syncs.clear();
        GetGameHooks().trace = [](const char* what, int32_t value) {
            if (std::string(what) == "wave-sync")
                syncs.push_back(value);
        };
    }

    // Steps of spawning for the seconds given.
    void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i)
            waves.UpdateSpawning(kStep, 0);
    }

    RecordingVersusLink link;
    static std::vector<int32_t> syncs;
};

std::vector<int32_t> VersusExchangeTest::syncs;

TEST_F(VersusExchangeTest, AWaveWaitsForTheOpponentsReportAndResendsItsFirstMessage)
{
    board.scores[1] = 40;
    board.remaining = 50.0f;
    waves.generator.Seed(9);
    ASSERT_GE(waves.StartNextWave(0), 0);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].waveNumber, 0u);
    EXPECT_EQ(link.sent[0].score, 40);
    EXPECT_EQ(link.sent[0].timeLeft, 50.0f);
    EXPECT_GE(link.sent[0].nonce, 1u);
    EXPECT_LE(link.sent[0].nonce, 32523u);
    EXPECT_EQ(waves.versusSynchronised, 0);
    EXPECT_EQ(waves.versusWaiting, 1);

    // The score moves on while the opponent is silent: every resend still
    // tells the first message's score and time, the snapshot stays.
    board.scores[1] = 90;
    board.remaining = 49.0f;
    Run(2.5f);
    ASSERT_EQ(link.sent.size(), 3u);
    for (const VersusWavePacket& message : link.sent)
    {
        EXPECT_EQ(message.waveNumber, 0u);
        EXPECT_EQ(message.score, 40);
        EXPECT_EQ(message.timeLeft, 50.0f);
    }
    EXPECT_EQ(waves.ownScore, 40);
    EXPECT_EQ(waves.versusMessagesSent, 3);
    EXPECT_TRUE(LiveFruit().empty());
    EXPECT_EQ(waves.stepHeld, true);
    EXPECT_FALSE(waves.IsWaitingForOpponent());
    Run(1.0f);
    EXPECT_TRUE(waves.IsWaitingForOpponent());
    EXPECT_EQ(waves.GetVersusTimeoutSeconds(), 11);

    // The report: the next step synchronises and takes the opponent's
    // larger time; then the wave throws.
    board.scores[2] = 70;
    waves.OnOpponentWave(0, 55.0f);
    EXPECT_EQ(waves.versusMessagesSent, 0);
    EXPECT_FALSE(waves.IsWaitingForOpponent());
    waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(waves.versusSynchronised, 1);
    EXPECT_EQ(waves.versusWaiting, 0);
    EXPECT_EQ(waves.versusReportReceived, 0);
    EXPECT_EQ(waves.opponentScore, 70);
    EXPECT_EQ(board.remaining, 55.0f);
    EXPECT_EQ(save.timer, 55.0f);
    EXPECT_EQ(syncs, std::vector<int32_t>{0});
    Run(1.0f);
    EXPECT_FALSE(LiveFruit().empty());
    // Resent at 1, 2 and 3 s; nothing once synchronised.
    EXPECT_EQ(link.sent.size(), 4u);
    EXPECT_EQ(link.giveUps, 0);
}

TEST_F(VersusExchangeTest, OnlyATimeTheGameCouldHaveLeftIsTaken)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float reported;
        float after; // the countdown after the synchronisation, from 20
    };
    const Case cases[] = {{30.0f, 30.0f}, {60.9f, 60.9f}, {10.0f, 20.0f}, {0.0f, 20.0f}, {61.0f, 20.0f},
                          {998.0f, 20.0f}, {-5.0f, 20.0f}, {nan, 20.0f}, {inf, 20.0f}};
    waves.generator.Seed(4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reported);
        board.remaining = 20.0f;
        save.timer = 20.0f;
        waves.StartNextWave(0);
        waves.OnOpponentWave(static_cast<uint32_t>(waves.GetWaveCount(0)), c.reported);
        waves.UpdateSpawning(kStep, 0);
        ASSERT_EQ(waves.versusSynchronised, 1);
        EXPECT_EQ(board.remaining, c.after);
        EXPECT_EQ(save.timer, c.after);
    }
}

TEST_F(VersusExchangeTest, AnOpponentRepeatingAWaveThisSideIsPastIsAnsweredOnceASecond)
{
    // This side synchronised wave 2 after sending it with 200 points; wave
    // 1 went out with 100.
    waves.waveCount[0] = 2;
    waves.versusSent = {2, 200, 40.0f};
    waves.versusSentBefore = {1, 100, 45.0f};
    waves.versusSynchronised = 1;
    waves.versusWaiting = 0;
    waves.versusAnswerTimer = 5.0f;

    struct Case
    {
        uint32_t wave;
        float answerTimer; // before the report; -1: as the last left it
        int32_t answered;  // the wave of the answer; -1: none
        int32_t score;
    };
    const Case cases[] = {
        {2, -1.0f, 2, 200}, // it did not get this wave's message
        {2, -1.0f, -1, 0},  // again at once: not answered twice
        {1, 1.5f, 1, 100},  // still waiting for the wave before
        {0, 5.0f, -1, 0},   // older: nothing this side still has
        {3, 5.0f, -1, 0},   // the next wave: a report, not a question
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wave);
        if (c.answerTimer >= 0.0f)
            waves.versusAnswerTimer = c.answerTimer;
        link.sent.clear();
        waves.OnOpponentWave(c.wave, 30.0f);
        if (c.answered < 0)
        {
            EXPECT_TRUE(link.sent.empty());
            continue;
        }
        ASSERT_EQ(link.sent.size(), 1u);
        EXPECT_EQ(link.sent[0].waveNumber, static_cast<uint32_t>(c.answered));
        EXPECT_EQ(link.sent[0].score, c.score);
    }
    // An answer changes nothing of this side's own wave.
    EXPECT_EQ(waves.versusSynchronised, 1);
    EXPECT_EQ(waves.versusWaiting, 0);
    EXPECT_EQ(waves.versusMessagesSent, 0);
}

TEST_F(VersusExchangeTest, TheReportAWaitingSideNeedsIsKeptUntilItIsUsed)
{
    // Waiting at wave 3: the report for 3 stays when one for 4 follows it;
    // a report for 2 is not one this side needs.
    waves.generator.Seed(8);
    for (int i = 0; i < 4; ++i)
        waves.StartNextWave(0);
    ASSERT_EQ(waves.GetWaveCount(0), 3);
    board.scores[2] = 30;
    waves.OnOpponentWave(3, 20.0f);
    board.scores[2] = 35;
    waves.OnOpponentWave(4, 19.0f);
    waves.OnOpponentWave(2, 21.0f);
    EXPECT_EQ(waves.opponentWave, 3);
    EXPECT_EQ(waves.opponentScore, 30);
    waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(waves.versusSynchronised, 1);
    EXPECT_EQ(syncs, std::vector<int32_t>{3});

    // Synchronised, the next wave's report is the one kept.
    waves.OnOpponentWave(4, 19.0f);
    waves.OnOpponentWave(3, 20.0f);
    EXPECT_EQ(waves.opponentWave, 4);
    waves.StartNextWave(0);
    waves.UpdateSpawning(kStep, 0);
    EXPECT_EQ(syncs, (std::vector<int32_t>{3, 4}));
}

TEST_F(VersusWavesTest, FifteenSecondsOfSilenceGiveTheMatchUp)
{
    LossyMatches::LossyWire wire({});
    LossyMatches::LossyMatch& mine = wire.First();
    LossyMatches::LossyMatch& theirs = wire.Second();
    theirs.CreateChannel(VersusMatch::kReliableChannel, true, true);
    theirs.CreateChannel(VersusMatch::kUnreliableChannel, false, false);
    struct Heard
    {
        void OnPacket(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch*, Pelvane::IMultiplayerUser*)
        {
            ids.push_back(packet.GetId());
        }
        std::vector<uint32_t> ids;
    } heard;
    theirs.SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(&heard, &Heard::OnPacket));

    VersusMatch::OnMatchStarted(&mine);
    ASSERT_EQ(VersusMatch::GetMatch(), &mine);
    game_work.versusFlags[kVersusSession] = 1;
    game_work.versusFlags[kVersusPlayStarted] = 1;
    waves.generator.Seed(12);
    waves.StartNextWave(0);

    // The opponent never answers.
    int32_t steps = 0;
    while (VersusMatch::GetMatch() != nullptr && steps < 20 * 60)
    {
        waves.UpdateSpawning(kStep, 0);
        wire.Advance();
        wire.Deliver(theirs);
        ++steps;
    }
    // The quit message still on its way arrives.
    wire.Advance();
    wire.Deliver(theirs);
    const float silence = static_cast<float>(steps) * kStep;
    EXPECT_GT(silence, 15.0f);
    EXPECT_LT(silence, 16.5f);
    // The match is forgotten, left and released, after the quit message
    // went out; the session ended as a time-out.
    EXPECT_EQ(VersusMatch::GetMatch(), nullptr);
    EXPECT_EQ(mine.disconnects, 1);
    EXPECT_EQ(mine.releases, 1);
    EXPECT_EQ(game_work.versusFlags[kVersusSession], 0);
    ASSERT_GE(heard.ids.size(), 16u);
    EXPECT_EQ(heard.ids.back(), VersusQuitPacket::kId);
    for (size_t i = 0; i + 1 < heard.ids.size(); ++i)
        EXPECT_EQ(heard.ids[i], VersusWavePacket::kId);
}

// ---------------------------------------------------------------------------
// Two sides of one game over a bad wire
// ---------------------------------------------------------------------------

// One side of an online game in this process: its wave manager, score
// board, countdown and save data, its trace and its end of the wire. The
// game's code reaches one side at a time: Enter makes it the one.
struct Side
{
    explicit Side(LossyMatches::LossyMatch& match) : match(match)
    {
        link.match = &match;
        match.CreateChannel(VersusMatch::kReliableChannel, true, true);
        match.CreateChannel(VersusMatch::kUnreliableChannel, false, false);
        match.SetPacketReceivedCallback(Pelvane::PacketReceivedCallback(this, &Side::OnPacket));
        waves.SetVersusLink(&link);
        traceFile = std::tmpfile();
        trace.out = traceFile;
    }
    ~Side()
    {
        if (traceFile != nullptr)
            std::fclose(traceFile);
    }

    void Enter()
    {
        current = this;
        SetWaveService(&waves);
        SetGameAppServices(&board);
        WaveTrace::Set(&trace);
        game_work.saveData = &save;
    }

    // What the match's message handling does with a wave message.
    void OnPacket(const Pelvane::NetworkPacket& packet, Pelvane::IMultiplayerMatch*, Pelvane::IMultiplayerUser*)
    {
        std::unique_ptr<VersusPacket> message = VersusPacketFactory::Create(packet);
        if (message == nullptr || message->GetId() != VersusWavePacket::kId)
            return;
        const auto& wave = static_cast<const VersusWavePacket&>(*message);
        board.scores[2] = wave.score;
        waves.OnOpponentWave(wave.waveNumber, wave.timeLeft);
    }

    // The wave and throw lines without their steps; on match player 2's
    // side owners 1 and 2 are swapped back.
    std::vector<std::string> Stream()
    {
        std::fflush(traceFile);
        std::rewind(traceFile);
        std::vector<std::string> lines;
        char buffer[256];
        const bool second = link.GetLocalPlayerNumber() == 2;
        while (std::fgets(buffer, sizeof buffer, traceFile) != nullptr)
        {
            std::istringstream in(buffer);
            std::vector<std::string> words;
            for (std::string word; in >> word;)
                words.push_back(word);
            if (words.size() < 2 || (words[0] != "wave" && words[0] != "throw"))
                continue;
            words.erase(words.begin() + 1);
            if (words[0] == "throw" && second && words.size() > 3 && words[2] != "bomb" &&
                (words[3] == "1" || words[3] == "2"))
                words[3] = words[3] == "1" ? "2" : "1";
            std::string line;
            for (const std::string& word : words)
                line += word + " ";
            lines.push_back(line);
        }
        return lines;
    }

    struct MatchLink : VersusWaveLink
    {
        bool IsMatchOn() override { return true; }
        int32_t GetLocalPlayerNumber() override { return 1 + match->GetState(); }
        bool Send(VersusWavePacket& message) override
        {
            ++sends;
            Pelvane::INetworkPacketChannel* channel = match->GetChannel(VersusMatch::kReliableChannel);
            return channel != nullptr && channel->Send(message);
        }
        void GiveUp() override { ++giveUps; }

        Pelvane::IMultiplayerMatch* match = nullptr;
        int32_t sends = 0;
        int32_t giveUps = 0;
    };

    LossyMatches::LossyMatch& match;
    MatchLink link;
    WaveManager waves;
    Board board;
    SaveData save;
    std::FILE* traceFile = nullptr;
    WaveTrace trace{nullptr};
    std::vector<int32_t> syncs;
    static Side* current;
};

Side* Side::current = nullptr;

TEST_F(VersusWavesTest, TwoSidesPlayTheSameWavesOverALossyWire)
{
    struct Case
    {
        const char* what;
        LossyMatches::WireSettings wire;
    };
    const Case cases[] = {
        {"a clean wire", {3, 0, 0, 0, 1}},
        {"a slow wire that loses a quarter and repeats a fifth", {12, 25, 20, 40, 7}},
        {"a wire that loses half", {5, 50, 10, 90, 2026}},
    };
    GetGameHooks().trace = [](const char* what, int32_t value) {
        if (Side::current != nullptr && std::string(what) == "wave-sync")
            Side::current->syncs.push_back(value);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LossyMatches::LossyWire wire(c.wire);
        Side sides[2] = {Side(wire.First()), Side(wire.Second())};
        for (Side& side : sides)
        {
            side.Enter();
            LoadList(side.waves, kList);
            game_work.gameMode = kVersus;
            side.waves.ResetForNewGame(0);
            // The start handshake: one seed for both, play starts.
            side.waves.generator.Seed(c.wire.seed * 31 + 5);
            game_work.versusFlags[kVersusPlayStarted] = 1;
            side.waves.StartNextWave(0);
        }
        const int32_t length = static_cast<int32_t>(sides[0].waves.versusSequence->size()) + 1;

        // Both sides step in turn; each one's score grows at its own pace.
        int64_t step = 0;
        for (; step < 300 * 60; ++step)
        {
            wire.Advance();
            for (int32_t s = 0; s < 2; ++s)
            {
                Side& side = sides[s];
                side.Enter();
                wire.Deliver(side.match);
                side.board.scores[1] = static_cast<int32_t>(step / (s == 0 ? 6 : 15));
                side.board.remaining -= kStep;
                side.waves.Update(kStep);
                objects.ClearAll();
            }
            // Past the sequence, both sides playing the same wave.
            const WaveManager& a = sides[0].waves;
            const WaveManager& b = sides[1].waves;
            if (a.GetWaveCount(0) >= length + 2 && a.GetWaveCount(0) == b.GetWaveCount(0) &&
                a.versusSynchronised != 0 && b.versusSynchronised != 0)
                break;
        }
        Side::current = nullptr;
        WaveTrace::Set(nullptr);

        // Every wave was synchronised on both sides, once, in order, and
        // both threw the same objects to the same players.
        for (Side& side : sides)
        {
            ASSERT_GE(side.waves.GetWaveCount(0), length + 2);
            ASSERT_GE(side.syncs.size(), static_cast<size_t>(length));
            for (int32_t w = 0; w < static_cast<int32_t>(side.syncs.size()); ++w)
                ASSERT_EQ(side.syncs[w], w);
            EXPECT_EQ(side.link.giveUps, 0);
        }
        const std::vector<std::string> first = sides[0].Stream();
        const std::vector<std::string> second = sides[1].Stream();
        const size_t common = std::min(first.size(), second.size());
        ASSERT_GT(common, static_cast<size_t>(length * 3));
        for (size_t i = 0; i < common; ++i)
            ASSERT_EQ(first[i], second[i]) << "line " << i;
        // The catch-up ran on the same scores on both sides.
        EXPECT_EQ(sides[0].waves.ownScore, sides[1].waves.opponentScore);
        EXPECT_EQ(sides[1].waves.ownScore, sides[0].waves.opponentScore);
        // A bad wire made the sides send again.
        if (c.wire.lossPercent > 0)
        {
            EXPECT_GT(wire.lost, 0);
            EXPECT_GT(sides[0].link.sends + sides[1].link.sends, 2 * (length + 2));
        }
    }
}

} // namespace
