/*
 * Checks the path of a purchase from StoreProduct::Purchase to the wallet. A currency purchase
 * ends inside the call, while a real-money purchase stays pending in the catalogue until the store
 * reports a transaction. The scripted store plays both ends: it accepts or refuses the request,
 * and its Finish hands a transaction to the catalogue. The results are read from the wallet's
 * counts, the pending list and the events that the product's callbacks fill. The last test uses a
 * store of its own without the fixture, to check the listener.
 */
#include "Services/Store/StoreFakes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace Pelvane;
using namespace StoreFakes;

namespace
{

using ProductCatalogueTest = StoreTest;

// One purchase: the balance and cost before it, then the answer, balance, item count and callbacks
// expected after it.
struct CurrencyCase
{
    int balance;
    int cost;
    bool bought;
    int balanceAfter;
    int packsAfter;
    // Expected reasons in the order they are reported; an empty list means the failure callback
    // must not run.
    std::vector<int> failures;
};

TEST_F(ProductCatalogueTest, ACurrencyPurchaseNeedsTheWholeCostAndCompletesAtOnce)
{
    // The first two rows stand on either side of the limit: 100 pays for 100 and leaves 0, while
    // 99 is refused and stays 99. The third leaves 250 - 100 = 150. A bought pack adds its 3
    // items.
    const CurrencyCase cases[] = {
        {100, 100, true, 0, 3, {}},
        {99, 100, false, 99, 0, {StoreProduct::kFailedNotAffordable}},
        {250, 100, true, 150, 3, {}},
    };
    for (const CurrencyCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "balance " << c.balance << ", cost " << c.cost);
        // The fixture lives through all rows, so each row starts afresh. Without the reset of item
        // 40001 the third row would end with 6 items instead of 3. The events are assigned in
        // place, so their address, which the callbacks hold, stays valid.
        catalogue.Clear();
        events = PurchaseEvents();
        values.SetRecord({"1", "Starfruit", c.balance});
        values.SetValue({"40001", 0});
        StoreProduct& pack = AddProduct("40001", 3, "1", c.cost);
        pack.consumable = true;
        EXPECT_EQ(pack.Purchase(), c.bought);
        EXPECT_EQ(wallet.GetCurrencyAmount("1"), c.balanceAfter);
        EXPECT_EQ(wallet.GetItemCount("40001"), c.packsAfter);
        EXPECT_EQ(pack.IsPurchased(), c.bought);
        EXPECT_EQ(events.succeeded, c.bought ? 1 : 0);
        EXPECT_EQ(events.failures, c.failures);
        EXPECT_TRUE(catalogue.GetPendingPurchases().empty());
    }
}

TEST_F(ProductCatalogueTest, RealMoneyFailsAtOnceWithoutAStoreOrAnIdentifierOrWhenRefused)
{
    // No currency is given, so this is a real-money purchase and needs a store.
    StoreProduct& product = AddProduct("20002", 1);
    product.storeProductId = "night";
    EXPECT_FALSE(product.Purchase());
    EXPECT_EQ(events.failures, std::vector<int>{StoreProduct::kFailedNoStore});

    // The store has no identifier for the product: it is never asked.
    ScriptedStore& store = AddStore();
    EXPECT_FALSE(product.Purchase());
    EXPECT_TRUE(store.requested.empty());

    store.RegisterProduct("20002", "night");
    store.accepts = false;
    EXPECT_FALSE(product.Purchase());
    EXPECT_EQ(store.requested, std::vector<std::string>{"20002"});
    // The second reason comes from the missing identifier and the third from the store's refusal;
    // the callback gets the same code for both.
    EXPECT_EQ(events.failures, (std::vector<int>{StoreProduct::kFailedNoStore, StoreProduct::kFailedInStore,
                                                 StoreProduct::kFailedInStore}));
    EXPECT_FALSE(product.IsPurchased());
    EXPECT_TRUE(catalogue.GetPendingPurchases().empty());

    store.accepts = true;
    // True means here that the request was accepted, not that the product was bought: the purchase
    // is pending and no success is reported yet.
    EXPECT_TRUE(product.Purchase());
    EXPECT_TRUE(catalogue.IsPending(&product));
    EXPECT_EQ(events.succeeded, 0);
}

// One report of the store and what it must do to a purchase that is already waiting.
struct CompletionCase
{
    const char* what;
    // The rows give, in order, the store's product id, the transaction id, success, the store's
    // code, whether it is restored and whether the product is owned already.
    PurchaseTransaction report;
    int credited;
    bool purchased;
    int succeeded;
    std::vector<int> failures;
};

