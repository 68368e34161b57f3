// The push provider against the loopback broker: what it sends, how it
// polls, how it hands notifications on and acknowledges them, and how it
// holds up when the broker misbehaves.
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Push/DeepLinkService_Push.h"
#include "Providers/Push/Provider_Push.h"
#include "Providers/Push/PushService_Broker.h"
#include "Providers/Push/PushWire.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/DeepLinkService.h"
#include "support/Peers/PushBrokerPeer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace Pelvane;
using PelvaneTest::PushBrokerPeer;

namespace
{

// Runs a real Provider_Push inside a ServiceManager against a PushBrokerPeer on the local machine,
// and compares what the peer received with what reached the game's callbacks. SetUp builds the
// save and data folders and points the settings at the peer, Start creates the manager and the
// provider, and RunUntil steps frames until a condition holds. The service takes its time from
// fakeNow, which RunUntil advances, so back-off waits of many seconds pass quickly. The callbacks
// collect into static vectors that SetUp empties. The manager and the service pointer can be used
// only between Start and Stop.
const uint32_t kSave = HashString("save", 4);
// Seconds, as the service's clock reads them. It stands still outside RunUntil, so no wait can run
// out between two statements of a test.
double fakeNow = 0.0;

std::vector<DeepLinkOptions>& Actions()
{
    static std::vector<DeepLinkOptions> actions;
    return actions;
}

void RecordAction(const DeepLinkOptions& options)
{
    Actions().push_back(options);
}

std::vector<PushNotificationData>& Notifications()
{
    static std::vector<PushNotificationData> notifications;
    return notifications;
}

void RecordNotification(const PushNotificationData& notification)
{
    Notifications().push_back(notification);
}

class PushBrokerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id keeps parallel test processes apart, the counter the tests within one
        // process.
        root = std::filesystem::temp_directory_path() /
               ("push-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "save");
        std::filesystem::create_directories(root / "data" / "services");
        std::ofstream(root / "data" / "services" / "ServiceManager.xml") << "<serviceManager/>\n";
        // The project's own provider file is used here rather than a cut-down one, so a change to
        // its values can show in these tests.
        std::filesystem::copy_file(std::string(PELVANE_SOURCE_DIR) + "/Data/Config/Services/Provider_Push.xml",
                                   root / "data" / "services" / "Provider_Push.xml");
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        // The provider's queue and registration time end up in this folder, where the tests read
        // them back and plant files of their own.
        FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        auto* data = new NativeFileSystem;
        data->SetRoot((root / "data").c_str(), true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        // Settings holds a pointer to the fixture's member, so TearDown has to take it away before
        // the fixture dies. The broker's address must be in place before Start, since the provider
        // decides from it whether push is enabled.
        Settings::SetInstance(&settings);
        settings.Parse(("push_broker_url = " + peer.BaseUrl() + "\n").c_str());
        Actions().clear();
        Notifications().clear();
        fakeNow = 0.0;
    }

    void TearDown() override
    {
        // The provider goes first, while the settings, the mounts and the folders it works with
        // still exist.
        Stop();
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    // Starts the provider; with callbacks, the game's two callbacks are set
    // (which lets the poll start).
    void Start(bool callbacks = true)
    {
        manager = std::make_unique<ServiceManager>();
        manager->Initialise("services", "1.2.3");
        RegisterProviderOf<Provider_Push>(*manager);
        manager->InitialiseProviders();
        provider = static_cast<Provider_Push*>(manager->GetProvider(Provider_Push::kName));
        ASSERT_NE(provider, nullptr);
        ASSERT_NE(provider->GetPushService(), nullptr);
        service = provider->GetPushService();
        // Set before the first frame, so the frames run on fake time from the start.
        service->SetClock([] { return fakeNow; });
        if (callbacks)
        {
            manager->GetServiceAggregate<IPushService>()->SetNotificationReceivedCallback(&RecordNotification);
            manager->GetServiceAggregate<IDeepLinkService>()->SetDeepLinkActionCallback(&RecordAction);
        }
    }

    void Stop()
    {
        // The manager owns the provider and its service, so both raw pointers dangle after this
        // and are cleared. Calling Stop a second time does nothing, which TearDown relies on after
        // a test that has stopped already.
        manager.reset();
        provider = nullptr;
        service = nullptr;
    }

    // Runs frames, each advancing the fake clock by step seconds, until the
    // condition holds; false after a generous real-time deadline.
    bool RunUntil(const std::function<bool()>& condition, double step = 0.05)
    {
        // The deadline uses the real clock because the fake one says nothing about how long the
        // peer takes to answer.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is asked before each frame, the first included: one that already holds
        // costs no frame and leaves the clock alone.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            // At the default step a wait of 5 s takes about 100 frames; tests of longer waits pass
            // 0.5, which makes it 10.
            fakeNow += step;
            manager->Update(1.0f / 60.0f);
            // Requests to the peer take real time, so each frame leaves them a moment to move on.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Frames until the opening requests (register, session start) are out.
    void RunPastOpening()
    {
        ASSERT_TRUE(RunUntil([&] { return service->IsSessionOpen() && service->GetQueue().empty(); }));
    }

    // Decodes the file on disk and not the queue in memory, so it shows what a next run would
    // load.
    std::deque<PushRequest> SavedQueue()
    {
        std::ifstream in(root / "save" / PushService_Broker::kQueueFile, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::deque<PushRequest> queue;
        std::string why;
        EXPECT_TRUE(PushWire::ReadQueue(bytes, queue, why)) << why;
        return queue;
    }

    std::filesystem::path root;
    Settings settings;
    PushBrokerPeer peer;
    std::unique_ptr<ServiceManager> manager;
    // This pointer and the next are borrowed from the manager and are null before Start and after
    // Stop.
    Provider_Push* provider = nullptr;
    PushService_Broker* service = nullptr;
};

Json::Value Payload(const PushBrokerPeer::Request& request)
{
    Json::Value value;
    Json::Reader().parse(request.Field("payload"), value);
    return value;
}

} // namespace

TEST_F(PushBrokerTest, OpeningRequestsAreFormBodiesWithTheirMembers)
{
    Start();
    RunPastOpening();
    const auto requests = peer.GetRequests();
    std::vector<std::string> posts;
    for (const auto& request : requests)
    {
        // The callbacks are set, so a poll may already have gone out; only posted requests belong
        // to the opening.
        if (request.method != "POST")
            continue;
        posts.push_back(request.path);
        EXPECT_TRUE(request.form) << request.path << ": " << request.contentType << " " << request.body;
        EXPECT_TRUE(request.payloadJson) << request.path;
    }
    EXPECT_EQ(posts, (std::vector<std::string>{"/register", "/session/start"}));

    const Json::Value registration = Payload(peer.GetRequests("/register")[0]);
    // Member names come back sorted, so the list is compared as a whole: a member too many fails
    // the test as surely as one missing.
    std::vector<std::string> keys = registration.getMemberNames();
    EXPECT_EQ(keys, (std::vector<std::string>{"appVersion", "buildId", "deviceCategory", "deviceId", "deviceToken",
                                              "language", "model", "osType", "osVersion", "puid", "sku",
                                              "timezoneOffset", "tollamerId"}));
    EXPECT_EQ(registration["deviceToken"].asString(), service->GetDeviceToken());
    EXPECT_EQ(registration["deviceToken"].asString().size(), 32u);
    EXPECT_EQ(registration["appVersion"].asString(), "1.2.3");
    EXPECT_EQ(registration["sku"].asString(), "kivastorel");
    EXPECT_EQ(registration["tollamerId"].asString(), "unknown_user");

    const Json::Value session = Payload(peer.GetRequests("/session/start")[0]);
    EXPECT_TRUE(session["appId"].isString()); // the data file leaves it empty
    EXPECT_TRUE(session["device"].isObject());
    EXPECT_FALSE(session.isMember("phash"));

    // The token is kept: the next run registers the same one (the day has
    // not passed, so it does not register again at all).
    const std::string token = service->GetDeviceToken();
    Stop();
    Start();
    EXPECT_EQ(service->GetDeviceToken(), token);
    // No frame has run since this Start, so an empty queue shows that neither Start nor this call
    // queued a registration.
    service->RegisterDevice();
    EXPECT_TRUE(service->GetQueue().empty());
}

TEST_F(PushBrokerTest, PolledNotificationsReachTheGameOnceAndAreAcknowledged)
{
    Start();
    RunPastOpening();
    // Options are parted by "|,|", and a number from its text by "||". Here 1 becomes openScreen
    // with the text iapScreen, while 9 maps to no name and is dropped; the id travels along as an
    // option of its own.
    peer.QueueNotification("{\"id\":\"7\",\"aps\":{\"alert\":\"Sale\"},\"s\":\"split\",\"o\":\"1||iapScreen|,|9||x\"}");
    // The notification counts as unacknowledged from the moment it is queued, so this waits for
    // the whole round: poll, callbacks, acknowledgement.
    ASSERT_TRUE(RunUntil([&] { return peer.GetUnacknowledged().empty(); }));
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_STREQ(Notifications()[0].alert.CStr(), "Sale");
    EXPECT_STREQ(Notifications()[0].namedValues.at(AsciiString("id")).CStr(), "7");
    ASSERT_EQ(Actions().size(), 1u);
    DeepLinkOptions expected;
    expected.Set("openScreen", "iapScreen");
    expected.Set(kDeepLinkNotificationIdOption, "7");
    EXPECT_EQ(Actions()[0], expected);
    const auto acks = peer.GetRequests("/ack");
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(acks[0].form);
    EXPECT_EQ(acks[0].Field("id"), "7");
    EXPECT_EQ(acks[0].Field("token"), service->GetDeviceToken());

    // A gift is the game's to acknowledge: the broker serves it on every
    // poll meanwhile, and the game still hears of it once.
    peer.QueueNotification("{\"id\":\"8\",\"o\":\"3||25|,|\"}");
    ASSERT_TRUE(RunUntil([&] { return Actions().size() == 2; }));
    const int polls = peer.CountRequests("/poll");
    // Waiting for two more polls instead of one leaves time for the reply to the first, which
    // carries 8 again, to be handled before the actions are counted.
    ASSERT_TRUE(RunUntil([&] { return peer.CountRequests("/poll") >= polls + 2; }));
    EXPECT_EQ(Actions().size(), 2u);
    EXPECT_EQ(*Actions()[1].Find("giveCurrency"), "25");
    EXPECT_EQ(peer.GetUnacknowledged(), (std::vector<std::string>{"8"}));
    // The game had no room for it yet: asked to deliver it again, the
    // broker hands it on at its next delivery, in this run.
    manager->GetServiceAggregate<IPushService>()->DeliverAgain(AsciiString("8"));
    ASSERT_TRUE(RunUntil([&] { return Actions().size() == 3; }));
    EXPECT_EQ(*Actions()[2].Find("giveCurrency"), "25");
    manager->GetServiceAggregate<IPushService>()->AcknowledgeNotification(AsciiString("8"));
    ASSERT_TRUE(RunUntil([&] { return peer.GetUnacknowledged().empty(); }));
    // One for 7 and two for 8: DeliverAgain repeats the notification callback as well as the deep
    // link.
    EXPECT_EQ(Notifications().size(), 3u);
}

// A full reply of notifications without a gift makes one acknowledgement
// more than the queue holds: the one pushed out is sent again when the
// broker serves its notification again, which the game hears of only once.
TEST_F(PushBrokerTest, AFullReplyIsAcknowledgedWholeAndRaisedOnce)
{
    // Without callbacks there is no poll, so all the notifications are waiting when the first one
    // goes out and arrive in one full reply.
    Start(false);
    RunPastOpening();
    std::vector<std::string> ids;
    // The ids run upwards from 100, so the order of delivery can be checked against the order of
    // queueing.
    for (size_t i = 0; i < PushWire::kMaxPollReplyItems; ++i)
    {
        ids.push_back(std::to_string(100 + i));
        peer.QueueNotification("{\"id\":\"" + ids.back() + "\",\"o\":\"1||iapScreen|,|\"}");
    }
    manager->GetServiceAggregate<IPushService>()->SetNotificationReceivedCallback(&RecordNotification);
    manager->GetServiceAggregate<IDeepLinkService>()->SetDeepLinkActionCallback(&RecordAction);
    ASSERT_TRUE(RunUntil([&] { return peer.GetUnacknowledged().empty(); }))
        << peer.GetUnacknowledged().size() << " left unacknowledged";
    // The notification whose acknowledgement was pushed out has been served again by now; a second
    // action for it would make this count too high.
    ASSERT_EQ(Actions().size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(*Actions()[i].Find(kDeepLinkNotificationIdOption), ids[i]);
    ASSERT_TRUE(RunUntil([&] { return service->GetQueue().empty(); }));
    // The file has to follow the queue down to empty, or the next run would send old
    // acknowledgements again.
    EXPECT_TRUE(SavedQueue().empty());
}

TEST_F(PushBrokerTest, NoPollBeforeTheGameSetItsCallbacks)
{
    Start(false);
    RunPastOpening();
    peer.QueueNotification("{\"id\":\"1\",\"o\":\"1||x\"}");
    const int frames = 200;
    int run = 0;
    // The condition is asked once before each frame and first holds at the 201st call, so exactly
    // 200 frames run, which is 10 s of fake time.
    ASSERT_TRUE(RunUntil([&] { return ++run > frames; }));
    EXPECT_EQ(peer.CountRequests("/poll"), 0);
    manager->GetServiceAggregate<IPushService>()->SetNotificationReceivedCallback(&RecordNotification);
    manager->GetServiceAggregate<IDeepLinkService>()->SetDeepLinkActionCallback(&RecordAction);
    // The notification queued before the callbacks were set is not lost: it arrives with the first
    // poll after them.
    ASSERT_TRUE(RunUntil([&] { return Actions().size() == 1; }));
}

TEST_F(PushBrokerTest, HostilePollRepliesRaiseNothingAndBackOff)
{
    const PushBrokerPeer::Mode modes[] = {
        PushBrokerPeer::Mode::Truncated,      PushBrokerPeer::Mode::Oversized,
        PushBrokerPeer::Mode::Malformed,      PushBrokerPeer::Mode::NotFound,
        PushBrokerPeer::Mode::TooManyRequests, PushBrokerPeer::Mode::ServerError,
        PushBrokerPeer::Mode::SeventeenItems, PushBrokerPeer::Mode::LostAfterApplying,
    };
    for (const auto mode : modes)
    {
        // Names the mode by its number in a failure message, since the modes share one loop.
        SCOPED_TRACE(static_cast<int>(mode));
        Start();
        RunPastOpening();
        peer.SetMode(mode);
        peer.QueueNotification("{\"id\":\"h\",\"o\":\"1||x|,|\"}");
        const int polls = peer.CountRequests("/poll");
        // The first failed poll sets a wait of 5 s. Only a poll that has been answered and refused
        // gets here, so the notification was on offer and not raised.
        ASSERT_TRUE(RunUntil([&] { return service->GetPollBackoff().GetWait() >= 5.0; }));
        // The second failed poll waits twice as long, and none comes early.
        ASSERT_TRUE(RunUntil([&] { return service->GetPollBackoff().GetWait() >= 10.0; }, 0.5));
        // Two failures make the wait 5 s and then 10 s, so a third request by now would have
        // ignored the back-off.
        EXPECT_LE(peer.CountRequests("/poll"), polls + 2);
        EXPECT_TRUE(Notifications().empty());
        EXPECT_TRUE(Actions().empty());
        peer.SetMode(PushBrokerPeer::Mode::Serve);
        // Once the broker serves properly the same notification comes through: a refused reply
        // acknowledges nothing, so nothing is lost.
        ASSERT_TRUE(RunUntil([&] { return Actions().size() == 1; }, 0.5));
        ASSERT_TRUE(RunUntil([&] { return peer.GetUnacknowledged().empty(); }, 0.5));
        Stop();
        Actions().clear();
        Notifications().clear();
        // Each mode starts from an empty save folder, as a first run does, with no token, queue or
        // registration time carried over from the mode before.
        std::filesystem::remove_all(root / "save");
        std::filesystem::create_directories(root / "save");
    }
}

TEST_F(PushBrokerTest, FailedRequestsStayQueuedAndBackOff)
{
    Start();
    RunPastOpening();
    // Not found: kept, tried again only after 5 s, then 10 s.
    peer.SetMode(PushBrokerPeer::Mode::NotFound);
    service->RegisterEvent(AsciiString("game"), AsciiString("classic"));
    // The peer counts the request when it arrives, but the service learns of the failure only with
    // the answer. Without the second half the back-off could be read while it is still 0.
    ASSERT_TRUE(RunUntil([&] { return peer.CountRequests("/event") == 1 && !service->HasPendingHttpRequests(); }));
    EXPECT_EQ(service->GetSendBackoff().GetWait(), 5.0);
    const double failedAt = fakeNow;
    ASSERT_TRUE(RunUntil([&] { return peer.CountRequests("/event") == 2; }));
    EXPECT_GE(fakeNow - failedAt, 5.0);
    // Two tries have failed and there is still one entry: a retry sends the queued request again
    // and does not add another.
    EXPECT_EQ(service->GetQueue().size(), 1u);

    // The broker down: no answer is a failure, never a success.
    peer.SetMode(PushBrokerPeer::Mode::Serve);
    // The mode was put back first, so the failures from here on come from the missing connection
    // alone, and the peer serves normally once it is started again.
    peer.Stop();
    // The wait doubles with each failure: 5 s and 10 s from the two answers above, then 20 s from
    // the first try that finds no broker.
    ASSERT_TRUE(RunUntil([&] { return service->GetSendBackoff().GetWait() >= 20.0; }, 0.5));
    EXPECT_EQ(service->GetQueue().size(), 1u);
    peer.Start();
    ASSERT_TRUE(RunUntil([&] { return service->GetQueue().empty(); }, 0.5));
    EXPECT_EQ(Payload(peer.GetRequests("/event").back())["eventLabel"].asString(), "classic");
    // One success clears the whole back-off instead of halving it.
    EXPECT_EQ(service->GetSendBackoff().GetWait(), 0.0);
}

TEST_F(PushBrokerTest, AnUnusableAddressSwitchesPushOff)
{
    // No address at all, plain http to a host that is not this machine, and a scheme other than
    // http. The peer's own address, which the other tests use, is accepted.
    for (const char* url : {"", "http://broker.example", "ftp://127.0.0.1/"})
    {
        settings.Parse((std::string("push_broker_url = ") + url + "\n").c_str());
        // A manager of its own for each address; the fixture's stays null, as Start is not called
        // here.
        ServiceManager off;
        off.Initialise("services", "1.2.3");
        RegisterProviderOf<Provider_Push>(off);
        off.InitialiseProviders();
        // The provider is still registered and can be found, but it is disabled, and the aggregate
        // for its service is null. Code that asks for the push service therefore has to test for
        // null.
        IProvider* made = off.GetProvider(Provider_Push::kName);
        ASSERT_NE(made, nullptr) << url;
        EXPECT_FALSE(made->IsEnabled()) << url;
        EXPECT_EQ(off.GetServiceAggregate<IPushService>(), nullptr) << url;
    }
}

TEST_F(PushBrokerTest, QueueBoundRegistrationPaceAndHostileFiles)
{
    Start();
    // The peer stops before any frame has run, so no request leaves and the queue only grows.
    peer.Stop();
    for (int i = 0; i < 20; ++i)
        service->RegisterEvent(AsciiString("e"), AsciiString(std::to_string(i).c_str()));
    // At 15 entries each new request pushes out the oldest. Of the 20 events 0 to 4 are gone, with
    // whatever Start had queued before them, and 5 is now the oldest.
    ASSERT_EQ(service->GetQueue().size(), 15u);
    // Still no frame has run, so the file is written as requests are queued and not at the next
    // update.
    const auto saved = SavedQueue();
    ASSERT_EQ(saved.size(), 15u);
    std::vector<std::pair<std::string, std::string>> fields;
    ASSERT_TRUE(PushWire::DecodeForm(saved.front().body, fields));
    Json::Value oldest;
    Json::Reader().parse(fields[0].second, oldest);
    EXPECT_EQ(oldest["eventLabel"].asString(), "5");

    // Once a day; unregistering allows it again; a time in the future is
    // stale.
    service->RegisterDevice();
    service->RegisterDevice();
    auto count = [&](const char* path) {
        return std::count_if(service->GetQueue().begin(), service->GetQueue().end(),
                             [&](const PushRequest& r) { return r.path == path; });
    };
    // The second call added nothing, although the first registration has not been sent yet:
    // queueing it is enough to start the day.
    EXPECT_EQ(count("/register"), 1);
    service->UnregisterDevice();
    EXPECT_TRUE(service->CanRegisterDevice());
    {
        // An hour ahead of the clock, as after the clock was set back. If it counted as a recent
        // registration, the device could not register for that hour and a further day.
        std::ofstream out(root / "save" / PushService_Broker::kRegisterTimeFile, std::ios::binary);
        const auto bytes = PushWire::WriteRegisterTime(std::time(nullptr) + 3600);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_TRUE(service->CanRegisterDevice());
    Stop();

    // A hostile queue file is kept aside, and the queue starts empty.
    {
        std::ofstream out(root / "save" / PushService_Broker::kQueueFile, std::ios::binary);
        // The length is given because the text contains zero bytes. The first four bytes are the
        // entry count, 4294967295, far above the 15 a queue may hold.
        out.write("\xff\xff\xff\xff\0\0\0\x10", 8);
    }
    Start();
    // Start may queue a registration of its own, so the queue need not be empty, but nothing from
    // the file may be in it.
    EXPECT_TRUE(service->GetQueue().empty() || service->GetQueue().front().path == "/register");
    EXPECT_TRUE(std::filesystem::exists(root / "save" / (std::string(PushService_Broker::kQueueFile) + ".bad")));
}

TEST_F(PushBrokerTest, PlayerPushCarriesTheOptionsText)
{
    Start();
    RunPastOpening();
    PushNotificationData notification;
    notification.alert = AsciiString("Beat 300!");
    // Set out of order on purpose: the text lists options by number, so 1 comes before 3.
    notification.options[3] = AsciiString("B");
    notification.options[1] = AsciiString("A");
    service->SendPlayerPush(AsciiString("friend-1"), notification);
    ASSERT_TRUE(RunUntil([&] { return peer.CountRequests("/player-push") == 1; }));
    const Json::Value payload = Payload(peer.GetRequests("/player-push")[0]);
    EXPECT_EQ(payload["toTollamerId"].asString(), "friend-1");
    EXPECT_EQ(payload["message"].asString(), "Beat 300!");
    // The options travel under "o", the member in which a polled notification carries them, and
    // the last entry is closed by "|,|" too.
    EXPECT_EQ(payload["metaData"]["o"].asString(), "1||A|,|3||B|,|");
}
