// The location-offer provider against the loopback partner peer: its
// configuration and key, deals reaching the game's callbacks with textures
// of their own, redeeming on the peer's word, the map's reports, and a peer
// that lies or fails.
#include "Providers/Offers/LocationDeal.h"
#include "Providers/Offers/LocationOffersBridge.h"
#include "Providers/Offers/MapService_LocationOffers.h"
#include "Providers/Offers/Provider_LocationOffers.h"
#include "Providers/Offers/RewardService_LocationOffers.h"
#include "Providers/Partners/PartnerLink.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Picture/Pixels/ImageData.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/MapService.h"
#include "Services/Interfaces/RewardService.h"
#include "Services/Users/KeyStore.h"
#include "support/Peers/PartnerOffers.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Pelvane;
using PelvaneTest::OfferDeal;
using PelvaneTest::PartnerOffers;
using PelvaneTest::PartnerPeer;

namespace
{

// The mount id that SetUp gives the save folder and that the key store is built with, so the key
// under test is kept in this test's own folder.
const uint32_t kSave = HashString("save", 4);
// SetUp hands this one key to both sides: the key store the provider reads and the peer that
// checks signatures. The two must stay equal or signatureOk fails.
constexpr const char* kKey = "0ffers-k3y";

// What the game heard from the reward service.
struct Heard
{
    void OnAvailable(RewardData record) { available.push_back(record); }
    void OnNearby(RewardData record) { nearby.push_back(record); }
    void OnAnswered(RewardData record, bool confirmed)
    {
        // The record is a copy, so indexing it cannot alter the sender's. The verdict is joined to
        // the deal's id, as in "D4 confirmed", so one comparison checks both.
        answers.push_back(record.values["deal"] + (confirmed ? " confirmed" : " refused"));
    }
    // Nothing clears these lists during a test, so the sizes the tests expect count from its
    // start, not from the last poll.
    std::vector<RewardData> available;
    std::vector<RewardData> nearby;
    std::vector<std::string> answers;
};

// The colour of a texture's first pixel (0xRRGGBBAA) and its sides.
struct Looks
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colour = 0;
};

// Reads the pixels from the image the texture's source holds. A null texture gives all zeros, and
// a texture without a readable image keeps its sides with colour 0, so a missing picture fails an
// expectation instead of crashing the test.
Looks Look(const SmartPtr<Texture2D>& texture)
{
    Looks looks;
    if (!texture)
        return looks;
    looks.width = texture->width;
    looks.height = texture->height;
    ImageData* image = texture->GetSource() != nullptr ? texture->GetSource()->GetImage() : nullptr;
    uint32_t size = 0;
    const uint8_t* pixel = image != nullptr ? image->GetLevel(0, 0, size) : nullptr;
    // The first byte goes to the top, so the bytes ff 00 00 ff read as 0xff0000ff, opaque red.
    // Fewer than four bytes would not hold a whole pixel.
    if (pixel != nullptr && size >= 4)
        looks.colour = (uint32_t(pixel[0]) << 24) | (uint32_t(pixel[1]) << 16) | (uint32_t(pixel[2]) << 8) | pixel[3];
    return looks;
}

// Sets only the id and the address; the other fields keep OfferDeal's defaults, so expectations
// such as "Corner Cafe" do not come from here.
OfferDeal MakeDeal(const char* id, const char* address)
{
    OfferDeal deal;
    deal.id = id;
    deal.address = address;
    return deal;
}