TEST_F(ProductCatalogueTest, AFinishedTransactionCreditsOrFailsByItsStoreCode)
{
    // Among the failures code 2 means cancelled, while 0 and 7 are plain store failures. The owned
    // flag outweighs code 7: the product becomes purchased, yet nothing is credited and the
    // failure callback still runs. The transaction ids differ because the wallet outlives the rows
    // and remembers what it has credited.
    const CompletionCase cases[] = {
        {"bought", {"gems", "T1", true, 0, false, false}, 5, true, 1, {}},
        {"failed with code 0", {"gems", "T2", false, 0, false, false}, 0, false, 0, {StoreProduct::kFailedInStore}},
        {"cancelled", {"gems", "T3", false, 2, false, false}, 0, false, 0, {StoreProduct::kFailedCancelled}},
        {"failed otherwise", {"gems", "T4", false, 7, false, false}, 0, false, 0, {StoreProduct::kFailedInStore}},
        {"owned already", {"gems", "T5", false, 7, false, true}, 0, true, 0, {StoreProduct::kFailedAlreadyOwned}},
        {"unknown product", {"other", "T6", true, 0, false, false}, 0, false, 0, {}},
    };
    ScriptedStore& store = AddStore();
    store.RegisterProduct("70001", "gems");
    for (const CompletionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        catalogue.Clear();
        events = PurchaseEvents();
        values.SetValue({"70001", 0});
        StoreProduct& product = AddProduct("70001", 5);
        product.storeProductId = "gems";
        product.consumable = true;
        // Puts the purchase in the pending list, so that the last check can tell whether the
        // report ended it.
        ASSERT_TRUE(product.Purchase());
        store.Finish(c.report);
        EXPECT_EQ(wallet.GetItemCount("70001"), c.credited);
        EXPECT_EQ(product.IsPurchased(), c.purchased);
        EXPECT_EQ(events.succeeded, c.succeeded);
        EXPECT_EQ(events.failures, c.failures);
        // The unknown product's purchase is still waiting; every other ended.
        EXPECT_EQ(catalogue.IsPending(&product), c.report.storeProductId == "other");
    }
}

TEST_F(ProductCatalogueTest, ASuccessAsksTheOnlineProviderToSync)
{
    ScriptedStore& store = AddStore();
    store.RegisterProduct("70001", "gems");
    OnlineNetwork& online = AddOnline();
    StoreProduct& product = AddProduct("70001", 5);
    product.storeProductId = "gems";
    ASSERT_TRUE(product.Purchase());
    store.Finish({"gems", "T1", true, 0, false, false});
    EXPECT_EQ(online.syncs, 1);
    // With an inventory selected the wallet's credit goes there, so the 5 items are read from the
    // fake.
    EXPECT_EQ(inventory.items["70001"], 5);
    // A failed transaction changes nothing that needs syncing, so the count stays 1.
    store.Finish({"gems", "T2", false, 0, false, false});
    EXPECT_EQ(online.syncs, 1);
}

TEST_F(ProductCatalogueTest, ATransactionIsCreditedOnceEvenAfterARestart)
{
    ScriptedStore& store = AddStore();
    store.RegisterProduct("70001", "gems");
    StoreProduct& product = AddProduct("70001", 5);
    product.storeProductId = "gems";
    product.consumable = true;
    // The answer is false because there is no file, but the call is still needed: a wallet that
    // was never loaded refuses to save, and the restart below needs the saved document.
    EXPECT_FALSE(wallet.Load(kSaveName)) << "no document yet";
    ASSERT_TRUE(product.Purchase());
    store.Finish({"gems", "T1", true, 0, false, false});
    // The second purchase waits for its own transaction, not the old one.
    ASSERT_TRUE(product.Purchase());
    store.Finish({"gems", "T1", true, 0, false, false});
    EXPECT_EQ(wallet.GetItemCount("70001"), 5);
    EXPECT_EQ(events.succeeded, 1);
    // The repeated T1 neither credits nor ends the second purchase, which goes on waiting for a
    // transaction with a new id.
    EXPECT_TRUE(catalogue.IsPending(&product));
    catalogue.RemovePendingPurchase(&product);

    // The purchase saved the wallet; a new process reads it and hears the
    // same transaction again, restored this time and then as a purchase.
    NamedValueStore laterValues;
    SocialNetworkManager laterManager;
    Wallet later(laterValues, laterManager);
    ProductCatalogue laterCatalogue(later, laterManager);
    ASSERT_TRUE(later.Load(kSaveName));
    EXPECT_EQ(later.GetItemCount("70001"), 5);
    StoreProduct record = product;
    laterCatalogue.AddProduct(&record);
    // Calls the later catalogue directly, since the store's Finish would report to the fixture's
    // catalogue. No purchase was started in this one, so a transaction has to be handled without a
    // pending entry.
    laterCatalogue.CompleteTransaction(store, {"gems", "T1", true, 0, true, false});
    laterCatalogue.CompleteTransaction(store, {"gems", "T1", true, 0, false, false});
    EXPECT_EQ(later.GetItemCount("70001"), 5);
    // T9 is new to the wallet, so one more pack is credited: 5 + 5 = 10. This shows that the two
    // calls before it were turned down for their content and not because crediting is broken.
    laterCatalogue.CompleteTransaction(store, {"gems", "T9", true, 0, false, false});
    EXPECT_EQ(later.GetItemCount("70001"), 10);
}

