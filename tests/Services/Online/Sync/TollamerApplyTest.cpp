// Applying server data: each reply section in its document by its rule, the
// stored catalogue as product records and wallet counts (never as
// differences), equipped items, store lookups, text messages and the
// offline data file.
#include "Services/Online/OnlineFixture.h"

#include "Core/Vars/NamedValueStore.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/IPurchaseStore.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/StoreProduct.h"
#include "Services/Store/Wallet.h"
#include "support/LogCapture.h"
#include "support/JsonText.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>
#include <string>

using namespace Pelvane;
using PelvaneTest::ParsedJson;
using namespace OnlineTest;
namespace fs = std::filesystem;

namespace
{

// The document as the next process reads it from its files.
Json::Value OnDisk(const TollamerDocument& document)
{
    // Opened as not persistent, so the reread copy writes nothing to the files it inspects. A
    // change made only in memory does not show here, which is how the tests tell a saved change
    // from an unsaved one.
    TollamerDocument reread(document.GetPath(), false);
    return reread.GetData();
}

// A purchase store with a name, priced by the catalogue or by itself.
class NamedStore : public IPurchaseStore
{
public:
    NamedStore(int id, const char* name, bool ownPrices) : id(id), name(name), ownPrices(ownPrices) {}
    int GetStoreId() const override { return id; }
    // The name is the key of the store's section in the payment providers' document: a store named
    // "Local" gets its prices and SKUs from {"Local": {...}}.
    const char* GetName() const override { return name; }
    // Decides whose price text ApplyCatalogue shows. With false, the payment provider's price
    // replaces the catalogue's text; with true, that price is passed over.
    bool HasOwnPrices() const override { return ownPrices; }

private:
    int id;
    // Held as a bare pointer, not copied, so the text must outlive the store. The tests pass
    // string literals.
    const char* name;
    bool ownPrices;
};

// Each test starts with a running provider and a current account, but with a wallet that has not
// handed over its amounts. Tests that need the server's counts in the value store call
// HandOverWallet first.
class TollamerApplyTest : public OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        StartProvider();
        // A fatal failure in SetUp keeps the test body from running, so Account() can dereference
        // the pointer without a check of its own.
        ASSERT_NE(provider->GetCurrentAccount(), nullptr);
    }

    TollamerAccount& Account() { return *provider->GetCurrentAccount(); }

    // The wallet hands its local amounts (here: none) to the provider, after
    // which the value store takes the server's counts.
    void HandOverWallet()
    {
        // Load comes first, then a read of an amount whose result is dropped: the calls are made
        // for their effect, the handover, which the assertion below confirms.
        wallet->Load("save");
        wallet->GetCurrencyAmount("1");
        ASSERT_TRUE(wallet->IsHandedOver());
    }
};

