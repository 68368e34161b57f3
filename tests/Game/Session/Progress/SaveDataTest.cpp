#include "Game/Session/Progress/SaveData.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/Expression.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/AchievementService.h"
#include "Game/Session/Progress/Leaderboards.h"
#include "Game/Session/Progress/SaveDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Gives the key under which the record files a counter or achievement; the length excludes the
// terminating NUL.
uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// Records what the save data tells the achievements.
class RecordingAchievements : public AchievementService
{
public:
    // Stores the pair the other way round from the arguments, hash first, so that sorting expected
    // pairs orders them by hash.
    void CheckSpecific(int32_t value, uint32_t counterHash) override { checks.emplace_back(counterHash, value); }
    void ReportAchievement(const char* id) override
    {
        // The id is noted before the callback runs, so it is on the list even when the callback
        // queues a further achievement.
        reported.emplace_back(id);
        // Most tests leave the callback empty, and calling an empty std::function would throw.
        if (onAnnounce)
            onAnnounce(id);
    }
    bool ShowUnlockPopup(uint32_t idHash) override
    {
        banners.push_back(idHash);
        return true;
    }

    // Pairs of counter hash and the value passed with it, in call order.
    std::vector<std::pair<uint32_t, int32_t>> checks;
    std::vector<std::string> reported;
    std::vector<uint32_t> banners;
    // Lets a test act on the record from inside an announcement, while Tick is still running.
    std::function<void(const char*)> onAnnounce;
};

class RecordingMenus : public MenuServices
{
public:
    int32_t UnlockItemByCode(uint32_t codeHash) override
    {
        // Keeps every code in call order, so a code unlocked twice would show up twice.
        unlockedItems.push_back(codeHash);
        return 1;
    }
    std::vector<uint32_t> unlockedItems;
};

// The social stand-in: the providers in signedIn report their user signed
// in; scores posted to a board are recorded.
class SocialStandIn : public OnlineServices
{
public:
    bool IsProviderSignedIn(int32_t id) override { return signedIn.count(id) != 0; }
    void SubmitScore(const char* board, int64_t score) override { posted.emplace_back(board, score); }

    // Tests change this set directly; the record learns of a sign-in or sign-out by asking
    // IsProviderSignedIn.
    std::set<int32_t> signedIn;
    std::vector<std::pair<std::string, int64_t>> posted;
};

// Lives outside the fixture because RecordLog is a plain function with no object to write to;
// SetUp empties it for each test.
std::vector<std::string> logLines;

void RecordLog(Pelvane::LogLevel, const char* line)
{
    logLines.emplace_back(line);
}

class SaveDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAchievementService(&achievements);
        SetMenuServices(&menus);
        SetOnlineServices(&social);
        logLines.clear();
        // The old sink is kept so that TearDown can put it back; log lines of later tests would
        // otherwise still go to RecordLog.
        previousSink = Pelvane::SetLogSink(RecordLog);
    }

    void TearDown() override
    {
        Pelvane::SetLogSink(previousSink);
        // The installed pointers lead to members of this fixture, which is destroyed right after
        // TearDown, so they must be withdrawn here.
        SetAchievementService(nullptr);
        ResetSessionServices();
        ResetGameHooks();
        // The hooks test points this at a record on its own stack, which is gone by now. Clearing
        // it here also covers a test that returned early on a failed ASSERT.
        game_work.saveData = nullptr;
    }

    RecordingAchievements achievements;
    RecordingMenus menus;
    SocialStandIn social;
    Pelvane::LogSink previousSink = nullptr;
};

// ----------------------------------------------------------------------------
// Counters, queue refusals, wave counts and day streaks: one row a case,
// each on a fresh record.

struct RecordCase
{
    const char* what;
    std::function<void(SaveData&)> setup;
    // May change the record as well as read it: some cases make the call under test here and
    // return its result.
    std::function<int32_t(SaveData&)> query;
    int32_t expected;
};

// Adds without telling the achievements; the lifetime flag chooses between the lifetime map and
// the map of the running game.
void AddCrit(SaveData& d, int32_t n, bool lifetime)
{
    d.AddValue("crit", Hash("crit"), n, lifetime, false);
}

// Only the distance from this day matters to the streak cases, which use the same day and one, two
// and five days before it.
constexpr int32_t kToday = 20000;

