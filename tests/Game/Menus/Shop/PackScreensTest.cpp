// The pack screens: which products each source shows and what its frames
// say, and the purchase task's outcomes (success, each failure reason, the
// removal of adverts, a product that does not exist, a store that never
// answers and its late credit).
#include "Core/Strings/StringHash.h"
#include "Core/Vars/RegisteredVarRegistry.h"
#include "Game/Menus/Lists/ListTestSupport.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Shop/IAPScreenTask.h"
#include "Game/Menus/Shop/PackDataSource.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Framework/Event.h"
#include "Services/Framework/EventDispatcher.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "UI/Components/Text/ComponentText.h"
#include "support/Fakes/ServiceFakes.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using MenusTest::ListFixture;
using Pelvane::AsciiString;
using Pelvane::StoreProduct;

// A store that takes every request and answers only when the test says.
class AnsweringStore : public Pelvane::IPurchaseStore
{
public:
    // The same number is passed to SetCurrentStore in the fixture; with another one this store
    // would not be the one asked.
    int GetStoreId() const override { return 8; }
    const char* GetName() const override { return "Local"; }
    // True means only that the request was taken. No transaction is reported from here, so the
    // purchase task stays waiting until a test calls Answer.
    bool Purchase(const char* catalogueId) override
    {
        requested.push_back(catalogueId);
        return true;
    }
    // Reports a transaction the way a real store would, by the store's own product id: "30001"
    // becomes "sku.30001". The product must have been registered through AddRealMoney first.
    // Repeating a transactionId plays a store that reports one purchase twice.
    void Answer(const char* catalogueId, bool success, const char* transactionId, int code = 0)
    {
        Pelvane::PurchaseTransaction transaction;
        transaction.storeProductId = GetStoreProductId(catalogueId);
        transaction.transactionId = transactionId;
        transaction.success = success;
        transaction.code = code;
        ReportTransaction(transaction);
    }
    std::vector<std::string> requested;
};

// Every event of the names the screens send, as "name KEY=value ...".
struct Events
{
    // One list serves both for adding and for removing the listener, so the two cannot drift
    // apart.
    static constexpr const char* kNames[] = {"iapTriggered", "iapSuccessful", "iapFailure", "consumablePopUp"};
    // The order here is the order in the logged line, whatever order the sender used.
    static constexpr const char* kKeys[] = {"IAP_CODE", "IAP_PRICE", "SF_CHANGE", "SF_BALANCE", "ITEM_TYPE"};

    void OnEvent(Pelvane::Event& event)
    {
        std::string line = event.GetName();
        for (const char* key : kKeys)
        {
            // Asks whether the parameter is there, not whether it has text, so one that was sent
            // empty still appears as "KEY=".
            if (event.FindParameter(key) != nullptr)
                line += std::string(" ") + key + "=" + event.GetParameterAsString(key).CStr();
        }
        sent.push_back(line);
    }
    std::vector<std::string> sent;
};

std::string Variable(const char* name)
{
    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (!Pelvane::RegisteredVarRegistry::GetInstance().Find(AsciiString(name), found))
        return "<none>";
    // The registry hands out a weak reference; the strong one taken here keeps the node alive
    // while it is read.
    const Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> node = found.Lock();
    if (node->GetType() == Pelvane::RegisteredVarTypeInt)
        return std::to_string(node->GetInt());
    if (node->GetType() == Pelvane::RegisteredVarTypeBool)
        return node->GetBool() ? "true" : "false";
    return node->GetString().CStr();
}