TEST_F(TollamerApplyTest, ReplySectionsLandInTheirDocumentsAndDifferencesStay)
{
    TollamerAccount& account = Account();
    // Written through the reference GetData() gives, with no Save(). That the differences are
    // found on disk later shows that applying a section saves the whole document, not just the
    // server's part.
    account.Inventory().GetData()["items"] = ParsedJson(R"({"a": {"count": 1, "differenceSinceLastSync": 2},
                                                         "local": {"count": 4}})");
    account.Bank().GetData()["currencies"] = ParsedJson(R"({"1": {"qty": 10, "differenceSinceLastSync": 5}})");

    // The sections follow different rules. Items and currencies merge entry by entry, so an open
    // difference survives next to the server's new number. The value of metaData is JSON inside a
    // text and has to be parsed before it is stored.
    provider->ApplyServerData(&account, ParsedJson(R"({
        "inventory": {"lastSyncedServerTime": 7, "items": {"a": {"count": 3}, "b": {"count": 2}}},
        "bank": {"lastSyncedServerTime": 8, "currencies": {"1": {"qty": 40}, "9": {"qty": "x"}}},
        "metaData": {"lastSyncedServerTime": 9, "value": "{\"save\": {\"k\": \"v\"}, \"equipped\": {}}"},
        "paymentProviders": {"Local": {"prices": {"p": "1.99"}}},
        "catalogue": {"lastSyncedServerTime": 3, "items": {"p": {"catalogueId": "p", "name": "P"}}}
    })"));

    // Item "a" takes the server's 3 over the held 1 and keeps its difference of 2; "b" is new;
    // "local", which the reply does not name, stays at 4.
    const Json::Value inventory = OnDisk(account.Inventory());
    EXPECT_EQ(inventory["items"], ParsedJson(R"({"a": {"count": 3, "differenceSinceLastSync": 2},
                                             "b": {"count": 2}, "local": {"count": 4}})"));
    EXPECT_EQ(inventory["lastSyncedServerTime"], 7);
    const Json::Value bank = OnDisk(account.Bank());
    // The quantity goes from 10 to 40 beside the untouched difference of 5. A quantity that is no
    // number, the "x" of currency 9, is stored as 0.
    EXPECT_EQ(bank["currencies"], ParsedJson(R"({"1": {"qty": 40, "differenceSinceLastSync": 5}, "9": {"qty": 0}})"));
    EXPECT_EQ(bank["lastSyncedServerTime"], 8);
    // The lookup by member works only because the text was stored as the object it describes.
    EXPECT_EQ(OnDisk(account.MetaData())["value"]["save"]["k"], "v");
    EXPECT_EQ(OnDisk(provider->PaymentProviders())["Local"]["prices"]["p"], "1.99");
    EXPECT_NE(catalogue->FindProduct("p"), nullptr) << "the catalogue is applied at the end";
    EXPECT_FALSE(provider->IsApplyingServerData());

    // An inventory section without items still takes the server time; save
    // values that do not parse leave the held ones alone.
    PelvaneTest::LogCapture log;
    // The save text breaks off after "save", so it cannot be parsed. The log capture began after
    // the first reply, so the one warning counted below belongs to this text.
    provider->ApplyServerData(&account, ParsedJson(R"({"inventory": {"lastSyncedServerTime": 11},
                                                    "metaData": {"value": "{\"save\": "}})"));
    EXPECT_EQ(account.Inventory().GetData()["lastSyncedServerTime"], 11);
    EXPECT_EQ(account.Inventory().GetData()["items"]["a"]["count"], 3);
    EXPECT_EQ(OnDisk(account.MetaData())["value"]["save"]["k"], "v");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(TollamerApplyTest, MediaOfTheHeldTimeChangesNothing)
{
    TollamerDocument& media = provider->Media();
    media.Replace(ParsedJson(R"({"lastSyncedServerTime": 5})"));

    // The section's time equals the held 5, so its campaigns are dropped; the next reply, at 6, is
    // taken.
    provider->ApplyServerData(&Account(), ParsedJson(R"({"media": {"lastSyncedServerTime": 5, "campaigns": [1]}})"));
    EXPECT_FALSE(OnDisk(media).isMember("media"));

    provider->ApplyServerData(&Account(), ParsedJson(R"({"media": {"lastSyncedServerTime": 6, "campaigns": [1],
                                                                "items": [2]}})"));
    const Json::Value stored = OnDisk(media);
    // The section's time moves to the top level of the document, where the next comparison reads
    // it, and the rest is stored under "media" without it.
    EXPECT_EQ(stored["lastSyncedServerTime"], 6);
    EXPECT_EQ(stored["media"], ParsedJson(R"({"campaigns": [1], "items": [2]})"));
}

