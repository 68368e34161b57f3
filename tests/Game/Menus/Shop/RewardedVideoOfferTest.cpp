// The free-starfruit offer over the game's rewarded-video aggregate with
// scripted networks: the pre-screen's course, what it pays and when it pays
// nothing, the remote weights and amount, and the button.
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Core/Vars/NamedValueStore.h"
#include "Game/Menus/Results/MenusTestSupport.h"
#include "Game/Menus/Shop/RewardedVideoOffer.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/RewardedAdvertisingService.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "support/Fakes/FakeService.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Pelvane::RewardData;

namespace
{

// Walks the free-starfruit offer from button press to wallet balance, with three scripted networks
// standing behind the rewarded-video aggregate. SetUp prepares the save folder, wallet, networks
// and screen components in that order, and initialises the offer last, once all it looks up is in
// place. Tests then call the offer's press handlers directly and end the video by hand, so every
// step between watching and paying can be checked on its own. The offer, service manager, wallet
// and catalogue are singletons that outlive a test, so both SetUp and TearDown put them back to a
// known state.
constexpr const char* kSave = "videoOfferSave";

// A network with a scripted video: what it offers, and the result its video
// reports when shown (none until the test ends it).
class ScriptedNetwork : public PelvaneTest::FakeService<Pelvane::IRewardedAdvertisingService>
{
public:
    explicit ScriptedNetwork(const char* provider) : FakeService(provider) {}

    void SetProviderWeight(const Pelvane::AsciiString&, int) override {}
    // An entry appears here only once an amount has been sent, so an empty map proves that no
    // remote amount got through.
    void SetRewardAmount(const Pelvane::AsciiString& name, int amount) override { amounts[name.CStr()] = amount; }
    void SetAvailabilityCallback(const AvailabilityCallback&) override {}
    // Kept so that End can deliver the result later, at a moment the test picks, instead of from
    // inside ShowRewardedVideo.
    void SetVideoEndedCallback(const VideoEndedCallback& callback) override { ended = callback; }
    bool IsRewardedVideoAvailable(RewardData& reward) override
    {
        // With no video the caller's reward is left untouched.
        if (available)
            reward = offered;
        return available;
    }
    int ShowRewardedVideo() override
    {
        // Only ever counts up within a test; WatchAndEnd relies on it to find the network that was
        // shown.
        ++shown;
        return 0;
    }
    // The video ends with the network's word.
    void End(bool earned, const RewardData& reward) { ended.Call(earned, reward); }

    bool available = true;
    // The last argument identifies the view. The wallet records it as a transaction, so "V1"
    // becomes "video:V1" there.
    RewardData offered = Pelvane::MakeVideoReward("Starfruit", 10, "V1");
    VideoEndedCallback ended;
    std::map<std::string, int> amounts;
    int shown = 0;
};

// Holds the networks and the random generator as members while the singletons refer to them by
// pointer, so they have to stay alive until TearDown has run.
class RewardedVideoOfferTest : public MenusTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The process id keeps test processes running side by side out of each other's save files.
        folder = std::filesystem::temp_directory_path() / ("kivastorel-video-offer-" + std::to_string(getpid()));
        // A folder left by an earlier run could hold a saved "video:V1" transaction, and the first
        // view would then pay nothing.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saveMount = new Pelvane::NativeFileSystem;
        saveMount->SetRoot(folder.c_str(), false);
        // Mounted under the hash of the same name that is given to Wallet::Load, so this has to
        // come before the load below.
        Pelvane::FileSystemRegistry::GetInstance().Mount(saveMount, Pelvane::HashString(kSave, static_cast<unsigned>(std::strlen(kSave))), 1);
        Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
        // Currency "1" is the one Starfruit() reads. Starting at 0 lets the tests compare whole
        // balances, not differences.
        wallet.GetStore().SetRecord({"1", "Starfruit", 0});
        wallet.Load(kSave);
        // The variable outlives a single test, so it is registered once; the Set below then gives
        // every test the same online start.
        if (!game_work.hasInternetConnection.IsRegistered())
            game_work.hasInternetConnection.Init("hasInternetConnection", true);
        game_work.hasInternetConnection.Set(true);

