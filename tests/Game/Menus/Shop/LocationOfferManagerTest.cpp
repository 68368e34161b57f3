// The location offers' screens against a scripted reward service: when a
// reward may show, what a redeem pays (once per deal, within the bounds, on
// the network's word only), and what the nearby deals do to the buttons.
#include "Game/Menus/Shop/LocationOfferManager.h"

#include "Core/Vars/NamedValueStore.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/RewardService.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "support/Fakes/FakeService.h"
#include "Game/Menus/Results/MenusTestSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::RewardData;
using Pelvane::RewardDefinition;

namespace
{

// The offers provider's reward service as the game sees it: definitions by
// id, the callbacks it was given, and redeems it answers when told.
class ScriptedRewards : public PelvaneTest::FakeService<Pelvane::IRewardService>
{
public:
    // Carries the manager's own provider name, so that the service SetUp adds to the backend is
    // the one the manager asks for.
    ScriptedRewards() : FakeService(LocationOfferManager::kProvider) {}

    // The setters only store what the manager hands over. A test then plays the network by calling
    // available, answered or nearby itself, at the moment it chooses.
    void SetRewardAvailableCallback(const RewardCallback& callback) override { available = callback; }
    void RefreshDeals() override {}
    void SetRedeemAnsweredCallback(const RedeemCallback& callback) override { answered = callback; }
    void SetDealNearbyCallback(const RewardCallback& callback) override { nearby = callback; }
    // Counts every request, sent or not, and returns whether it could be sent. The network's
    // verdict never comes from here; it comes later through answered.
    bool RedeemReward() override
    {
        ++redeems;
        return sends;
    }
    void RedeemOffer() override { ++offers; }
    void ReportDealPresented(const AsciiString& memo) override { presented.push_back(memo.CStr()); }
    RewardDefinition GetRewardDefinition(const std::string& id) override
    {
        // An unknown id yields an empty definition. find is used rather than the map's index
        // operator, so that asking adds no entry to definitions.
        const auto found = definitions.find(id);
        return found != definitions.end() ? found->second : RewardDefinition();
    }
    // Goes through the decimal text, so both overloads share one table: 1 finds the entry "1".
    RewardDefinition GetRewardDefinition(int id) override { return GetRewardDefinition(std::to_string(id)); }
    // Kept apart from definitions: an amount set here is only recorded, and does not change what a
    // later redeem in the same test would pay.
    void SetRewardAmount(const std::string& id, int amount) override { amounts[id] = amount; }