TEST_F(TollamerApplyTest, CatalogueEntriesBecomeProductRecords)
{
    auto* store = new NamedStore(8, "Local", false);
    manager->AddPurchaseStore(store);
    // The current store picks the price section: with store 8 selected, ApplyCatalogue reads the
    // prices under "Local".
    manager->SetCurrentStore(8);
    StoreProduct priced;
    priced.SetCatalogueId("priced");
    // Marks the text as coming from the store. ApplyCatalogue still fills in this product's cost
    // and SKU, but leaves its text alone even though the payment provider lists 9.99.
    priced.hasStorePrice = true;
    priced.priceText = "store price";
    catalogue->AddProduct(&priced);

    provider->PaymentProviders().Replace(ParsedJson(R"({"Local": {"prices": {"real": "2.49", "priced": "9.99"}}})"));
    // Each entry tries one rule for price, cost or quantity. "broken" is no object; JsonCpp goes
    // through members in name order, so it comes before "coins", "priced" and "real", and their
    // records show that a bad entry is skipped rather than ending the pass.
    provider->Catalogue().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {
        "blade": {"catalogueId": "blade", "cost": " 250 coins", "isBoughtWithCurrencyId": "1", "qtyInPack": 1,
                  "position": 4, "translationKey": "BLADE", "visible": false, "consumable": true,
                  "paymentMethod": "earnableOnly"},
        "coins": {"catalogueId": "coins", "name": "Coins", "description": "Many", "qtyInCoinPack": 500,
                  "qtyInPack": 1, "usedToBuyCurrencyId": "1", "cost": "0.99"},
        "real": {"catalogueId": "real", "cost": "120", "isBoughtWithCurrencyId": "1", "customParameters": "sku.real",
                 "paymentMethod": "realMoneyOnly", "qtyInCoinPack": 0, "qtyInPack": 2},
        "priced": {"catalogueId": "priced", "cost": "3", "paymentMethod": "coinsOrRealMoneyOnly",
                   "customParameters": "sku.priced", "isBoughtWithCurrencyId": "1"},
        "broken": 5
    }})"));
    // An empty delegate, as no one waits for the end. The checks follow at once, so the records
    // must be complete when the call returns.
    provider->ApplyCatalogue(Delegate0<void>(), &Account());

    const StoreProduct* blade = catalogue->FindProduct("blade");
    ASSERT_NE(blade, nullptr);
    EXPECT_TRUE(blade->fromCatalogue);
    EXPECT_EQ(blade->GetCatalogueId(), "blade");
    EXPECT_EQ(blade->name, "") << "absent texts are empty";
    EXPECT_EQ(blade->priceText, " 250 coins");
    EXPECT_EQ(blade->cost, 250) << "the cost is the text's leading number";
    EXPECT_EQ(blade->position, 4);
    EXPECT_STREQ(blade->translationKey.CStr(), "BLADE");
    EXPECT_FALSE(blade->visible);
    EXPECT_TRUE(blade->consumable);
    EXPECT_TRUE(blade->earnableOnly);
    EXPECT_FALSE(blade->IsRealMoney());

    const StoreProduct* coins = catalogue->FindProduct("coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->qtyInPack, 500) << "a coin pack's quantity wins";
    EXPECT_EQ(coins->name, "Coins");
    EXPECT_EQ(coins->cost, 0) << "no paying currency, no cost";

    const StoreProduct* real = catalogue->FindProduct("real");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->qtyInPack, 2) << "a coin pack of 0 does not apply";
    EXPECT_EQ(real->storeProductId, "sku.real");
    EXPECT_EQ(real->priceText, "2.49") << "the store lists no prices: the payment provider's";
    EXPECT_EQ(real->cost, 0) << "real money only never costs coins";

    const StoreProduct* pricedNow = catalogue->FindProduct("priced");
    EXPECT_EQ(pricedNow->priceText, "store price") << "a store's own price stays";
    // "coinsOrRealMoneyOnly" keeps the coin price next to the SKU: the text "3" with paying
    // currency "1" gives 3, where "realMoneyOnly" gave 0 for "120".
    EXPECT_EQ(pricedNow->cost, 3);
    EXPECT_EQ(pricedNow->storeProductId, "sku.priced");

    EXPECT_EQ(catalogue->FindProduct("broken"), nullptr);
    // The way back from a store's SKU to the catalogue id, filled from customParameters while the
    // catalogue is applied.
    EXPECT_EQ(provider->GetCustomParameterIds().at("sku.real"), "real");

    // A store that prices its products itself keeps the catalogue's text.
    auto* own = new NamedStore(2, "Own", true);
    manager->AddPurchaseStore(own);
    manager->SetCurrentStore(2);
    // The first pass left "2.49" on this product. Its return to "120" shows that a second pass
    // sets the text anew from the catalogue, and that 7.77 is not used.
    provider->PaymentProviders().Replace(ParsedJson(R"({"Own": {"prices": {"real": "7.77"}}})"));
    provider->ApplyCatalogue(Delegate0<void>(), &Account());
    EXPECT_EQ(catalogue->FindProduct("real")->priceText, "120");
}

