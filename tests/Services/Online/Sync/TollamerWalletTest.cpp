// The online wallet: counts seen through open and parked differences, packs
// and bundles, saturation, parking and restoring (ids the documents lost
// included), the sync key counter and differences handed between accounts.
#include "Services/Online/OnlineFixture.h"

#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Store/StoreFakes.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

// A catalogue of a plain item, packs and bundles (and two broken bundles).
Json::Value CatalogueSection()
{
    Json::Value section;
    section["lastSyncedServerTime"] = 5;
    Json::Value& items = section["items"];
    items["blade"]["catalogueId"] = "blade";
    // This string is a second name under which the item's count can be read, once the catalogue
    // has been applied.
    items["blade"]["customParameters"] = "com.example.blade";
    items["triple"]["qtyInPack"] = 3;
    items["triple"]["bundleOfCatalogueId"] = "blade";
    // One pack already holds the largest int, so taking two or more of them overflows an int
    // product unless it is clamped.
    items["huge"]["qtyInPack"] = INT_MAX;
    items["huge"]["bundleOfCatalogueId"] = "blade";
    items["nested"]["qtyInPack"] = 2;
    items["nested"]["bundleOfCatalogueId"] = "triple";
    // loopA holds loopB and loopB holds loopA, so following the chain without a stop would never
    // end.
    items["loopA"]["qtyInPack"] = 2;
    items["loopA"]["bundleOfCatalogueId"] = "loopB";
    items["loopB"]["qtyInPack"] = 2;
    items["loopB"]["bundleOfCatalogueId"] = "loopA";
    items["coins"]["qtyInCoinPack"] = 100;
    items["coins"]["usedToBuyCurrencyId"] = "1";
    return section;
}

// Starts each test with a running provider, the catalogue above in its document and the current
// account at hand. Tests that need products or custom parameters also call ApplyCatalogue, because
// SetUp only fills the document.
class TollamerWalletTest : public OnlineTest::OnlineFixture
{
protected:
    // The base SetUp comes first because StartProvider builds on it. The fatal assertion at the
    // end makes gtest skip the test body, so no test runs with a null account.
    void SetUp() override
    {
        OnlineFixture::SetUp();
        StartProvider();
        provider->Catalogue().Replace(CatalogueSection());
        account = provider->GetCurrentAccount();
        ASSERT_NE(account, nullptr);
    }

    // Reads the open difference alone, without the server's quantity or anything parked. The const
    // view matters: on a non-const Json::Value, operator[] inserts missing members, so merely
    // looking up "unknown" would add it to the document. Here a missing id reads as null, which
    // asInt64 turns into 0.
    int64_t Difference(TollamerDocument& document, const char* section, const char* id)
    {
        return std::as_const(document.GetData())[section][id]["differenceSinceLastSync"].asInt64();
    }

    // Borrowed from the provider in SetUp. After a provider restart it has to be fetched again, as
    // the restart test does.
    TollamerAccount* account = nullptr;
};

} // namespace

TEST_F(TollamerWalletTest, AParkedCurrencyStaysCountedUntilTheServerHasIt)
{
    provider->AddCurrencyDifference("1", 5);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 5);

    // The key is drawn first because the parked entry is filed under it, and restoring or dropping
    // needs the same key later.
    const std::string key = provider->NextSyncKey(*account);
    provider->ParkDifferences(*account, key);
    // The open difference is now 0 and the server's quantity is still absent, so the 5 read below
    // can come only from the parked entry.
    EXPECT_EQ(Difference(account->Bank(), "currencies", "1"), 0);
    EXPECT_EQ(account->Sync().GetData()["syncs"][key]["currencies"]["1"].asInt(), 5);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 5) << "parked";

    // A failure puts it back; a success (the server's count raised by 5)
    // drops the parked entry: the player sees 5 throughout.
    provider->RestoreParkedSync(key, *account);
    EXPECT_EQ(Difference(account->Bank(), "currencies", "1"), 5);
    EXPECT_FALSE(account->Sync().GetData()["syncs"].isMember(key));
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 5);

    const std::string second = provider->NextSyncKey(*account);
    provider->ParkDifferences(*account, second);
    // Stands in for the server's answer. Until the drop on the next line the same 5 is in both the
    // quantity and the parked entry, so the count is read only after both steps.
    account->Bank().GetData()["currencies"]["1"]["qty"] = 5;
    provider->DropParkedSync(second, *account);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 5);
}

