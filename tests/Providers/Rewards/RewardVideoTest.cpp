// The rewarded-video services against our reward routes on the loopback
// partner peer, their videos played in the ad screen as the build compiles
// it: what is offered and asked, what is earned on the network's word, and
// what pays nothing (an early close, an amount out of bounds, no reward
// configured, a view paid before, every hostile answer).
#include "Core/Math/RandomGenerator.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Rewards/AdvertisingService_RewardSpaces.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardList.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardSpaces.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardZones.h"
#include "Services/Store/Wallet.h"
#include "Services/Users/KeyStore.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"
#include "support/Graphics/TestTexture.h"
#include "support/Peers/PartnerPeer.h"
#include "support/Peers/PartnerRewards.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Pelvane;
using PelvaneTest::PartnerPeer;
using PelvaneTest::PartnerRewards;

namespace
{

// Both the mount in SetUp and the key store are given this value, so the two must stay the same.
// The 4 is the length of "save" without its terminator.
const uint32_t kSave = HashString("save", 4);

// What a service's completion callback heard.
struct Ended
{
    void On(bool earned, const RewardData& reward)
    {
        // The two vectors grow together, so entry i of one belongs to entry i of the other. Play
        // watches the size of this one to learn that a video has ended.
        results.push_back(earned);
        records.push_back(reward);
        // As the game does once the player collects.
        if (earned && pays)
            Wallet::GetInstance().RecordTransaction("video:" + GetVideoRewardView(reward));
    }
    // Off unless a test sets it before the video ends. With it on, an earned view enters the
    // wallet as the transaction "video:" plus its name.
    bool pays = false;
    std::vector<bool> results;
    std::vector<RewardData> records;
};

// The services reach the settings, the key store and the file systems through singletons. The
// fixture points these at its own objects before a test and clears them after it, so a service
// made in a test must be gone before TearDown, as a local is.
class RewardVideoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, and the counter keeps the tests of one run
        // apart.
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("reward-videos-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "save");
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        int32_t priority = 10;
        // The two data folders get priorities 10 and 11, and the save folder gets 1 below.
        for (const char* data : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new NativeFileSystem;
            fs->SetRoot(data, true);
            registry.Mount(fs, 0, priority++);
        }
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        registry.Mount(save, kSave, 1);
        // The save folder is mounted by now under the id that the key store is given.
        keyStore = std::make_unique<KeyStore>("", "", kSave);
        KeyStore::SetInstance(keyStore.get());
        Use("");

        KestUI::UIProjectConfig config;
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        // Both switches have to change between the read and Init, which takes the config as it
        // stands.
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        ui.Init(config, "~iPad");
        ui.SetProjection(480.0f, 320.0f);

        Wallet& wallet = Wallet::GetInstance();
        // Starfruit is the reward name that the zone and space tests configure. Its record goes in
        // before the wallet loads.
        wallet.GetStore().SetRecord({"1", "Starfruit", 0});
        wallet.Load("save");
        // With a fixed seed, whatever is drawn from the global generator repeats from run to run,
        // so a failing draw can be reproduced.
        RandomGenerator::Global().Seed(20261217);
    }

    void TearDown() override
    {
        // The ad goes first, while the UI is still up. A test may leave one showing, as the
        // early-close test does with its five-second ad, and the next test would find the screen
        // taken.
        AdScreen::Get().Close();
        ui.Shutdown();
        // The key store and the settings are destroyed with the fixture after TearDown, so the
        // singletons must let go of them here or they would be left dangling.
        KeyStore::SetInstance(nullptr);
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    // The three roles at the peer, and extra settings.
    void Use(const std::string& extra)
    {
        // A fresh object drops what an earlier call had set: after Use(""), a reward_test_mode
        // given before is gone.
        settings = std::make_unique<Settings>();
        // The text is one "name = value" per line. What is passed as extra is added as it is, so
        // it brings its own line ends.
        const std::string text = "reward_list_url = " + peer.Url("reward_list") + "\nreward_zones_url = " +
                                 peer.Url("reward_zones") + "\nreward_spaces_url = " + peer.Url("reward_spaces") +
                                 "\n" + extra;
        settings->Parse(text.c_str());
        Settings::SetInstance(settings.get());
    }

    std::unique_ptr<TollamerDownloadManager> Downloads()
    {
        // The media folder lies under root, so TearDown removes what was downloaded along with the
        // rest.
        return std::make_unique<TollamerDownloadManager>((root / "media/").string(), std::string());
    }

    static std::unique_ptr<TiXmlElement> Section(const char* xml)
    {
        // The parsed document dies on return, so the caller gets a clone of its root element and
        // owns it. Text without a root element would give a null pointer here, so the XML passed
        // in must be well formed.
        TiXmlDocument document;
        document.Parse(xml);
        return std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(document.RootElement()->Clone()));
    }