TEST_F(TollamerApplyTest, WalletCountsAreTheServersAndHandNoDifference)
{
    // Has to come before the catalogue is applied: until the handover, local amounts are kept and
    // the server's counts do not reach the value store.
    HandOverWallet();
    TollamerAccount& account = Account();
    provider->Catalogue().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {
        "a": {"catalogueId": "a"}, "none": {"catalogueId": "none"}}})"));
    provider->Currencies().Replace(ParsedJson(R"({"lastSyncedServerTime": 2,
        "currencies": {"1": {"description": "Starfruit"}, "2": {}}})"));
    // Item "a" has 2 from the server, 3 open here and 4 parked in the sync document below. A sum
    // would give 9; the value store must get 2. Likewise currency "1" must come out as 50, not 50
    // + 7 + 6 = 63.
    account.Inventory().Replace(ParsedJson(R"({"lastSyncedServerTime": 3,
        "items": {"a": {"count": 2, "differenceSinceLastSync": 3}, "none": {"count": 0}}})"));
    account.Bank().Replace(ParsedJson(R"({"lastSyncedServerTime": 3,
        "currencies": {"1": {"qty": 50, "differenceSinceLastSync": 7}}})"));
    account.Sync().Replace(ParsedJson(R"({"lastSyncedServerTime": 0,
        "syncs": {"1": {"items": {"a": 4}, "currencies": {"1": 6}}}})"));
    // Copies from disk, taken before the pass. Were a count set as if the player had earned it, it
    // would appear as a new difference in one of these documents, and the comparisons at the end
    // would fail.
    const Json::Value inventory = OnDisk(account.Inventory());
    const Json::Value bank = OnDisk(account.Bank());
    const Json::Value parked = OnDisk(account.Sync());

    int called = 0;
    struct Counter
    {
        int& count;
        void On() { ++count; }
    } counter{called};
    provider->ApplyCatalogue(Delegate0<void>(&counter, &Counter::On), &account);

    // Called exactly once, and already by the time ApplyCatalogue returns.
    EXPECT_EQ(called, 1);
    ASSERT_NE(values->FindValue("a"), nullptr);
    EXPECT_EQ(values->FindValue("a")->value, 2) << "the server's count, no open or parked difference";
    EXPECT_EQ(values->FindValue("none")->value, 0);
    ASSERT_NE(values->FindRecord("1"), nullptr);
    EXPECT_EQ(values->FindRecord("1")->value, 50);
    EXPECT_EQ(values->FindRecord("1")->text, "Starfruit");
    // Currency "2" is listed but has no entry in the bank, so its record is created with 0.
    EXPECT_EQ(values->FindRecord("2")->value, 0);
    EXPECT_EQ(OnDisk(account.Inventory()), inventory) << "nothing reached the inventory";
    EXPECT_EQ(OnDisk(account.Bank()), bank);
    EXPECT_EQ(OnDisk(account.Sync()), parked);
}

