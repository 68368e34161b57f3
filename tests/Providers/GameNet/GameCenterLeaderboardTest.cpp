/*
 * Checks the leaderboard for multiplayer wins against the players stored in weekly.json. The
 * fixture starts the rig and runs one frame, which signs the local player in. A download then goes
 * out with a filter and a page, and its answer arrives in the next frame through a callback that
 * copies the view into plain rows. The tests compare those rows by scope, period, page and rank.
 * The last one shuts the provider down and reads the store again from disk.
 */
#include "GameNetRig.h"
#include "Services/Social/SocialNetworkUser.h"

#include <gtest/gtest.h>

using namespace GameNetTest;

namespace
{

// The fixture's players (weekly.json): the local player has 600 from ten
// days ago; friends a (500, 2 days), b (3 000 000 000, 30 days), c (700, 6
// days), d (300, 8 days), e "Twin" (900, 20 hours), f "Twin" (400, 3 hours);
// a stranger s has 10 000 from an hour ago.
const char* const kA = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
const char* const kB = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";
const char* const kC = "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3";
const char* const kD = "d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4";
const char* const kE = "e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5e5";
const char* const kF = "f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6f6";
const char* const kS = "99999999999999999999999999999999";

// Holds copies of the texts, because the entries are read from a view that OnScores releases
// before the test looks at anything.
struct Row
{
    std::string id;
    std::string name;
    int64_t score;
    std::string date;
    std::string rank;
    bool local;
};

// What a download handed to its completion.
struct Heard
{
    // A count rather than a flag, so that a callback fired twice is noticed as well as one that
    // never came.
    int calls = 0;
    Pelvane::SocialNetworkErrorType error = Pelvane::SocialNetworkErrorNone;
    std::vector<Row> rows;

    // The view is used without a null check, even when code reports an error, so a failed download
    // must still bring a view, with no entries in it.
    void OnScores(Pelvane::SocialNetworkErrorType code, Pelvane::ILeaderboardView* view)
    {
        ++calls;
        error = code;
        rows.clear();
        for (int i = 0; i < view->GetEntryCount(); ++i)
        {
            const Pelvane::LeaderboardEntry* entry = view->GetEntry(i);
            rows.push_back(Row{entry->user->GetId(), entry->user->GetDisplayName(), entry->score,
                               entry->GetField(GameCenterLeaderboard::kDateField),
                               entry->GetField(GameCenterLeaderboard::kRankField), entry->user->IsLocal()});
        }
        // The release comes last, since the loop above reads the entries through the view.
        view->Release();
    }

    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (const Row& row : rows)
            ids.push_back(row.id);
        return ids;
    }
};

class GameCenterLeaderboardTest : public ::testing::Test
{
protected:
    GameCenterLeaderboardTest() : rig("", "weekly.json")
    {
        rig.Initialise();
        rig.Frame();
    }

    // Null when the board is missing or is of another class, which the first test rules out.
    GameCenterLeaderboard* Board()
    {
        return dynamic_cast<GameCenterLeaderboard*>(rig.provider->GetLeaderboard("MULTIPLAYER_WINS"));
    }

    // The callback keeps the address of the local heard, so the answer has to arrive inside the
    // one frame run here, before the function returns.
    Heard Download(bool friendsOnly, int days, bool addFriends = false, int page = 1, int count = 25)
    {
        Heard heard;
        Pelvane::LeaderboardFilter filter;
        filter.friendsOnly = friendsOnly;
        filter.periodDays = days;
        filter.addFriendsWithoutScore = addFriends;
        EXPECT_EQ(Board()->RequestScores(filter, page, count, Pelvane::LeaderboardCallback(&heard, &Heard::OnScores)),
                  0);
        // An answer given from within RequestScores would reach callers before they are ready for
        // it; it has to wait for a frame.
        EXPECT_EQ(heard.calls, 0) << "heard before the next frame";
        rig.Frame();
        EXPECT_EQ(heard.calls, 1);
        return heard;
    }

    Rig rig;
};

TEST_F(GameCenterLeaderboardTest, TheBoardIsTheNetworksNameOfMultiplayerWins)
{
    ASSERT_NE(Board(), nullptr);
    EXPECT_STREQ(Board()->GetBoardName(), "versus_wins");
}

TEST_F(GameCenterLeaderboardTest, EachScopeAndPeriodPicksItsRowsBestFirst)
{
    struct Case
    {
        bool friendsOnly;
        int days;
        std::vector<std::string> ids;
    };
    for (const Case& c : {
             // Seven days keeps e (900), c (700), a (500) and f (400) and drops b, d and the local
             // player, whose scores are 30, 8 and 10 days old. With 0 or -1 days there is no age
             // limit, and the local player's 600 ranks among the friends.
             Case{true, 7, {kE, kC, kA, kF}},
             Case{true, 1, {kE, kF}},
             Case{true, 0, {kB, kE, kC, kLocalId, kA, kF, kD}},
             Case{true, -1, {kB, kE, kC, kLocalId, kA, kF, kD}},
             Case{false, 1, {kS, kE, kF}},
             Case{false, 7, {kS, kE, kC, kA, kF}},
             Case{false, 0, {kB, kS, kE, kC, kLocalId, kA, kF, kD}},
         })
    {
        SCOPED_TRACE(std::to_string(c.friendsOnly) + " " + std::to_string(c.days));
        const Heard heard = Download(c.friendsOnly, c.days);
        EXPECT_EQ(heard.error, Pelvane::SocialNetworkErrorNone);
        EXPECT_EQ(heard.Ids(), c.ids);
        // Ranks count within the filtered list: e is first among friends this week, though b and s
        // beat it on the whole board.
        for (size_t i = 0; i < heard.rows.size(); ++i)
            EXPECT_EQ(heard.rows[i].rank, std::to_string(i + 1));
    }
}

