// The online account's social half on the program's social-network
// manager: provider questions answered by the registered networks, sign-ins
// and connects that reach the networks of the id, and the manager's change
// event and video slot that reach the game's callbacks.
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Startup/StartupServices.h"
#include "Services/Social/SocialNetworkManager.h"
#include "support/Fakes/ScriptedOnlineAccount.h"
#include "support/Fakes/SocialRecording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// The account's callbacks are plain function pointers without a context argument, so they can
// report only through shared state. This list lives as long as the process, which is why SetUp
// empties it before each test.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Joins all three arguments into one entry, so a single comparison covers them: "changed 0 2 1" is
// error code 0, provider 2 and state 1.
void OnChanged(int32_t code, int32_t providerId, int32_t state)
{
    Heard().push_back("changed " + std::to_string(code) + " " + std::to_string(providerId) + " " +
                      std::to_string(state));
}

// The manager's slot is called with three values, but the game's callback takes two: the link is
// not passed on. The bool arrives as a number, true as 1.
void OnVideoId(int32_t flag, const char* text)
{
    Heard().push_back("video " + std::to_string(flag) + " " + text);
}

class OnlineAccountSocialTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetOnlineAccount();
        InstallScriptedOnlineAccount();
        ResetStartupServices();
        ClearStartupCalls();
        Heard().clear();
        // The returned pointer is kept so that a test can change the network's state behind the
        // account's back and then ask the account again.
        network = SocialRecording::InstallRecordingNetwork();
    }

    void TearDown() override
    {
        SocialRecording::RemoveRecordingNetwork();
        ResetOnlineAccount();
        ResetStartupServices();
        ClearStartupCalls();
    }

    static ScriptedOnlineAccount& Account() { return GetScriptedOnlineAccount(); }

    // Set by SetUp and usable until TearDown removes the network; the fixture itself never deletes
    // it.
    SocialFakes::RecordingNetwork* network = nullptr;
};

} // namespace

TEST_F(OnlineAccountSocialTest, ProviderQuestionsAreAnsweredByTheRegisteredNetworks)
{
    ScriptedOnlineAccount& account = Account();
    EXPECT_EQ(account.GetCurrentProviderId(), kGameCenterProviderId);
    EXPECT_TRUE(account.IsProviderAvailable(kGameCenterProviderId));
    EXPECT_FALSE(account.IsProviderAvailable(kSecondSocialProviderId)) << "no network of that id";
    // Disabling is enough to turn the answer to false: the network stays registered, so
    // availability needs both a network of that id and its enabled flag.
    network->SetEnabled(false);
    EXPECT_FALSE(account.IsProviderAvailable(kGameCenterProviderId));

    // The network is still disabled from the step above, so these lines also show that the sign-in
    // answer does not depend on the enabled flag.
    EXPECT_FALSE(account.IsProviderSignedIn(kGameCenterProviderId));
    network->SetSignedIn(true);
    EXPECT_TRUE(account.IsProviderSignedIn(kGameCenterProviderId));
    EXPECT_FALSE(account.IsProviderSignedIn(kSecondSocialProviderId));
    // The online service's own state is still the account half's.
    EXPECT_FALSE(account.IsProviderSignedIn(kOnlineServiceProviderId));
    // The online service has no registered network here; its answer comes from the scripted
    // account's own present and signed-in flags.
    account.SetProviderPresent(true);
    account.SetSignedIn(true);
    EXPECT_TRUE(account.IsProviderSignedIn(kOnlineServiceProviderId));

    // Leaderboards may be shown once the current user's friends have loaded.
    bool canShow = true;
    // The return value tells whether there was a user to ask, and the argument carries the answer.
    // It starts as true so that the false expected below must have been written by the call.
    EXPECT_FALSE(account.GetCurrentUserLeaderboardAnswer(canShow)) << "no current user";
    auto* user = new SocialFakes::RecordingUser("player-1");
    network->SetLocalUser(user);
    EXPECT_TRUE(account.GetCurrentUserLeaderboardAnswer(canShow));
    EXPECT_FALSE(canShow);
    // The flag is changed on the user already handed over, so the account has to ask the user anew
    // on each call instead of remembering its first answer.
    user->SetFriendsLoaded(true);
    EXPECT_TRUE(account.GetCurrentUserLeaderboardAnswer(canShow));
    EXPECT_TRUE(canShow);
}

TEST_F(OnlineAccountSocialTest, SignInsAndConnectsReachTheNetworksOfTheIdAndNoPasswordIsLogged)
{
    ScriptedOnlineAccount& account = Account();
    account.SignInProvider(kGameCenterProviderId, "ana", "Plum-Pw-3");
    // No network has this id, so the call must leave no journal entry; a sign-in sent to whichever
    // network exists would show up as a second name in the list below.
    account.SignInProvider(kSecondSocialProviderId, "bo", "Fig-Pw-4");
    // Null texts reach the network as empty ones, which gives the entry "login GameCenter  " with
    // two spaces and nothing after them.
    account.SignInProvider(kGameCenterProviderId, nullptr, nullptr);
    account.ConnectGameCenter();
    EXPECT_EQ(SocialFakes::JournalOf("login"),
              (std::vector<std::string>{"login GameCenter ana Plum-Pw-3", "login GameCenter  "}));
    EXPECT_EQ(SocialFakes::JournalOf("connect"), std::vector<std::string>{"connect GameCenter"});
    // Both passwords contain the same marker, so one search covers them, including the one whose
    // sign-in reached no network.
    for (const std::string& call : GetStartupCalls())
    {
        EXPECT_EQ(call.find("Pw"), std::string::npos) << call;
    }
}

TEST_F(OnlineAccountSocialTest, TheChangeEventAndVideoSlotReachTheGameOnceWhateverTimesTheyAreSet)
{
    SocialCallbacks callbacks;
    callbacks.providerChanged = &OnChanged;
    callbacks.videoId = &OnVideoId;
    Account().SetSocialCallbacks(callbacks);
    // Setting the same callbacks again must replace the first registration. If it added another
    // one, each firing below would be heard twice.
    Account().SetSocialCallbacks(callbacks);

    SocialNetworkManager& manager = SocialNetworkManager::GetInstance();
    SocialFakes::RecordingUser user("player-1");
    // The state the game receives follows from the user pointer: a local user gives 1, null gives
    // 0.
    manager.ProviderChanged.Fire(SocialNetworkErrorNone, kGameCenterProviderId, &user);
    manager.ProviderChanged.Fire(SocialNetworkErrorFailed, kGameCenterProviderId, nullptr);
    manager.GetVideoCallback().Call(true, "clip-7", "https://example.invalid/item");
    manager.GetVideoCallback().Call(false, "clip-8", "");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"changed 0 2 1", "changed 1 2 0", "video 1 clip-7", "video 0 clip-8"}));

    // Cleared callbacks: the manager's firings reach nothing.
    Account().Clear();
    // The same two firings as before are repeated; the list staying at four entries shows that
    // both the event and the video slot were let go.
    manager.ProviderChanged.Fire(SocialNetworkErrorNone, kGameCenterProviderId, &user);
    manager.GetVideoCallback().Call(true, "clip-9", "");
    EXPECT_EQ(Heard().size(), 4u);
}
