/*
 * Checks how the service manager groups services behind an aggregate for their interface, and how
 * calls on that aggregate reach its members. Services go in through the manager's backend; the
 * tests then fetch the aggregate by interface type and call it directly. The fakes write to a
 * shared Journal, which tests clear just before the calls they want to compare. Two further tests
 * cover which debug commands may be registered and the stored launch notification.
 */
#include "support/Fakes/ServiceFakes.h"

#include "Services/Interfaces/PushNotificationData.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelvane;
using namespace ServiceFakes;

namespace
{

class ServiceAggregateTest : public ::testing::Test
{
protected:
    // The Journal is shared by the whole test program, so entries of an earlier test would spoil
    // the comparisons.
    void SetUp() override { Journal().clear(); }

    // Adds a service made by the test; the test keeps it.
    template <typename T>
    T* Add(std::unique_ptr<T> service, bool enabled = true)
    {
        // Taken before the move, which leaves service empty.
        T* raw = service.get();
        owned.push_back(std::move(service));
        manager.GetBackend()->AddService(raw);
        // Enabling comes after adding and also happens to a service the backend refused, so the
        // returned pointer can be used either way.
        raw->SetEnabled(enabled);
        return raw;
    }

    ServiceManager manager;
    // Held by base class so that push and ad services fit in one list. An entry can be reset to
    // delete its service while the others stay.
    std::vector<std::unique_ptr<IService>> owned;
};

} // namespace

TEST(ServiceFlags, OnlyAChangeOfTheEnabledFlagIsNotifiedAndOnlineCountsWhileEnabled)
{
    Journal().clear();
    FakePushService service("Provider_A");
    ServiceManager manager;
    RecordingProvider provider(manager.GetBackend(), "Provider_A", true);
    // Drops whatever setting up the fakes may have written, so the comparison below sees flag
    // changes only.
    Journal().clear();

    EXPECT_FALSE(service.IsEnabled());
    // Online is a flag of its own that shows only while the service is enabled. It is set from the
    // start here, so enabling alone makes IsOnline true further down.
    EXPECT_FALSE(service.IsOnline()) << "disabled but online";
    service.SetEnabled(false);
    EXPECT_TRUE(Journal().empty());
    service.SetEnabled(true);
    service.SetEnabled(true);
    EXPECT_TRUE(service.IsOnline()) << "enabling needs no new SetOnline";
    service.SetOnline(false);
    EXPECT_FALSE(service.IsOnline());
    EXPECT_TRUE(service.IsEnabled());
    service.SetEnabled(false);
    // Four SetEnabled calls give two notices: the first false and the second true change nothing,
    // and SetOnline(false) writes no entry.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enabled Provider_A", "disabled Provider_A"}));

    EXPECT_FALSE(provider.IsOnline());
    provider.SetEnabled(true);
    EXPECT_TRUE(provider.IsOnline());
    provider.SetOnline(false);
    EXPECT_FALSE(provider.IsOnline());
    EXPECT_FALSE(provider.IsConnected());
    EXPECT_FALSE(provider.IsConnecting());
}

TEST_F(ServiceAggregateTest, ServicesAreKeyedByProviderInterfaceAndCustomNameAndASecondOfAKeyIsRefused)
{
    // An aggregate comes into being with the first service of its interface; until then the lookup
    // gives null.
    EXPECT_EQ(manager.GetServiceAggregate<IPushService>(), nullptr);

    FakePushService* first = Add(std::make_unique<FakePushService>("Provider_A"));
    FakePushService* sameKey = Add(std::make_unique<FakePushService>("Provider_A"));
    FakePushService* custom = Add(std::make_unique<FakePushService>("Provider_A", "second"));
    FakePushService* other = Add(std::make_unique<FakePushService>("Provider_B"));
    // Adding the same object again is refused like another object with its key, so it is listed
    // once.
    manager.GetBackend()->AddService(first);

    PushServiceAggregate* aggregate = manager.GetServiceAggregate<IPushService>();
    ASSERT_NE(aggregate, nullptr);
    // Asking by the concrete service class leads to the same aggregate as asking by its interface.
    EXPECT_EQ(manager.GetServiceAggregate<FakePushService>(), aggregate);
    EXPECT_EQ(aggregate->GetServices(), (std::vector<IService*>{first, custom, other}));
    EXPECT_EQ(manager.GetAggregates().size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, service] : manager.GetServices())
    {
        keys.push_back(key.CStr());
    }
    // Sorted so that the test does not depend on the order in which the manager's map is walked.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Provider_A/IPushService", "Provider_A/IPushService/second",
                                              "Provider_B/IPushService"}));
    EXPECT_FALSE(aggregate->HasMember(sameKey));

    // The key stays taken after its service has gone.
    manager.GetBackend()->RemoveService(first);
    manager.GetBackend()->AddService(sameKey);
    EXPECT_EQ(aggregate->GetServices(), (std::vector<IService*>{custom, other}));
    // Indexes close up after a removal: custom is now 0 and other is 1. Anything outside that
    // range, negative too, gives null.
    EXPECT_EQ(aggregate->GetService(1), other);
    EXPECT_EQ(aggregate->GetService(2), nullptr);
    EXPECT_EQ(aggregate->GetService(-1), nullptr);
    EXPECT_FALSE(aggregate->IsEnabled()) << "an aggregate is never enabled";
}