TEST_F(TollamerWalletTest, PacksAndBundlesCountWhatTheyHoldTimesTheAmount)
{
    // The rows run in order on one account, so the expected values are running totals, not the
    // effect of one row. Moving or inserting a row changes the numbers of those after it.
    struct Case
    {
        const char* id;
        int amount;
        int blades;     // the plain item's count afterwards
        int coins;      // currency "1" afterwards
        // Read straight from the inventory document, because GetItemCount answers for a bundle
        // with what it holds: "triple" ends with an own difference of 1 while its count reads 5.
        int64_t own;    // the added id's own difference afterwards
    };
    const Case cases[] = {
        {"blade", 2, 2, 0, 2},
        {"triple", 2, 8, 0, 2},     // 3 a pack, two packs
        {"triple", -1, 5, 0, 1},    // taking a pack back takes its blades
        {"coins", 3, 5, 300, 3},
        {"nested", 1, 5, 300, 0},   // a bundle of a bundle changes nothing
        {"loopA", 1, 5, 300, 0},
        {"unknown", 4, 5, 300, 0},  // not in the catalogue
        {"blade", 0, 5, 300, 5},
    };
    // The blades go 2, then 2 + 2 * 3 = 8, then 8 - 1 * 3 = 5, and stay there. Three coin packs
    // add 3 * 100 = 300 to currency "1" and 3 to the pack's own difference. Refused ids leave
    // their own difference at 0 too, so nothing is half applied.
    for (const Case& c : cases)
    {
        provider->AddItemDifference(c.id, c.amount);
        EXPECT_EQ(provider->GetItemCount("blade"), c.blades) << c.id;
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), c.coins) << c.id;
        EXPECT_EQ(Difference(account->Inventory(), "items", c.id), c.own) << c.id;
    }
    // A bundle reads as what it holds; ids that are nobody's read 0, and a
    // bundle that holds itself in a loop ends.
    EXPECT_EQ(provider->GetItemCount("triple"), 5);
    EXPECT_EQ(provider->GetItemCount("unknown"), 0);
    EXPECT_EQ(provider->GetItemCount(""), 0);
    EXPECT_EQ(provider->GetItemCount(nullptr), 0);
    EXPECT_EQ(provider->GetItemCount("loopA"), 0);
}

TEST_F(TollamerWalletTest, APurchaseCreditsOnePackOfWhatTheProductHolds)
{
    // The catalogue's products as the server describes them: a coin pack of
    // 100, a bundle of 3 blades sold by the store and one paid in coins, and
    // a plain item sold in twos.
    Json::Value section = CatalogueSection();
    Json::Value& items = section["items"];
    items["trio"]["qtyInPack"] = 3;
    items["trio"]["bundleOfCatalogueId"] = "blade";
    items["trio"]["isBoughtWithCurrencyId"] = "1";
    items["trio"]["cost"] = "50";
    items["pair"]["qtyInPack"] = 2;
    // The document has to hold the extended section before ApplyCatalogue runs, since that call
    // makes the products looked up below from it.
    provider->Catalogue().Replace(section);
    provider->ApplyCatalogue(Delegate0<void>(), account);
    ASSERT_NE(catalogue->FindProduct("coins"), nullptr);
    ASSERT_EQ(catalogue->FindProduct("coins")->qtyInPack, 100);

    // The plain pointer is kept because the loop below drives the store by hand, reporting
    // finished transactions through it.
    auto* store = new StoreFakes::ScriptedStore(*catalogue);
    manager->AddPurchaseStore(store);
    manager->SetCurrentStore(StoreFakes::ScriptedStore::kId);
    // "trio" is left out because it is paid for in currency "1" and never goes through the store.
    for (const char* id : {"coins", "triple", "pair"})
        store->RegisterProduct(id, (std::string("sku.") + id).c_str());

    // Writes each change down as "name delta total", so one comparison of lines checks the
    // amounts, the order and that no extra notice was sent.
    struct Heard
    {
        std::vector<std::string> lines;
        void On(const char* name, int delta, int total)
        {
            lines.push_back(std::string(name) + " " + std::to_string(delta) + " " + std::to_string(total));
        }
    } heard;
    wallet->SetChangeListener(Wallet::ChangeListener(&heard, &Heard::On));

    // The three ways a purchase ends here: the store reports a finished transaction, the product
    // is completed directly, or it is bought with currency. The first two must credit the same
    // amounts.
    enum Path { kStoreReport, kCompleted, kPaid };
    struct Case
    {
        const char* id;
        Path path;
        int coins;   // currency "1" afterwards
        int blades;  // the bundled item's count afterwards
        // Read through GetItemCount, so for "triple" and "trio" it is the number of blades held,
        // not the number of bundles bought.
        int own;     // the bought id's own count afterwards
        std::vector<std::string> heard;
    };
    // Totals carry over from row to row. The last one pays 50 of 200 coins, leaving 150, and adds
    // 3 blades to 6, making 9; the listener hears the debit before the credit. For a bundle it
    // hears the blade, not the bundle's own id.
    const Case cases[] = {
        {"coins", kStoreReport, 100, 0, 1, {"1 100 100"}},
        {"triple", kStoreReport, 100, 3, 3, {"blade 3 3"}},  // a bundle reads as what it holds
        {"pair", kStoreReport, 100, 3, 2, {"pair 2 2"}},
        {"coins", kCompleted, 200, 3, 2, {"1 100 200"}},
        {"triple", kCompleted, 200, 6, 6, {"blade 3 6"}},
        {"pair", kCompleted, 200, 6, 4, {"pair 2 4"}},
        {"trio", kPaid, 150, 9, 9, {"1 -50 150", "blade 3 9"}},
    };
    // Gives every store report its own transaction id, T1 to T3.
    int transaction = 0;
    for (const Case& c : cases)
    {
        // Emptied for each row, because the expected lines cover one purchase while the counts
        // keep adding up.
        heard.lines.clear();
        StoreProduct* product = catalogue->FindProduct(c.id);
        ASSERT_NE(product, nullptr) << c.id;
        if (c.path == kStoreReport)
            store->Finish({std::string("sku.") + c.id, "T" + std::to_string(++transaction), true, 0, false, false});
        else if (c.path == kCompleted)
            EXPECT_TRUE(product->CompletePurchase());
        else
            EXPECT_TRUE(product->Purchase());
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), c.coins) << c.id << " " << c.path;
        EXPECT_EQ(provider->GetItemCount("blade"), c.blades) << c.id << " " << c.path;
        EXPECT_EQ(provider->GetItemCount(c.id), c.own) << c.id << " " << c.path;
        EXPECT_EQ(heard.lines, c.heard) << c.id << " " << c.path;
    }
}