    // Frames of the service and the ad screen until done, a minute at most.
    bool Until(RewardVideoService& service, const std::function<bool()>& done)
    {
        // Two clocks run here. This real one only bounds the wait, since the peer answers over
        // real sockets, while fakeNow is the time that the service sees.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            // One turn is 100 ms for the service but 1/60 s for the ad screen. A 3 s video
            // therefore takes about 180 turns, which is some 18 s on the service's clock.
            fakeNow += 100;
            service.Update();
            ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60.0f);
            ui.Update(1.0f / 60.0f);
            // Real time has to pass as well, or the turns would run out before the peer and the
            // downloads could do their work.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The condition is asked once more after the loop, so it must still hold then and must
        // bear being called repeatedly.
        return done();
    }

    bool UntilOffered(RewardVideoService& service)
    {
        // Only the answer matters here. Tests that check the reward ask for it again themselves.
        RewardData reward;
        return Until(service, [&] { return service.IsRewardedVideoAvailable(reward); });
    }

    // Offered, shown, and played to its end or closed after a second.
    bool Play(RewardVideoService& service, Ended& ended, bool toTheEnd)
    {
        // Counting from the present size lets one Ended serve several videos in a row.
        const size_t before = ended.results.size();
        if (!UntilOffered(service) || service.ShowRewardedVideo() != 1)
            return false;
        if (!toTheEnd)
        {
            // 60 frames of 1/60 s make one second on the ad screen. The service is not updated and
            // its clock stands still meanwhile.
            for (int frame = 0; frame < 60; ++frame)
                ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60.0f);
            AdScreen::Get().Close();
        }
        // The result may wait for the network's answer, so frames go on until the callback has
        // added one.
        return Until(service, [&] { return ended.results.size() > before; });
    }

    template <typename Service>
    std::unique_ptr<Service> Make(const char* section, Ended& ended)
    {
        auto service = std::make_unique<Service>(nullptr, Downloads());
        // The section is a temporary that lives until the end of this statement, long enough for
        // Configure to read it.
        service->Configure(Section(section).get());
        service->SetEnabled(true);
        // The callback keeps a pointer to ended, so ended must outlive the service. The tests get
        // this by declaring it first, as locals are destroyed in reverse order.
        service->SetVideoEndedCallback(IRewardedAdvertisingService::VideoEndedCallback(&ended, &Ended::On));
        // Each frame of Until is a tenth of a second of the service's clock.
        service->SetClock([this] { return fakeNow; });
        return service;
    }

    // Declared first, so it is already there when SetUp asks for its addresses, and it goes after
    // the other members.
    PartnerPeer peer;
    // Milliseconds, moved only by Until. Calling Update directly leaves the service's time where
    // it was.
    int64_t fakeNow = 0;
    std::filesystem::path root;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KeyStore> keyStore;
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
};

// Views named apart from every other test's: the game's wallet remembers
// the views paid for the whole program.
PartnerRewards::Script Views(const char* views)
{
    PartnerRewards::Script script;
    // The peer numbers its views after this prefix: "early" gives "early-1".
    script.viewPrefix = views;
    return script;
}

// The names and amounts differ, so a test can tell from the offered reward alone which of the two
// was drawn. The id is what goes out as the slot.
constexpr const char* kTwoRewards = R"(<IRewardedAdvertisingService><rewards>
    <reward id="a" name="Apple" amount="5"/><reward id="b" name="Berry" amount="10"/>
</rewards></IRewardedAdvertisingService>)";

} // namespace

