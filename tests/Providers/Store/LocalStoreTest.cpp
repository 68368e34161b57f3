/*
 * Runs the local store on a temporary save folder and judges it by what it leaves behind: wallet
 * counts, failure callbacks, trace lines and files. Receipts reach the store through a purchase
 * dialog or through a queue file written by hand. A test configures the rig, writes a queue if it
 * wants one, starts the store, buys or restores, then updates frames until the store is idle. The
 * wallet, the catalogue and the trace are shared by the whole process, so a test wanting a clean
 * store repeats TearDown and SetUp, while a restart removes the stores and keeps the folder.
 */
#include "Providers/Store/LocalStore.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Framework/ServicesTrace.h"
#include "Services/Store/WalletDocument.h"
#include "support/CommaLocale.h"
#include "support/Fakes/LocalStoreRig.h"
#include "support/Fakes/ReceiptKeys.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace Pelvane;
using PelvaneTest::LocalStoreRig;
using PelvaneTest::ReceiptKeys;

namespace
{

// The trace writer is a plain function pointer with no context argument, so the lines it catches
// have to live in a static rather than in the fixture. SetUp clears them.
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Copies the text into a string, so the pointer need not outlive the call.
void CatchTrace(const char* line)
{
    TraceLines().push_back(line);
}

// Reads in binary so that files can be compared byte for byte. A file that is missing gives an
// empty string, the same as an empty file.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys are made once: RSA-2048 takes a while.
const ReceiptKeys& Keys()
{
    static const ReceiptKeys keys;
    return keys;
}
const ReceiptKeys& OtherKeys()
{
    // A second static, and so a second key pair: its signatures are well formed but do not match
    // the key the store is configured with.
    static const ReceiptKeys keys;
    return keys;
}

// Written by hand rather than by the JSON writer because the signature covers these exact bytes.
// The transaction appears twice, first as "orig" and last as "tx", which lets a test replace just
// the last one.
std::string ReceiptText(const std::string& tx, const std::string& sku, const char* state = "purchased")
{
    return "{\"orig\":\"" + tx + "\",\"sku\":\"" + sku + "\",\"state\":\"" + state + "\",\"time\":1700000000,\"tx\":\"" +
           tx + "\"}";
}

// The receipt goes in as a JSON string, not as a nested object. The writer escapes its quotes and
// the reader gets back exactly the bytes that were signed.
std::string EntryJson(const std::string& receipt, const std::string& signature)
{
    Json::Value entry(Json::objectValue);
    entry["receipt"] = receipt;
    entry["signature"] = signature;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, entry);
}

// Takes entries that are already JSON text and joins them unchanged, so a test can mix good and
// bad ones. Two entries a and b give {"entries":[a,b]}.
std::string QueueJson(const std::vector<std::string>& entries)
{
    std::string text = "{\"entries\":[";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i > 0 ? "," : "") + entries[i];
    return text + "]}";
}

// Serves the queue and the ledger alike, since both keep their receipts under "entries". Text that
// does not parse, which includes a missing file read as empty, gives 999, so a check for 0 also
// proves that the file was written.
size_t QueuedEntries(const std::filesystem::path& path)
{
    Json::Value value;
    std::istringstream in(ReadText(path));
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &value, &errors))
        return 999;
    return value["entries"].size();
}

// The target of the products' delegates. They hold its address, so a test resets it by assigning a
// new value in place, which leaves the delegates valid.
struct Failures
{
    std::vector<int> reasons;
    int succeeded = 0;
    void OnFailed(int reason) { reasons.push_back(reason); }
    void OnSucceeded() { ++succeeded; }
};

// A presenter that keeps each purchase dialog's button handler for the test
// to press.
struct PressingPresenter : DialogPresenter
{
    // In the order the dialogs were shown: handlers[0] answers the first purchase. Nothing is
    // answered until a test calls one.
    std::vector<ButtonHandler> handlers;
    void ShowDialog(const Dialog&, const ButtonHandler& pressed) override { handlers.push_back(pressed); }
};

