// The online service while the update check holds the services offline: the
// real update check of the service manager's default provider reads the
// update level from remote documents and switches; the real provider syncs
// with the tests' peer. At level 2 nothing reaches the peer (asks hear
// (2, 0) and park nothing, a planned retry and a waiting follow-up wait, a
// stored media list fetches no payload) until a level-0 document's check
// brings the services back; then what waited goes out.
#include "OnlinePeerFixture.h"

#include "Core/Strings/StringHash.h"
#include "Core/Time/Clock.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/UpdateCheckService.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/RemoteConfig/RemoteConfigResult.h"
#include "Services/ServiceFixtures.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;
using PelvaneTest::OnlineServicePeer;

namespace
{

using Heard = OnlineTest::HeardResult;

// Keeps the kinds of the prompts shown; the test presses the last one's
// buttons.
class RecordingPresenter : public DialogPresenter
{
public:
    void ShowDialog(const Dialog& dialog, const ButtonHandler& handler) override
    {
        kinds.push_back(dialog.kind);
        pressed = handler;
    }
    void OpenLink(const char*) override {}
    void Press(int index) { pressed.Call(index); }

    std::vector<std::string> kinds;
    ButtonHandler pressed;
};

uint64_t fakeTicks = 0;
uint64_t FakeTicks() { return fakeTicks; }

class TollamerServicesOfflineTest : public OnlineTest::OnlinePeerFixture
{
protected:
    void SetUp() override
    {
        OnlinePeerFixture::SetUp();
        ServiceFakes::MountServiceFixtures();
        fakeTicks = 1;
        previousTicks = SetTickSource(&FakeTicks);
        DialogPresenter::Set(&presenter);
        StartServices();
    }
    void TearDown() override
    {
        StopProvider();
        services.reset();
        DialogPresenter::Set(nullptr);
        SetTickSource(previousTicks);
        OnlinePeerFixture::TearDown();
    }

    // The service manager with its default provider's update check, as the
    // game's start-up makes it (a second call is the next run's).
    void StartServices()
    {
        services.reset();
        services = std::make_unique<ServiceManager>();
        services->Initialise("onlineoffline", "1.0.0");
        services->InitialiseProviders();
    }

    // A new remote document with the update level, then the main menu's
    // check.
    void MainMenuAtLevel(int level)
    {
        ServiceManagerConfig& config = *services->GetConfig();
        ++signature[0];
        const std::string document = "{\"update\": " + std::to_string(level) + "}";
        config.OnRemoteConfigReply(RemoteConfigResult::Updated, config.GetRequestName().CStr(), document.c_str(),
                                   signature, data, sizeof(data), GetTimeSeconds() + 3600);
        ASSERT_TRUE(config.HasRemoteConfig());
        ASSERT_EQ(config.GetUpdateLevel(), level);
        Event("OnMainMenu").Send();
    }

    void Sync(Heard& heard) { provider->Sync(heard.Callback()); }
    bool SyncAndWait()
    {
        Heard heard;
        Sync(heard);
        return PumpUntil([&] { return heard.calls > 0; }) && heard.result == 0;
    }

    std::string DeviceId() const { return std::as_const(provider->Device().GetData())["deviceId"].asString(); }
    const Json::Value& Parked() const
    {
        return std::as_const(provider->GetCurrentAccount()->Sync().GetData())["syncs"];
    }
    int64_t OpenCoins() const
    {
        const Json::Value& bank = std::as_const(provider->GetCurrentAccount()->Bank().GetData());
        return bank["currencies"]["1"]["differenceSinceLastSync"].asInt64();
    }
    int64_t PeerCoins() const
    {
        OnlineServicePeer::Wallet wallet;
        peer->GetGuestWallet(DeviceId(), wallet);
        return wallet.currencies["1"];
    }
    void AdvanceSeconds(int seconds) { fakeTicks += uint64_t(seconds) * 1000000000ull; }

    TollamerMediaSide& Side() { return provider->GetMediaSide(); }
    const TollamerMediaItem* Find(const char* id) { return Side().GetMediaManager()->Find(id); }

    TickSource previousTicks = nullptr;
    RecordingPresenter presenter;
    std::unique_ptr<ServiceManager> services;
    uint8_t signature[ServiceManagerConfig::kSignatureSize] = {};
    const uint8_t data[16] = {1};
};

} // namespace