        manager.Initialise("no-such-folder/", "1.0.0");
        for (ScriptedNetwork* network : {&zones, &list, &spaces})
        {
            manager.GetBackend()->AddService(network);
            network->SetEnabled(true);
        }
        // A fixed seed makes the weighted draws the same on each run, so the tolerance checks
        // cannot fail now and then by chance.
        random.Seed(20261217);
        Aggregate().SetRandomGenerator(&random);
        // Keeps a remote settings record added by one test from reaching the next.
        Pelvane::ProductCatalogue::GetInstance().Clear();

        // The top bar's button and the pre-screen, as their screens hold them.
        Add("topBar.starfruitBar");
        freeButton = AddAs<KestUI::ComponentButton>("topBar.starfruitBar", "freeStarfruit_Button");
        Add("rewardedAdPreScreen.earnScreen");
        subText = AddAs<KestUI::ComponentText>("rewardedAdPreScreen.earnScreen", "subText");
        earnQuantity = AddAs<KestUI::ComponentText>("rewardedAdPreScreen.earnScreen", "quantityText");
        watch = AddAs<KestUI::ComponentButton>("rewardedAdPreScreen.earnScreen", "watchButton");
        Add("rewardedAdPreScreen.collectScreen");
        collectQuantity = AddAs<KestUI::ComponentText>("rewardedAdPreScreen.collectScreen", "quantityText");
        AddAs<KestUI::ComponentButton>("rewardedAdPreScreen.collectScreen", "collectButton");
        back = AddAs<KestUI::ComponentButton>("rewardedAdPreScreen", "backButton");
        // The screen starts closed, and its enabled flag is what the tests read as open or closed.
        ui.FindComponent("rewardedAdPreScreen")->SetEnabled(false);

        // Runs after the components exist. "HD" names the entry of rewardAmount that counts:
        // {"HD": 15} sets 15, while {"SD": 15} changes nothing.
        offer.Reset();
        offer.Initialise("HD");
    }

    void TearDown() override
    {
        offer.Reset();
        // The networks are about to be destroyed with the fixture while the manager lives on, so
        // it is initialised afresh here.
        manager.Initialise("no-such-folder/", "1.0.0");
        Pelvane::ProductCatalogue::GetInstance().Clear();
        Pelvane::Wallet::GetInstance().GetStore().SetRecord({"1", "Starfruit", 0});
        Fixture::TearDown();
        // Unmounted before the folder is deleted, so no mount is left pointing at a missing
        // directory.
        Pelvane::FileSystemRegistry::GetInstance().Unmount(saveMount);
        std::filesystem::remove_all(folder);
    }

    // Dereferences without a check, so it may be used only after the manager has been initialised
    // in SetUp.
    Pelvane::RewardedAdvertisingServiceAggregate& Aggregate()
    {
        return *manager.GetServiceAggregate<Pelvane::IRewardedAdvertisingService>();
    }

    // Only this network has a video.
    void OnlyAvailable(ScriptedNetwork& network)
    {
        // Leaves a single candidate, which makes the pick certain whatever the seed, provided that
        // network's weight is above 0.
        for (ScriptedNetwork* each : {&zones, &list, &spaces})
            each->available = each == &network;
    }

    // Calls the handler itself with no button, so a disabled button does not stop the press; the
    // handler has to refuse on its own when there is nothing to offer. The handled flag is not
    // looked at.
    void Press(void (RewardedVideoOffer::*press)(KestUI::ComponentButton*, bool&))
    {
        bool handled = false;
        (offer.*press)(nullptr, handled);
    }

    // Opens the pre-screen, watches, and the shown network ends the video.
    ScriptedNetwork* WatchAndEnd(bool earned, const RewardData& reward)
    {
        // The screen left after its last close, as its script takes it away.
        ui.FindComponent("rewardedAdPreScreen")->SetEnabled(false);
        Press(&RewardedVideoOffer::OnFreeStarfruitPressed);
        Press(&RewardedVideoOffer::OnWatchPressed);
        // Takes the first network that has ever been shown in this test, in this fixed order. That
        // is the right one as long as a test keeps to one available network.
        for (ScriptedNetwork* network : {&zones, &list, &spaces})
        {
            if (network->shown > 0)
            {
                network->End(earned, reward);
                return network;
            }
        }
        // No network was shown, so no result was delivered either.
        return nullptr;
    }

    static int Starfruit() { return Pelvane::Wallet::GetInstance().GetCurrencyAmount("1"); }

    // Only places the JSON in the catalogue, under the product id the offer looks for. Nothing
    // changes until ApplyRemoteSettings is called.
    void SetRemoteSettings(const std::string& json)
    {
        Pelvane::StoreProduct record;
        record.SetCatalogueId(RewardedVideoOffer::kProductId);
        record.customJSON = json;
        Pelvane::ProductCatalogue::GetInstance().AddProduct(&record);
    }

    RewardedVideoOffer& offer = RewardedVideoOffer::GetInstance();
    Pelvane::ServiceManager& manager = Pelvane::ServiceManager::GetInstance();
    Pelvane::RandomGenerator random;
    // The provider names are also the keys of the "mediation" weights in the remote JSON.
    ScriptedNetwork zones{"Provider_RewardZones"};
    ScriptedNetwork list{"Provider_RewardList"};
    ScriptedNetwork spaces{"Provider_RewardSpaces"};
    KestUI::ComponentButton* freeButton = nullptr;
    KestUI::ComponentText* subText = nullptr;
    KestUI::ComponentText* earnQuantity = nullptr;
    KestUI::ComponentText* collectQuantity = nullptr;
    KestUI::ComponentButton* watch = nullptr;
    KestUI::ComponentButton* back = nullptr;
    std::filesystem::path folder;
    Pelvane::NativeFileSystem* saveMount = nullptr;
};

} // namespace