class LocalStoreTest : public testing::Test
{
protected:
    // Also called from inside tests that loop over cases, each time after a TearDown, so that the
    // fixture is up again when the framework tears it down at the end.
    void SetUp() override
    {
        ASSERT_TRUE(Keys().IsMade());
        // The process id keeps test programs running side by side apart, and the counter keeps
        // apart the fixtures of one process, including those set up again within a single test.
        folder = std::filesystem::temp_directory_path() /
                 ("kivastorel-store-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        rig = std::make_unique<LocalStoreRig>(folder);
        TraceLines().clear();
        previousTrace = SetServicesTraceWriter(&CatchTrace);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse. A presenter set by a test was a local of its body and may be
        // gone already, so it is unset before the rig is destroyed, and the folder is deleted
        // last.
        SetServicesTraceWriter(previousTrace);
        DialogPresenter::Set(nullptr);
        rig.reset();
        // With an error code the removal reports trouble instead of throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Has to come before the rig starts the store. The extra text is appended directly to the key
    // settings, so callers pass whole lines ending in a newline.
    void Configure(const std::string& extra = "", const ReceiptKeys& keys = Keys())
    {
        rig->Configure(keys.SettingsText(LocalStoreRig::kKeyName) + extra, keys.PrivatePem());
    }

    void WriteQueue(const std::vector<std::string>& entries)
    {
        // An output stream creates the file but not its folder, and no store may have run yet to
        // make it.
        std::filesystem::create_directories(rig->SavePath("store"));
        std::ofstream(rig->SavePath(LocalStore::kQueueFile)) << QueueJson(entries);
    }

    // Updates until the store has nothing left to check (a generous bound
    // of frames; each frame's slice is short).
    void Settle(LocalStore& store)
    {
        for (int frame = 0; frame < 100000 && !store.IsIdle(); ++frame)
            store.Update();
        // Runs even if the store was idle from the start, so at least one Update takes place.
        store.Update();
    }

    // Looks the product up and points its callbacks at this fixture's failures. After the
    // catalogue has been cleared for a restart it must be called again, since the wiring was done
    // on the earlier product.
    StoreProduct& Product(const char* id)
    {
        StoreProduct* product = ProductCatalogue::GetInstance().FindProduct(AsciiString(id));
        EXPECT_NE(product, nullptr);
        product->onPurchaseFailed = Delegate1<void, int>(&failures, &Failures::OnFailed);
        product->onPurchased = Delegate0<void>(&failures, &Failures::OnSucceeded);
        return *product;
    }

    bool Traced(const std::string& line) const
    {
        return std::find(TraceLines().begin(), TraceLines().end(), line) != TraceLines().end();
    }
    // rfind with position 0 can match only at the start of the line, so this counts prefixes
    // without searching the rest of the text.
    int TracedStartingWith(const std::string& start) const
    {
        return static_cast<int>(std::count_if(TraceLines().begin(), TraceLines().end(),
                                              [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
    }

    static int Count(const char* id) { return Wallet::GetInstance().GetItemCount(id); }

    // Static because the framework builds a new fixture object for each test; a plain member would
    // start at 0 every time and reuse a folder name.
    static inline int counter = 0;
    std::filesystem::path folder;
    std::unique_ptr<LocalStoreRig> rig;
    ServicesTraceWriter previousTrace = nullptr;
    Failures failures;
};

TEST_F(LocalStoreTest, PricesUseTheLocaleSeparatorAndAKnownCurrency)
{
    Configure();
    LocalStore& store = rig->Start();
    // The small amounts check the padding: 5 cents must come out as 0.05, not 0.5, and 1050 keeps
    // its last zero as 10.50.
    const std::pair<int, const char*> cases[] = {{199, "1.99 USD"}, {1050, "10.50 USD"}, {5, "0.05 USD"}, {0, "0.00 USD"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(LocalStore::FormatPrice(cents), text);
    store.RequestAllProductInfo();
    EXPECT_EQ(Product("30002").GetPriceText(), "10.50 USD");
    EXPECT_EQ(Product("30002").GetName(), "Gem Chest");

    PelvaneTest::CommaLocale comma;
    if (!comma.active)
        GTEST_SKIP() << "no decimal-comma locale here";
    EXPECT_EQ(LocalStore::FormatPrice(199), "1,99 USD");
    // Asked for again so that the product's price text is made under the comma locale; the earlier
    // request filled it in with a point.
    store.RequestAllProductInfo();
    EXPECT_EQ(Product("30001").GetPriceText(), "1,99 USD");
}

TEST_F(LocalStoreTest, PurchaseFailsAtOnceWithReasonZeroWhenTheStoreIsOffOrTheProductHasNoSku)
{
    struct Case
    {
        const char* what;
        bool keys;
        const char* product;
    };
    const Case cases[] = {
        {"no keys: payments off", false, "30001"},
        {"no SKU", true, "60009"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, rig and empty trace, so a line traced by the first case
        // cannot satisfy a check in the second.
        TearDown();
        SetUp();
        PelvaneTest::LogCapture log;
        if (c.keys)
            Configure("store_confirm = accept\n");
        else
            rig->Configure("store_confirm = accept\n", "");
        LocalStore& store = rig->Start();
        EXPECT_EQ(store.IsPaymentsOn(), c.keys);
        EXPECT_FALSE(Product(c.product).Purchase());
        // Checked before any Update, which proves the failure is reported from within Purchase
        // itself.
        EXPECT_EQ(failures.reasons, std::vector<int>{StoreProduct::kFailedInStore});
        // Without a SKU the catalogue does not even ask the store.
        EXPECT_EQ(Traced(std::string("purchase ") + c.product + " refused"), !c.keys);
        EXPECT_FALSE(Traced("dialog purchase"));
        Settle(store);
        EXPECT_EQ(Count(c.product), 0);
        EXPECT_FALSE(std::filesystem::exists(rig->SavePath(LocalStore::kQueueFile)));
        // SetUp does not reset the recorded failures, so without this the next case would find two
        // reasons instead of one.
        failures = Failures();
    }
}

TEST_F(LocalStoreTest, TheConfirmSettingAnswersThePurchaseDialog)
{
    struct Case
    {
        const char* confirm;
        int credited;
        std::vector<int> reasons;
        const char* trace;
    };
    // Each row gives the setting, the coins credited, the failure reasons and the closing trace
    // line. Cancelling and failing give the player the same reason and differ only in the trace.
    const Case cases[] = {
        {"accept", 100, {}, "purchase 30001 ok"},
        {"cancel", 0, {StoreProduct::kFailedInStore}, "purchase 30001 cancelled"},
        {"fail", 0, {StoreProduct::kFailedInStore}, "purchase 30001 failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.confirm);
        TearDown();
        SetUp();
        failures = Failures();
        Configure(std::string("store_confirm = ") + c.confirm + "\n");
        LocalStore& store = rig->Start();
        ASSERT_TRUE(store.IsPaymentsOn());
        // True means only that the purchase is under way: it is returned for the cancel and fail
        // settings too, and the outcome arrives during later updates.
        EXPECT_TRUE(Product("30001").Purchase());
        EXPECT_TRUE(Traced("dialog purchase"));
        // Never answered from inside Purchase.
        EXPECT_TRUE(failures.reasons.empty());
        Settle(store);
        EXPECT_EQ(Count("30001"), c.credited);
        EXPECT_EQ(failures.reasons, c.reasons);
        EXPECT_EQ(failures.succeeded, c.credited > 0 ? 1 : 0);
        EXPECT_TRUE(Traced(c.trace));
        EXPECT_EQ(TracedStartingWith("receipt "), c.credited > 0 ? 1 : 0);
        if (c.credited > 0)
        {
            // The transaction is made up during the purchase, so the test has to ask the store for
            // it.
            EXPECT_TRUE(Traced("receipt " + store.GetLastQueuedTransaction() + " purchased"));
            EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);
        }
    }

    // Unset: nobody answers, and the purchase stays open.
    TearDown();
    SetUp();
    failures = Failures();
    Configure();
    LocalStore& store = rig->Start();
    EXPECT_TRUE(Product("30001").Purchase());
    // A fixed number of frames instead of Settle, which would run through its whole bound because
    // the store never becomes idle here.
    for (int frame = 0; frame < 100; ++frame)
        store.Update();
    EXPECT_FALSE(store.IsIdle());
    EXPECT_TRUE(failures.reasons.empty());
    EXPECT_EQ(Count("30001"), 0);
}

TEST_F(LocalStoreTest, ACancellationDoesNotHoldBackThePurchaseAnsweredAfterIt)
{
    PressingPresenter presenter;
    DialogPresenter::Set(&presenter);
    Configure();
    LocalStore& store = rig->Start();
    EXPECT_TRUE(Product("30001").Purchase());
    EXPECT_TRUE(Product("30002").Purchase());
    ASSERT_EQ(presenter.handlers.size(), 2u);
    // Button 1 cancels the first purchase and button 0 accepts the second, both before the next
    // Update, so the store has two answers waiting at once. Both products report to the same
    // failures, hence the single reason expected below.
    presenter.handlers[0].Call(1);
    presenter.handlers[1].Call(0);
    Settle(store);
    EXPECT_EQ(Count("30001"), 0);
    EXPECT_EQ(Count("30002"), 250);
    EXPECT_EQ(failures.reasons, std::vector<int>{StoreProduct::kFailedInStore});
}

TEST_F(LocalStoreTest, OnlyGenuineReceiptsOfTheQueueCreditAndEachTxOnce)
{
    const std::string tx = "0123456789abcdef0123456789abcdef";
    const std::string moved = "fedcba9876543210fedcba9876543210";
    const std::string genuine = ReceiptText(tx, "test.coins");
    std::string changed = genuine;
    // Turns test.coins into test.Coins: the length and the JSON stay valid, so only the signature
    // check can notice.
    changed[changed.find("coins")] = 'C';
    const std::string signature = Keys().SignBase64(genuine);
    std::string movedText = genuine;
    // Searches from the end to change "tx" and leave "orig" alone. If this passed, one paid
    // receipt could be credited again under a new transaction.
    movedText.replace(movedText.rfind(tx), tx.size(), moved);
    const std::string other = ReceiptText("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "test.gems");
    WriteQueue({
        EntryJson(genuine, signature),
        EntryJson(changed, signature),                                   // a byte changed
        EntryJson(other, OtherKeys().SignBase64(other)),                 // another key's signature
        EntryJson(movedText, signature),                                 // moved to a new tx
        EntryJson(genuine, signature),                                   // the same tx again
        EntryJson(ReceiptText(tx, "test.coins"), Keys().SignBase64(genuine)), // and once more
    });
    PelvaneTest::LogCapture log;
    Configure();
    LocalStore& store = rig->Start();
    Settle(store);
    EXPECT_EQ(Count("30001"), 100);
    EXPECT_EQ(Count("30002"), 0);
    EXPECT_EQ(TracedStartingWith("receipt "), 6);
    // The three genuine copies all pass the signature check and are traced as purchased, yet the
    // count above is 100 and not 300: repeats are dropped by transaction at the credit, not by the
    // check.
    EXPECT_EQ(TracedStartingWith("receipt " + tx + " purchased"), 3);
    EXPECT_TRUE(Traced("receipt aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa rejected"));
    EXPECT_TRUE(Traced("receipt " + moved + " rejected"));
    EXPECT_EQ(TracedStartingWith("receipt "), 6);
    // Rejected receipts leave the queue as well, otherwise they would be checked again at every
    // start.
    EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);
    // One complaint for each receipt that fails its check.
    std::string logged;
    int failedChecks = 0;
    for (const std::string& line : log.GetLines())
    {
        logged += line + "\n";
        failedChecks += line.find("fails its check") != std::string::npos ? 1 : 0;
    }
    // The changed byte, the other key and the moved transaction. The repeated copies are valid and
    // bring no complaint.
    EXPECT_EQ(failedChecks, 3) << logged;
    EXPECT_TRUE(log.Contains("fails its check", LogLevel::Error)) << logged;
    // Neither receipts, signatures nor the key reach the log.
    for (const std::string& line : log.GetLines())
    {
        EXPECT_EQ(line.find(signature.substr(0, 40)), std::string::npos) << line;
        EXPECT_EQ(line.find("\"sku\""), std::string::npos) << line;
        EXPECT_EQ(line.find("PRIVATE KEY"), std::string::npos) << line;
    }

    // A restart on the same save credits nothing again, even when the
    // receipt is still queued (a run killed between its credit and the
    // queue's write): the wallet on disk holds the credit and its tx.
    const std::string walletText = ReadText(rig->SavePath(Wallet::kFileName));
    WalletDocument saved;
    std::string why;
    ASSERT_TRUE(ReadWalletDocument(reinterpret_cast<const uint8_t*>(walletText.data()), walletText.size(), saved, why))
        << why;
    EXPECT_NE(std::find(saved.transactions.begin(), saved.transactions.end(), tx), saved.transactions.end());
    // Puts the receipt back while the wallet on disk already lists its transaction, which is the
    // state a kill between the two writes would leave.
    WriteQueue({EntryJson(genuine, signature)});
    SocialNetworkManager::GetInstance().RemoveAllStores();
    ProductCatalogue::GetInstance().Clear();
    LocalStore& restarted = rig->Start();
    EXPECT_EQ(Count("30001"), 100) << "the wallet as the last run left it";
    Settle(restarted);
    EXPECT_EQ(Count("30001"), 100);
    EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);
    // Byte for byte the same, so the repeated receipt added neither coins nor a second transaction
    // to the document.
    EXPECT_EQ(ReadText(rig->SavePath(Wallet::kFileName)), walletText);
}

TEST_F(LocalStoreTest, AQueueLeftByAnEarlierRunIsCreditedOnceAcrossRestarts)
{
    const std::string tx = "00112233445566778899aabbccddeeff";
    const std::string genuine = ReceiptText(tx, "test.gems");
    WriteQueue({EntryJson(genuine, Keys().SignBase64(genuine))});
    // Even with payments off (no signing key) a paid receipt is credited.
    rig->Configure(Keys().SettingsText("absent"), "");
    LocalStore& store = rig->Start();
    EXPECT_FALSE(store.IsPaymentsOn());
    Settle(store);
    EXPECT_EQ(Count("30002"), 250);
    EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);

    // The next run: the wallet's document says so, the queue is empty; the
    // same receipt queued again by a crash credits nothing.
    SocialNetworkManager::GetInstance().RemoveAllStores();
    // Zeroes the count in memory first, so that the 250 seen after Load must have come from the
    // wallet's file.
    NamedValueStore::GetInstance().SetValue({"30002", 0});
    Wallet::GetInstance().Load("save");
    EXPECT_EQ(Count("30002"), 250);
    // Written after the wallet is loaded but before the new store is made, so the store finds a
    // receipt whose transaction the wallet already knows.
    WriteQueue({EntryJson(genuine, Keys().SignBase64(genuine))});
    LocalStore& again = *CreateLocalStore(SocialNetworkManager::GetInstance());
    again.Initialise();
    Settle(again);
    EXPECT_EQ(Count("30002"), 250);
    EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);
}

// What the restore listener heard, one line a restore.
struct RestoreResults
{
    std::vector<std::string> told;
    // A restore that ran and came to one product is recorded as "ran 1"; one that could not run
    // begins with "off".
    void On(bool ran, int restored) { told.push_back((ran ? "ran " : "off ") + std::to_string(restored)); }
};

TEST_F(LocalStoreTest, ARestoredNonConsumableIsOneOncePerOriginalPurchase)
{
    Configure("store_confirm = accept\n");
    LocalStore& store = rig->Start();
    EXPECT_TRUE(Product("60003").Purchase());
    Settle(store);
    EXPECT_EQ(Count("60003"), 1);
    EXPECT_TRUE(std::filesystem::exists(rig->SavePath(LocalStore::kLedgerFile)));
    // Consumables stay out of the ledger.
    EXPECT_TRUE(Product("30001").Purchase());
    Settle(store);
    // Still one entry after two purchases: the non-consumable is there and the coins are not.
    EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kLedgerFile)), 1u);

    // Owned: a restore gives no second one. The listener hears what the
    // whole ledger came to, once it is checked.
    RestoreResults results;
    store.SetRestoreListener({&results, &RestoreResults::On});
    store.Restore();
    // Restore only starts the work. The listener is called from a later Update, after the ledger's
    // receipts have been checked.
    EXPECT_TRUE(results.told.empty());
    Settle(store);
    EXPECT_EQ(Count("60003"), 1);
    // The number is what the ledger holds, not what was newly credited: it is 1 although the count
    // stayed at 1.
    EXPECT_EQ(results.told, std::vector<std::string>{"ran 1"});
    EXPECT_TRUE(Traced("restore 1"));

    // A new wallet (another device, a reinstall): the product comes back,
    // once, however often the player restores.
    std::ofstream(rig->SavePath("wallet.json"))
        << WriteWalletDocument(WalletDocument{}); // nothing owned, nothing credited
    SocialNetworkManager::GetInstance().RemoveAllStores();
    ProductCatalogue::GetInstance().Clear();
    // Replaces the wallet in memory with the empty one just written. It lists no transactions
    // either, so the ledger's receipt can be credited anew.
    Wallet::GetInstance().Load("save");
    LocalStore& fresh = rig->Start();
    EXPECT_EQ(Count("60003"), 0);
    // Kept to show at the end that restoring reads the ledger and leaves its contents as they
    // were.
    const std::string ledger = ReadText(rig->SavePath(LocalStore::kLedgerFile));
    results.told.clear();
    fresh.SetRestoreListener({&results, &RestoreResults::On});
    fresh.Restore();
    // Asked for while the first restore is still pending. The two are merged, so the listener
    // hears one result and the product is credited once.
    fresh.Restore();
    Settle(fresh);
    EXPECT_EQ(Count("60003"), 1);
    EXPECT_EQ(results.told, std::vector<std::string>{"ran 1"}) << "a restore asked for twice ran once";
    EXPECT_EQ(Count("30001"), 0);
    EXPECT_EQ(ReadText(rig->SavePath(LocalStore::kLedgerFile)), ledger);
}

// A queue that is damaged, empty or too large is kept aside with one log
// line; the store goes on selling, and the next run finds nothing amiss.
// Only a queue that cannot be kept aside is left alone, and then no payment
// is taken, since the queue could not be written without losing it.
TEST_F(LocalStoreTest, ADamagedQueueIsKeptAsideAndTheStoreGoesOn)
{
    const std::string genuine = ReceiptText("0123456789abcdef0123456789abcdef", "test.coins");
    // A valid queue with a properly signed receipt, so that the truncated case loses a real entry
    // and the count of 0 shows that nothing is credited from half a file.
    const std::string whole = QueueJson({EntryJson(genuine, Keys().SignBase64(genuine))});
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"empty", ""},
        {"larger than the limit", std::string(LocalStore::kMaxFileBytes + 1, ' ')},
        {"not a queue", "[1,2,3]"},
        {"an entry of the wrong shape", "{\"entries\":[{\"receipt\":7}]}"},
        // Deeper than the reader follows: it throws rather than reports.
        {"nested too deep", std::string(4096, '[') + std::string(4096, ']')},
    };
    for (const auto& [what, text] : cases)
    {
        SCOPED_TRACE(what);
        TearDown();
        SetUp();
        std::filesystem::create_directories(rig->SavePath("store"));
        std::ofstream(rig->SavePath(LocalStore::kQueueFile)) << text;
        {
            // Limited to this block so that the capture for the next run starts from nothing and
            // its error count covers that run alone.
            PelvaneTest::LogCapture log;
            Configure("store_confirm = accept\n");
            LocalStore& store = rig->Start();
            Settle(store);
            EXPECT_EQ(log.Count(LogLevel::Error), 1);
            EXPECT_TRUE(log.Contains("kept as store/queue.json.bad", LogLevel::Error));
            EXPECT_EQ(Count("30001"), 0);
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure,
            // and one case is larger than the file limit.
            EXPECT_TRUE(ReadText(rig->SavePath("store/queue.json.bad")) == text);
            EXPECT_TRUE(store.IsPaymentsOn());
        }
        // The next run finds no damage and sells.
        SocialNetworkManager::GetInstance().RemoveAllStores();
        ProductCatalogue::GetInstance().Clear();
        PelvaneTest::LogCapture log;
        // Started without configuring again: the settings and the key from the first run are still
        // in the rig's folder.
        LocalStore& store = rig->Start();
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_TRUE(store.IsPaymentsOn());
        EXPECT_TRUE(Product("30001").Purchase());
        Settle(store);
        EXPECT_EQ(Count("30001"), 100);
        EXPECT_EQ(QueuedEntries(rig->SavePath(LocalStore::kQueueFile)), 0u);
        // The second run had nothing to set aside, so the next free name was not used.
        EXPECT_FALSE(std::filesystem::exists(rig->SavePath("store/queue.json.bad.1")));
    }

    // Every name to keep it aside under is taken.
    TearDown();
    SetUp();
    std::filesystem::create_directories(rig->SavePath("store"));
    std::ofstream(rig->SavePath(LocalStore::kQueueFile)) << "";
    // Fills queue.json.bad and queue.json.bad.1 to .7, eight names in all, which leaves the store
    // none to move the damaged queue to.
    for (const char* taken : {"", ".1", ".2", ".3", ".4", ".5", ".6", ".7"})
        std::ofstream(rig->SavePath(LocalStore::kQueueFile).string() + ".bad" + taken) << "kept";
    PelvaneTest::LogCapture log;
    Configure("store_confirm = accept\n");
    LocalStore& store = rig->Start();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("cannot be kept aside", LogLevel::Error));
    EXPECT_FALSE(store.IsPaymentsOn());
    EXPECT_FALSE(Product("30001").Purchase());
    EXPECT_EQ(failures.reasons, std::vector<int>{StoreProduct::kFailedInStore});
    // The damaged queue stays under its own name, neither deleted nor overwritten.
    EXPECT_TRUE(std::filesystem::exists(rig->SavePath(LocalStore::kQueueFile)));
}

} // namespace