TEST_F(SaveDataTest, RecordCases)
{
    const uint32_t crit = Hash("crit");
    const uint32_t ach = Hash("1first");
    // Some queries fold two facts into one number. State * 10 + queue size gives 10 for unlocked
    // (1) with an empty queue, and would give 11 if the id were queued too. The time case expects
    // 240: a first entry starts at 2.9 s, the 0.5 s tick leaves 2.4 s, and adding 0.5 before the
    // cast rounds the hundredths. In the SetValue cases 10 is asked for while the game map holds
    // 3, so the lifetime map gets 7 and the two together make 10.
    const std::vector<RecordCase> cases = {
        {"a name never counted reads 0", [](SaveData&) {}, [](SaveData& d) { return d.GetValue("crit"); }, 0},
        {"a name never counted is absent", [](SaveData&) {}, [](SaveData& d) { return int32_t(d.HasValue("crit")); },
         0},
        {"crit +1 twice in the game map", [](SaveData& d) { AddCrit(d, 1, false); AddCrit(d, 1, false); },
         [](SaveData& d) { return d.GetValue("crit"); }, 2},
        {"the game counter is gone after ClearGameValues",
         [](SaveData& d) { AddCrit(d, 1, false); AddCrit(d, 1, false); d.ClearGameValues(); },
         [](SaveData& d) { return d.GetValue("crit") + int32_t(d.HasValue("crit")); }, 0},
        {"a lifetime counter of the same name shows after ClearGameValues",
         [](SaveData& d) { AddCrit(d, 5, true); AddCrit(d, 2, false); d.ClearGameValues(); },
         [](SaveData& d) { return d.GetValue("CRIT"); }, 5},
        {"SetValue on the lifetime map of a game-only name answers the game value",
         [](SaveData& d) { AddCrit(d, 3, false); }, [](SaveData& d) { return d.SetValue("crit", 10, true, false); },
         3},
        {"... the lifetime map receives the value minus the game value",
         [](SaveData& d) { AddCrit(d, 3, false); d.SetValue("crit", 10, true, false); },
         [crit](SaveData& d) { return d.lifetimeCounters.at(crit).value; }, 7},
        {"... GetValue still answers the game value",
         [](SaveData& d) { AddCrit(d, 3, false); d.SetValue("crit", 10, true, false); },
         [](SaveData& d) { return d.GetValue("crit"); }, 3},
        {"... until ClearGameValues",
         [](SaveData& d) { AddCrit(d, 3, false); d.SetValue("crit", 10, true, false); d.ClearGameValues(); },
         [](SaveData& d) { return d.GetValue("crit"); }, 7},
        {"RemoveValue erases both maps", [](SaveData& d) { AddCrit(d, 3, false); AddCrit(d, 4, true); },
         [crit](SaveData& d) { d.RemoveValue(crit); return int32_t(d.HasValueByHash(crit)); }, 0},
        {"queueing a queued id again is refused",
         [ach](SaveData& d) { d.QueueAchievement("1first", ach); },
         [ach](SaveData& d) { return int32_t(d.QueueAchievement("1first", ach)); }, 0},
        {"... and leaves its time as it was",
         [ach](SaveData& d) { d.QueueAchievement("1first", ach); d.Tick(0.5f); d.QueueAchievement("1first", ach); },
         [ach](SaveData& d) { return int32_t(d.queuedAchievements.at(ach).time * 100.0f + 0.5f); }, 240},
        {"queueing an unlocked id is refused",
         [ach](SaveData& d) { d.MarkAchievementUnlocked("1first", ach); },
         [ach](SaveData& d) { return int32_t(d.QueueAchievement("1first", ach)); }, 0},
        {"... and it stays unlocked, not queued",
         [ach](SaveData& d) { d.MarkAchievementUnlocked("1first", ach); d.QueueAchievement("1first", ach); },
         [ach](SaveData& d) { return d.GetAchievementState(ach) * 10 + int32_t(d.queuedAchievements.size()); }, 10},
        {"a wave count of 0 becomes -1", [](SaveData& d) { d.waveCounts[2][7] = 0; d.DecrementWaveCounts(); },
         [](SaveData& d) { return d.waveCounts[2][7]; }, -1},
        {"a wave count of -1 stays -1", [](SaveData& d) { d.waveCounts[7][1] = -1; d.DecrementWaveCounts(); },
         [](SaveData& d) { return d.waveCounts[7][1]; }, -1},
        {"a wave count of 3 becomes 2", [](SaveData& d) { d.waveCounts[0][4] = 3; d.DecrementWaveCounts(); },
         [](SaveData& d) { return d.waveCounts[0][4]; }, 2},
        {"a streak whose last game was two days ago is dropped",
         [](SaveData& d) {
             // Index 3 of lastGameDay belongs to the mode whose streak counter is ZEN_days. A gap
             // of two days means one day without a game, which ends the streak.
             d.SetValue("ZEN_days", 6, true, false); d.lastGameDay[3] = kToday - 2; d.ResetBrokenDayStreaks(kToday);
         },
         [](SaveData& d) { return int32_t(d.HasValue("ZEN_days")); }, 0},
        {"a streak whose last game was yesterday is kept",
         [](SaveData& d) {
             // A gap of one day must survive, since today's game can still continue the streak.
             d.SetValue("ZEN_days", 6, true, false); d.lastGameDay[3] = kToday - 1; d.ResetBrokenDayStreaks(kToday);
         },
         [](SaveData& d) { return d.GetValue("ZEN_days"); }, 6},
        {"a streak whose last game was today is kept",
         [](SaveData& d) {
             d.SetValue("ZEN_days", 6, true, false); d.lastGameDay[3] = kToday; d.ResetBrokenDayStreaks(kToday);
         },
         [](SaveData& d) { return d.GetValue("ZEN_days"); }, 6},
        {"another mode's broken streak does not touch this one",
         [](SaveData& d) {
             // The query computes 6 * 10 + 0 = 60; an ARCADE streak that survived would make it
             // 62.
             d.SetValue("ZEN_days", 6, true, false); d.SetValue("ARCADE_days", 2, true, false);
             d.lastGameDay[3] = kToday; d.lastGameDay[2] = kToday - 5; d.ResetBrokenDayStreaks(kToday);
         },
         [](SaveData& d) { return d.GetValue("ZEN_days") * 10 + d.GetValue("ARCADE_days"); }, 60},
    };
    for (const RecordCase& c : cases)
    {
        // A new record for each row, so no counter or queued id carries over from the row before.
        SaveData data;
        c.setup(data);
        EXPECT_EQ(c.query(data), c.expected) << c.what;
    }
}