// Gives each test its own folder, mounts, key, settings and peer. A test first arranges files or
// settings, then calls Start, then drives frames through Poll or RunUntil; nothing reaches the
// heard lists without those frames. The file system registry, key store and settings are
// process-wide instances, so SetUp must install them and TearDown must take them away again.
class LocationOffersTest : public ::testing::Test
{
protected:
    // Also called by hand in the first test, so it must work repeatedly on one fixture: the folder
    // is new each time and the key store and settings are replaced.
    void SetUp() override
    {
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // calls within one process apart: the folders end in "-0", "-1" and so on.
        static int counter = 0;
        root = std::filesystem::temp_directory_path() /
               ("offers-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "save");
        std::filesystem::create_directories(root / "cache");
        std::filesystem::create_directories(root / "data" / "services");
        std::ofstream(root / "data" / "services" / "ServiceManager.xml") << "<serviceManager/>\n";
        // The provider file from the source tree is the default, so a test that does not replace
        // it runs on the real configuration.
        WriteProviderFile(PELVANE_SOURCE_DIR "/Data/Config/Services/Provider_LocationOffers.xml");
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        // Mounts belong to the process-wide registry, so any left from before must go before this
        // folder's are added.
        registry.UnmountAll();
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        registry.Mount(save, kSave, 1);
        auto* data = new NativeFileSystem;
        data->SetRoot((root / "data").c_str(), true);
        registry.Mount(data, 0, 0);
        auto* cache = new NativeFileSystem;
        cache->SetRoot((root / "cache").c_str(), false);
        registry.Mount(cache, HashString("rootCache", 9), 1);
        // The key store works on the kSave mount, which is why the mounts are made first.
        keyStore = std::make_unique<KeyStore>("", "", kSave);
        KeyStore::SetInstance(keyStore.get());
        keyStore->Write(MapService_LocationOffers::kKeyItem, kKey);
        peer.RequireSignature(PartnerOffers::kRole, kKey);
        UseSettings("offers_url = " + peer.Url(PartnerOffers::kRole) + "\n");
    }

    void TearDown() override
    {
        // The manager goes first, while the key store, settings and mounts its provider was
        // started with are still in place. The instances are then cleared, and the folder is
        // removed only once nothing is mounted on it. A manager already reset by the test does no
        // harm here.
        manager.reset();
        KeyStore::SetInstance(nullptr);
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    void UseSettings(const std::string& text)
    {
        // A new object each time, so no value from an earlier call remains: the text "offers_url
        // =" leaves no trace of the peer's address that SetUp put there.
        settings = std::make_unique<Settings>();
        settings->Parse(text.c_str());
        Settings::SetInstance(settings.get());
    }

    void WriteProviderFile(const std::filesystem::path& from)
    {
        std::filesystem::copy_file(from, root / "data" / "services" / "Provider_LocationOffers.xml",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void WriteProviderText(const std::string& text)
    {
        // Opening the stream empties the file, so the text replaces the copied configuration
        // whole. The unnamed stream closes at the end of the statement, so the file is complete
        // before Start reads it.
        std::ofstream(root / "data" / "services" / "Provider_LocationOffers.xml") << text;
    }

    // Starts the provider through a service manager; the game's callbacks
    // are set when it runs.
    void Start()
    {
        manager = std::make_unique<ServiceManager>();
        manager->Initialise("services", "1.0.0");
        RegisterProviderOf<Provider_LocationOffers>(*manager);
        manager->InitialiseProviders();
        // The cast is unchecked: kName must be the name under which this very type was registered.
        // A null result stays null, and Running tests for it.
        provider = static_cast<Provider_LocationOffers*>(manager->GetProvider(Provider_LocationOffers::kName));
        rewards = manager->GetServiceAggregate<IRewardService>();
        // A provider that stayed off offers no reward service, so there is nothing to set
        // callbacks on.
        if (rewards != nullptr && rewards->GetServiceCount() > 0)
        {
            // The callbacks point at the fixture's heard member, so the manager must be gone
            // before the fixture is; TearDown sees to that.
            rewards->SetRewardAvailableCallback({&heard, &Heard::OnAvailable});
            rewards->SetDealNearbyCallback({&heard, &Heard::OnNearby});
            rewards->SetRedeemAnsweredCallback({&heard, &Heard::OnAnswered});
        }
    }

    bool Running() const
    {
        // A provider object alone does not prove that it started, so the services it should have
        // brought are checked as well.
        return provider != nullptr && rewards != nullptr && rewards->GetServiceCount() > 0 &&
               provider->GetRewardService() != nullptr;
    }

    // Frames until the condition holds; false after a generous deadline.
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before the first frame, so one that already holds runs no update
        // at all.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            // Each pass gives the game 16 ms but may take little more than the 2 ms sleep, so game
            // time can run ahead of real time. The sleep leaves the peer, which answers over a
            // real connection, time to do so.
            manager->Update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Asks for the deals now and runs until the peer has answered them and
    // their pictures are in.
    bool Poll()
    {
        // The peer's list of requests covers the whole test, so a new request shows only as a
        // higher count than before.
        const size_t before = DealsAsked();
        rewards->RefreshDeals();
        // Both parts are needed. The count rises when the request reaches the peer, before the
        // reply is handled, while an idle client alone could mean that the request has not yet
        // been sent.
        return RunUntil([&] { return DealsAsked() > before && provider->GetClient()->IsIdle(); });
    }

    size_t DealsAsked()
    {
        size_t count = 0;
        // Only the path of the deals request counts, so pictures, redeems and reports cannot end a
        // Poll early.
        for (const PartnerPeer::Request& request : peer.Requests(PartnerOffers::kRole))
            count += request.path == "/deals" ? 1 : 0;
        return count;
    }

    std::filesystem::path root;
    // Must stay above offers, which is built from it: members are constructed in the order they
    // are declared.
    PartnerPeer peer;
    PartnerOffers offers{peer};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KeyStore> keyStore;
    std::unique_ptr<ServiceManager> manager;
    // This and rewards are borrowed from the manager and are valid only from Start until the
    // manager is reset.
    Provider_LocationOffers* provider = nullptr;
    RewardServiceAggregate* rewards = nullptr;
    Heard heard;
};

} // namespace

TEST_F(LocationOffersTest, WithoutTheAddressTheKeyOrItsFileTheProviderStaysOff)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    };
    // Each case spoils one thing in an otherwise complete setup, between SetUp and Start, so a
    // provider that stays off does so for that reason alone.
    const Case cases[] = {
        {"no address", [&] { UseSettings("offers_url =\n"); }},
        {"no key", [&] { keyStore->Remove(MapService_LocationOffers::kKeyItem); }},
        {"an empty key", [&] { keyStore->Write(MapService_LocationOffers::kKeyItem, ""); }},
        {"no map section", [&] { WriteProviderText("<provider><IRewardService/></provider>"); }},
    };
    for (const Case& c : cases)
    {
        SetUp();
        c.arrange();
        Start();
        EXPECT_FALSE(Running()) << c.name;
        auto* maps = manager->GetServiceAggregate<IMapService>();
        EXPECT_TRUE(maps == nullptr || maps->GetServiceCount() == 0) << c.name;
        // Twenty frames, about a third of a second of game time, give a provider that wrongly
        // started a chance to send something.
        for (int i = 0; i < 20; ++i)
            manager->Update(0.016f);
        EXPECT_TRUE(peer.Requests(PartnerOffers::kRole).empty()) << c.name << ": nothing is sent";
        TearDown();
    }
    // The loop ended with a TearDown, so the fixture is set up once more for the one the framework
    // runs after the body.
    SetUp();
}

TEST_F(LocationOffersTest, RewardDefinitionsAreReadByIdTheLaterWinning)
{
    WriteProviderText(R"(<provider><IMapService/><IRewardService>
        <reward id="7" type="starfruit" typeId="1" defaultAmount="10"/>
        <reward id="8" type="bomb_deflect" typeId="7" defaultAmount="2"/>
        <reward type="starfruit" defaultAmount="99"/>
        <reward id="7" type="peachy_time" typeId="40002" defaultAmount="3"/>
        <reward id="9"/>
    </IRewardService></provider>)");
    Start();
    ASSERT_TRUE(Running());
    RewardService_LocationOffers& service = *provider->GetRewardService();
    // Five children give three definitions: one has no id, and the two with id 7 become one.
    EXPECT_EQ(service.GetDefinitions().size(), 3u) << "the child without an id is skipped";
    // By the number 7: the id "7" (its later definition), not the type id 7.
    const RewardDefinition seven = service.GetRewardDefinition(7);
    EXPECT_EQ(seven.type, "peachy_time");
    EXPECT_EQ(seven.amount, 3);
    // Ids can be looked up as text as well as by number. Without a type and an amount the
    // definition still exists, with an empty type and the amount 0.
    const RewardDefinition nine = service.GetRewardDefinition("9");
    EXPECT_EQ(nine.type, "");
    EXPECT_EQ(nine.amount, 0);
    EXPECT_EQ(service.GetRewardDefinition(12).id, "") << "an unknown id gives an empty definition";
    service.SetRewardAmount("8", 5);
    // Setting an amount for an unknown id must not create a definition, so the size below is still
    // 3.
    service.SetRewardAmount("12", 5);
    EXPECT_EQ(service.GetRewardDefinition(8).amount, 5);
    EXPECT_EQ(service.GetDefinitions().size(), 3u);
}

TEST_F(LocationOffersTest, DealsReachTheGameWithPowerOfTwoTexturesOfTheirOwn)
{
    Start();
    ASSERT_TRUE(Running());
    // Only in the inform radius: nothing.
    offers.SetDeals({MakeDeal("D1", "1 High Street")}, {});
    ASSERT_TRUE(Poll());
    // Poll returned after the reply was handled, so the empty lists mean that the deal was passed
    // over, not that it is still on its way.
    EXPECT_TRUE(heard.available.empty());
    EXPECT_TRUE(heard.nearby.empty());

    // Near (status 8 with the closest deal): the deal-nearby callback.
    offers.SetClosest(MakeDeal("D1", "1 High Street"));
    ASSERT_TRUE(Poll());
    ASSERT_EQ(heard.nearby.size(), 1u);
    // A reference into the list, so it may be used only until a later poll could add a record.
    const RewardData& near = heard.nearby[0];
    EXPECT_EQ(near.values.at("deal"), "D1");
    EXPECT_EQ(near.values.at("placename"), "Corner Cafe");
    EXPECT_EQ(near.values.at("placeaddress"), "1 High Street");
    EXPECT_EQ(near.rewardId, 1);
    EXPECT_EQ(near.name, "Free starfruit");
    // A 100 x 60 logo becomes a 128 x 64 texture of its colour.
    const Looks logo = Look(near.logo);
    EXPECT_EQ(logo.width, 128u);
    EXPECT_EQ(logo.height, 64u);
    EXPECT_EQ(logo.colour, 0xff0000ffu);
    // Three pictures in red, green and blue show that each lands under its own name and none is
    // swapped.
    EXPECT_EQ(Look(near.images.at("sponsorlogo")).colour, 0x00ff00ffu);
    EXPECT_EQ(Look(near.images.at("offerlogo")).colour, 0x0000ffffu);
    EXPECT_TRUE(heard.available.empty());

    // In the trigger radius while the program is in the background: not
    // shown; the next update that finds it while active shows it, once.
    offers.SetDeals({}, {MakeDeal("D2", "2 High Street"), MakeDeal("D3", "3 High Street")});
    ApplicationEvents::GetInstance().ResignActiveEvent.Fire();
    // Poll succeeding here shows that deals are still asked for in the background; only the
    // showing is held back.
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(heard.available.empty());
    ApplicationEvents::GetInstance().BecomeActiveEvent.Fire();
    ASSERT_TRUE(Poll());
    // Two deals are in the trigger radius, but only the first, D2, is offered.
    ASSERT_EQ(heard.available.size(), 1u);
    EXPECT_EQ(heard.available[0].values.at("deal"), "D2");
    EXPECT_EQ(Look(heard.available[0].logo).width, 128u);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(heard.available.size(), 1u) << "the deal on offer is offered once";
    ASSERT_NE(provider->GetBridge().GetCurrentDeal(), nullptr);
    EXPECT_EQ(provider->GetBridge().GetCurrentDeal()->id, "D2");

    // The record's textures outlive the client's copy of the pictures.
    const RewardData kept = heard.available[0];
    // Ends the provider and its client early. From here provider and rewards point at nothing, so
    // only the copied record and the peer are used below.
    manager.reset();
    EXPECT_EQ(Look(kept.images.at("sponsorlogo")).colour, 0x00ff00ffu);
    for (const PartnerPeer::Request& request : peer.Requests(PartnerOffers::kRole))
        EXPECT_TRUE(request.signatureOk) << request.target;
}

TEST_F(LocationOffersTest, ARedeemIsTheCurrentDealsAndOnlyThePeersWordConfirmsIt)
{
    Start();
    ASSERT_TRUE(Running());
    EXPECT_FALSE(rewards->RedeemReward()) << "no deal: nothing to ask";
    offers.SetDeals({}, {MakeDeal("D4", "4 High Street")});
    ASSERT_TRUE(Poll());
    ASSERT_EQ(heard.available.size(), 1u);

    // True means only that the peer was asked. The verdict comes frames later through the
    // callback, hence the wait.
    ASSERT_TRUE(rewards->RedeemReward());
    ASSERT_TRUE(RunUntil([&] { return heard.answers.size() == 1; }));
    EXPECT_EQ(heard.answers[0], "D4 confirmed");
    EXPECT_EQ(offers.RedeemedRewards(), std::vector<std::string>{"D4"});

    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::Refuse);
    // The deal stays current after a confirmed redeem, so the same one can be asked about again,
    // this time to be refused.
    ASSERT_TRUE(rewards->RedeemReward());
    ASSERT_TRUE(RunUntil([&] { return heard.answers.size() == 2; }));
    EXPECT_EQ(heard.answers[1], "D4 refused");
    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::None);

    rewards->RedeemOffer();
    rewards->ReportDealPresented("Special Offers Button");
    // No callback is awaited for these two calls, so the test watches what the peer has received,
    // and waits for both because either may arrive first.
    ASSERT_TRUE(RunUntil([&] { return offers.RedeemedOffers().size() == 1 && offers.Reports().size() == 1; }));
    EXPECT_EQ(offers.RedeemedOffers(), std::vector<std::string>{"D4"});
    EXPECT_EQ(offers.Reports(), std::vector<std::string>{"user_informed D4 Special Offers Button"});
}