    RewardCallback available;
    RedeemCallback answered;
    RewardCallback nearby;
    std::map<std::string, RewardDefinition> definitions;
    std::map<std::string, int> amounts;
    std::vector<std::string> presented;
    // False plays a request that cannot even leave the device, as opposed to one the network turns
    // down.
    bool sends = true;
    int redeems = 0;
    int offers = 0;
};

// Lives outside the fixture because the trace writer is a plain function with no object to write
// to. SetUp must therefore empty it for each test.
std::vector<std::string> traceLines;

void CollectTrace(const char* line)
{
    traceLines.push_back(line);
}

struct EventLog
{
    // Turns an event into one comparable line: the name, then the parameters in the order of this
    // list, whatever order the sender set them in. A redeem of 25 starfruit reads "offersRedeemed
    // item=starfruit SF_CHANGE=25".
    void OnEvent(Pelvane::Event& event)
    {
        std::string line = event.GetName();
        for (const char* key : {"SCREEN_NAME", "item", "ITEM_TYPE", "SF_CHANGE"})
        {
            const AsciiString value = event.GetParameterAsString(key);
            // A parameter that is missing and one that is empty look the same in the log: both are
            // left out.
            if (!value.IsEmpty())
                line += std::string(" ") + key + "=" + value.CStr();
        }
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

// Builds the record the network would send. The id and the address are separate, so that two deals
// can share one place, and rewardId picks the definition: 1 is the one SetUp defines, 2 is defined
// by the test that uses it.
RewardData Deal(const char* id, long rewardId, const char* address)
{
    RewardData record;
    record.rewardId = rewardId;
    record.name = std::string("Reward of ") + id;
    record.values["deal"] = id;
    record.values["placename"] = std::string("Place of ") + id;
    record.values["placeaddress"] = address;
    return record;
}

class LocationOfferManagerTest : public MenusTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The process id keeps two runs at the same time apart, and the removal clears what an
        // earlier run with the same id may have left.
        folder = std::filesystem::temp_directory_path() / ("kivastorel-offers-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot(folder.c_str(), false);
        saveMount = save;
        // The folder has to be mounted under "save" before the wallet loads from that name below.
        // The pointer is kept so that TearDown can unmount exactly this one.
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, Pelvane::HashString("save", 4), 1);
        Pelvane::Wallet& wallet = Pelvane::Wallet::GetInstance();
        wallet.GetStore().SetRecord({"1", "Starfruit", 0});
        wallet.Load("save");

        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        // The backend is given the address of a member of this test, which is why TearDown
        // initialises the services again while the member still exists.
        Pelvane::ServiceManager::GetInstance().GetBackend()->AddService(&rewards);
        rewards.SetEnabled(true);
        // The default reward: id, name, wallet id and amount, so reward 1 pays 25 of currency "1".
        rewards.definitions["1"] = {"1", "starfruit", "1", 25};

        for (const char* path : {"offers.gameBacking", "offers.map", "offers.map.mapBoard", "offers.reward",
                                 "offers.reward.backing.rewardBox.youveScoredMessage", "offers.offer", "topBar",
                                 "resultsScreen.infoBox.offerUpsell"})
            Add(path);
        mainButton = AddAs<KestUI::ComponentButton>(Add("mainscreen"), "offersButton");
        // Starts disabled, so that a test which finds it enabled knows a nearby deal did it. The
        // redeem button has the same name but sits under the reward's backing.
        mainButton->SetEnabled(false);
        redeemButton = AddAs<KestUI::ComponentButton>(Find("offers.reward.backing"), "offersButton");
        rewardName = AddAs<KestUI::ComponentText>(Find("offers.reward.backing.rewardBox.youveScoredMessage"), "offerText2");
        AddAs<KestUI::ComponentTexture>(Find("offers.map.mapBoard"), "map");
        for (const char* animation : {"animateIn", "animateOut"})
        {
            AddAnimation(Find("offers.reward"), animation, 200);
            AddAnimation(Find("offers.map"), animation, 200);
        }
        // Both screens start hidden, since the tests read the enabled flag of each to tell whether
        // the manager has shown it.
        Find("offers.reward")->SetEnabled(false);
        Find("offers.map")->SetEnabled(false);

        previousTrace = SetMenusTraceWriter(&CollectTrace);
        traceLines.clear();
        // Listening starts before the manager does, so that no event of its start is missed.
        for (const char* name : {"offersPresented", "offersAvailable", "offersRedeemed"})
            Pelvane::EventDispatcher::GetInstance().AddListener(name, listener);
        // The manager is one object for the whole program, so what the previous test left in it is
        // dropped first. It starts last, when the save folder, the service and the screens are in
        // place.
        offers.Reset();
        offers.Initialise();
    }

    void TearDown() override
    {
        // The dispatcher outlives the test while the listener points at its events member, so it
        // has to be taken out here.
        for (const char* name : {"offersPresented", "offersAvailable", "offersRedeemed"})
            Pelvane::EventDispatcher::GetInstance().RemoveListener(name, listener);
        SetMenusTraceWriter(previousTrace);
        offers.Reset();
        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        // Unmounted before the folder is deleted, so that the registry is not left with a file
        // system whose folder is gone.
        Pelvane::FileSystemRegistry::GetInstance().Unmount(saveMount);
        std::filesystem::remove_all(folder);
        Fixture::TearDown();
    }

