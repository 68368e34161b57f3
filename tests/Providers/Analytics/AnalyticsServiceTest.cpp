// The analytics provider in the service manager against the loopback
// collector: its settings, the install notice, the heartbeat, the user
// information, the configured triggers' builders and the user id.
#include "Core/Shell/DeviceProperties.h"
#include "IO/Documents/Settings.h"
#include "Providers/Analytics/AnalyticsApi.h"
#include "Providers/Analytics/AnalyticsService_Rest.h"
#include "Providers/Analytics/Provider_Analytics.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Users/KeyStore.h"
#include "support/Peers/AnalyticsPeer.h"
#include "support/LogCapture.h"
#include "AnalyticsTestRig.h"

#include <json/value.h>

#include <memory>

using namespace Pelvane;
using namespace AnalyticsTesting;
using PelvaneTest::AnalyticsPeer;

namespace
{

// Each event element ties a trigger name to a builder. Basic parameters are fixed text, while
// EventArg takes its value from the event sent, here "score". The second entry's additionalData is
// deliberately broken JSON.
constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<provider>
  <IAnalyticsService>
    <event trigger="testGameOver">
      <builder type="AnalyticsCustom">
        <param key="eventName" type="Basic" value="game over"/>
        <param key="value" type="EventArg" arg="score"/>
        <param key="additionalData" type="Basic" value='{"mode":"classic"}'/>
      </builder>
    </event>
    <event trigger="testBadData">
      <builder type="AnalyticsCustom">
        <param key="eventName" type="Basic" value="bad_data"/>
        <param key="additionalData" type="Basic" value="{not json"/>
      </builder>
    </event>
    <event trigger="testRevenue">
      <builder type="AnalyticsRevenue">
        <param key="value" type="Basic" value="99"/>
        <param key="transactionType" type="Basic" value="direct"/>
      </builder>
    </event>
  </IAnalyticsService>
</provider>
)";

class AnalyticsServiceTest : public AnalyticsTestBase
{
protected:
    void SetUp() override
    {
        AnalyticsTestBase::SetUp();
        WriteBytes(root / "conf" / "Config" / "Services" / "Provider_Analytics.xml", kConfig);
        WriteBytes(root / "conf" / "Config" / "Services" / "ServiceManager.xml", "<serviceManager/>\n");
        // Start reads "Config/Services/" through the file system registry, so the folder with the
        // two files just written has to be mounted first.
        auto* conf = new NativeFileSystem;
        conf->SetRoot((root / "conf").c_str(), true);
        FileSystemRegistry::GetInstance().Mount(conf, 0, 0);
        settings.Parse(("analytics_url = " + peer.BaseUrl() + "\n").c_str());
        // The settings and the key store are registered by raw pointer. Both must be in place
        // before Start, which brings the provider up with the address and the key they hold.
        Settings::SetInstance(&settings);
        keyStore = std::make_unique<KeyStore>("", "", kSave);
        KeyStore::SetInstance(keyStore.get());
        keyStore->Write(AnalyticsService_Rest::kKeyItem, "app-key");
        // Fixed device values make the requests predictable: the system version 6.1 turns up as
        // linux_6.1, and the identifier decides the user number.
        DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "device-1");
        DeviceProperties::Set(DeviceProperties::HardwareModel, "pc64");
        DeviceProperties::Set(DeviceProperties::SystemVersion, "6.1");
    }

    void TearDown() override
    {
        // The manager is a singleton. Initialising it over a folder that does not exist ends this
        // test's provider before the key store and settings are taken away.
        ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        KeyStore::SetInstance(nullptr);
        Settings::SetInstance(nullptr);
        AnalyticsTestBase::TearDown();
    }

    // A new run of the provider; null when it stayed off.
    AnalyticsService_Rest* Start()
    {
        ServiceManager& manager = ServiceManager::GetInstance();
        // Initialising again ends the previous run, so a service pointer from an earlier Start
        // must not be used afterwards. The provider has to be registered before
        // InitialiseProviders can bring it up.
        manager.Initialise("Config/Services/", "1.8.8");
        RegisterProviderOf<Provider_Analytics>(manager);
        manager.InitialiseProviders();
        auto* provider = static_cast<Provider_Analytics*>(manager.GetProvider(Provider_Analytics::kName));
        return provider != nullptr && provider->IsEnabled() ? provider->GetService() : nullptr;
    }

    void Pump() { ServiceManager::GetInstance().Update(1.0f / 60.0f); }

    // Pumps until the collector applied count requests in all.
    bool UntilApplied(size_t count)
    {
        // The count covers the whole test, restarts included, because the peer outlives each run.
        // It is a lower bound, so tests that must rule out extra requests compare the exact list
        // afterwards.
        return PumpUntil([this] { Pump(); }, [&] { return peer.GetApplied().size() >= count; });
    }

    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const auto& request : peer.GetApplied())
            codes.push_back(request.code);
        return codes;
    }

    AnalyticsPeer peer;
    Settings settings;
    std::unique_ptr<KeyStore> keyStore;
};

} // namespace