// None of the expected values is 0, so a member that was merely zeroed would fail here.
TEST_F(SaveDataTest, FreshRecordHoldsTheStartValues)
{
    const SaveData d;
    EXPECT_EQ(d.consecutiveType, -1);
    EXPECT_EQ(d.criticalChance, 70);
    EXPECT_FLOAT_EQ(d.timer, -1.0f);
    EXPECT_FLOAT_EQ(d.shakeMaxTime, 1.0f);
    EXPECT_FLOAT_EQ(d.globalWaveDt, 1.0f);
    EXPECT_EQ(d.goWinner, -1);
    for (int32_t type : d.typesToPickFrom)
        EXPECT_EQ(type, -1);
    for (int32_t type : d.bestComboTypes)
        EXPECT_EQ(type, -1);
}

// Game counters are emptied at each start and their places reused for the
// next game's names, more of them than the record keeps spare, and a removed
// counter's place serves another name: each keeps its own name and value.
TEST_F(SaveDataTest, CounterPlacesReusedOverGamesKeepTheirNamesAndValues)
{
    SaveData d;
    // This lifetime counter stays through all three games, so clearing the game map has to leave
    // it alone.
    d.AddValue("games", Hash("games"), 1, true, false);
    for (int game = 0; game < 3; ++game)
    {
        SCOPED_TRACE(game);
        // The counts are 100, 110 and 120: each game needs the places of the one before and ten
        // more.
        const int count = 100 + 10 * game;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "g" + std::to_string(game) + "_fruit_" + std::to_string(i);
            d.AddValue(name.c_str(), Hash(name.c_str()), i + 1, false, false);
        }
        EXPECT_EQ(d.gameCounters.size(), static_cast<size_t>(count));
        // Checks that key, stored hash and stored name still agree, which a reused place with a
        // leftover name or hash would break.
        for (const auto& [hash, counter] : d.gameCounters)
        {
            EXPECT_EQ(hash, Hash(counter.name.CStr()));
            EXPECT_EQ(counter.nameHash, hash);
        }
        // The last name was added with i + 1, which equals count: in game 2, g2_fruit_119 holds
        // 120.
        EXPECT_EQ(d.GetValue(("g" + std::to_string(game) + "_fruit_" + std::to_string(count - 1)).c_str()), count);
        d.ClearGameValues();
        EXPECT_TRUE(d.gameCounters.empty());
        // Looks up a name that was present a moment ago, so an entry still reachable after the
        // clear would be found.
        EXPECT_FALSE(d.HasValue(("g" + std::to_string(game) + "_fruit_0").c_str()));
    }
    // Frees a place in the lifetime map; "bombs" must then appear as the single entry, with its
    // own name and not that of "games".
    d.RemoveValue(Hash("games"));
    EXPECT_FALSE(d.HasValue("games"));
    d.AddValue("bombs", Hash("bombs"), 4, true, false);
    ASSERT_EQ(d.lifetimeCounters.size(), 1u);
    EXPECT_STREQ(d.lifetimeCounters.begin()->second.name.CStr(), "bombs");
    EXPECT_EQ(d.GetValue("bombs"), 4);
}

// ----------------------------------------------------------------------------
// Achievement notices

TEST_F(SaveDataTest, CounterChangesReachTheAchievementsOnlyWhenAsked)
{
    // The first call does not notify, so 9 is missing from the checks. The second adds 1 and
    // reports the new total of 10, not the step; SetValue then reports 12.
    SaveData d;
    d.AddValue("bombs_hit", Hash("bombs_hit"), 9, true, false);
    d.AddValue("bombs_hit", Hash("bombs_hit"), 1, true, true);
    d.SetValue("bombs_hit", 12, true, true);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {{Hash("bombs_hit"), 10}, {Hash("bombs_hit"), 12}};
    EXPECT_EQ(achievements.checks, expected);
}

TEST_F(SaveDataTest, NotifyAchievementsPassesLifetimeThenGameCountersInHashOrder)
{
    SaveData d;
    const char* names[] = {"crit", "bomb", "games", "score", "dropped", "all"};
    // Even positions go to the lifetime map (crit 1, games 3, dropped 5), odd ones to the game map
    // (bomb 2, score 4, all 6).
    for (int32_t i = 0; i < 6; ++i)
        d.AddValue(names[i], Hash(names[i]), i + 1, i % 2 == 0, false);
    d.NotifyAchievements();

    std::vector<std::pair<uint32_t, int32_t>> lifetime, game;
    for (int32_t i = 0; i < 6; ++i)
        (i % 2 == 0 ? lifetime : game).emplace_back(Hash(names[i]), i + 1);
    // Pairs compare by their first member, so this gives hash order within each map; the game part
    // is then appended behind the lifetime part.
    std::sort(lifetime.begin(), lifetime.end());
    std::sort(game.begin(), game.end());
    lifetime.insert(lifetime.end(), game.begin(), game.end());
    EXPECT_EQ(achievements.checks, lifetime);
}