    KestUI::Component* Find(const char* path) { return ui.FindComponent(path); }

    // A component of class T named name under parent.
    template <typename T>
    T* AddAs(KestUI::Component* parent, const char* name)
    {
        T* component = new T();
        component->SetName(AsciiString(name));
        // The fixture keeps at most the raw pointer and does not delete the component itself; from
        // here on it belongs to the tree.
        parent->AddChild(component);
        return component;
    }

    void Press(KestUI::ComponentButton* button)
    {
        // Raises the event directly without looking at the enabled flag, so a test can also press
        // a button that is disabled or whose screen is on its way out.
        bool handled = false;
        button->onButtonPressedEvent.Raise(button, handled);
    }

    // The player opens the map from the main screen.
    void OpenMap() { Press(mainButton); }

    // The network hands a deal over.
    void Nearby(const RewardData& record) { rewards.nearby.Call(record); }
    // The other callback: nearby only tells of a deal at a place, while this one brings the reward
    // that the player may redeem.
    void Reward(const RewardData& record) { rewards.available.Call(record); }

    int Starfruit() { return Pelvane::Wallet::GetInstance().GetCurrencyAmount("1"); }
    bool RewardShown() { return Find("offers.reward")->GetEnabledValue(); }

    // Reads the file on disk instead of asking the wallet, to prove that a change was saved. A
    // file that does not exist reads as an empty string, in which no deal is found.
    std::string WalletFile() const
    {
        std::ifstream in(folder / Pelvane::Wallet::kFileName);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    LocationOfferManager& offers = LocationOfferManager::GetInstance();
    ScriptedRewards rewards;
    EventLog events;
    Pelvane::EventDispatcher::Listener listener{&events, &EventLog::OnEvent};
    std::filesystem::path folder;
    Pelvane::IFileSystem* saveMount = nullptr;
    MenusTraceWriter previousTrace = nullptr;
    KestUI::ComponentButton* mainButton = nullptr;
    KestUI::ComponentButton* redeemButton = nullptr;
    KestUI::ComponentText* rewardName = nullptr;
};

} // namespace

TEST_F(LocationOfferManagerTest, ARewardWaitsForTheMapOnceEverAndForTheEndOfTheGame)
{
    // Before the player ever opened the map the reward is dropped.
    Reward(Deal("D1", 1, "1 High Street"));
    EXPECT_FALSE(RewardShown());
    // Dropped means not kept for later either: the pending record stays empty, so opening the map
    // afterwards does not bring this reward up.
    EXPECT_TRUE(offers.GetPendingReward().values.empty());

    Nearby(Deal("D1", 1, "1 High Street"));
    OpenMap();
    // The marker file is how the manager remembers across runs that the map was opened. The last
    // part of this test depends on it.
    EXPECT_TRUE(std::filesystem::exists(folder / LocationOfferManager::kMarkerFile));
    EXPECT_EQ(offers.GetState(), LocationOfferManager::kMapOpened);
    EXPECT_TRUE(Find("offers.map")->GetEnabledValue());

    // During a game it waits; the results show it, after the info box has
    // dropped its offers page.
    ResultsInfoBoxTask box;
    // The box lives on the stack of this test, so the global pointer has to be cleared again
    // before the test returns.
    game_work.resultsInfoTask = &box;
    box.AddPage("resultsScreen.infoBox.offerUpsell");
    offers.SetRewardsAllowed(false);
    Reward(Deal("D1", 1, "1 High Street"));
    EXPECT_FALSE(RewardShown());
    EXPECT_TRUE(offers.IsRewardPending());
    // Allowing rewards is enough to show the waiting one; the network does not have to offer it a
    // second time.
    offers.SetRewardsAllowed(true);
    EXPECT_TRUE(RewardShown());
    EXPECT_FALSE(offers.IsRewardPending());
    EXPECT_EQ(std::string(rewardName->GetText().CStr()), "Reward of D1");
    EXPECT_TRUE(box.GetPages().empty());
    EXPECT_FALSE(Find("offers.map")->GetEnabledValue());
    EXPECT_EQ(offers.GetState(), LocationOfferManager::kRewardShown);
    game_work.resultsInfoTask = nullptr;

    // A later run of the program: the marker stays, rewards show at once.
    offers.Reset();
    offers.Initialise();
    // The panel is still on from the first showing. Without turning it off, the check below would
    // pass even if the new reward were ignored.
    Find("offers.reward")->SetEnabled(false);
    Reward(Deal("D2", 1, "2 High Street"));
    EXPECT_TRUE(RewardShown());
}

TEST_F(LocationOfferManagerTest, NearbyDealsAreTakenUpOnlyInTheEnglishTablesAndOncePerAddress)
{
    struct Case
    {
        uint8_t language;
        bool taken;
    };
    // 0 is also the language of a device language without a table (Arabic).
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}})
    {
        // Each round starts with no deals, an empty log and a disabled button, so that a deal
        // taken up in one language cannot pass for one in the next.
        offers.Reset();
        events.lines.clear();
        mainButton->SetEnabled(false);
        game_work.language = c.language;
        Nearby(Deal("D1", 1, "1 High Street"));
        // Has the address of D1 and is passed over although its id is new. That leaves D1 and D3,
        // hence the 2 expected below.
        Nearby(Deal("D2", 1, "1 High Street"));
        Nearby(Deal("D3", 1, "3 High Street"));
        EXPECT_EQ(mainButton->GetEnabledValue(), c.taken) << int(c.language);
        EXPECT_EQ(offers.IsDealNearby(), c.taken) << int(c.language);
        EXPECT_EQ(offers.GetNearbyDeals().size(), c.taken ? 2u : 0u) << int(c.language);
        // One event stands for all the deals: the second address lengthens the list but announces
        // nothing again.
        EXPECT_EQ(events.lines, c.taken ? std::vector<std::string>{"offersAvailable"} : std::vector<std::string>{})
            << int(c.language);
    }
    // The language is global and would otherwise carry over into the next test.
    game_work.language = 0;
}