class PackScreensTest : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // The wallet saves each purchase into a save folder of the test's
        // own: a suite before this one may have bound it to a save of its
        // own that is gone.
        saveFolder = std::filesystem::temp_directory_path() / ("kivastorel-packs-" + std::to_string(getpid()));
        std::filesystem::remove_all(saveFolder);
        std::filesystem::create_directories(saveFolder);
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot(saveFolder.c_str(), false);
        saveMount = save;
        // The mount has to come before the wallet loads from "save".
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, Pelvane::HashString("save", 4), 1);
        Pelvane::Wallet::GetInstance().Load("save");
        Pelvane::ProductCatalogue::GetInstance().Clear();
        // The wallet is shared by all tests, and some of them expect exact counts, such as 100 of
        // "30001" or 1 of "60003", so these start from zero.
        for (const char* id : {"1", "30001", "60003"})
            Pelvane::Wallet::GetInstance().SetItemCount(id, 0);
        // Each failure text is different, so a test can tell from the shown text which entry was
        // read. In the title, {0} takes the number of the frame: "Pack 1".
        texts.numbered = {{192, "Pack {0}"}, {1188, "owned"},    {1189, "r1"}, {1190, "r2"},
                          {1191, "failed"},  {1192, "too dear"}, {1193, "r6"}, {1195, "cancelled"}};
        // Looked up by name, for the offer text a product asks for in its custom JSON.
        texts.texts = {{"OFFER", "{0}% more"}};
        for (const char* name : Events::kNames)
            Pelvane::EventDispatcher::GetInstance().AddListener(name, listener);
        // Registers the variables the screens read and empties the failure text, so that a reason
        // found later was written by the test itself.
        RegisterPackVariables().failReason.Set(AsciiString());
    }

    void TearDown() override
    {
        // Tasks go first, while the product and the store that an unfinished purchase may still be
        // waiting on exist.
        TaskList::GetInstance().DeleteAll();
        for (const char* name : Events::kNames)
            Pelvane::EventDispatcher::GetInstance().RemoveListener(name, listener);
        // The fixture does not delete the store itself. Its pointer is of no use after this, and
        // each test starts with a new fixture and an empty one.
        Pelvane::SocialNetworkManager::GetInstance().RemoveAllStores();
        Pelvane::ProductCatalogue::GetInstance().Clear();
        Pelvane::FileSystemRegistry::GetInstance().Unmount(saveMount);
        std::filesystem::remove_all(saveFolder);
        ListFixture::TearDown();
    }

    std::filesystem::path saveFolder;
    Pelvane::IFileSystem* saveMount = nullptr;

    static StoreProduct* AddProduct(const char* id, const char* category, int quantity, const char* price,
                                    const char* json = "")
    {
        StoreProduct record;
        record.SetCatalogueId(id);
        record.categoryId = category;
        record.qtyInPack = quantity;
        record.priceText = price;
        record.customJSON = json;
        Pelvane::ProductCatalogue& catalogue = Pelvane::ProductCatalogue::GetInstance();
        // The record above is local, so the catalogue keeps its own copy. What is returned is that
        // copy, found by the index AddProduct gives back; changes made through it are seen by the
        // screens.
        return catalogue.GetProductAt(catalogue.AddProduct(&record));
    }

    // A real-money product the store knows.
    StoreProduct* AddRealMoney(const char* id, const char* category, int quantity, const char* price)
    {
        StoreProduct* product = AddProduct(id, category, quantity, price);
        // The store's id is set on the product and registered with the store as well. Both must
        // agree, or an answer from the store would not find its way back to this product.
        product->storeProductId = std::string("sku.") + id;
        Store().RegisterProduct(id, product->storeProductId.c_str());
        return product;
    }

    // Made on first use, so a test that only looks at packs runs without any store.
    AnsweringStore& Store()
    {
        if (store == nullptr)
        {
            store = new AnsweringStore();
            Pelvane::SocialNetworkManager::GetInstance().AddPurchaseStore(store);
            // Must be the number GetStoreId returns.
            Pelvane::SocialNetworkManager::GetInstance().SetCurrentStore(8);
        }
        return *store;
    }

    // "<screen>.IAPScreen.backing.packFrames.packFrame1" to count, each with
    // its four texts and the animations a pack may play.
    void AddFrames(const char* screen, int count)
    {
        // Frames are numbered from 1, as in their paths. Tests ask for more frames than there are
        // packs, to see that the rest stay blank.
        for (int i = 1; i <= count; ++i)
        {
            const std::string path = std::string(screen) + ".IAPScreen.backing.packFrames.packFrame" + std::to_string(i);
            KestUI::Component* frame = Add(path.c_str());
            for (const char* name : {"percentOff", "packTitle", "packQuantity", "packCost"})
                AddAs<KestUI::ComponentText>(path.c_str(), name);
            for (const char* name : {"setDefault", "setBestValue"})
                AddAnimation(frame, name, 500);
        }
    }

    std::string FrameText(const char* screen, int frame, const char* part)
    {
        const std::string path = std::string(screen) + ".IAPScreen.backing.packFrames.packFrame" +
                                 std::to_string(frame) + "." + part;
        // Only for a text that AddFrames has made: the path is taken to exist and to name a text
        // component.
        return static_cast<KestUI::ComponentText*>(ui.FindComponent(path.c_str()))->GetText().CStr();
    }

    // The starfruit screen with the animations the purchase task plays.
    KestUI::Component* AddPurchaseScreen()
    {
        // Adding the inner panel also creates the screen above it, which is then looked up by its
        // own path.
        KestUI::Component* panel = Add("iapScreen.IAPScreen");
        AddAnimation(panel, "packsChinaAdsRemoved", 500);
        KestUI::Component* screen = ui.FindComponent("iapScreen");
        // The names must match those the task plays letter for letter, the spelling of
        // setPurchaseSucess included.
        for (const char* name : {"animateInProcessing", "setPurchaseSucess", "setPurchaseFailed"})
            AddAnimation(screen, name, 500);
        return screen;
    }

    Events events;
    Pelvane::EventDispatcher::Listener listener{&events, &Events::OnEvent};
    AnsweringStore* store = nullptr;
};