// Three achievements earned in one frame come out one after the other: the
// first on the next tick, each later one eight ticks of 1/64 s after its
// predecessor left the queue (3.0 - 8/64 is the first time below 2.89).
TEST_F(SaveDataTest, AchievementsQueuedInOneFrameAreAnnouncedInTurn)
{
    SaveData d;
    const char* ids[] = {"1first", "blade_of_dawn", "2third"};
    for (const char* id : ids)
        ASSERT_TRUE(d.QueueAchievement(id, Hash(id)));
    // The entry that finds the queue empty starts at 2.9 s, already close to the 2.89 s mark, so
    // it is announced on the first tick. Those queued behind it start at 3.0 s.
    EXPECT_FLOAT_EQ(d.queuedAchievements.at(Hash(ids[0])).time, 2.9f);
    EXPECT_FLOAT_EQ(d.queuedAchievements.at(Hash(ids[1])).time, 3.0f);

    // Behind the first, equal times leave in hash order.
    std::vector<const char*> order = {ids[0], ids[1], ids[2]};
    // The first keeps its place whatever its hash, because its time is lower; only the two with
    // equal times can change places.
    if (Hash(ids[2]) < Hash(ids[1]))
        std::swap(order[1], order[2]);

    // A power of two is exact in a float, so repeated subtraction from 3.0 adds no rounding error
    // and the frame numbers can be compared exactly.
    constexpr float kDt = 1.0f / 64.0f;
    std::vector<int32_t> announcedAt(3, -1), leftAt(3, -1);
    // The bound only stops a queue that never empties; three turns of about three seconds at 64
    // ticks need fewer than 600 frames.
    for (int32_t frame = 1; frame <= 2000 && !d.queuedAchievements.empty(); ++frame)
    {
        d.Tick(kDt);
        for (size_t i = 0; i < 3; ++i)
        {
            const uint32_t h = Hash(order[i]);
            // Counts banners over the whole run, so a second announcement in a later frame is
            // caught too.
            const size_t banners = std::count(achievements.banners.begin(), achievements.banners.end(), h);
            ASSERT_LE(banners, 1u) << order[i] << " announced twice";
            // Takes only the first frame in which the banner is seen, as the count stays 1 from
            // then on.
            if (banners == 1 && announcedAt[i] < 0)
            {
                announcedAt[i] = frame;
                // Nothing after the first is announced while its predecessor waits.
                if (i > 0)
                {
                    EXPECT_EQ(d.queuedAchievements.count(Hash(order[i - 1])), 0u) << order[i];
                }
            }
            // Looked at after the tick, so this is the frame in which the entry was taken out of
            // the queue.
            if (leftAt[i] < 0 && d.queuedAchievements.count(h) == 0)
                leftAt[i] = frame;
        }
    }
    EXPECT_EQ(announcedAt[0], 1);
    // After seven ticks the time is 3.0 - 7/64 = 2.8906, still above 2.89; the eighth brings it to
    // 2.875. This holds only if a waiting entry does not count down behind its predecessor.
    EXPECT_EQ(announcedAt[1], leftAt[0] + 8);
    EXPECT_EQ(announcedAt[2], leftAt[1] + 8);
    // 2.9 * 64 is 185.6, so the 186th tick is the first to use the time up.
    EXPECT_EQ(leftAt[0], 186); // 2.9 s at 64 ticks a second

    // Ids beginning with a digit go to the achievement provider, others
    // unlock the store item of their hash; every one shows its banner.
    std::vector<std::string> providerIds;
    for (const char* id : order)
        if (id[0] >= '0' && id[0] <= '9')
            providerIds.emplace_back(id);
    EXPECT_EQ(achievements.reported, providerIds);
    EXPECT_EQ(menus.unlockedItems, (std::vector<uint32_t>{Hash("blade_of_dawn")}));
    EXPECT_EQ(achievements.banners, (std::vector<uint32_t>{Hash(order[0]), Hash(order[1]), Hash(order[2])}));
    ASSERT_EQ(d.unlockedAchievements.size(), 3u);
    for (const char* id : ids)
    {
        EXPECT_STREQ(d.unlockedAchievements.at(Hash(id)).id, id);
        // Once unlocked, an entry keeps no remaining time, and its state reads 1.
        EXPECT_EQ(d.unlockedAchievements.at(Hash(id)).time, 0.0f);
        EXPECT_EQ(d.GetAchievementState(Hash(id)), 1);
    }
}