TEST_F(LocationOffersTest, TheMapIsReportedOncePerShowingWithItsMemo)
{
    Start();
    ASSERT_TRUE(Running());
    offers.SetClosest(MakeDeal("D5", "5 High Street"));
    ASSERT_TRUE(Poll());
    auto* maps = manager->GetServiceAggregate<IMapService>();
    ASSERT_NE(maps, nullptr);
    maps->InitMapDimensions(10, 20, 310, 160);
    IMapService* map = provider->GetMapService();
    map->ShowMapWithMemo("mainscreen");
    // The map is already shown, so this second call must not send another report.
    map->ShowMapWithMemo("mainscreen");
    EXPECT_TRUE(provider->GetBridge().IsMapShown());
    ASSERT_TRUE(RunUntil([&] { return !offers.Reports().empty(); }));
    // The first report has arrived; these frames give a wrongly sent second one time to follow.
    for (int i = 0; i < 20; ++i)
        manager->Update(0.016f);
    EXPECT_EQ(offers.Reports(), std::vector<std::string>{"map_viewed D5 mainscreen"});
    // Hiding ends the showing, so the next one is reported again. It goes through the aggregate
    // while the showing goes through the provider's own service, and both act on the same bridge.
    maps->HideMap();
    EXPECT_FALSE(provider->GetBridge().IsMapShown());
    map->ShowMapWithMemo("resultsScreen");
    ASSERT_TRUE(RunUntil([&] { return offers.Reports().size() == 2; }));
    EXPECT_EQ(offers.Reports()[1], "map_viewed D5 resultsScreen");
    int left = 0, top = 0, right = 0, bottom = 0;
    provider->GetBridge().GetMapDimensions(left, top, right, bottom);
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{10, 20, 310, 160}));
}

