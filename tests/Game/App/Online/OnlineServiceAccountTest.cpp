// The game's account on the online service's provider, against the tests'
// sync peer: without a provider it answers as a device without one; a guest
// is a local user without a name (so that no login backup is made of it);
// a sign-in's (result, code) reaches the status callback, the member
// becomes the local user, and a sync follows the callback. The session
// hears the server's name only while the provider is signed in; the start-up
// sees the provider's requests in flight as pending work.
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Session/Core/SocialOnlineServices.h"

#include "Services/Online/OnlineFixture.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::vector<std::pair<int32_t, int32_t>> statuses;
// The peer's request count when the status callback ran.
size_t requestsAtCallback = 0;
PelvaneTest::OnlineServicePeer* callbackPeer = nullptr;

void OnStatus(int32_t source, int32_t code)
{
    statuses.emplace_back(source, code);
    requestsAtCallback = callbackPeer != nullptr ? callbackPeer->GetRequestCount() : 0;
}

class OnlineServiceAccountTest : public OnlineTest::OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), OnlineTest::kSyncKey,
                                                                OnlineTest::kSyncIv);
        callbackPeer = peer.get();
        UseHost(peer->GetPort());
        statuses.clear();
    }

    void TearDown() override
    {
        account.Detach();
        StopProvider();
        callbackPeer = nullptr;
        peer.reset();
        OnlineFixture::TearDown();
    }

    OnlineServiceAccount account;
    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
};

TEST_F(OnlineServiceAccountTest, WithoutAProviderThereIsNoUserAndTheCallbackHearsOneAtOnce)
{
    OnlineUser user;
    EXPECT_FALSE(account.HasProvider());
    EXPECT_FALSE(account.GetLocalUser(user));
    EXPECT_FALSE(account.IsSignedIn());
    account.SetStatusCallback(OnStatus);
    EXPECT_EQ(statuses, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    account.SignIn("mia", "secret");
    EXPECT_EQ(statuses.back(), std::make_pair(2, 0)) << "nothing sent, and the caller hears so";
}

TEST_F(OnlineServiceAccountTest, TheGuestHasNoNameAndASignInMakesTheMemberTheUserThenSyncs)
{
    const std::string id = peer->GiveMember("mia", "secret");
    ASSERT_FALSE(id.empty());
    StartProvider();
    account.SetStatusCallback(OnStatus);
    EXPECT_TRUE(statuses.empty()) << "with a provider the callback waits for a sign-in";
    EXPECT_TRUE(account.HasProvider());
    EXPECT_TRUE(account.IsNetworkReachable()) << "the endpoint is a loopback host";

    OnlineUser user;
    ASSERT_TRUE(account.GetLocalUser(user));
    EXPECT_STREQ(user.name.CStr(), "");
    EXPECT_FALSE(user.signedInAccount);

    account.SignIn("mia", "wrong");
    ASSERT_TRUE(PumpUntil([] { return !statuses.empty(); }));
    EXPECT_EQ(statuses.back(), std::make_pair(4, 217));
    ASSERT_TRUE(account.GetLocalUser(user));
    EXPECT_FALSE(user.signedInAccount);

    Pelvane::AsciiString server;
    EXPECT_FALSE(GetSocialOnlineServices().GetServerName(server)) << "not signed in";

    account.SignIn("mia", "secret");
    EXPECT_TRUE(GetSocialNetworks().HasPendingWork(kOnlineServiceProviderId)) << "the sign-in is in flight";
    EXPECT_FALSE(GetSocialNetworks().HasPendingWork(kGameCenterProviderId));
    ASSERT_TRUE(PumpUntil([] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses.back(), std::make_pair(0, 0));
    ASSERT_TRUE(account.GetLocalUser(user));
    EXPECT_STREQ(user.name.CStr(), "mia");
    EXPECT_STREQ(user.password.CStr(), "secret");
    EXPECT_STREQ(user.id.CStr(), id.c_str());
    EXPECT_TRUE(user.signedInAccount);
    // The provider counts itself signed in once the sync that follows the
    // sign-in is answered (an earlier guest sync may still be in flight).
    ASSERT_TRUE(PumpUntil([this] { return account.IsSignedIn(); }));
    ASSERT_TRUE(GetSocialOnlineServices().GetServerName(server));
    EXPECT_STREQ(server.CStr(), "dev");

    // The sync after the callback: what the callback changed travels in it.
    ASSERT_TRUE(peer->WaitForRequests(requestsAtCallback + 1, std::chrono::seconds(30)));
    const Json::Value sync = peer->GetRequests().back();
    EXPECT_FALSE(sync["syncKey"].isNull());
    EXPECT_EQ(sync["user"]["username"].asString(), "mia");
}

} // namespace