TEST_F(TollamerApplyTest, LocalAmountsWaitingForTheHandoverStay)
{
    // Put straight into the value store, without the wallet, so 9 and 30 stand for amounts the
    // provider has not been given yet.
    values->SetValue({"a", 9});
    values->SetRecord({"1", "", 30});
    // The precondition of the whole test: after a handover the server's 2 would rightly replace
    // the 9.
    ASSERT_FALSE(catalogue->GetWallet().IsHandedOver());
    provider->Catalogue().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {"a": {"catalogueId": "a"}}})"));
    provider->Currencies().Replace(ParsedJson(R"({"lastSyncedServerTime": 2,
        "currencies": {"1": {"description": "Starfruit"}}})"));
    Account().Inventory().Replace(ParsedJson(R"({"lastSyncedServerTime": 3, "items": {"a": {"count": 2}}})"));

    provider->ApplyCatalogue(Delegate0<void>(), &Account());
    EXPECT_EQ(values->FindValue("a")->value, 9);
    EXPECT_EQ(values->FindRecord("1")->value, 30);
    // Only the amount waits for the handover. The currency's title is filled in from the server's
    // description straight away.
    EXPECT_EQ(values->FindRecord("1")->text, "Starfruit");
}

TEST_F(TollamerApplyTest, AMinimumCountAddsTheShortfallAsADifference)
{
    provider->Catalogue().Replace(ParsedJson(R"({"lastSyncedServerTime": 2, "items": {
        "blade": {"catalogueId": "blade", "minimumCount": 3}, "owned": {"catalogueId": "owned", "minimumCount": 1}}})"));
    Account().Inventory().Replace(ParsedJson(R"({"lastSyncedServerTime": 3, "items": {"blade": {"count": 1},
                                                                                "owned": {"count": 5}}})"));
    provider->ApplyCatalogue(Delegate0<void>(), &Account());
    const Json::Value items = OnDisk(Account().Inventory())["items"];
    // The shortfall is the minimum less the count: 3 - 1 = 2. It is recorded as a difference, and
    // the server's own count is not raised.
    EXPECT_EQ(items["blade"]["differenceSinceLastSync"], 2);
    // The default of 0 lets a missing difference pass as well as a stored 0: with 5 owned and a
    // minimum of 1 there is nothing to add.
    EXPECT_EQ(items["owned"].get("differenceSinceLastSync", 0), 0);
    // The provider's count takes in the open difference: 1 + 2 = 3.
    EXPECT_EQ(provider->GetItemCount("blade"), 3);
}

TEST_F(TollamerApplyTest, EveryTextMessageIsListedAndAllAreConsumed)
{
    TollamerAccount& account = Account();
    // Messages may already be listed from the start-up, so the checks below count from here
    // instead of from 0.
    const size_t before = provider->GetMessages().size();
    // "text" and "text/plain" are listed, in the order of the reply; "text/html" and the message
    // without a type are not.
    provider->ApplyServerData(&account, ParsedJson(R"({"messages": {"lastSyncedServerTime": 4, "items": [
        {"contentType": "text", "subject": "first", "payload": "one"},
        {"contentType": "text/html", "subject": "page", "payload": "<p>"},
        {"subject": "no type"},
        {"contentType": "text/plain", "subject": "second", "payload": "two"}]}})"));

    const auto& messages = provider->GetMessages();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before], std::make_pair(std::string("first"), std::string("one")));
    EXPECT_EQ(messages[before + 1], std::make_pair(std::string("second"), std::string("two")));
    // The stored list is gone from disk, including the two messages that were not listed, so none
    // of the four is left there to be read again.
    EXPECT_TRUE(OnDisk(account.Messages())["items"].isNull());
}