// ReadOffer is static and works on parsed JSON alone, so this test does without the fixture.
TEST(RewardVideoOfferTest, AnOfferIsTakenOnlyWithinItsBounds)
{
    // One character over the limit, as is the image below.
    const std::string longView(RewardVideoService::kMaxViewLength + 1, 'v');
    const std::string longImage(RewardVideoService::kMaxImageLength + 1, 'i');
    // Each refused object has a single bad field among good ones, so the refusal can be pinned to
    // that field. 120 seconds pass and 120.5 do not, which makes the upper bound inclusive. The
    // true case is about type: JsonCpp would turn it into 1.0, which is within range.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"view":"list-1","image":"http://127.0.0.1/c.png","seconds":3})", true},
        {R"({"view":"a.b_c:d-1","image":"x","seconds":120})", true},
        {R"({"view":"a b","image":"x","seconds":3})", false},
        {R"({"view":"a/../b","image":"x","seconds":3})", false},
        {R"({"view":"","image":"x","seconds":3})", false},
        {R"({"view":")" + longView + R"(","image":"x","seconds":3})", false},
        {R"({"view":"v","image":")" + longImage + R"(","seconds":3})", false},
        {R"({"view":"v","image":"","seconds":3})", false},
        {R"({"view":"v","image":"x","seconds":0})", false},
        {R"({"view":"v","image":"x","seconds":-1})", false},
        {R"({"view":"v","image":"x","seconds":120.5})", false},
        {R"({"view":"v","image":"x","seconds":1e308})", false},
        {R"({"view":"v","image":"x","seconds":true})", false},
        {R"({"view":"v","image":"x","seconds":"3"})", false},
        {R"({"view":7,"image":"x","seconds":3})", false},
        {R"(["v","x",3])", false}};
    for (const auto& [text, taken] : cases)
    {
        Json::Value body;
        // Asserted, so that a slip in a case's JSON is not mistaken for a refused offer.
        ASSERT_TRUE(Json::Reader().parse(text, body)) << text;
        RewardVideoService::Video offer;
        std::string why;
        EXPECT_EQ(RewardVideoService::ReadOffer(body, offer, why), taken) << text;
        // The reason is filled exactly when the offer is refused.
        EXPECT_EQ(why.empty(), taken) << text;
    }
}

TEST_F(RewardVideoTest, TheListOffersTheDrawnRewardUntilAVideoEndsAndPaysOnTheNetworksWord)
{
    PartnerRewards rewards(peer, "reward_list", Views("drawn"));
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
    for (int video = 0; video < 4; ++video)
    {
        // Taken before the video is asked for and used until it has ended. A new draw in between
        // would show as a wrong name or slot, unless it fell on the same reward.
        const auto& drawn = service->GetOffers()[static_cast<size_t>(service->GetCurrentIndex())];
        RewardData reward;
        ASSERT_TRUE(UntilOffered(*service));
        // Asking must neither use the offer up nor draw again, so three asks in a row have to
        // agree.
        for (int ask = 0; ask < 3; ++ask)
        {
            ASSERT_TRUE(service->IsRewardedVideoAvailable(reward));
            EXPECT_EQ(reward.name, drawn.reward);
            // The amount travels as text in the description: 10 becomes "10".
            EXPECT_EQ(reward.description, std::to_string(drawn.amount));
        }
        // The peer keeps the requests of the earlier rounds too, so the loop runs to the last ask
        // for a video, which is this round's.
        PartnerPeer::Request asked;
        for (const PartnerPeer::Request& request : peer.Requests("reward_list"))
            if (request.path == "/video")
                asked = request;
        EXPECT_EQ(asked.query.at("slot"), drawn.slot) << "the drawn reward's id is the slot";
        EXPECT_EQ(asked.query.count("test"), 0u) << "test mode is off by default";

        ASSERT_TRUE(Play(*service, ended, true));
        EXPECT_TRUE(ended.results.back());
        EXPECT_EQ(ended.records.back().name, drawn.reward);
        // One offer is made per video, so the round's number is also the index of its view.
        EXPECT_EQ(GetVideoRewardView(ended.records.back()), rewards.Offered()[static_cast<size_t>(video)]);
    }
    // One confirmation for each of the four videos, with none counted twice.
    EXPECT_EQ(rewards.Earned().size(), 4u);
}