// ---- The sources ---------------------------------------------------------------

TEST_F(PackScreensTest, TheStarfruitScreenShowsTheFirstFivePacksOfItsCategoryInCatalogueOrder)
{
    // Stands first in the catalogue, so its absence from the result is due to its id and not to
    // its place in the list.
    AddProduct("30006", "30000", 9000, "$99.99");
    // The custom JSON names the frame's animation, the text entry and the value for it: "{0}%
    // more" with 20 gives "20% more".
    AddProduct("30002", "30000", 250, "$1.99", R"({"animation": "setBestValue", "string": "OFFER", "stringValue": "20"})");
    AddProduct("30003", "other", 1, "$5.00");
    AddProduct("50101", "powerups", 3, "60");
    // The broken JSON belongs to the second pack shown, so its effect is looked for in frame 2
    // below.
    AddProduct("30001", "30000", 100, "$0.99", "{not json");
    AddProduct("30003x", "30000", 1, "$5.00");
    for (const char* id : {"30003", "30004", "30005"})
        AddProduct(id, "30000", 1000, "$9.99");
    AddFrames("iapScreen", 6);

    // Created after the products and the frames, since the source picks its packs and fills the
    // frames while it is being made.
    auto* source = static_cast<PackDataSource*>(
        CreateDataSource(AsciiString("packs"), AsciiString(), AsciiString("Starfruit"), AsciiString()));
    ASSERT_NE(source, nullptr);

    std::vector<std::string> shown;
    for (const PackEntry& entry : source->GetEntries())
        shown.push_back(entry.product->GetCatalogueId());
    EXPECT_EQ(shown, (std::vector<std::string>{"30002", "30001", "30004", "30005"}))
        << "30006 and 30003x fail the id range; 30003 is another category's (the catalogue keeps one 30003)";

    // The number is the frame's, not the product's: 30002 stands first and is called "Pack 1".
    EXPECT_EQ(FrameText("iapScreen", 1, "packTitle"), "Pack 1");
    EXPECT_EQ(FrameText("iapScreen", 1, "packQuantity"), "250");
    EXPECT_EQ(FrameText("iapScreen", 1, "packCost"), "$1.99");
    EXPECT_EQ(FrameText("iapScreen", 1, "percentOff"), "20% more");
    EXPECT_TRUE(Playing(ui.FindComponent("iapScreen.IAPScreen.backing.packFrames.packFrame1"), "setBestValue"));
    EXPECT_EQ(FrameText("iapScreen", 2, "percentOff"), "") << "custom JSON that does not parse changes nothing";
    EXPECT_TRUE(Playing(ui.FindComponent("iapScreen.IAPScreen.backing.packFrames.packFrame2"), "setDefault"));
    EXPECT_EQ(FrameText("iapScreen", 4, "packTitle"), "Pack 4");
    EXPECT_EQ(FrameText("iapScreen", 5, "packTitle"), "") << "no fifth pack";
    EXPECT_TRUE(source->IsShown());

    // The frames are written once per load.
    static_cast<KestUI::ComponentText*>(ui.FindComponent("iapScreen.IAPScreen.backing.packFrames.packFrame1.packCost"))
        ->SetText(AsciiString("changed"));
    // The text changed by hand survives a frame, which shows that the source does not write it
    // again on each one. Only the Reload below brings the price back.
    Frame();
    EXPECT_EQ(FrameText("iapScreen", 1, "packCost"), "changed");
    source->Reload();
    EXPECT_EQ(FrameText("iapScreen", 1, "packCost"), "$1.99");
}