TEST_F(TollamerServicesOfflineTest, AtLevelTwoNoSyncReachesThePeerUntilALevelZeroDocumentsCheck)
{
    StartProvider();
    ASSERT_TRUE(SyncAndWait());
    const size_t before = peer->GetRequestCount();

    MainMenuAtLevel(2);
    EXPECT_EQ(presenter.kinds, (std::vector<std::string>{"online-required"}));
    EXPECT_FALSE(provider->AreServicesOnline());
    presenter.Press(0); // "Download": closed, not silenced

    provider->AddCurrencyDifference("1", 7);
    Heard asked;
    Sync(asked);
    EXPECT_EQ(asked.calls, 1) << "heard at once";
    EXPECT_EQ(std::make_pair(asked.result, asked.code), std::make_pair(2, 0));
    provider->Connect();
    provider->Update();
    EXPECT_FALSE(provider->HasPending()) << "nothing in flight";
    EXPECT_TRUE(Parked().empty()) << "nothing parked";
    EXPECT_EQ(OpenCoins(), 7) << "the difference stays open";

    // A later check at level 2 changes nothing; level 0 brings the services
    // back, and the sync asked meanwhile goes out with the difference.
    MainMenuAtLevel(2);
    presenter.Press(0);
    EXPECT_FALSE(provider->AreServicesOnline());
    EXPECT_EQ(peer->GetRequestCount(), before);
    MainMenuAtLevel(0);
    EXPECT_TRUE(provider->AreServicesOnline());
    ASSERT_TRUE(PumpUntil([&] { return PeerCoins() == 7 && !provider->HasPending(); }));
    EXPECT_EQ(peer->GetRequestCount(), before + 1);
    EXPECT_TRUE(Parked().empty());
    EXPECT_EQ(presenter.kinds, (std::vector<std::string>{"online-required", "online-required"}));

    // Online, a sync goes out as before.
    provider->AddCurrencyDifference("1", 1);
    ASSERT_TRUE(SyncAndWait());
    EXPECT_EQ(PeerCoins(), 8);
}

TEST_F(TollamerServicesOfflineTest, RegistrationAndSignInAreNotSentWhileOffline)
{
    StartProvider();
    ASSERT_TRUE(SyncAndWait());
    const size_t before = peer->GetRequestCount();
    MainMenuAtLevel(3);
    ASSERT_FALSE(provider->AreServicesOnline());

    Heard registered, signedIn;
    provider->Register("fennel", "fennel@example.org", "pw1", "pw1", registered.Callback());
    provider->SignIn("fennel", "pw1", signedIn.Callback());
    for (const Heard* heard : {&registered, &signedIn})
    {
        EXPECT_EQ(heard->calls, 1);
        EXPECT_EQ(std::make_pair(heard->result, heard->code), std::make_pair(2, 0));
    }
    EXPECT_FALSE(provider->HasPending());
    EXPECT_EQ(peer->GetRequestCount(), before);
    EXPECT_FALSE(peer->HasMember("fennel"));
    EXPECT_EQ(provider->GetPendingAccount(), nullptr);
}

TEST_F(TollamerServicesOfflineTest, ARetryDueWhileOfflineWaitsAndGoesOutOnlineAgain)
{
    StartProvider();
    provider->AddCurrencyDifference("1", 5);
    peer->SetMode(OnlineServicePeer::Mode::Http500, 1);
    EXPECT_FALSE(SyncAndWait());
    ASSERT_EQ(provider->GetSyncRetryDelay(), TollamerProvider::kFirstSyncRetrySeconds);

    MainMenuAtLevel(2);
    presenter.Press(0);
    AdvanceSeconds(TollamerProvider::kLastSyncRetrySeconds * 2);
    for (int frame = 0; frame < 10; ++frame)
        provider->Update();
    EXPECT_FALSE(provider->HasPending());
    EXPECT_EQ(peer->GetRequestCount(), 1u);

    // Back online the retry goes at once: the parked entry again under its
    // key, counted once.
    MainMenuAtLevel(0);
    ASSERT_TRUE(PumpUntil([&] { return Parked().empty() && !provider->HasPending(); }));
    EXPECT_EQ(PeerCoins(), 5);
    const std::vector<Json::Value> requests = peer->GetRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[1]["syncKey"], requests[0]["syncKey"]);
    EXPECT_EQ(provider->GetSyncRetryDelay(), 0);
}