TEST_F(RewardVideoTest, AVideoClosedEarlyOrNeverShownIsNotEarnedThoughTheNetworkSaysSo)
{
    PartnerRewards rewards(peer, "reward_list", Views("early"));
    // A network that confirms every completion.
    peer.Route("reward_list", "POST", "/video/complete",
               [](const PartnerPeer::Request&) { return PartnerPeer::Reply{200, R"({"earned":true})"}; });
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
    ASSERT_TRUE(Play(*service, ended, false));
    EXPECT_FALSE(ended.results.back());
    // The completion is sent for an unearned video too. The callback may be heard before the
    // request arrives, hence the wait.
    ASSERT_TRUE(peer.WaitForRequest("reward_list", "/video/complete", std::chrono::seconds(10)));
    // The network hears how long of how long it was up.
    std::string body;
    for (const PartnerPeer::Request& request : peer.Requests("reward_list"))
        if (request.path == "/video/complete")
            body = request.body;
    Json::Value sent;
    Json::Reader().parse(body, sent);
    EXPECT_EQ(sent["view"].asString(), "early-1") << body;
    EXPECT_EQ(sent["total"].asDouble(), 3.0) << body;
    // Play raised 60 frames of 1/60 s, so 1.0 of the 3.0 seconds were watched. The tolerance of
    // 0.05 is three frames.
    EXPECT_NEAR(sent["watched"].asDouble(), 1.0, 0.05) << body;

    // The next video, asked for while another ad is up: it ends at once,
    // not earned, and the offer does not wait on it.
    ASSERT_TRUE(UntilOffered(*service));
    ASSERT_TRUE(AdScreen::Get().Show(SmartPtr<Texture>(new TestTexture(Colour::White)), 5.0f,
                                     [](const AdScreen::Outcome&) {}));
    EXPECT_EQ(service->ShowRewardedVideo(), 0);
    // No frame has run since the call, so the callback was made from within ShowRewardedVideo.
    ASSERT_EQ(ended.results.size(), 2u);
    EXPECT_FALSE(ended.results.back());
}

TEST_F(RewardVideoTest, ZoneAmountsOutsideTheBoundsAndForeignRewardsAreNeverOffered)
{
    PartnerRewards rewards(peer, "reward_zones", Views("zones"));
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardZones>(
        R"(<IRewardedAdvertisingService><zoneId value="z1" reward="Starfruit"/><zoneId value="z2" reward="Starfruit"/></IRewardedAdvertisingService>)",
        ended);
    RewardData reward;
    // Shown before anything was offered: nothing plays.
    EXPECT_EQ(service->ShowRewardedVideo(), 0);
    EXPECT_FALSE(AdScreen::Get().IsShowing());

    // 0 and 101 lie just outside the bounds, as the 100 accepted below shows for the upper one. -5
    // covers a negative amount.
    for (const int amount : {0, 101, -5})
    {
        rewards.SetAmount(amount);
        const size_t asked = rewards.Offered().size();
        // Idle alone would already be true before the ask goes out. Only a new offer at the peer
        // together with Idle means that the answer came and was turned down.
        ASSERT_TRUE(Until(*service, [&] { return rewards.Offered().size() > asked && service->GetState() == RewardVideoService::State::Idle; }));
        EXPECT_FALSE(service->IsRewardedVideoAvailable(reward)) << amount;
    }
    // Within the bounds it is the network's amount; the zones are asked in turn.
    rewards.SetAmount(100);
    ASSERT_TRUE(UntilOffered(*service));
    ASSERT_TRUE(service->IsRewardedVideoAvailable(reward));
    EXPECT_EQ(reward.description, "100");
    // Gathered in order of arrival, so the first two entries show the turn. z2 comes second
    // although the offer for z1 was refused for its amount.
    std::vector<std::string> slots;
    for (const auto& request : peer.Requests("reward_zones"))
        if (request.path == "/video")
            slots.push_back(request.query.at("slot"));
    ASSERT_GE(slots.size(), 2u);
    EXPECT_EQ(slots[0], "z1");
    EXPECT_EQ(slots[1], "z2");
}

TEST_F(RewardVideoTest, WithoutARewardNothingIsAskedAndNothingOffered)
{
    // Both roles are served, so an empty request list means that the service did not ask, not that
    // nobody would have answered.
    PartnerRewards list(peer, "reward_list");
    PartnerRewards spaces(peer, "reward_spaces");
    Ended ended;
    auto noRewards = Make<RewardedAdvertisingService_RewardList>(
        "<IRewardedAdvertisingService><rewards/></IRewardedAdvertisingService>", ended);
    // Lacking one attribute each: skipped.
    auto noSpaces = Make<RewardedAdvertisingService_RewardSpaces>(
        R"(<IRewardedAdvertisingService><rewardedAdSpace spaceId="s" rewardName="Starfruit"/>
           <rewardedAdSpace spaceId="s" rewardAmount="5"/></IRewardedAdvertisingService>)",
        ended);
    // -1 stands for nothing drawn. It must not be used as an index into the offers.
    EXPECT_EQ(noRewards->GetCurrentIndex(), -1);
    EXPECT_TRUE(noSpaces->GetOffers().empty());
    RewardData reward;
    // There is no event to wait for, so the updates are called directly, and the service's clock
    // stays at 0 throughout.
    for (int frame = 0; frame < 200; ++frame)
    {
        noRewards->Update();
        noSpaces->Update();
        EXPECT_FALSE(noRewards->IsRewardedVideoAvailable(reward));
        EXPECT_FALSE(noSpaces->IsRewardedVideoAvailable(reward));
    }
    EXPECT_TRUE(peer.Requests("reward_list").empty());
    EXPECT_TRUE(peer.Requests("reward_spaces").empty());
}