TEST_F(ProductCatalogueTest, ARestoreGivesBackWhatIsNotConsumableAndNeverASecondPack)
{
    ScriptedStore& store = AddStore();
    store.RegisterProduct("70001", "gems");
    store.RegisterProduct("20002", "night");
    StoreProduct& gems = AddProduct("70001", 5);
    gems.consumable = true;
    // It gets no storeProductId of its own; the report for "night" finds it through the pair
    // registered with the store.
    StoreProduct& night = AddProduct("20002", 1);

    // A restored consumable gives nothing, even under a transaction id the wallet has never seen.
    store.Finish({"gems", "R1", true, 0, true, false});
    EXPECT_EQ(wallet.GetItemCount("70001"), 0);
    EXPECT_FALSE(gems.IsPurchased());

    store.Finish({"night", "R2", true, 0, true, false});
    EXPECT_TRUE(night.IsPurchased());
    EXPECT_EQ(wallet.GetItemCount("20002"), 1);
    // R3 is a new id, so the record of credited transactions cannot be what keeps the count at 1;
    // the product being owned already does.
    store.Finish({"night", "R3", true, 0, true, false});
    EXPECT_EQ(wallet.GetItemCount("20002"), 1);
    // Three restores report two successes although the count rose once, so a success callback must
    // not be taken as proof of a new credit.
    EXPECT_EQ(events.succeeded, 2);
}

TEST_F(ProductCatalogueTest, LookupsOfUnknownIdsAnswerEmptyAndAddNothing)
{
    ScriptedStore& store = AddStore();
    store.RegisterProduct("70001", "gems");
    EXPECT_EQ(store.GetCatalogueId("nothing"), "");
    EXPECT_EQ(store.GetStoreProductId("99999"), "");
    EXPECT_EQ(store.GetCatalogueId(nullptr), "");
    // The sizes are checked after the failed lookups because a lookup that inserts its key, as a
    // map's operator[] does, would have grown the lists.
    EXPECT_EQ(store.GetCatalogueIds().size(), 1u);
    EXPECT_EQ(store.GetStoreProductIds().size(), 1u);
    EXPECT_EQ(catalogue.FindProduct(AsciiString("99999")), nullptr);

    // A later pair replaces the earlier one in both directions.
    store.RegisterProduct("70001", "gems2");
    EXPECT_EQ(store.GetStoreProductId("70001"), "gems2");
    EXPECT_EQ(store.GetCatalogueId("gems2"), "70001");
}

TEST_F(ProductCatalogueTest, AddingAnIdTwiceKeepsOneProductAndTheGamesCallbacks)
{
    StoreProduct& game = AddProduct("10002", 1);
    PurchaseEvents other;
    StoreProduct server;
    server.SetCatalogueId("10002");
    server.fromCatalogue = true;
    server.qtyInPack = 9;
    server.onPurchased = Delegate0<void>(&other, &PurchaseEvents::OnPurchased);
    // AddProduct answers an index. The id is known already, so it gives the existing product's 0
    // and adds no entry.
    EXPECT_EQ(catalogue.AddProduct(&server), 0);
    EXPECT_EQ(catalogue.GetProductCount(), 1);
    game.CompletePurchase();
    EXPECT_EQ(events.succeeded, 1);
    EXPECT_EQ(other.succeeded, 0);
    // One item, not nine: the pack size of the second record does not replace the first one's.
    EXPECT_EQ(wallet.GetItemCount("10002"), 1);

    // A game record hands its callbacks to the product already there.
    StoreProduct replacement;
    replacement.SetCatalogueId("10002");
    replacement.onPurchased = Delegate0<void>(&other, &PurchaseEvents::OnPurchased);
    EXPECT_EQ(catalogue.AddProduct(&replacement), 0);
    EXPECT_EQ(catalogue.GetProductCount(), 1);
    // The reference still names the one product in the catalogue, which now calls the other
    // recorder.
    game.OnPurchaseSucceeded();
    EXPECT_EQ(other.succeeded, 1);
    // Null answers 0 too, which is also the index of the first product, so the result alone does
    // not tell them apart.
    EXPECT_EQ(catalogue.AddProduct(nullptr), 0);
}