TEST_F(SaveDataTest, AnAchievementEarnedDuringAnAnnouncementWaitsItsTurn)
{
    SaveData d;
    // Queues a second id from within the announcement of the first, so the queue grows while Tick
    // is at work on it.
    achievements.onAnnounce = [&d](const char* id) {
        if (std::strcmp(id, "1first") == 0)
            d.QueueAchievement("2second", Hash("2second"));
    };
    d.QueueAchievement("1first", Hash("1first"));
    d.Tick(1.0f / 64.0f);
    // State 2 means queued, as against 1 for unlocked.
    ASSERT_EQ(d.GetAchievementState(Hash("2second")), 2);
    // The full 3.0 s shows two things: the first entry still counted as being in the queue, and
    // the running tick took nothing off the newcomer, which would then stand at about 2.984.
    EXPECT_FLOAT_EQ(d.queuedAchievements.at(Hash("2second")).time, 3.0f);
    EXPECT_EQ(achievements.banners, (std::vector<uint32_t>{Hash("1first")}));
}

TEST_F(SaveDataTest, AnEntryParkedAt100SecondsIsNeverTaken)
{
    SaveData d;
    d.QueueAchievement("1parked", Hash("1parked"));
    // Set by hand, since queueing itself starts an entry at 2.9 or 3.0 s.
    d.queuedAchievements.at(Hash("1parked")).time = 100.0f;
    for (int32_t i = 0; i < 10; ++i)
        d.Tick(1.0f);
    // Ten seconds of ticks would have left 90 if the entry were counted down.
    EXPECT_FLOAT_EQ(d.queuedAchievements.at(Hash("1parked")).time, 100.0f);
    EXPECT_TRUE(achievements.banners.empty());
}

// Ids must fit the record's 128-byte field with their NUL; longer ones are
// refused with a log line and change nothing.
TEST_F(SaveDataTest, AchievementIdsThatDoNotFitAreRefused)
{
    // 127 characters and the NUL fill the 128 bytes exactly; one more character no longer fits.
    const std::string fits(127, '7');
    const std::string tooLong(128, '7');
    const std::string farTooLong(5000, 'x');
    struct Case
    {
        const char* id;
        bool accepted;
    };
    const Case cases[] = {{fits.c_str(), true}, {tooLong.c_str(), false}, {farTooLong.c_str(), false},
                          {nullptr, false}};
    for (const Case& c : cases)
    {
        const std::string label = c.id == nullptr ? "null" : std::to_string(std::strlen(c.id));
        // A null id has no length to hash, so any number will do as its key.
        const uint32_t h = c.id == nullptr ? 1u : Hash(c.id);
        SaveData d;
        logLines.clear();
        EXPECT_EQ(d.QueueAchievement(c.id, h), c.accepted) << label;
        // A different hash from the queued one, so that the two calls make separate entries and an
        // accepted id gives 1 + 1 = 2.
        EXPECT_EQ(d.MarkAchievementUnlocked(c.id, h + 1), c.accepted) << label;
        EXPECT_EQ(d.queuedAchievements.size() + d.unlockedAchievements.size(), c.accepted ? 2u : 0u) << label;
        // A refusal must leave a log line and an accepted id must leave none.
        EXPECT_EQ(logLines.empty(), c.accepted) << label;
        if (c.accepted)
        {
            EXPECT_STREQ(d.queuedAchievements.at(h).id, c.id);
        }
    }
}

// ----------------------------------------------------------------------------
// Score posting through the social stand-in

TEST_F(SaveDataTest, UnpostedScoresReachTheirBoardsAfterOneSecondSignedIn)
{
    SaveData d;
    // Modes 0 to 2 have something to post; 0 and the negative score are not to be sent.
    d.unpostedScores[0] = 120;
    d.unpostedScores[1] = 5;
    d.unpostedScores[2] = 40;
    d.unpostedScores[3] = 0;
    d.unpostedScores[5] = -3;
    d.MarkAchievementUnlocked("101", Hash("101"));
    d.MarkAchievementUnlocked("swag_blade", Hash("swag_blade"));
    social.signedIn = {1, 2};

    // Three quarters of a second, just short of the delay; steps of 0.25 add up exactly in a
    // float, so the next tick lands on 1.0.
    for (int32_t i = 0; i < 3; ++i)
        d.Tick(0.25f);
    EXPECT_TRUE(social.posted.empty());
    EXPECT_EQ(d.unpostedScores[0], 120);

    d.Tick(0.25f);
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"CLASSIC_SCORES", 120}, {"0", 5}, {"ARCADE_SCORES", 40}};
    EXPECT_EQ(social.posted, expected);
    // A posted score is set back to 0, which keeps it from being sent again, while the negative
    // one below stays as it was.
    for (int32_t mode : {0, 1, 2, 3})
        EXPECT_EQ(d.unpostedScores[mode], 0) << mode;
    EXPECT_EQ(d.unpostedScores[5], -3);
    // Both providers finished their delay in this frame: the unlocked
    // provider achievements are reported once, item codes not at all.
    EXPECT_EQ(achievements.reported, (std::vector<std::string>{"101"}));

    // A score that turns up after the posting has to wait: two more seconds signed in do not send
    // it.
    d.unpostedScores[3] = 77;
    for (int32_t i = 0; i < 8; ++i)
        d.Tick(0.25f);
    EXPECT_EQ(social.posted.size(), 3u) << "posting happens once per sign-in";
    EXPECT_EQ(achievements.reported.size(), 1u);

    // Signing out and in again starts a new delay.
    social.signedIn.clear();
    // One tick with nobody signed in, so that the record notices the sign-out before the next
    // provider appears.
    d.Tick(0.25f);
    // Provider 64 also brings the scores out, so the 77 left waiting is posted after its own full
    // second.
    social.signedIn = {64};
    for (int32_t i = 0; i < 4; ++i)
        d.Tick(0.25f);
    ASSERT_EQ(social.posted.size(), 4u);
    EXPECT_EQ(social.posted.back(), (std::pair<std::string, int64_t>{"ZEN_SCORES", 77}));
}

