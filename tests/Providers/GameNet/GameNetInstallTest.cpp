// What the program installs for the games network: the matchmaking factory,
// the play set-up that hands the matchmaking manager its texts, and the
// manager itself.
#include "Game/App/GameApplication.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Progress/MatchmakingManager.h"
#include "Providers/GameNet/GameCenterMatchmaker.h"
#include "support/Fakes/GameNetRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace PelvaneTest;

// Runs the games network's installation step and reads back what it left in process-wide places.
// The first test drives a matchmaking made by the installed factory through its refusals and one
// accepted search; the second follows a text from the play set-up into the matchmaking manager and
// back to its default. Both change the same shared state, so each ends by clearing the factory,
// the real-time question and the start-up services.
TEST(GameNetInstallTest, TheFactoryMakesTheMatchmakingThatAsksOnlyForASignedInPlayerWithALobby)
{
    InstallGameNetMatches();
    ASSERT_NE(GetGameNetMatchmakingFactory(), nullptr);
    auto* signedOut = new MatchTestProvider("a1", "Ann", false);
    std::unique_ptr<GameNetMatchmaking> matchmaking(GetGameNetMatchmakingFactory()(signedOut));
    ASSERT_NE(dynamic_cast<GameCenterMatchmaker*>(matchmaking.get()), nullptr);
    EXPECT_EQ(matchmaking->GetProvider(), signedOut);

    {
        MatchSettings noLobby("");
        LogCapture log;
        EXPECT_FALSE(matchmaking->BeginMatchmaking());
        EXPECT_FALSE(matchmaking->BeginMatchmaking());
        const std::vector<std::string> lines = log.GetLines();
        // Two refusals leave one log line about the setting, so asking again does not repeat it.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.find("match_lobby_address") != std::string::npos; }),
                  1);
    }
    {
        MatchSettings lobby("127.0.0.1:9");
        // The sign-in state is read at each call, not kept from construction: the same matchmaking
        // refuses here and accepts after SetSignedIn(true).
        EXPECT_FALSE(matchmaking->IsAvailable());
        EXPECT_FALSE(matchmaking->BeginMatchmaking());
        signedOut->SetSignedIn(true);
        EXPECT_TRUE(matchmaking->IsAvailable());
        EXPECT_TRUE(matchmaking->BeginMatchmaking());
        EXPECT_TRUE(matchmaking->IsMatchmaking());
        EXPECT_TRUE(matchmaking->NeedsRealTimePacing());
        matchmaking->CancelMatchmaking();
        EXPECT_FALSE(matchmaking->IsMatchmaking());
        EXPECT_FALSE(matchmaking->NeedsRealTimePacing());
    }
    // The matchmaking was given the provider's pointer, so it goes before the provider is
    // released.
    matchmaking.reset();
    signedOut->Release();
    SetGameNetMatchmakingFactory(nullptr);
    GameApplication::SetRealTimeQuestion(nullptr);
    ResetStartupServices();
}

TEST(GameNetInstallTest, TheMatchmakingManagerTakesTheStartUpsTextsAndItsHooksDoNothing)
{
    MatchmakingManager& manager = MatchmakingManager::GetInstance();
    // Drops texts left by earlier tests. Release resets the manager without ending it; the same
    // reference serves the whole test.
    manager.Release();
    const char* const defaults[MatchmakingManager::kTextCount] = {
        "OK",
        "Network error",
        "Unable to communicate with matchmaking servers.",
        "Please choose",
        "Games network",
        "Other network",
        "Which game network provider would you prefer to use?",
        "Still Connecting...",
        "A games network connection has not yet been established",
        "Connection Failed",
        "You must have a wifi or cellular connection to use the games network",
        "Parental controls are blocking this content.",
    };
    for (int32_t id = 0; id < MatchmakingManager::kTextCount; ++id)
        EXPECT_STREQ(manager.GetText(id), defaults[id]) << id;
    // Ids run from 0 to 11; one past the end gives an empty string, not null.
    EXPECT_STREQ(manager.GetText(12), "");

    InstallGameNetMatches();
    // The whole list is compared below, so the two SetMatchmakingText calls must leave no entry in
    // it.
    ClearStartupCalls();
    PlaySetup& play = GetPlaySetup();
    play.SetMatchmakingText(4, "Réseau de jeux");
    // Null stores an empty text; it does not bring back the default.
    play.SetMatchmakingText(10, nullptr);
    // The other steps keep the default's behaviour.
    play.CheckNetworkPreference(true);
    EXPECT_EQ(GetStartupCalls(), std::vector<std::string>{"Play.CheckNetworkPreference 1"});
    EXPECT_STREQ(manager.GetText(4), "Réseau de jeux");
    EXPECT_STREQ(manager.GetText(10), "");
    EXPECT_STREQ(manager.GetText(11), defaults[11]);

    // The number is past 2147483647, the largest a signed 32-bit integer holds.
    EXPECT_EQ(manager.RequestScores("MULTIPLAYER_WINS", 3000000000LL), 0);
    EXPECT_EQ(manager.OnReportAchievement("any"), 0);
    manager.OnLocalScoresChanged();
    manager.OnNetworkPreferenceChanged(true);
    manager.OnRematchRequested();
    manager.OnRematchOffered();
    EXPECT_FALSE(manager.IsListShowing());
    EXPECT_FALSE(manager.OnTouch(10, 10));
    EXPECT_FALSE(manager.OnTouchEnded(10, 10));
    EXPECT_STREQ(manager.GetText(4), "Réseau de jeux");

    // Releasing through the set-up reaches the same manager and restores both the replaced and the
    // emptied text.
    play.ReleaseMatchmaking();
    EXPECT_STREQ(manager.GetText(4), defaults[4]);
    EXPECT_STREQ(manager.GetText(10), defaults[10]);
    SetGameNetMatchmakingFactory(nullptr);
    GameApplication::SetRealTimeQuestion(nullptr);
    ResetStartupServices();
}