// Follows one view through earn screen, video, collect screen and payment, then tries to be paid
// for it again.
TEST_F(RewardedVideoOfferTest, AnEarnedVideoPaysItsAmountOnceWhicheverButtonClosesTheScreen)
{
    OnlyAvailable(list);
    Press(&RewardedVideoOffer::OnFreeStarfruitPressed);
    KestUI::Component* screen = ui.FindComponent("rewardedAdPreScreen");
    ASSERT_TRUE(screen->GetEnabledValue());
    EXPECT_EQ(subText->GetLabel(), Pelvane::AsciiString("EARN_CURRENCY_02"));
    EXPECT_EQ(earnQuantity->GetLabel(), Pelvane::AsciiString("x 10"));
    EXPECT_EQ(collectQuantity->GetLabel(), Pelvane::AsciiString("x 10"));
    EXPECT_TRUE(Logged("Event rewardedVideoPresented"));

    Press(&RewardedVideoOffer::OnWatchPressed);
    EXPECT_EQ(list.shown, 1);
    EXPECT_TRUE(Logged("Event rewardedVideoViewed"));
    // The result only swaps the earn screen for the collect screen; the reward waits until a
    // button closes it.
    list.End(true, list.offered);
    EXPECT_FALSE(watch->GetEnabledValue());
    EXPECT_FALSE(ui.FindComponent("rewardedAdPreScreen.earnScreen")->GetEnabledValue());
    EXPECT_TRUE(ui.FindComponent("rewardedAdPreScreen.collectScreen")->GetEnabledValue());
    EXPECT_EQ(Starfruit(), 0) << "paid only when the screen closes";

    Press(&RewardedVideoOffer::OnCollectPressed);
    EXPECT_EQ(Starfruit(), 10);
    EXPECT_TRUE(Logged("Event starfruitRewarded SF_CHANGE=10"));
    EXPECT_TRUE(Logged("Event rewardedVideoRedeemed SF_CHANGE=10"));
    EXPECT_FALSE(Logged("Event rewardedVideoDeclined"));
    // This record, keyed by the view's id, is what stops the same view from paying twice.
    EXPECT_TRUE(Pelvane::Wallet::GetInstance().HasTransaction("video:V1"));
    // Back after collect, and the same view earned again: nothing more.
    Press(&RewardedVideoOffer::OnBackPressed);
    // The offered reward is still "V1", whose transaction the wallet already holds, so the balance
    // stays at 10.
    WatchAndEnd(true, list.offered);
    Press(&RewardedVideoOffer::OnBackPressed);
    EXPECT_EQ(Starfruit(), 10);

    // The transaction is on disk: a wallet started afresh knows the view.
    Pelvane::NamedValueStore store;
    Pelvane::SocialNetworkManager social;
    // Has a store of its own, so it can know the transaction only by reading the save file.
    Pelvane::Wallet restarted(store, social);
    ASSERT_TRUE(restarted.Load(kSave));
    EXPECT_TRUE(restarted.HasTransaction("video:V1"));

    // Another view, closed by back once earned, pays as well.
    list.offered = Pelvane::MakeVideoReward("Starfruit", 10, "V2");
    // A new id counts as a new view: 10 + 10 = 20.
    WatchAndEnd(true, list.offered);
    Press(&RewardedVideoOffer::OnBackPressed);
    EXPECT_EQ(Starfruit(), 20);
}