TEST_F(PackScreensTest, SixStarfruitPacksShowFive)
{
    // The first five ids are within the screen's range and the sixth is not, so five remain. No
    // frames are added here: the entries are gathered even when there is nothing to show them in.
    for (const char* id : {"30001", "30002", "30003", "30004", "30005", "30006"})
        AddProduct(id, "30000", 10, "$1");
    auto* source = static_cast<PackDataSource*>(
        CreateDataSource(AsciiString("packs"), AsciiString(), AsciiString("Starfruit"), AsciiString()));
    // Stops the test on a wrong count, since back needs at least one entry.
    ASSERT_EQ(source->GetEntries().size(), 5u);
    EXPECT_EQ(source->GetEntries().back().product->GetCatalogueId(), "30005");
}

TEST_F(PackScreensTest, EachPowerUpScreenShowsItsThreePacksAndPublishesTheirCosts)
{
    struct Case
    {
        const char* type;
        const char* screen;
        // ids and costs belong together by position: the price of ids[0] is published in costs[0],
        // wherever that pack stands in the catalogue.
        const char* ids[3];
        const char* costs[3];
        const char* analyticsName;
    };
    const Case cases[] = {
        {"Bombs", "bombScreen", {"50101", "50102", "50103"}, {"bombPack1Cost", "bombPack2Cost", "bombPack3Cost"},
         "bomb_deflect"},
        {"Peaches", "peachScreen", {"50201", "50202", "50203"},
         {"peachPack1Cost", "peachPack2Cost", "peachPack3Cost"}, "peachy_time"},
        {"Strawberries", "strawberryScreen", {"50301", "50302", "50303"},
         {"strawberryPack1Cost", "strawberryPack2Cost", "strawberryPack3Cost"}, "berry_blast"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Emptied for each screen, or the packs of the round before would still be listed.
        Pelvane::ProductCatalogue::GetInstance().Clear();
        events.sent.clear();
        // The third pack first, the second listed twice, a stranger between.
        AddProduct(c.ids[2], "powerups", 25, "400");
        AddProduct(c.ids[1], "powerups", 10, "180 starfruit");
        AddProduct("30001", "30000", 100, "$0.99");
        // The second listing must change nothing: the frame below still reads x10 and the cost
        // 180, not x11 and 999.
        AddProduct(c.ids[1], "powerups", 11, "999");
        AddProduct(c.ids[0], "powerups", 3, "60");
        AddFrames(c.screen, 4);

        auto* source = static_cast<PackDataSource*>(
            CreateDataSource(AsciiString(c.type), AsciiString(), AsciiString(c.type), AsciiString()));
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->GetEntries().size(), 3u);
        EXPECT_EQ(source->GetEntries()[0].product->GetCatalogueId(), c.ids[2]) << "catalogue order";
        // The frames follow the catalogue, where the third pack comes first, so frame 1 shows 25
        // and frame 3 the first pack's price of 60.
        EXPECT_EQ(FrameText(c.screen, 1, "packQuantity"), "x25");
        EXPECT_EQ(FrameText(c.screen, 2, "packQuantity"), "x10");
        EXPECT_EQ(FrameText(c.screen, 3, "packCost"), "60");
        EXPECT_EQ(FrameText(c.screen, 4, "packQuantity"), "");
        // The variables go by id and not by frame: the first pack stands in frame 3, yet its 60 is
        // in the first variable.
        EXPECT_EQ(Variable(c.costs[0]), "60");
        EXPECT_EQ(Variable(c.costs[1]), "180") << "the leading number of the cost text";
        EXPECT_EQ(Variable(c.costs[2]), "400");
        // Making the source sends exactly one event for the whole screen, not one for each pack.
        EXPECT_EQ(events.sent, (std::vector<std::string>{std::string("consumablePopUp ITEM_TYPE=") + c.analyticsName}));
        // The entries point at products, so the source is dropped before the next round clears the
        // catalogue.
        DestroyDataSource(AsciiString(c.type));
    }
}

// ---- The purchase task -----------------------------------------------------------

