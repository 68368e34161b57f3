// The leaderboard score lists as the start-up makes them: they fetch only
// while the current provider's player is signed in and, on the games
// network, once the player's friends have loaded; a change of the current
// provider empties them; the shutdown destroys them.
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Session/Core/GameWork.h"
#include "support/Fakes/LeaderboardFakes.h"

#include <gtest/gtest.h>

namespace
{

// Runs the process-wide score lists against a fake network whose requests are answered by hand.
// The lists are made in SetUp, before a test installs its network, so whether a fetch may go out
// has to be decided when Fetch is called, not when the lists are created. A test then calls Fetch,
// counts the requests the fake board received and completes one with a page of its own.
class LeaderboardListsSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetOnlineAccount();
        ResetStartupServices();
        ClearStartupCalls();
        game_work.gameMode = 0;
        // The lists live in a singleton, so any left by an earlier test go before the set-up makes
        // new ones.
        lists.DeleteAll();
        GetMenuSetup().CreateLeaderboardLists();
    }

    void TearDown() override
    {
        GetMenuSetup().ReleaseLeaderboardLists();
        SocialRecording::RemoveRecordingNetwork();
        ResetOnlineAccount();
        ResetStartupServices();
        ClearStartupCalls();
    }

    LeaderboardScoreLists& lists = LeaderboardScoreLists::GetInstance();
};

TEST_F(LeaderboardListsSetupTest, ListsFetchOnlyForASignedInPlayerAndOnTheGamesNetworkOnceFriendsHaveLoaded)
{
    const struct
    {
        const char* what;
        int providerId;
        const char* providerName;
        bool signedIn;
        bool friendsLoaded;
        // Whether Fetch should send a request at once. The last row has its friends unloaded like
        // the second, so only the provider can explain why one is asked and the other not.
        bool asked;
    } cases[] = {
        {"games network, friends loaded", 2, "GameCenter", true, true, true},
        {"games network, friends not loaded yet", 2, "GameCenter", true, false, false},
        {"games network, nobody signed in", 2, "GameCenter", false, true, false},
        {"another network: friends do not matter", 1, "Tollamer", true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LeaderboardFakes::Network* network = LeaderboardFakes::InstallNetwork(c.providerId, c.providerName);
        network->SignIn("id-me", "Me", c.friendsLoaded);
        // SignIn sets the friends' state, then this overrides the signed-in state: the third row
        // has loaded friends but no player.
        network->SetSignedIn(c.signedIn);

        LeaderboardScoreList* list = lists.Fetch(0, 3);
        ASSERT_NE(list, nullptr);
        LeaderboardFakes::Board& board = *network->BoardOf("CLASSIC_SCORES");
        ASSERT_EQ(board.requests.size(), c.asked ? 1u : 0u);
        // A refused fetch still gives a list, and it is as unfinished as one waiting for its
        // answer.
        EXPECT_FALSE(list->IsDone());
        if (!c.asked)
            continue;
        EXPECT_EQ(board.requests[0].filter.periodDays, 7);
        auto* page = new LeaderboardFakes::Page();
        // 3000000000 is above the 32-bit signed limit of 2147483647; a score cut to 32 bits would
        // come back as -1294967296.
        page->Add("id-pal", "Pal", 3000000000LL);
        board.Complete(Pelvane::SocialNetworkErrorNone, page);
        EXPECT_TRUE(list->IsDone());
        ASSERT_EQ(list->GetEntryCount(), 1u);
        EXPECT_EQ(list->GetEntry(0)->score, 3000000000LL);
    }
}

TEST_F(LeaderboardListsSetupTest, AChangeOfTheCurrentProviderEmptiesTheListsAndTheShutdownDestroysThem)
{
    LeaderboardFakes::InstallNetwork()->SignIn("id-me", "Me");
    LeaderboardScoreList* list = lists.Fetch(0, 0);
    // A local score gives the list an entry without any answer from the network.
    lists.InsertLocalScore(list, 50);

    // 4096 is not the current provider's id, so the entry has to survive; the call with 2 clears
    // it.
    OnSocialProviderChanged(0, 4096, 1);
    EXPECT_EQ(list->GetEntryCount(), 1u) << "another provider changed";
    OnSocialProviderChanged(0, 2, 1);
    EXPECT_EQ(list->GetEntryCount(), 0u);
    // Emptying keeps the list object itself, so a pointer to it stays good until the release.
    EXPECT_EQ(lists.GetList(0, 0), list);

    // TearDown releases again, so a second release with no lists left has to work.
    GetMenuSetup().ReleaseLeaderboardLists();
    EXPECT_EQ(lists.GetList(0, 0), nullptr);
    EXPECT_EQ(lists.GetFetchGate(), nullptr);
}

} // namespace