// A network that tells of deal after deal at new places fills no more than
// the list holds: the newest are kept, the oldest pushed out.
TEST_F(LocationOfferManagerTest, TheNearbyDealsKeepTheNewestSixteen)
{
    // Forty different addresses, 0 to 39. With sixteen kept, the first 40 - 16 = 24 are pushed
    // out, so the list runs from 24 to 39, oldest first.
    for (int i = 0; i < 40; ++i)
        Nearby(Deal(("D" + std::to_string(i)).c_str(), 1, (std::to_string(i) + " High Street").c_str()));
    const std::vector<Pelvane::RewardData>& kept = offers.GetNearbyDeals();
    // An assertion that stops the test, because front and back below need a list that is not
    // empty.
    ASSERT_EQ(kept.size(), LocationOfferManager::kMostNearbyDeals);
    EXPECT_EQ(kept.front().values.at("placeaddress"), "24 High Street");
    EXPECT_EQ(kept.back().values.at("placeaddress"), "39 High Street");
}

TEST_F(LocationOfferManagerTest, AConfirmedStarfruitRewardPaysTwentyFiveOnceEver)
{
    Nearby(Deal("D7", 1, "7 High Street"));
    OpenMap();
    Reward(Deal("D7", 1, "7 High Street"));
    // Balances are compared with a reading taken just before, so the test does not depend on what
    // the wallet held at the start.
    const int before = Starfruit();
    // Finding the deal and opening the map may have sent events of their own; only those of the
    // redeem are to be compared.
    events.lines.clear();

    Press(redeemButton);
    EXPECT_TRUE(offers.IsRedeemWaiting());
    // A second press while the network is asked asks nothing more.
    Press(redeemButton);
    EXPECT_EQ(rewards.redeems, 1);
    EXPECT_EQ(Starfruit(), before) << "nothing is paid before the network's word";

    // The record is still held after the reward was shown, and the network's answer hands the same
    // record back.
    rewards.answered.Call(offers.GetPendingReward(), true);
    EXPECT_EQ(Starfruit(), before + 25);
    EXPECT_EQ(events.lines, std::vector<std::string>{"offersRedeemed item=starfruit SF_CHANGE=25"});
    EXPECT_EQ(traceLines, std::vector<std::string>{"offer D7 redeemed"});
    // Paying ends the deal everywhere at once: the list, the flag and the main button.
    EXPECT_FALSE(offers.IsDealNearby());
    EXPECT_FALSE(mainButton->GetEnabledValue());
    EXPECT_TRUE(offers.GetNearbyDeals().empty());
    EXPECT_EQ(offers.GetState(), LocationOfferManager::kOfferShown);
    EXPECT_NE(WalletFile().find("offer:D7"), std::string::npos) << "the paid deal is on disk with the wallet";

    // The peer offers and confirms the same deal again (a replay, or a later
    // run of the program): nothing more is paid.
    offers.Reset();
    // The manager starts afresh but the wallet is left alone, so the deal must be recognised by
    // the mark kept with the wallet, not by anything the manager remembers.
    offers.Initialise();
    Reward(Deal("D7", 1, "7 High Street"));
    Press(redeemButton);
    rewards.answered.Call(offers.GetPendingReward(), true);
    EXPECT_EQ(Starfruit(), before + 25);
    // The network said yes this time too, yet the trace reads "refused": a deal already paid ends
    // like one that was turned down.
    EXPECT_EQ(traceLines, (std::vector<std::string>{"offer D7 redeemed", "offer D7 refused"}));
}