TEST_F(ServiceAggregateTest, ForwardedCallsSkipDisabledMembersButQueriesAskThemAll)
{
    FakePushService* disabled = Add(std::make_unique<FakePushService>("Provider_A"), false);
    Add(std::make_unique<FakePushService>("Provider_B"));
    disabled->pending = true;
    PushServiceAggregate* push = manager.GetServiceAggregate<IPushService>();
    push->StartSession();
    push->RegisterEvent("level", "3");
    // The Journal was not cleared after setting up, so it starts with B's enabled notice. A, which
    // is disabled, has no entry.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enabled Provider_B", "start Provider_B", "event Provider_B level=3"}));
    // Only the disabled A has a request pending, so a true answer proves that it was asked.
    EXPECT_TRUE(push->HasPendingHttpRequests());

    FakeAdService* adA = Add(std::make_unique<FakeAdService>("Provider_A"), false);
    FakeAdService* adB = Add(std::make_unique<FakeAdService>("Provider_B"));
    FakeAdService* adC = Add(std::make_unique<FakeAdService>("Provider_C"));
    AdvertisingServiceAggregate* ads = manager.GetServiceAggregate<IAdvertisingService>();
    ASSERT_NE(ads, nullptr);
    adA->loaded = true;
    EXPECT_TRUE(ads->IsBannerAdLoaded("top"));

    // The banner size: the first answer of at least 1 by 1, disabled or not.
    struct SizeCase
    {
        int a[2], b[2], c[2];
        int expected[2];
    };
    // In the second row A's 320 by 0 fails for its height, so B's 300 by 50 is taken and C does
    // not matter. In the last row A fails for its width and B has nothing, which leaves C. With no
    // usable size the answer is 0 by 0.
    const SizeCase sizes[] = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {{320, 0}, {300, 50}, {728, 90}, {300, 50}},
        {{1, 1}, {300, 50}, {0, 0}, {1, 1}},
        {{0, 50}, {0, 0}, {728, 90}, {728, 90}},
    };
    for (const SizeCase& size : sizes)
    {
        adA->width = size.a[0], adA->height = size.a[1];
        adB->width = size.b[0], adB->height = size.b[1];
        adC->width = size.c[0], adC->height = size.c[1];
        // Starts at a value that no row expects, so a call that leaves the outputs unwritten
        // fails, even in the row of zeros.
        int width = -1;
        int height = -1;
        ads->GetAdSize("top", width, height);
        EXPECT_EQ(width, size.expected[0]);
        EXPECT_EQ(height, size.expected[1]);
    }

    // Only members that draw banners into textures and have this one loaded
    // are asked for it.
    Journal().clear();
    adA->textures = true;
    adA->loaded = false;
    adB->textures = false;
    adB->loaded = true;
    adC->textures = true;
    adC->loaded = true;
    // The result is false even though C is reached, so the Journal is what shows who was asked.
    EXPECT_FALSE(ads->GetBannerTexture("top"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"texture Provider_C"}));

    Journal().clear();
    ads->LoadFullscreenAd("after-game");
    // A is disabled and skipped; B and C are both told, in the order they were added.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"load-fullscreen Provider_B after-game",
                                                   "load-fullscreen Provider_C after-game"}));
}