TEST_F(TollamerApplyTest, EquippedItemsAndStoreLookups)
{
    TollamerAccount& account = Account();
    // A property the account does not have. It must be gone afterwards, as the map is emptied
    // before it is refilled.
    values->GetProperties()["stale"] = "x";
    // The prefixes a to d fix the order of the members. The number at "c_broken" ends the refill,
    // so "d_after" is left out although it is a text.
    account.MetaData().Replace(ParsedJson(R"({"value": {"equipped": {"a_blade": "10002", "b_background": "20001",
                                                                "c_broken": 5, "d_after": "x"}}})"));
    provider->ApplyEquipped(&account);
    const NamedValueStore::PropertyMap& equipped = values->GetProperties();
    ASSERT_EQ(equipped.size(), 2u) << "refilled up to the first member that is not a text";
    EXPECT_STREQ(equipped.at("a_blade").CStr(), "10002");
    EXPECT_STREQ(equipped.at("b_background").CStr(), "20001");

    auto* local = new NamedStore(8, "Local", false);
    // 4096 is the first id outside the range ApplySkuLookups serves, so this store gets nothing
    // even though its section is well formed.
    auto* other = new NamedStore(4096, "Beyond", false);
    manager->AddPurchaseStore(local);
    manager->AddPurchaseStore(other);
    provider->PaymentProviders().Replace(ParsedJson(R"({"Local": {"skusLookup": {"40001": "sku.peach", "x": 3}},
                                                     "Beyond": {"skusLookup": {"40002": "sku.berry"}}})"));
    provider->ApplySkuLookups();
    EXPECT_EQ(local->GetStoreProductId("40001"), "sku.peach");
    // An SKU that is no text, here the number 3, is not taken, and the lookup answers with an
    // empty text.
    EXPECT_EQ(local->GetStoreProductId("x"), "");
    EXPECT_EQ(other->GetStoreProductId("40002"), "") << "store ids stop below 4096";
}

using TollamerOfflineDataTest = TollamerApplyTest;

// The alias gives these tests a suite name of their own on the same fixture.
TEST_F(TollamerOfflineDataTest, AFileThatDoesNotParseIsNotAppliedAtAll)
{
    // The catalogue section is complete and the text breaks off only in the currencies. An
    // unchanged catalogue thus shows that the whole file is parsed before any section of it is
    // applied.
    WriteDataFile("xml/offline.json", R"({"catalogue": {"lastSyncedServerTime": 3, "items": {"x": {}}},
                                          "currencies": {"lastSyncedServerTime": 3, "curr)");
    const Json::Value before = provider->Catalogue().GetData();
    PelvaneTest::LogCapture log;
    provider->ApplyOfflineData();
    EXPECT_EQ(provider->Catalogue().GetData(), before);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("xml/offline.json"));
}

TEST_F(TollamerOfflineDataTest, TheShippedFileGivesTheGamesCatalogueCurrencyAndTitles)
{
    // The next start-up applies the file the game ships.
    fs::copy_file(PELVANE_SOURCE_DIR "/Data/xml/offline.json", root / "data/xml/offline.json");
    // SetUp started the provider before the file was in place, so it has to be started again to
    // read it. The copy must come before this restart.
    StopProvider();
    StartProvider();

    for (const char* id : {"40001", "40002", "40003", "10001", "10002", "20001", "20002", "60004", "60011"})
    {
        EXPECT_NE(catalogue->FindProduct(id), nullptr) << id;
    }
    const StoreProduct* peach = catalogue->FindProduct("40001");
    // This and the values below are those of the shipped data file; a change of price, pack size
    // or title there has to be made here too.
    EXPECT_EQ(peach->cost, 60);
    EXPECT_EQ(peach->qtyInPack, 3);
    EXPECT_EQ(peach->isBoughtWithCurrencyId, "1");
    EXPECT_TRUE(catalogue->FindProduct("20002")->IsRealMoney());
    ASSERT_NE(values->FindRecord("1"), nullptr);
    EXPECT_EQ(values->FindRecord("1")->text, "Starfruit");
    EXPECT_EQ(provider->Achievements().GetData()["items"]["kivastorel.games_10"]["name"], "Regular");
}

} // namespace