TEST_F(LocationOfferManagerTest, ARefusedRedeemChangesNothing)
{
    Nearby(Deal("D8", 1, "8 High Street"));
    OpenMap();
    Reward(Deal("D8", 1, "8 High Street"));
    const int before = Starfruit();

    Press(redeemButton);
    rewards.answered.Call(offers.GetPendingReward(), false);
    EXPECT_EQ(Starfruit(), before);
    EXPECT_TRUE(offers.IsDealNearby());
    EXPECT_TRUE(mainButton->GetEnabledValue());
    ASSERT_EQ(offers.GetNearbyDeals().size(), 1u);
    // The record is kept, so that the same reward can be redeemed again below without a new offer.
    EXPECT_EQ(offers.GetPendingReward().values.at("deal"), "D8");
    EXPECT_TRUE(Playing(Find("offers.reward"), "animateOut"));
    EXPECT_EQ(traceLines, std::vector<std::string>{"offer D8 refused"});
    // No mark may be written for a refusal; with one, the later confirmed try would count as
    // already paid.
    EXPECT_EQ(WalletFile().find("offer:D8"), std::string::npos);

    // A redeem that cannot even be sent is a refusal too; the deal stays for
    // a later try, which the network then confirms.
    rewards.sends = false;
    Press(redeemButton);
    // The waiting flag must not stay set here, or the next press would be swallowed like the
    // second press in the test above.
    EXPECT_FALSE(offers.IsRedeemWaiting());
    EXPECT_TRUE(offers.IsDealNearby());
    rewards.sends = true;
    Press(redeemButton);
    rewards.answered.Call(offers.GetPendingReward(), true);
    // Three presses, one refused, one unsent and one confirmed, pay exactly once.
    EXPECT_EQ(Starfruit(), before + 25);
}