TEST_F(AnalyticsServiceTest, InstallNoticeOnceHeartbeatEveryThirtySecondsAndUserInformation)
{
    AnalyticsService_Rest* service = Start();
    ASSERT_NE(service, nullptr);
    // The CRC of "device-1", top bit cleared.
    EXPECT_EQ(service->GetUserId(), std::to_string(service->GetUserNumber()));
    // Below 2 to the 63, the number also fits a signed 64-bit integer.
    EXPECT_LT(service->GetUserNumber(), 1ull << 63);
    // This is called before the first pump, so the user information (cpu) arrives ahead of the
    // install notice (apa) and the first heartbeat (pgr).
    ServiceManager::GetInstance().GetServiceAggregate<IAnalyticsService>()->SendUserInformation();
    ASSERT_TRUE(UntilApplied(3));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"cpu", "apa", "pgr"}));
    const auto cpu = peer.GetApplied()[0];
    EXPECT_EQ(cpu.Value("s"), service->GetUserId());
    EXPECT_EQ(cpu.Value("os"), "linux_6.1");
    EXPECT_EQ(cpu.Value("d"), "pc64");
    EXPECT_EQ(cpu.Value("v_maj"), "1.8.8:");
    EXPECT_EQ(peer.GetApplied()[2].pairs.size(), 3u) << "a heartbeat is s, ts and sq alone";
    EXPECT_TRUE(std::filesystem::exists(SavePath(AnalyticsService_Rest::kInstalledFile)));

    // 29 s is short of the 30 s between heartbeats, and the ten pumps would show one sent too
    // early. The 1.5 s added below makes it 30.5 s.
    Advance(29.0);
    for (int i = 0; i < 10; ++i)
        Pump();
    EXPECT_EQ(peer.GetApplied().size(), 3u);
    Advance(1.5);
    ASSERT_TRUE(UntilApplied(4));
    EXPECT_EQ(peer.GetApplied()[3].code, "pgr");

    // The next run: no second install notice.
    service = Start();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(UntilApplied(5));
    // A second install notice would have time to show up during these pumps. The exact list then
    // has just one more pgr, since a new run begins with a heartbeat of its own.
    for (int i = 0; i < 10; ++i)
        Pump();
    EXPECT_EQ(Codes(), (std::vector<std::string>{"cpu", "apa", "pgr", "pgr", "pgr"}));
}