TEST_F(SaveDataTest, ProviderOneAloneReportsAchievementsButPostsNoScores)
{
    SaveData d;
    d.unpostedScores[0] = 50;
    d.MarkAchievementUnlocked("101", Hash("101"));
    social.signedIn = {1};
    // A full second, so the delay is over and the missing scores are due to the provider, not to
    // the time.
    for (int32_t i = 0; i < 4; ++i)
        d.Tick(0.25f);
    EXPECT_TRUE(social.posted.empty());
    EXPECT_EQ(achievements.reported, (std::vector<std::string>{"101"}));
    // The score is kept, not dropped, when no provider that takes scores is there.
    EXPECT_EQ(d.unpostedScores[0], 50);
}

// Whichever sign-in finishes its delay last reports the unlocked
// achievements; the one still waiting holds the other back.
TEST_F(SaveDataTest, UnlockedAchievementsAreReportedOnceWhenProvidersSignInApart)
{
    const std::pair<int32_t, int32_t> orders[] = {{1, 2}, {2, 1}, {64, 1}};
    for (const auto& [first, second] : orders)
    {
        SaveData d;
        achievements.reported.clear();
        d.MarkAchievementUnlocked("101", Hash("101"));
        social.signedIn = {first};
        // Gives the first provider a lead of half a second: it reaches 1.0 s two ticks later, when
        // the second stands at 0.5 s. Six ticks then take the second past its delay as well, and a
        // report by each would give two entries.
        d.Tick(0.5f);
        social.signedIn.insert(second);
        for (int32_t i = 0; i < 6; ++i)
            d.Tick(0.25f);
        EXPECT_EQ(achievements.reported, (std::vector<std::string>{"101"})) << first << " then " << second;
    }
}

TEST_F(SaveDataTest, ClearGameValuesPostsTheLifetimeAllOnlyOnceSignedIn)
{
    SaveData d;
    // The two maps hold different amounts under one name, so the posted 300 shows that the
    // lifetime value is sent, neither 12 nor the sum 312.
    d.AddValue("all", Hash("all"), 300, true, false);
    d.AddValue("all", Hash("all"), 12, false, false);

    d.ClearGameValues();
    EXPECT_TRUE(social.posted.empty()) << "nobody signed in";

    social.signedIn = {2};
    d.Tick(0.5f);
    // The clear before this emptied the game map, so the game counter is added again to give each
    // attempt the same starting point.
    d.AddValue("all", Hash("all"), 12, false, false);
    d.ClearGameValues();
    EXPECT_TRUE(social.posted.empty()) << "still within the delay";

    // The second half second completes the delay, and the next clear is the first that may post.
    d.Tick(0.5f);
    d.AddValue("all", Hash("all"), 12, false, false);
    d.ClearGameValues();
    EXPECT_EQ(social.posted, (std::vector<std::pair<std::string, int64_t>>{{"TOTAL_FRUIT_SCORE", 300}}));
}

// ----------------------------------------------------------------------------
// The end of a game: night counter and day streaks. Day numbers are a true
// count of days: 30 and 31 December 2024 and 1 January 2025 follow each
// other (a count that forgets the leap day would make 31 December and
// 1 January the same day).

constexpr int32_t kDec30 = 739250;
constexpr int32_t kDec31 = kDec30 + 1;
constexpr int32_t kJan1 = kDec30 + 2;

TEST_F(SaveDataTest, DayStreaksFollowTheTrueDayCount)
{
    struct Case
    {
        const char* what;
        int32_t lastDay;
        int32_t streak; // 0: no counter yet
        int32_t today;
        int32_t expected;
    };
    // Traced with the day numbers: last 739251 and today 739252 differ by one, so 4 becomes 5. A
    // last day of 739250 is two back and starts again at 1, a difference of 0 leaves 4, and a last
    // day later than today also starts again at 1.
    const Case cases[] = {
        {"31 Dec then 1 Jan continues the streak", kDec31, 4, kJan1, 5},
        {"30 Dec then 1 Jan breaks it", kDec30, 4, kJan1, 1},
        {"a second game on the same day keeps it", kJan1, 4, kJan1, 4},
        {"the first streak starts at 1", 0, 0, kJan1, 1},
        {"the day after a first game", kDec31, 0, kJan1, 1},
        {"a clock set back breaks it", kJan1, 4, kDec31, 1},
    };
    for (const Case& c : cases)
    {
        SaveData d;
        d.lastGameDay[5] = c.lastDay;
        // A streak of 0 creates no counter at all, so these rows begin with the name absent.
        if (c.streak != 0)
            d.SetValue("VS_ZEN_days", c.streak, true, false);
        // Noon, which is outside the hours of the night counter.
        d.RecordNormalEnd(5, 12, c.today);
        EXPECT_EQ(d.GetValue("VS_ZEN_days"), c.expected) << c.what;
        // The streak has to be in the lifetime map, because the game map is emptied between games.
        EXPECT_TRUE(d.lifetimeCounters.count(Hash("VS_ZEN_days"))) << c.what;
        // Only the mode that was played gets a new last day; the others keep their 0.
        for (int32_t mode = 0; mode < kGameModeCount; ++mode)
            EXPECT_EQ(d.lastGameDay[mode], mode == 5 ? c.today : 0) << c.what;
    }

    // Before a save or after a load: the same days decide.
    SaveData d;
    d.SetValue("CLASSIC_days", 3, true, false);
    d.SetValue("ARCADE_days", 3, true, false);
    // Index 0 goes with CLASSIC_days and was played the day before, so it stays; index 2 goes with
    // ARCADE_days and is two days back, so that counter is removed and does not just read 0.
    d.lastGameDay[0] = kDec31;
    d.lastGameDay[2] = kDec30;
    d.ResetBrokenDayStreaks(kJan1);
    EXPECT_EQ(d.GetValue("CLASSIC_days"), 3);
    EXPECT_FALSE(d.HasValue("ARCADE_days"));
}