TEST_F(PackScreensTest, FailureReasonsReadTheirTextEntries)
{
    // Reasons 1 to 6 have entries of their own. 0, and whatever lies outside the table, such as 7,
    // -1 or 1000, falls back to the general text 1191.
    const int32_t table[][2] = {{0, 1191}, {1, 1189}, {2, 1190}, {3, 1192}, {4, 1195},
                                {5, 1188}, {6, 1193}, {7, 1191}, {-1, 1191}, {1000, 1191}};
    for (const auto& row : table)
        EXPECT_EQ(IAPScreenTask::GetFailReasonText(row[0]), row[1]) << "reason " << row[0];
}

TEST_F(PackScreensTest, AFailedPurchaseShowsItsReasonAndEnds)
{
    KestUI::Component* screen = AddPurchaseScreen();
    StoreProduct* product = AddRealMoney("30001", "30000", 100, "$0.99");
    IAPScreenTask* task = StartIAPPurchase(AsciiString("30001"), AsciiString("30000"));
    EXPECT_EQ(Store().requested, (std::vector<std::string>{"30001"}));
    EXPECT_TRUE(Playing(screen, "animateInProcessing"));
    Frame();
    // The pointer is only compared with the list here and never followed, so the check is valid
    // even if the task had already gone.
    ASSERT_TRUE(TaskList::GetInstance().Contains(task)) << "waits for the store";

    // Called on the product directly, past the store, to give a reason without an entry of its
    // own; it reads the general text.
    product->OnPurchaseFailed(7);
    EXPECT_EQ(Variable("iapPurchaseFailReason"), "failed");
    EXPECT_TRUE(Playing(screen, "setPurchaseFailed"));
    // The task takes its handlers off the product as it ends, so a later report cannot reach a
    // task that no longer exists.
    EXPECT_TRUE(product->onPurchased.IsEmpty());
    EXPECT_TRUE(product->onPurchaseFailed.IsEmpty());
    // The outcome is shown at once, but the task leaves the list only with the next frame.
    Frame();
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
    // The price is reported as its digits alone: "$0.99" becomes "099". The change is the quantity
    // in the pack.
    EXPECT_EQ(events.sent, (std::vector<std::string>{
                               "iapTriggered IAP_CODE=30001 IAP_PRICE=099 SF_CHANGE=100 SF_BALANCE=0",
                               "iapFailure IAP_CODE=30001 IAP_PRICE=099 SF_CHANGE=100 SF_BALANCE=0"}));

    // The store's cancellation reads its own text.
    StartIAPPurchase(AsciiString("30001"), AsciiString("30000"));
    // This time the failure takes the whole way from the store's transaction, and its code must
    // arrive as the reason for a cancelled purchase.
    Store().Answer("30001", false, "", Pelvane::PurchaseTransaction::kCodeCancelled);
    EXPECT_EQ(Variable("iapPurchaseFailReason"), "cancelled");
}

TEST_F(PackScreensTest, ASuccessfulPurchaseCountsTheStarfruitUp)
{
    // The push service the purchase is told to.
    ServiceFakes::FakePushService push("Provider_Push");
    Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
    Pelvane::ServiceManager::GetInstance().GetBackend()->AddService(&push);
    push.SetEnabled(true);
    KestUI::Component* screen = AddPurchaseScreen();
    AddRealMoney("30001", "30000", 100, "$0.99");
    auto* counters = TaskList::GetInstance().Add(new ConsumableCounterTask());
    // The purchase finds the counters through this global pointer. The list deletes them in
    // TearDown, so the pointer is cleared before the test ends.
    game_work.consumableCounter = counters;

    StartIAPPurchase(AsciiString("30001"), AsciiString("30000"));
    Store().Answer("30001", true, "tx-1");
    EXPECT_TRUE(Playing(screen, "setPurchaseSucess"));
    // That animation belongs to the removal of adverts and must not play for starfruit.
    EXPECT_FALSE(Playing(ui.FindComponent("iapScreen.IAPScreen"), "packsChinaAdsRemoved"));
    EXPECT_EQ(Pelvane::Wallet::GetInstance().GetItemCount("30001"), 100);
    EXPECT_TRUE(counters->IsTicking());
    EXPECT_TRUE(Logged("PushEvent InAppPurchase Starfruit"));
    EXPECT_EQ(events.sent.back(), "iapSuccessful IAP_CODE=30001 IAP_PRICE=099 SF_CHANGE=100 SF_BALANCE=0");
    Frame();
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 1u) << "the purchase task has gone, the counters stay";
    game_work.consumableCounter = nullptr;
    // The push service is local to this test, so the backend is set up anew before it goes out of
    // scope.
    Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
}