TEST_F(LocationOffersTest, APeerThatFailsOrLiesHandsTheGameNothing)
{
    Start();
    ASSERT_TRUE(Running());
    // The client's clock stands still unless the test moves it, so a back-off cannot run out
    // between the failure and the check for it.
    int64_t fakeMs = 1000;
    provider->GetClient()->SetClock([&] { return fakeMs; });
    offers.SetClosest(MakeDeal("D6", "6 High Street"));
    // The same deal is both the closest and in the trigger radius, so a reply wrongly accepted
    // would show in one of the two lists.
    offers.SetDeals({}, {MakeDeal("D6", "6 High Street")});
    for (const PartnerPeer::Hostile mode : {PartnerPeer::Hostile::Garbage, PartnerPeer::Hostile::Truncated,
                                            PartnerPeer::Hostile::Oversized, PartnerPeer::Hostile::ServerError})
    {
        peer.SetHostile(PartnerOffers::kRole, mode);
        const size_t before = DealsAsked();
        rewards->RefreshDeals();
        ASSERT_TRUE(RunUntil([&] { return DealsAsked() > before; }));
        // The back-off shows that the failed reply has been handled. Without this wait the lists
        // could be empty merely because it was not yet read.
        ASSERT_TRUE(RunUntil([&] { return provider->GetClient()->GetLink().IsBackingOff(); }));
        EXPECT_TRUE(heard.available.empty());
        EXPECT_TRUE(heard.nearby.empty());
        // The back-off passes for the next mode.
        fakeMs += PartnerLink::kMaxBackOffMs + 1;
    }
    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::None);
    // The same deal now reaches the game, so the silence before came from the bad replies and the
    // link recovers after them.
    ASSERT_TRUE(Poll());
    ASSERT_EQ(heard.available.size(), 1u);

    // A redeem the peer never answers in time is no confirmation.
    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::Slow);
    ASSERT_TRUE(rewards->RedeemReward());
    // The client must give up on the slow peer within RunUntil's 60 seconds for the refusal to
    // arrive in time.
    ASSERT_TRUE(RunUntil([&] { return heard.answers.size() == 1; }));
    EXPECT_EQ(heard.answers[0], "D6 refused");
}