TEST_F(SaveDataTest, GamesEndedBetweenTwoAndFiveAtNightAreCounted)
{
    SaveData d;
    // Hours on both sides of each limit: 2, 3 and 4 count and 5 no longer does, which makes 3.
    for (int32_t hour : {0, 1, 2, 3, 4, 5, 23})
        d.RecordNormalEnd(0, hour, kJan1);
    EXPECT_EQ(d.lifetimeCounters.at(Hash("games_at_grave_yard_time")).value, 3);
}

TEST_F(SaveDataTest, ModeKeysUseTheSaveNameTable)
{
    // A mode outside the table gives an empty key, not the bare "highscore" that would be the same
    // for every bad mode.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "CLASSIChighscore"}, {4, "VS_CLASSIChighscore"}, {5, "VS_ZENhighscore"},
        {7, "VS_KOBBLETONALLhighscore"}, {8, ""}, {-1, ""},
    };
    for (const auto& [mode, key] : cases)
        EXPECT_STREQ(FormatModeKey("%shighscore", mode).CStr(), key) << mode;
    EXPECT_STREQ(FormatModeKey("wave_counts_%s", 3).CStr(), "wave_counts_ZEN");
}

TEST_F(SaveDataTest, LeaderboardNamesStayInsideTheModeTable)
{
    struct Case
    {
        int32_t mode, index;
        const char* board;
    };
    // The index is added to the mode: 0 with 3 gives the board of mode 3, and 7 with 1 steps past
    // the end to null. A negative index is not applied, so 3 with -4 stays at mode 3. The mode
    // itself must be in range too: -1 with 1 adds up to 0 and still gives null.
    const Case cases[] = {
        {0, 0, "CLASSIC_SCORES"}, {1, 0, "0"}, {2, 0, "ARCADE_SCORES"}, {3, 0, "ZEN_SCORES"},
        {0, 3, "ZEN_SCORES"},     {3, -4, "ZEN_SCORES"}, {7, 0, "0"}, {7, 1, nullptr},
        {8, 0, nullptr},          {-1, 1, nullptr},      {2, 2000000000, nullptr},
    };
    for (const Case& c : cases)
    {
        const char* board = GetLeaderboardName(c.mode, c.index);
        if (c.board == nullptr)
        {
            EXPECT_EQ(board, nullptr) << c.mode << "," << c.index;
        }
        else
        {
            EXPECT_STREQ(board, c.board) << c.mode << "," << c.index;
        }
    }
}

// ----------------------------------------------------------------------------
// Copies and the game task's hooks

class CountedSuperFruit : public SavedSuperFruitState
{
public:
    // Counts the living objects, so a test can tell a real copy from a shared one and see that
    // each is destroyed.
    explicit CountedSuperFruit(int32_t stage) : stage(stage) { ++live; }
    ~CountedSuperFruit() override { --live; }
    std::unique_ptr<SavedSuperFruitState> Clone() const override
    {
        // Goes through the counting constructor. The implicit copy constructor would not raise
        // live, while the destructor would still lower it.
        return std::make_unique<CountedSuperFruit>(stage);
    }
    int32_t stage;
    static int32_t live;
};
int32_t CountedSuperFruit::live = 0;

TEST_F(SaveDataTest, ACopyOwnsItsOwnSuperFruitStates)
{
    {
        SaveData d;
        // One entity with a state and one without, as a copy has to clone the first and leave the
        // second null.
        d.savedEntities.emplace_back();
        d.savedEntities.back().superFruitState = std::make_unique<CountedSuperFruit>(3);
        d.savedEntities.emplace_back();
        SaveData copy = d;
        // One state in the original and one in the copy; the entity without a state adds nothing.
        EXPECT_EQ(CountedSuperFruit::live, 2);
        ASSERT_EQ(copy.savedEntities.size(), 2u);
        EXPECT_NE(copy.savedEntities[0].superFruitState.get(), d.savedEntities[0].superFruitState.get());
        EXPECT_EQ(static_cast<CountedSuperFruit*>(copy.savedEntities[0].superFruitState.get())->stage, 3);
        EXPECT_EQ(copy.savedEntities[1].superFruitState, nullptr);
    }
    // Checked after the inner block, when both records are destroyed: a leaked state would leave a
    // positive count, a double deletion a negative one.
    EXPECT_EQ(CountedSuperFruit::live, 0);
}