TEST_F(TollamerWalletTest, AProductsCustomParameterReadsThatProductsCount)
{
    // Only after this call does the custom parameter lead to its product, and so to the count of
    // "blade".
    provider->ApplyCatalogue(Delegate0<void>(), account);
    provider->AddItemDifference("blade", 4);
    EXPECT_EQ(provider->GetItemCount("com.example.blade"), 4);
}

TEST_F(TollamerWalletTest, SumsSaturateAtTheLimitsOfAnInt)
{
    provider->AddCurrencyDifference("1", INT_MAX);
    provider->AddCurrencyDifference("1", INT_MAX);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), INT_MAX);
    // The largest 64-bit quantity plus the open difference would overflow even a 64-bit sum, so
    // the wallet must clamp without first adding them plainly.
    account->Bank().GetData()["currencies"]["1"]["qty"] = Json::Int64(INT64_MAX);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), INT_MAX);

    provider->AddItemDifference("huge", 2);
    EXPECT_EQ(provider->GetItemCount("blade"), INT_MAX);
    // Two steps are needed to be sure of the floor: if the product is clamped to INT_MIN first,
    // the first step only takes INT_MAX down to -1, and the second then passes the lower limit.
    provider->AddItemDifference("huge", -5);
    provider->AddItemDifference("huge", -5);
    EXPECT_EQ(Difference(account->Inventory(), "items", "blade"), INT_MIN);
}

TEST_F(TollamerWalletTest, RestoringRecreatesLostIdsAndSavesTheStatistics)
{
    provider->AddItemDifference("blade", 3);
    provider->AddCurrencyDifference("7", 2);
    // Achievements keep a progress besides the difference. Restoring must raise both: the
    // difference returns to 4 and the progress becomes 10 + 4 = 14.
    account->AchievementsUp().GetData()["items"]["slicer"]["differenceSinceLastSync"] = 4;
    account->AchievementsUp().GetData()["items"]["slicer"]["progress"] = 10;
    // The events belong to the provider, not to one account, yet parking takes them into the
    // account's entry.
    provider->Statistics().GetData()["statistics"]["events"].append("game-end");

    const std::string key = provider->NextSyncKey(*account);
    provider->ParkDifferences(*account, key);
    EXPECT_TRUE(provider->Statistics().GetData()["statistics"].isNull()) << "the events travel with the entry";
    EXPECT_EQ(provider->GetItemCount("blade"), 3);

    // The server's copies replaced the documents meanwhile.
    account->Inventory().Replace(Json::Value(Json::objectValue));
    // With both documents empty, restoring finds no "blade" and no "7" to add to and must create
    // them.
    account->Bank().Replace(Json::Value(Json::objectValue));
    provider->RestoreParkedSync(key, *account);

    EXPECT_EQ(Difference(account->Inventory(), "items", "blade"), 3);
    EXPECT_EQ(provider->GetCurrencyQuantity("7"), 2);
    // The recreated currency entry must carry its own id as a member, not just sit under it as a
    // key.
    EXPECT_EQ(account->Bank().GetData()["currencies"]["7"]["currencyId"].asString(), "7");
    EXPECT_EQ(Difference(account->AchievementsUp(), "items", "slicer"), 4);
    EXPECT_EQ(account->AchievementsUp().GetData()["items"]["slicer"]["progress"].asInt(), 14);

    // What was restored is on disk, not only in memory.
    TollamerDocument inventory(account->Inventory().GetPath(), true);
    // A second document opened on the same path sees only what was saved, so this fails if
    // restoring changed memory alone.
    EXPECT_EQ(inventory.GetData()["items"]["blade"]["differenceSinceLastSync"].asInt(), 3);
    TollamerDocument statistics(provider->Statistics().GetPath(), true);
    ASSERT_EQ(statistics.GetData()["statistics"]["events"].size(), 1u);
    EXPECT_EQ(statistics.GetData()["statistics"]["events"][0].asString(), "game-end");
}