TEST_F(ProductCatalogueTest, IndicesOutsideTheListAnswerNullAndPointersStayPut)
{
    // Keeps the address while 199 more products are added, enough to make a plain growing array
    // move its elements. Callers hold such pointers and references, so they must not change.
    StoreProduct* first = &AddProduct("1000", 1);
    for (int i = 1; i < 200; ++i)
    {
        AddProduct(std::to_string(1000 + i).c_str(), 1);
    }
    EXPECT_EQ(catalogue.GetProductAt(0), first);
    EXPECT_EQ(catalogue.FindProduct(AsciiString("1000")), first);
    // The count is 200, one past the last valid index of 199.
    EXPECT_EQ(catalogue.GetProductAt(catalogue.GetProductCount()), nullptr);
    EXPECT_EQ(catalogue.GetProductAt(-1), nullptr);
    EXPECT_EQ(catalogue.GetProductAt(199)->GetCatalogueId(), "1199");
}

TEST_F(ProductCatalogueTest, AnOwnedProductThatIsNotConsumableIsAlwaysAffordable)
{
    StoreProduct& blade = AddProduct("10002", 1, "1", 250);
    // The fixture's balance is 0, so a cost of 250 is out of reach.
    EXPECT_FALSE(blade.IsAffordable());
    blade.purchased = true;
    EXPECT_TRUE(blade.IsAffordable());
    // Being owned no longer helps once the product can be used up, so the balance decides again.
    blade.consumable = true;
    EXPECT_FALSE(blade.IsAffordable());
    // A store identifier makes it affordable with the balance still at 0: the wallet's currency
    // does not limit what a store sells.
    blade.storeProductId = "blade";
    EXPECT_TRUE(blade.IsAffordable());
}

TEST_F(ProductCatalogueTest, TheStoresProductInformationReplacesTheCataloguesTexts)
{
    ScriptedStore& store = AddStore();
    store.RegisterProduct("20002", "night");
    store.RegisterProduct("20003", "dawn");
    StoreProduct& night = AddProduct("20002", 1);
    night.priceText = "0.99";
    store.Describe("night", "Night Sky", "Stars", "1,09 EUR");
    EXPECT_EQ(night.GetName(), "Night Sky");
    EXPECT_EQ(night.GetDescription(), "Stars");
    EXPECT_EQ(night.GetPriceText(), "1,09 EUR");
    EXPECT_TRUE(night.hasStorePrice);
    // Null texts leave the earlier ones in place, so a partial answer from the store does not
    // blank a product.
    store.Describe("night", nullptr, nullptr, nullptr);
    EXPECT_EQ(night.GetName(), "Night Sky");

    store.RefreshProducts();
    // Each registered store id is asked for in sorted order, although "night" was registered
    // first, and the general refresh comes last. "dawn" is asked for without having a product in
    // the catalogue.
    EXPECT_EQ(store.asked, (std::vector<std::string>{"dawn", "night", "refresh"}));
}

} // namespace

namespace
{

// A store that reports through its own base, as a real one does.
class ReportingStore : public IPurchaseStore
{
public:
    void Report(const PurchaseTransaction& transaction) { ReportTransaction(transaction); }
};

// Keeps the transaction ids in the order heard.
struct TransactionListener
{
    std::vector<std::string> heard;
    void On(const PurchaseTransaction& transaction) { heard.push_back(transaction.transactionId); }
};

TEST(PurchaseStoreTest, TheListenerHearsEveryFinishedTransactionAfterTheCatalogue)
{
    auto* store = new ReportingStore;
    TransactionListener listener;
    store->SetDelegate(IPurchaseStore::Listener(&listener, &TransactionListener::On));
    PelvaneTest::LogCapture log;
    // No product has this id, so the catalogue side logs a warning; the listener must hear of the
    // transaction all the same.
    store->Report({"unknown", "T-1", true, 0, false, false});
    EXPECT_EQ(listener.heard, std::vector<std::string>{"T-1"});
    EXPECT_TRUE(log.Contains("the catalogue lacks", LogLevel::Warning));
    // The store was made with new and no manager took it over, so the test gives up its reference
    // itself.
    store->Release();
}

} // namespace