TEST_F(ServiceAggregateTest, AnAggregateWhoseMembersAllWentAnswersItsNoneValues)
{
    FakePushService* push = Add(std::make_unique<FakePushService>("Provider_A"));
    FakeAdService* ad = Add(std::make_unique<FakeAdService>("Provider_A"));
    // Set before the removal, so an aggregate that still asked a removed member would answer true
    // or 320 by 50.
    push->pending = true;
    ad->loaded = true;
    ad->textures = true;
    ad->width = 320;
    ad->height = 50;
    manager.GetBackend()->RemoveService(push);
    manager.GetBackend()->RemoveService(ad);

    PushServiceAggregate* pushes = manager.GetServiceAggregate<IPushService>();
    AdvertisingServiceAggregate* ads = manager.GetServiceAggregate<IAdvertisingService>();
    // The aggregate stays after its last member has gone, with a count of 0.
    ASSERT_NE(pushes, nullptr);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(pushes->GetServiceCount(), 0);
    EXPECT_EQ(pushes->GetService(0), nullptr);
    EXPECT_FALSE(pushes->HasPendingHttpRequests());
    EXPECT_FALSE(ads->IsBannerAdLoaded("top"));
    int width = -1;
    int height = -1;
    ads->GetAdSize("top", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(ads->GetBannerTexture("top"));
}

TEST_F(ServiceAggregateTest, AMemberRemovedDuringAForwardedCallChangesNothingOfTheWalkInProgress)
{
    FakePushService* a = Add(std::make_unique<FakePushService>("Provider_A"));
    FakePushService* b = Add(std::make_unique<FakePushService>("Provider_B"));
    Add(std::make_unique<FakePushService>("Provider_C"));
    Add(std::make_unique<FakePushService>("Provider_D"));
    PushServiceAggregate* push = manager.GetServiceAggregate<IPushService>();

    // A drops itself: the members after it are still reached, once each.
    a->onStart = [&] { manager.GetBackend()->RemoveService(a); };
    // Drops the enabled notices from adding the four services.
    Journal().clear();
    push->StartSession();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start Provider_A", "start Provider_B", "start Provider_C",
                                                   "start Provider_D"}));

    // B drops and deletes C, and adds A back: C is not called (it no longer
    // exists), A waits for the next call.
    b->onStart = [&] {
        // A has left by now, so the members are B, C and D, and index 1 is C.
        FakePushService* c = static_cast<FakePushService*>(push->GetService(1));
        manager.GetBackend()->RemoveService(c);
        for (auto& service : owned)
        {
            if (service.get() == c)
            {
                // Deletes the service but keeps its empty entry, so the vector does not change
                // size inside the loop.
                service.reset();
            }
        }
        // Goes straight to the aggregate because the backend would refuse A, whose key stays
        // taken.
        push->AddMember(a);
    };
    Journal().clear();
    push->StartSession();
    // Calling C here would touch a deleted object. A now stands behind D, yet a walk under way
    // does not reach members added to it.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"start Provider_B", "start Provider_D"}));
}

TEST_F(ServiceAggregateTest, ADelegateReachesEveryEnabledMemberAsItsOwnCopy)
{
    FakePushService* a = Add(std::make_unique<FakePushService>("Provider_A"));
    FakePushService* b = Add(std::make_unique<FakePushService>("Provider_B"));
    FakePushService* off = Add(std::make_unique<FakePushService>("Provider_C"), false);
    // The lambda below is turned into a plain function pointer and cannot capture a local, so the
    // counter is static. It is reset by hand because a static keeps its value if the test runs
    // again in the same process.
    static int received = 0;
    received = 0;
    {
        // This callback is gone before the calls below, so each member needs a copy of its own,
        // not a reference to this one.
        const IPushService::NotificationCallback callback(+[](const PushNotificationData&) { ++received; });
        manager.GetServiceAggregate<IPushService>()->SetNotificationReceivedCallback(callback);
    }
    // The disabled member was skipped when the callback was set, so it holds none.
    EXPECT_TRUE(off->received.IsEmpty());
    PushNotificationData notification;
    a->received.Call(notification);
    b->received.Call(notification);
    EXPECT_EQ(received, 2);
}

TEST(DebugCommandHost, ServerSwitchCommandsExistInDebugBuildsOnly)
{
    struct Case
    {
        const char* name;
        bool debug;
        bool allowed;
    };
    // In a build without debug the three SetActiveServerAs commands are refused. The bare
    // "SetActiveServer" stays allowed, so sharing that beginning is not enough to be held back.
    const Case cases[] = {
        {"SetActiveServerAsDev", true, true},    {"SetActiveServerAsLive", true, true},
        {"SetActiveServerAsDev", false, false},  {"SetActiveServerAsStag", false, false},
        {"SetActiveServerAsLive", false, false}, {"ShowDebugInfo", false, true},
        {"SetActiveServer", false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DebugCommandHost::IsCommandAllowed(c.name, c.debug), c.allowed) << c.name << " " << c.debug;
    }
    DebugCommandHost host;
    host.RegisterCommand("SetActiveServerAsLive", DebugCommandHost::Command(+[] {}));
    // Registering a command the build does not allow has no effect, so the expected result follows
    // the kind of build and the test passes in both.
    EXPECT_EQ(host.FindCommand("SetActiveServerAsLive") != nullptr, DebugCommandHost::kDebugBuild);
}

TEST(LaunchPushNotification, TheLaunchingNotificationIsKeptAsACopy)
{
    // The stored notification outlasts the test, so this check needs that nothing earlier in the
    // process has set one.
    EXPECT_EQ(GetLaunchPushNotification(), nullptr);
    PushNotificationData notification;
    notification.alert = "Your fruit is ripe";
    notification.options[7] = "DeepLink?screen=shop";
    SetLaunchPushNotification(notification);
    // A stored reference or pointer would show this change in the text read back below.
    notification.alert = "changed";
    const PushNotificationData* kept = GetLaunchPushNotification();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->alert, "Your fruit is ripe");
    EXPECT_EQ(kept->options.at(7), "DeepLink?screen=shop");
}