TEST_F(RewardVideoTest, TestModeAsksForTestVideosAndAnAmountSetOutOfBoundsIsRefused)
{
    // The settings are replaced before the service is made, so its first ask already goes out in
    // test mode.
    Use("reward_test_mode = 1\n");
    PartnerRewards rewards(peer, "reward_spaces", Views("test"));
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardSpaces>(
        R"(<IRewardedAdvertisingService><rewardedAdSpace spaceId="s1" rewardName="Starfruit" rewardAmount="5"/></IRewardedAdvertisingService>)",
        ended);
    // Neither value is taken and the configured 5 stays. The 15 set afterwards is within bounds
    // and replaces it.
    service->SetRewardAmount("Starfruit", 500);
    service->SetRewardAmount("Starfruit", 0);
    EXPECT_EQ(service->GetOffers()[0].amount, 5);
    service->SetRewardAmount("Starfruit", 15);
    ASSERT_TRUE(UntilOffered(*service));
    RewardData reward;
    ASSERT_TRUE(service->IsRewardedVideoAvailable(reward));
    // The amount offered is the one set through SetRewardAmount.
    EXPECT_EQ(reward.description, "15");
    EXPECT_EQ(peer.Requests("reward_spaces").front().query.at("test"), "1");
}

TEST_F(RewardVideoTest, AViewPaidBeforeIsRefusedWhenOfferedAgain)
{
    // The network offers the view it confirmed last again.
    PartnerRewards rewards(peer, "reward_list", Views("replayed"));
    peer.SetHostile("reward_list", PartnerPeer::Hostile::Replay);
    Ended ended;
    // Set before the video plays, because the callback records the payment when it is called. The
    // refusal below rests on the wallet knowing the view.
    ended.pays = true;
    auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
    ASSERT_TRUE(Play(*service, ended, true));
    ASSERT_TRUE(ended.results.back());
    const std::string view = GetVideoRewardView(ended.records.back());
    // The second offer must have reached the service and been dealt with, or the check for
    // availability would pass merely because nothing had come yet.
    ASSERT_TRUE(Until(*service, [&] { return rewards.Offered().size() >= 2 && service->GetState() == RewardVideoService::State::Idle; }));
    // Shows that the same view really was sent again, so the refusal is not just a missing offer.
    EXPECT_EQ(rewards.Offered().back(), view);
    RewardData reward;
    EXPECT_FALSE(service->IsRewardedVideoAvailable(reward));
    EXPECT_EQ(ended.results.size(), 1u);
}

TEST_F(RewardVideoTest, EveryHostileNetworkPaysNothing)
{
    // Answers that are no offer: nothing is ever available.
    for (const PartnerPeer::Hostile mode : {PartnerPeer::Hostile::Garbage, PartnerPeer::Hostile::Truncated,
                                            PartnerPeer::Hostile::Oversized, PartnerPeer::Hostile::ServerError})
    {
        // A peer per mode, so that neither the hostility nor the requests of one round reach the
        // next. It is declared before the service and so outlives it.
        PartnerPeer hostilePeer;
        PartnerRewards rewards(hostilePeer, "reward_list", Views("garbled"));
        // Use would point the roles at the fixture's peer, so the settings are made by hand. They
        // still name this peer after it has gone, which is why Use is called again below the loop.
        settings = std::make_unique<Settings>();
        settings->Parse(("reward_list_url = " + hostilePeer.Url("reward_list") + "\n").c_str());
        Settings::SetInstance(settings.get());
        hostilePeer.SetHostile("reward_list", mode);
        Ended ended;
        auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
        // The back-off shows that an answer was received and counted as a failure. Without this
        // wait the checks below would pass before any reply.
        ASSERT_TRUE(Until(*service, [&] { return service->GetLink().IsBackingOff(); })) << static_cast<int>(mode);
        RewardData reward;
        EXPECT_FALSE(service->IsRewardedVideoAvailable(reward));
        EXPECT_TRUE(ended.results.empty());
    }

    // A network that refuses every completion, and one that hangs on it.
    Use("");
    PartnerRewards rewards(peer, "reward_list", Views("hostile"));
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
    // The offer still gets through in this mode, otherwise Play would fail before a video was
    // shown. Only the completion is refused.
    peer.SetHostile("reward_list", PartnerPeer::Hostile::Refuse);
    ASSERT_TRUE(Play(*service, ended, true));
    EXPECT_FALSE(ended.results.back());
    peer.SetHostile("reward_list", PartnerPeer::Hostile::None);
    ASSERT_TRUE(UntilOffered(*service));
    // Switched only once the offer is in, so that the completion alone hangs. Play cannot be used
    // here, as it leaves no room for the change between offer and show.
    peer.SetHostile("reward_list", PartnerPeer::Hostile::Slow);
    ASSERT_EQ(service->ShowRewardedVideo(), 1);
    ASSERT_TRUE(Until(*service, [&] { return ended.results.size() == 2; }));
    EXPECT_FALSE(ended.results.back()) << "no word within the time-out";
}