// The wallet starts at 0 and each case must leave it there, so the balance check at the end covers
// them all.
TEST_F(RewardedVideoOfferTest, DeclinedUnearnedAndUntrustworthyRewardsPayNothing)
{
    OnlyAvailable(zones);
    // Declined: closed without watching.
    Press(&RewardedVideoOffer::OnFreeStarfruitPressed);
    Press(&RewardedVideoOffer::OnBackPressed);
    EXPECT_TRUE(Logged("Event rewardedVideoDeclined"));
    EXPECT_EQ(zones.shown, 0);

    // Closed early: the network reports it not earned.
    ClearMenuCalls();
    WatchAndEnd(false, zones.offered);
    // An unearned video keeps the earn screen up with the failure text and does not move on to
    // collecting.
    EXPECT_EQ(subText->GetLabel(), Pelvane::AsciiString("EARN_CURRENCY_FAILURE"));
    EXPECT_TRUE(ui.FindComponent("rewardedAdPreScreen.earnScreen")->GetEnabledValue());
    Press(&RewardedVideoOffer::OnBackPressed);
    // The log was cleared before this video, so the decline logged by the first case cannot be
    // mistaken for a new one.
    EXPECT_FALSE(Logged("Event rewardedVideoDeclined")) << "the video was viewed";

    // Earned, but with an amount out of bounds, or no view to pay once.
    const std::vector<RewardData> refused = {
        Pelvane::MakeVideoReward("Starfruit", 101, "V3"), Pelvane::MakeVideoReward("Starfruit", 0, "V4"),
        Pelvane::MakeVideoReward("Starfruit", 5, "")};
    // One amount above the accepted range, one of 0, and one without a view id, which would leave
    // nothing to record against a second payment.
    for (const RewardData& reward : refused)
    {
        WatchAndEnd(true, reward);
        Press(&RewardedVideoOffer::OnCollectPressed);
    }
    RewardData garbled = Pelvane::MakeVideoReward("Starfruit", 5, "V5");
    // The rest of the reward is valid; only this text is no plain number. It has to be refused
    // whole, not read as the leading 5.
    garbled.description = "5; DROP";
    WatchAndEnd(true, garbled);
    Press(&RewardedVideoOffer::OnCollectPressed);

    // A result nobody asked for (no video watched on this screen).
    ui.FindComponent("rewardedAdPreScreen")->SetEnabled(false);
    // Opened but never watched, so the offer is not waiting for any result when the network
    // reports one.
    Press(&RewardedVideoOffer::OnFreeStarfruitPressed);
    zones.End(true, Pelvane::MakeVideoReward("Starfruit", 5, "V6"));
    Press(&RewardedVideoOffer::OnCollectPressed);

    EXPECT_EQ(Starfruit(), 0);
    EXPECT_EQ(CountLogged("Event starfruitRewarded"), 0u);
}

TEST_F(RewardedVideoOfferTest, RemoteWeightsMakeTheHeavierNetworkTheLikelyPickAndSetTheAmount)
{
    // The spaces network at 3, the list at 0, the zones kept at 1; a text
    // weight is ignored; every provider reward named "Starfruit" pays 15.
    SetRemoteSettings(R"({"ios": {"mediation": {"Provider_RewardSpaces": 3, "Provider_RewardList": 0,
                                               "Provider_RewardZones": "7"},
                                  "rewardAmount": {"HD": 15}}})");
    // Weights are now 3, 0 and 1, a total of 4, so spaces should win three draws in four and zones
    // one in four.
    offer.ApplyRemoteSettings();
    // The amount goes to every network, even to the one whose weight is 0.
    for (ScriptedNetwork* network : {&zones, &list, &spaces})
        EXPECT_EQ(network->amounts["Starfruit"], 15) << network->provider.CStr();

    std::map<std::string, int> picks;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i)
    {
        RewardData reward;
        ASSERT_TRUE(Aggregate().IsRewardedVideoAvailable(reward));
        picks[Aggregate().GetChosen()->GetProviderName().CStr()]++;
        // Showing the video uses up the chosen network, so the next pass draws again.
        Aggregate().ShowRewardedVideo();
    }
    // Expects 7500 of 10000. The standard deviation is about 43, so 200 either way is wide enough
    // for chance yet would expose a wrong weight.
    EXPECT_NEAR(picks["Provider_RewardSpaces"], kDraws * 3 / 4, 200);
    EXPECT_NEAR(picks["Provider_RewardZones"], kDraws / 4, 200);
    // A network never drawn has no entry, and the lookup then creates one holding 0.
    EXPECT_EQ(picks["Provider_RewardList"], 0);
}