// Needs no fixture: only the parser runs, on bodies built here. The accepted cases show that every
// field may be absent, and each refused one breaks a single rule. 4294967296, for instance, is 2
// to the power 32, which would wrap to 0 if it were cut to 32 bits.
TEST(LocationDealsReply, RepliesOutOfBoundsAreRefusedWhole)
{
    const struct
    {
        const char* name;
        const char* json;
        bool ok;
    } cases[] = {
        {"a whole reply", R"({"inform":[{"id":"A-1_b"}],"trigger":[],"status":8,"closest":{"id":"C"}})", true},
        {"nothing at all", R"({})", true},
        {"not an object", R"([1,2])", false},
        {"a deal without an id", R"({"trigger":[{"reward":{"id":1}}]})", false},
        {"an id with a slash", R"({"trigger":[{"id":"../D"}]})", false},
        {"an id too long", R"({"closest":{"id":"12345678901234567890123456789012345678901234567890123456789012345"}})", false},
        {"a reward id past an int", R"({"trigger":[{"id":"D","reward":{"id":4294967296}}]})", false},
        {"a name that is no text", R"({"trigger":[{"id":"D","reward":{"name":7}}]})", false},
        {"a status that is no number", R"({"status":"8"})", false},
        {"a list that is no list", R"({"inform":{"id":"D"}})", false},
    };
    for (const auto& c : cases)
    {
        Json::Value body;
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string text = c.json;
        // Every text in the table must be well-formed JSON. A typing slip would otherwise pass for
        // a refusal by the deals parser.
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &body, nullptr)) << c.name;
        LocationDealsReply reply;
        std::string error;
        EXPECT_EQ(LocationDealsReply::Parse(body, reply, error), c.ok) << c.name << ": " << error;
    }
    // Seventeen deals are one too many; a text past its bound too.
    Json::Value many(Json::objectValue);
    // The ids D0 to D16 are all valid and distinct, so only their number can cause the refusal.
    for (int i = 0; i < 17; ++i)
        many["trigger"][i]["id"] = "D" + std::to_string(i);
    LocationDealsReply reply;
    std::string error;
    EXPECT_FALSE(LocationDealsReply::Parse(many, reply, error));
    Json::Value longName(Json::objectValue);
    longName["trigger"][0]["id"] = "D";
    // One character past the bound, with a valid id, so only the length of the name can be
    // refused.
    longName["trigger"][0]["reward"]["name"] = std::string(LocationDeal::kMaxText + 1, 'x');
    EXPECT_FALSE(LocationDealsReply::Parse(longName, reply, error));
}