TEST_F(SaveDataTest, HooksWorkOnTheRecordOfGameWork)
{
    InstallSaveDataHooks();
    GameHooks& hooks = GetGameHooks();

    // Without a record every hook is harmless.
    hooks.addPlayTime(0.5f);
    hooks.tickSaveData(0.5f);
    SetSaveWinner(2);
    AddSaveCounter("games", 1);
    ResetResultWords();
    hooks.recordNormalEnd(0, 3, kJan1);
    EXPECT_EQ(hooks.bestComboFruitTypes(), 0);
    EXPECT_EQ(ReadSaveCounter("signUpForEmail"), 0);
    // With no record a name reads as 0, so the sum is 0 + 1.
    EXPECT_EQ(EvaluateExpression(Pelvane::AsciiString("games + 1")), 1);

    SaveData d;
    // From here on the hooks work on this local record, which TearDown detaches again.
    game_work.saveData = &d;
    // What the game and its scripts read back: the saved counters, a game
    // counter before a lifetime one of the same name.
    d.SetValue("signUpForEmail", 2, true, false);
    d.AddValue("crit", Hash("crit"), 7, true, false);
    d.AddValue("crit", Hash("crit"), 3, false, false);
    EXPECT_EQ(ReadSaveCounter("signUpForEmail"), 2);
    EXPECT_EQ(ReadSaveCounter("crit"), 3);
    EXPECT_EQ(ReadSaveCounter("absent"), 0);
    // The missing name reads 0 and crit gives 3 * 10 = 30, so both sides hold; the lifetime value
    // 7 would also pass here, which is why ReadSaveCounter checks the 3 on its own.
    EXPECT_EQ(EvaluateExpression(Pelvane::AsciiString("absent == 0 && crit * 10 >= 30")), 1);
    EXPECT_EQ(EvaluateExpression(Pelvane::AsciiString("absent + 4")), 4);
    d.bestComboCount = 4;
    d.goState = 5;
    d.goShowHighScore = 1;
    d.QueueAchievement("1hook", Hash("1hook"));

    hooks.addPlayTime(0.25f);
    hooks.addPlayTime(0.5f);
    // Takes the queued id from 2.9 to 2.4 s, below the announcing mark, so one tick is enough for
    // its banner.
    hooks.tickSaveData(0.5f);
    hooks.setSaveFrameFlag(true);
    AddSaveCounter("games", 2);
    AddSaveCounter("games", 1);
    // Hour 3 lies within the night hours and the mode has no earlier game, so this one call sets
    // the last day and brings both the streak and the night counter to 1.
    hooks.recordNormalEnd(2, 3, kJan1);

    // 0.25 + 0.5 from addPlayTime alone; the half second given to tickSaveData does not count
    // here.
    EXPECT_FLOAT_EQ(d.timeSinceStarfruitSpawn, 0.75f);
    EXPECT_EQ(achievements.banners, (std::vector<uint32_t>{Hash("1hook")}));
    EXPECT_EQ(d.frameFlag, 1);
    // Read straight from the lifetime map, to show that AddSaveCounter files its sum 2 + 1 there.
    EXPECT_EQ(d.lifetimeCounters.at(Hash("games")).value, 3);
    EXPECT_EQ(d.GetValue("ARCADE_days"), 1);
    EXPECT_EQ(d.lastGameDay[2], kJan1);
    EXPECT_EQ(d.GetValue("games_at_grave_yard_time"), 1);
    EXPECT_EQ(hooks.bestComboFruitTypes(), 4);

    SetSaveWinner(2);
    EXPECT_EQ(d.goWinner, 2);
    // Turns 5, 2 and 1 back into -1, -1 and 0, so each of the three fields is seen to change.
    ResetResultWords();
    EXPECT_EQ(d.goState, -1);
    EXPECT_EQ(d.goWinner, -1);
    EXPECT_EQ(d.goShowHighScore, 0);
    hooks.setSaveFrameFlag(false);
    EXPECT_EQ(d.frameFlag, 0);
}

} // namespace

namespace
{

TEST_F(SaveDataTest, TheNetworkOptOutGoesThroughTheSaveDocument)
{
    for (const bool optOut : {true, false})
    {
        SCOPED_TRACE(optOut);
        SaveData written;
        written.SetNetworkOptOut(true);
        // In the second pass this takes back an opt-out already set, so the name must vanish from
        // the text, not merely never have been written.
        written.SetNetworkOptOut(optOut);
        const std::string text = PrintSaveDocument(written);
        EXPECT_EQ(text.find("preferredNetwork") != std::string::npos, optOut);

        SaveData read;
        // Read into a fresh record, so the flag can only come from the text; a result of 0 means
        // it was read.
        ASSERT_EQ(ReadSaveDocument(reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<uint32_t>(text.size()), read),
                  0);
        EXPECT_EQ(read.GetNetworkOptOut(), optOut);
    }
}

} // namespace