TEST_F(RewardedVideoOfferTest, RemoteSettingsOutOfBoundsOrMalformedChangeNothing)
{
    // In turn: amounts too large and zero, an amount as text, another build's key, a fractional
    // weight with a boolean amount, another platform's section, cut-off JSON, an array at the
    // root, and an empty string.
    const std::vector<std::string> documents = {
        R"({"ios": {"rewardAmount": {"HD": 1000}}})", R"({"ios": {"rewardAmount": {"HD": 0}}})",
        R"({"ios": {"rewardAmount": {"HD": "15"}}})", R"({"ios": {"rewardAmount": {"SD": 15}}})",
        R"({"ios": {"mediation": {"Provider_RewardZones": 1.5}, "rewardAmount": {"HD": true}}})",
        R"({"android": {"rewardAmount": {"HD": 15}}})", R"({"ios": )", "[1, 2]", ""};
    for (const std::string& json : documents)
    {
        // Each document has to be the only record, or an earlier one could decide the result.
        Pelvane::ProductCatalogue::GetInstance().Clear();
        SetRemoteSettings(json);
        offer.ApplyRemoteSettings();
        EXPECT_TRUE(zones.amounts.empty()) << json;
    }
    // The default weights stand: zones and list share, spaces is never drawn.
    std::vector<std::string> weights;
    // Written as name=weight so that a mismatch prints readably; the order of the networks is
    // compared too.
    for (const auto& entry : Aggregate().GetWeights())
        weights.push_back(std::string(entry.providerName.CStr()) + "=" + std::to_string(entry.weight));
    EXPECT_EQ(weights, (std::vector<std::string>{"Provider_RewardZones=1", "Provider_RewardList=1",
                                                 "Provider_RewardSpaces=0"}));
}

TEST_F(RewardedVideoOfferTest, TheButtonFollowsAvailabilityAndNoWeightMeansNoVideo)
{
    OnlyAvailable(spaces);
    // A video exists, but a weight of 0 keeps its network out of the draw, so the button must stay
    // off.
    offer.RefreshButton();
    EXPECT_FALSE(freeButton->GetEnabledValue()) << "the spaces network weighs 0";

    OnlyAvailable(zones);
    offer.RefreshButton();
    EXPECT_TRUE(freeButton->GetEnabledValue());
    game_work.hasInternetConnection.Set(false);
    // A single short update is enough for the offer to notice that the connection has changed.
    offer.Update(0.016f);
    EXPECT_FALSE(freeButton->GetEnabledValue());
    game_work.hasInternetConnection.Set(true);
    offer.Update(0.016f);
    EXPECT_TRUE(freeButton->GetEnabledValue()) << "back online, the video is offered again";

    // Every weight 0: nothing is drawn, nothing is available, pressing does
    // nothing.
    Aggregate().ShowRewardedVideo();
    // The zones network still has a video at this point, so only the weights can turn the button
    // off.
    for (const char* provider : {"Provider_RewardZones", "Provider_RewardList", "Provider_RewardSpaces"})
        Aggregate().SetProviderWeight(Pelvane::AsciiString(provider), 0);
    offer.RefreshButton();
    EXPECT_FALSE(freeButton->GetEnabledValue());
    // The press skips the disabled button, so this shows that the handler itself does not open the
    // screen.
    Press(&RewardedVideoOffer::OnFreeStarfruitPressed);
    EXPECT_FALSE(ui.FindComponent("rewardedAdPreScreen")->GetEnabledValue());
}