TEST_F(PackScreensTest, BuyingTheRemovalOfAdvertsTakesEffectAtOnce)
{
    AddPurchaseScreen();
    AddRealMoney("60003", "60000", 1, "$2.99");
    // Checked first, so that the "true" below is known to come from this purchase.
    ASSERT_EQ(Variable("isRemoveAdsPurchased"), "false");

    StartIAPPurchase(AsciiString("60003"), AsciiString("60000"));
    Store().Answer("60003", true, "tx-ads");
    // No frame runs between the answer and these checks: the variable, the global flag, the wallet
    // and the panel have all changed by the time Answer returns.
    EXPECT_EQ(Variable("isRemoveAdsPurchased"), "true");
    EXPECT_EQ(game_work.adsRemoved, 1);
    EXPECT_EQ(Pelvane::Wallet::GetInstance().GetItemCount("60003"), 1);
    EXPECT_TRUE(Playing(ui.FindComponent("iapScreen.IAPScreen"), "packsChinaAdsRemoved"));
}

TEST_F(PackScreensTest, APurchaseOfNoProductFailsAtOnce)
{
    KestUI::Component* screen = AddPurchaseScreen();
    // A product that could be bought is there on purpose; otherwise the second case would fail for
    // its id and not for its category.
    AddRealMoney("30001", "30000", 100, "$0.99");
    // An unknown id, a known id under another category, nothing at all.
    const char* cases[][2] = {{"39999", "30000"}, {"30001", "20000"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        // The animation and the text of the round before are cleared, so that what is found below
        // comes from this round.
        screen->StopAllAnimations(true);
        RegisterPackVariables().failReason.Set(AsciiString());
        StartIAPPurchase(AsciiString(c[0]), AsciiString(c[1]));
        EXPECT_EQ(Variable("iapPurchaseFailReason"), "failed");
        EXPECT_TRUE(Playing(screen, "setPurchaseFailed"));
        Frame();
        EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
    }
    // The task fails before it asks the store, so there is no request that could be answered
    // later.
    EXPECT_TRUE(Store().requested.empty());
    EXPECT_TRUE(events.sent.empty()) << "no product, nothing to report";
}

TEST_F(PackScreensTest, AStoreThatNeverAnswersIsGivenUpAndItsLateCreditLandsOnce)
{
    // The wait is counted in the game's seconds.
    KestUI::Component* screen = AddPurchaseScreen();
    StoreProduct* product = AddRealMoney("30001", "30000", 100, "$0.99");
    StartIAPPurchase(AsciiString("30001"), AsciiString("30000"));

    // Just under the limit the task still waits. The next frame brings the total to 120.1 seconds,
    // and it gives up.
    Frame(119.9f);
    ASSERT_EQ(TaskList::GetInstance().GetCount(), 1u);
    EXPECT_FALSE(Playing(screen, "setPurchaseFailed"));

    Frame(0.2f);
    EXPECT_EQ(TaskList::GetInstance().GetCount(), 0u);
    EXPECT_EQ(Variable("iapPurchaseFailReason"), "failed");
    EXPECT_TRUE(Playing(screen, "setPurchaseFailed"));
    // With the handlers gone, the late answer below can reach the wallet but no longer the task.
    EXPECT_TRUE(product->onPurchased.IsEmpty());

    // The store answers after all, and once more.
    screen->StopAllAnimations();
    Store().Answer("30001", true, "tx-late");
    // The same transaction id as before, so it is credited once: the count stays at 100 and does
    // not become 200.
    Store().Answer("30001", true, "tx-late");
    EXPECT_EQ(Pelvane::Wallet::GetInstance().GetItemCount("30001"), 100);
    EXPECT_FALSE(Playing(screen, "setPurchaseSucess"));
    // A search that may match only at position 0, that is, a test for how the line begins. The
    // last event is still the failure, so the late credit reported no success.
    EXPECT_EQ(events.sent.back().rfind("iapFailure", 0), 0u);
}

} // namespace