TEST_F(LocationOfferManagerTest, OnlyStarfruitAndTheThreeItemsWithinTheMostArePaid)
{
    struct Case
    {
        const char* deal;
        RewardDefinition definition;
        bool paid;
    };
    // The amounts sit on the edges of what is paid: 100 is, 101, 0 and -5 are not. The last two
    // rows have a fair amount but an item that is not paid out. Each row needs a deal id of its
    // own, since a deal that was paid once is refused afterwards.
    const Case cases[] = {
        {"B1", {"2", "peachy_time", "40002", 2}, true},
        {"B2", {"2", "starfruit", "1", 100}, true},
        {"B3", {"2", "starfruit", "1", 101}, false},
        {"B4", {"2", "starfruit", "1", 0}, false},
        {"B5", {"2", "starfruit", "1", -5}, false},
        {"B6", {"2", "bomb_deflect", "40004", 1}, false},
        {"B7", {"2", "gold", "20001", 1}, false},
    };
    for (const Case& c : cases)
    {
        // Every row redefines reward 2, before the deal that refers to it arrives.
        rewards.definitions["2"] = c.definition;
        offers.Reset();
        offers.Initialise();
        OpenMap();
        Reward(Deal(c.deal, 2, c.deal));
        const int starfruit = Starfruit();
        const int peaches = Pelvane::Wallet::GetInstance().GetItemCount("40002");
        traceLines.clear();
        Press(redeemButton);
        rewards.answered.Call(offers.GetPendingReward(), true);
        // One sum covers both kinds of payment: B1 raises only the item count, by 2, and B2 only
        // the starfruit, by 100. Anything paid twice or to both would show as a wrong total.
        const int gained = Starfruit() - starfruit + Pelvane::Wallet::GetInstance().GetItemCount("40002") - peaches;
        EXPECT_EQ(gained, c.paid ? c.definition.amount : 0) << c.deal;
        EXPECT_EQ(traceLines, std::vector<std::string>{std::string("offer ") + c.deal + (c.paid ? " redeemed" : " refused")})
            << c.deal;
        // Whatever was paid, the deal is done with and its offer shows.
        EXPECT_EQ(offers.GetState(), LocationOfferManager::kOfferShown) << c.deal;
    }
}

TEST_F(LocationOfferManagerTest, TheMapOpensWithoutADealAndReadsNone)
{
    // Only reachable by a stale button; the map shows its board, no place.
    OpenMap();
    EXPECT_TRUE(Find("offers.map")->GetEnabledValue());
    EXPECT_TRUE(offers.GetNearbyDeals().empty());
    // With no nearby deal there is nothing to present, so the service must not be told of one.
    offers.ShowUpsellPage();
    EXPECT_TRUE(rewards.presented.empty());
}

TEST_F(LocationOfferManagerTest, TheCataloguesAmountsReachTheRewardsWholeNumbersOnly)
{
    Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
    catalogue.Clear();
    offers.ApplyRemoteAmounts();
    EXPECT_TRUE(rewards.amounts.empty()) << "no product, no change";
    Pelvane::StoreProduct product;
    product.SetCatalogueId(LocationOfferManager::kAmountsProduct);
    // The outer object is never closed. The amounts in it look readable, but the text fails as a
    // whole and not even the 40 is taken over.
    product.customJSON = "{\"amounts\": {\"1\": 40, \"2\": \"50\", \"3\": 7.5, \"4\": -2}";
    catalogue.AddProduct(&product);
    offers.ApplyRemoteAmounts();
    EXPECT_TRUE(rewards.amounts.empty()) << "unparsable text changes nothing";
    // The first listing is removed before the product is added again, so that only the corrected
    // text is in the catalogue.
    catalogue.Clear();
    product.customJSON = "{\"amounts\": {\"1\": 40, \"2\": \"50\", \"3\": 7.5, \"4\": -2}}";
    catalogue.AddProduct(&product);
    // Of the four entries two pass: 40 and -2 are whole numbers, "50" is text and 7.5 is a
    // fraction.
    offers.ApplyRemoteAmounts();
    // What may be paid is bounded when paying (-2 pays nothing).
    EXPECT_EQ(rewards.amounts, (std::map<std::string, int>{{"1", 40}, {"4", -2}}));
    // The catalogue is shared by the whole program and must not keep this product for later tests.
    catalogue.Clear();
}