TEST_F(GameCenterLeaderboardTest, TheWeeklyPageAddsFriendsWithoutAScore)
{
    // Friends b and d follow the ranked rows. The local player's score is also too old, but the
    // player isn't added this way.
    const Heard heard = Download(true, 7, true);
    ASSERT_EQ(heard.Ids(), (std::vector<std::string>{kE, kC, kA, kF, kB, kD}));
    EXPECT_EQ(heard.rows[0].score, 900);
    EXPECT_EQ(heard.rows[0].date, std::to_string(kNow - 20 * 3600));
    EXPECT_EQ(heard.rows[1].name, "Thirteenchars");
    EXPECT_EQ(heard.rows[2].name, "Tenletters");
    // Friends whose scores are older than the week: score 0, no rank, no date.
    for (size_t i : {4u, 5u})
    {
        EXPECT_EQ(heard.rows[i].score, 0);
        EXPECT_EQ(heard.rows[i].rank, "");
        EXPECT_EQ(heard.rows[i].date, "");
    }
    EXPECT_EQ(heard.rows[4].name, "Elevenchars");
    EXPECT_EQ(heard.rows[5].name, "Ünïcødé 名前");
}

TEST_F(GameCenterLeaderboardTest, ScoresBeyond32BitsAndTwinAliasesStayApart)
{
    const Heard heard = Download(true, 0);
    ASSERT_EQ(heard.rows.size(), 7u);
    // 3 000 000 000 is above 2 147 483 647, the largest signed 32-bit number, so a narrowing
    // anywhere on the way would show here.
    EXPECT_EQ(heard.rows[0].score, 3000000000LL);
    EXPECT_EQ(heard.rows[0].date, std::to_string(kNow - 30 * 86400));
    EXPECT_EQ(heard.rows[1].name, "Twin");
    EXPECT_EQ(heard.rows[5].name, "Twin");
    EXPECT_NE(heard.rows[1].id, heard.rows[5].id);
    EXPECT_TRUE(heard.rows[3].local);
    EXPECT_FALSE(heard.rows[1].local);
}

TEST_F(GameCenterLeaderboardTest, PagesHoldTheirRanks)
{
    // Page 2 of three rows skips b, e and c and holds places 4 to 6. Page 4 would begin at the
    // tenth of seven rows, which is an empty page and not an error.
    const Heard second = Download(true, 0, false, 2, 3);
    EXPECT_EQ(second.Ids(), (std::vector<std::string>{kLocalId, kA, kF}));
    EXPECT_EQ(second.rows[0].rank, "4");
    EXPECT_EQ(second.rows[2].rank, "6");
    const Heard beyond = Download(true, 0, false, 4, 3);
    EXPECT_EQ(beyond.error, Pelvane::SocialNetworkErrorNone);
    EXPECT_TRUE(beyond.rows.empty());
}

TEST_F(GameCenterLeaderboardTest, NotSignedInTheDownloadFails)
{
    rig.settings.Parse("gamenet_enabled = 0");
    rig.provider->Connect();
    rig.Frame();
    ASSERT_FALSE(rig.provider->IsSignedIn());
    const Heard heard = Download(true, 7, true);
    // The request itself was accepted with 0 in Download; the failure comes through the callback.
    // SubmitScore refuses at once with 1.
    EXPECT_EQ(heard.error, 2);
    EXPECT_TRUE(heard.rows.empty());
    EXPECT_EQ(Board()->SubmitScore(5), 1);
}

TEST_F(GameCenterLeaderboardTest, ASubmittedBestIsKeptAcrossARestart)
{
    EXPECT_EQ(Board()->SubmitScore(4000000000LL), 0);
    // A lower score is accepted with 0 as well, but it doesn't replace the best one.
    EXPECT_EQ(Board()->SubmitScore(10), 0);
    EXPECT_EQ(Board()->GetBestScore(), 4000000000LL);
    // Not delivered yet when the provider goes: dropped, nothing leaks.
    Heard unheard;
    Board()->RequestScores(Pelvane::LeaderboardFilter(), 1, 25, Pelvane::LeaderboardCallback(&unheard, &Heard::OnScores));
    // The pending callback points at unheard, which lives on this stack, so shutting down has to
    // drop it and not deliver it late.
    rig.manager.Shutdown();
    EXPECT_EQ(unheard.calls, 0);

    GameNetStore saved(SaveId(), GameNetStore::kFileName);
    ASSERT_TRUE(saved.Load());
    GameNetStore::Score best;
    ASSERT_TRUE(saved.FindScore("versus_wins", kLocalId, best));
    EXPECT_EQ(best.score, 4000000000LL);
    EXPECT_EQ(best.date, kNow);
    // The local player, six friends and the stranger make eight: the new best took the place of
    // the old 600 instead of adding a row.
    EXPECT_EQ(saved.GetScores("versus_wins").size(), 8u);
    EXPECT_EQ(saved.GetFriends().size(), 6u);
}

} // namespace