TEST_F(AnalyticsServiceTest, TriggersBuildCustomAndRevenueRequestsAndBadDataGoesWithout)
{
    ASSERT_NE(Start(), nullptr);
    // The install notice and the first heartbeat come first, so the three events below are found
    // at the indices 2 to 4.
    ASSERT_TRUE(UntilApplied(2));
    Event gameOver("testGameOver");
    gameOver.SetParameter("score", 1234);
    gameOver.Send();
    Event("testBadData").Send();
    Event("testRevenue").Send();
    ASSERT_TRUE(UntilApplied(5));
    const auto applied = peer.GetApplied();
    EXPECT_EQ(applied[2].code, "evt");
    EXPECT_EQ(applied[2].Value("n"), "game over");
    EXPECT_EQ(applied[2].Value("v"), "1234");
    // {"mode":"classic"}\n
    EXPECT_EQ(applied[2].Value("data"), "eyJtb2RlIjoiY2xhc3NpYyJ9Cg==");
    EXPECT_EQ(applied[3].Value("n"), "bad_data");
    // Data that does not parse costs the request only that pair. The event itself still arrives.
    EXPECT_FALSE(applied[3].Has("data"));
    EXPECT_EQ(applied[4].code, "mtu");
    EXPECT_EQ(applied[4].Value("v"), "99");
    EXPECT_EQ(applied[4].Value("tu"), "direct");

    // Offline, a call builds nothing.
    ServiceManager::GetInstance().GetServiceAggregate<IAnalyticsService>()->GetService(0)->SetOnline(false);
    Event("testRevenue").Send();
    for (int i = 0; i < 10; ++i)
        Pump();
    // The two opening requests and the three events make five. Counting requests and not applied
    // ones would also reveal one that the collector turned away.
    EXPECT_EQ(peer.GetRequestCount(), 5u);
}

TEST_F(AnalyticsServiceTest, ADeviceWithoutAnIdGetsARandomOneKeptInTheSave)
{
    // The identifier has to be cleared before Start, replacing the one SetUp gave.
    DeviceProperties::Set(DeviceProperties::DeviceIdentifier, "");
    AnalyticsService_Rest* service = Start();
    ASSERT_NE(service, nullptr);
    const std::string first = service->GetUserId();
    EXPECT_NE(first, "0") << "not the id every such device would share";
    service = Start();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetUserId(), first);

    // With the file gone the next run draws a new id, which shows that the file alone carried the
    // old one across the restart.
    std::filesystem::remove(SavePath(AnalyticsService_Rest::kDeviceIdFile));
    service = Start();
    ASSERT_NE(service, nullptr);
    EXPECT_NE(service->GetUserId(), first);
}

TEST_F(AnalyticsServiceTest, AnUnusableAddressSwitchesTheProviderOffAndTheRemoteOneMustBeHttps)
{
    // No address, plain http to another host, and a scheme that is not HTTP even though the host
    // is loopback. Each must leave the provider off and name the setting in the log.
    for (const std::string url : {"", "http://collector.example/", "ftp://127.0.0.1/"})
    {
        settings.Parse(("analytics_url = " + url + "\n").c_str());
        PelvaneTest::LogCapture log;
        EXPECT_EQ(Start(), nullptr) << url;
        EXPECT_TRUE(log.Contains("analytics_url")) << url;
    }

    // The same process goes on with a usable address, so having been switched off must not stick
    // to later runs.
    settings.Parse(("analytics_url = " + peer.BaseUrl() + "\n").c_str());
    AnalyticsService_Rest* service = Start();
    ASSERT_NE(service, nullptr);
    Json::Value member(Json::objectValue);
    // The settings may name a plain http loopback address, but a remote member may not. The
    // address in use has to survive the attempt, and only the https one replaces it.
    member["uri"] = "http://127.0.0.1:1/";
    member["key"] = "other";
    service->ApplyRemoteMember(&member);
    EXPECT_EQ(service->GetApi()->GetUri(), peer.BaseUrl()) << "plain http is never taken from outside";
    member["uri"] = "https://collector.example/";
    service->ApplyRemoteMember(&member);
    EXPECT_EQ(service->GetApi()->GetUri(), "https://collector.example/");
}