TEST_F(TollamerWalletTest, SyncKeysCountUpAcrossRestartsAndPastParkedOnes)
{
    EXPECT_EQ(provider->NextSyncKey(*account), "1");
    EXPECT_EQ(provider->NextSyncKey(*account), "2");
    provider->AddCurrencyDifference("1", 1);
    // Parked under a key that was not drawn from the counter, which stands at 2. The next key must
    // therefore be above the highest parked one, compared as a number: 10 follows 9, though as
    // text "10" sorts before "9".
    provider->ParkDifferences(*account, "9");

    StopProvider();
    StartProvider();
    TollamerAccount* again = provider->GetCurrentAccount();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(provider->NextSyncKey(*again), "10");
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 1) << "the parked entry outlives the run";
}

TEST_F(TollamerWalletTest, MovedDifferencesReachTheOtherAccountOpenAndParkedAlike)
{
    provider->AddItemDifference("blade", 2);
    provider->AddCurrencyDifference("1", 40);
    provider->ParkDifferences(*account, provider->NextSyncKey(*account));
    // Now 40 coins are parked and 2 are open, so the move has to gather both kinds.
    provider->AddCurrencyDifference("1", 2);

    TollamerAccount* other = TollamerAccount::GetAccount("other", true);
    ASSERT_NE(other, nullptr);
    provider->MoveDifferences(*account, *other);

    // The first account is still the current one, so the provider's counts show what was left
    // behind: nothing, open or parked.
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 0);
    EXPECT_EQ(provider->GetItemCount("blade"), 0);
    EXPECT_TRUE(std::as_const(account->Sync().GetData())["syncs"].empty());
    // The parked 40 and the open 2 arrive as one open difference.
    EXPECT_EQ(Difference(other->Bank(), "currencies", "1"), 42);
    EXPECT_EQ(Difference(other->Inventory(), "items", "blade"), 2);
}

TEST_F(TollamerWalletTest, AnAccountClearedByACodeKeepsEachDifferenceOnce)
{
    for (const bool persistent : {true, false})
    {
        SCOPED_TRACE(persistent ? "on disk" : "in memory");
        // Each pass uses its own name, because the registry would hand back the first pass's
        // account, with its keys and counts, for a name it already holds.
        TollamerAccount* other = TollamerAccount::GetAccount(persistent ? "kept" : "memory", persistent);
        ASSERT_NE(other, nullptr);
        provider->SetCurrentAccount(other);
        provider->AddCurrencyDifference("1", 4);
        provider->ParkDifferences(*other, provider->NextSyncKey(*other));
        // With 4 parked and 3 open the player is owed 7. A clear that put the parked 4 back but
        // also kept the entry would count 11, and one that only dropped it would count 3.
        provider->AddCurrencyDifference("1", 3);
        other->Bank().GetData()["currencies"]["1"]["qty"] = 50;

        EXPECT_FALSE(provider->HandleResultCode(other, TollamerProvider::kCodeUnknownUser));
        EXPECT_EQ(provider->GetCurrentAccount(), other);
        // The player's 7 stays, once; the server's 50 goes with the clear
        // (which leaves documents kept only in memory as they are).
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), persistent ? 7 : 57);
        // The parked 4 has been folded into the open difference, so no entry may be left to count
        // it again.
        EXPECT_TRUE(std::as_const(other->Sync().GetData())["syncs"].empty());
        EXPECT_EQ(provider->NextSyncKey(*other), "2") << "keys already used stay used";
    }
}