TEST_F(TollamerServicesOfflineTest, AFollowUpWaitingBehindALostSyncWaitsOfflineAndGoesOutOnlineAgain)
{
    StartProvider();
    provider->AddCurrencyDifference("1", 5);
    // The first sync is held and then dropped without an answer; a second
    // ask waits behind it as a follow-up.
    peer->SetMode(OnlineServicePeer::Mode::Slow, 1);
    Heard first;
    Heard second;
    Sync(first);
    ASSERT_TRUE(PumpUntil([&] { return peer->GetRequestCount() == 1; }));
    provider->AddCurrencyDifference("1", 2);
    Sync(second);

    MainMenuAtLevel(3);
    EXPECT_EQ(presenter.kinds, (std::vector<std::string>{"mandatory"}));
    EXPECT_FALSE(provider->AreServicesOnline());
    presenter.Press(1); // closes the mandatory prompt (until the next check)
    peer->ReleaseHeld();
    ASSERT_TRUE(PumpUntil([&] { return first.calls == 1; }));
    EXPECT_EQ(first.result, 2);
    EXPECT_EQ(provider->GetSyncRetryDelay(), TollamerProvider::kFirstSyncRetrySeconds);
    EXPECT_FALSE(Parked().empty()) << "the lost sync's entry stays parked";

    // Neither the follow-up nor the retry, long due, goes out offline.
    AdvanceSeconds(TollamerProvider::kLastSyncRetrySeconds * 2);
    for (int frame = 0; frame < 10; ++frame)
        provider->Update();
    EXPECT_FALSE(provider->HasPending());
    EXPECT_EQ(peer->GetRequestCount(), 1u);
    EXPECT_EQ(second.calls, 0) << "the follow-up still waits";

    // The services come back: the parked entry goes again, alone, under its
    // key, then the follow-up with the newer difference; the peer counts
    // each once.
    MainMenuAtLevel(0);
    ASSERT_TRUE(PumpUntil([&] { return second.calls == 1 && !provider->HasPending(); }));
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(PeerCoins(), 7);
    EXPECT_TRUE(Parked().empty());
    EXPECT_EQ(provider->GetSyncRetryDelay(), 0) << "the success ends the retries";
    const std::vector<Json::Value> requests = peer->GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1]["syncKey"], requests[0]["syncKey"]) << "the lost entry again, under its key";
}

TEST_F(TollamerServicesOfflineTest, TheSwitchReachesOnlyTheRunningProvider)
{
    // Before the provider starts and after it stops, the switch finds no one.
    UpdateCheckService::ServicesOnlineEvent().Fire(false);
    StartProvider();
    EXPECT_TRUE(provider->AreServicesOnline()) << "a new provider starts online";
    UpdateCheckService::ServicesOnlineEvent().Fire(false);
    EXPECT_FALSE(provider->AreServicesOnline());
    UpdateCheckService::ServicesOnlineEvent().Fire(true);
    EXPECT_TRUE(provider->AreServicesOnline());
    StopProvider();
    UpdateCheckService::ServicesOnlineEvent().Fire(false);
    StartProvider();
    EXPECT_TRUE(provider->AreServicesOnline());
    ASSERT_TRUE(SyncAndWait());
}

TEST_F(TollamerServicesOfflineTest, AStoredMediaListFetchesNoPayloadAtLevelTwoUntilALevelZeroCheck)
{
    // A first run without a cache root: the sync brings the media list,
    // which is kept; nothing is fetched.
    peer->SetPayload("M1", "First news");
    Json::Value product(Json::objectValue);
    Json::Value& entry = product["media"]["items"]["M1"];
    entry["contentType"] = "text";
    entry["mediaType"] = "news";
    entry["payloads"]["en"]["payloadLocation"] = peer->MediaUrl("M1");
    entry["payloads"]["en"]["link"] = "";
    peer->SetProductData(product);
    StartProvider();
    ASSERT_TRUE(SyncAndWait());
    ASSERT_NE(Find("M1"), nullptr);
    StopProvider();
    ASSERT_EQ(peer->GetMediaCount(), 0);

    // The next run has a cache root, and its first check finds level 2
    // before the provider's first frame.
    MountCache();
    StartServices();
    StartProvider();
    MainMenuAtLevel(2);
    presenter.Press(0);
    ASSERT_FALSE(provider->AreServicesOnline());
    ASSERT_NE(Side().GetDownloads(), nullptr);
    provider->Connect();
    for (int frame = 0; frame < 10; ++frame)
        provider->Update();
    // A GET or a sync is sent within the frame that starts it: none was.
    EXPECT_FALSE(Side().GetDownloads()->IsBusy());
    EXPECT_FALSE(provider->HasPending());
    EXPECT_EQ(peer->GetMediaCount(), 0);
    EXPECT_EQ(peer->GetRequestCount(), 1u);

    MainMenuAtLevel(0);
    ASSERT_TRUE(PumpUntil([&] {
        return !Find("M1")->localFile.IsEmpty() && peer->GetRequestCount() == 2 && !provider->HasPending();
    }));
    EXPECT_EQ(ReadBytes(Find("M1")->localFile.CStr()), "First news");
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
}