TEST_F(RewardVideoTest, AnAskTheNetworkRefusesIsNotRepeatedBeforeItsTurn)
{
    peer.Route("reward_list", "GET", "/video",
               [](const PartnerPeer::Request&) { return PartnerPeer::Reply{403, R"({"error":"no"})"}; });
    Ended ended;
    auto service = Make<RewardedAdvertisingService_RewardList>(kTwoRewards, ended);
    const auto asks = [&] { return peer.Requests("reward_list").size(); };
    // One request and Idle again: the refusal has been received, so the time measured from here
    // starts after it.
    ASSERT_TRUE(Until(*service, [&] { return asks() == 1 && service->GetState() == RewardVideoService::State::Idle; }));
    // 20 s of the service's clock: no second ask yet; by 40 s there is one.
    const int64_t refused = fakeNow;
    // 200 turns of 100 ms. The result is not needed, as the condition only passes time.
    Until(*service, [&] { return fakeNow - refused >= 20000; });
    EXPECT_EQ(asks(), 1u);
    EXPECT_TRUE(Until(*service, [&] { return asks() == 2; }));
    // The clock runs on while the second ask travels, so this limit includes its way to the peer.
    EXPECT_LE(fakeNow - refused, 40000);
}

TEST_F(RewardVideoTest, TheSpacesFullScreenAdShowsItsPictureForItsSeconds)
{
    // The picture's route is there before the ad that names it is asked for.
    peer.ServePng("reward_spaces", "/ad.png", 32, 32, 0xff0000ffu);
    peer.Route("reward_spaces", "GET", "/ad", [&](const PartnerPeer::Request&) {
        return PartnerPeer::Reply{200, R"({"id":"a1","image":")" + peer.Url("reward_spaces") +
                                           R"(/ad.png","seconds":2,"network":"spaces"})"};
    });
    AdvertisingService_RewardSpaces ads(nullptr, Downloads());
    ads.Configure(Section(R"(<IAdvertisingService><adSpaceAlias value="unit-1" width="320" height="50" alias="KV_TEST"/></IAdvertisingService>)").get());
    int width = 0;
    int height = 0;
    ads.GetAdSize("KV_TEST", width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 50);
    // An unknown alias overwrites the 320 from the call before with 0, so a caller does not keep
    // an old size.
    ads.GetAdSize("KV_OTHER", width, height);
    EXPECT_EQ(width, 0);

    // The unknown alias goes first. If it led to a request, that would be the first one at the
    // peer, and the check on "unit-1" below would fail.
    ads.LoadFullscreenAd("KV_OTHER");
    ads.LoadFullscreenAd("KV_TEST");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Until drives a RewardVideoService, so this service gets its own loop with the same real
    // limit of 60 s. Becoming ready needs no frames of the ad screen.
    while (!ads.IsFullscreenAdReady() && std::chrono::steady_clock::now() < deadline)
    {
        ads.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ads.IsFullscreenAdReady());
    EXPECT_EQ(peer.Requests("reward_spaces").front().query.at("unit"), "unit-1");
    ads.ShowFullscreenAd();
    EXPECT_TRUE(AdScreen::Get().IsShowing());
    // No frame runs between show and dismiss, so the screen must change in both calls themselves.
    ads.DismissFullscreenAd();
    EXPECT_FALSE(AdScreen::Get().IsShowing());
}
