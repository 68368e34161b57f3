/*
 * Checks the wallet's amounts, its saved document and its handover to an online inventory. Without
 * an inventory the wallet works on the local NamedValueStore; with one, reads come from the
 * inventory and changes go to both. Load must be called before Save or the handover can work, even
 * when no file exists and it answers false. Restarts are played by a second wallet with its own
 * values and manager that loads the same folder. The document's reader and writer are also checked
 * alone, without the fixture.
 */
#include "Services/Store/StoreFakes.h"
#include "Services/Store/WalletDocument.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

using namespace Pelvane;
using namespace StoreFakes;

namespace
{

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

class WalletTest : public StoreTest
{
protected:
    // Reads the bytes as they are, without newline translation, so texts can be compared exactly.
    // A file that does not exist reads as an empty string.
    std::string ReadSaved(const char* name = Wallet::kFileName) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Goes past the wallet to put a document in place before Load, replacing any earlier one.
    void WriteSaved(const std::string& text) const
    {
        std::ofstream(folder / Wallet::kFileName, std::ios::binary) << text;
    }

    // Records each call as "name delta total", so one comparison covers values and order.
    struct Change
    {
        std::vector<std::string> heard;
        void On(const char* name, int delta, int total)
        {
            heard.push_back(std::string(name) + " " + std::to_string(delta) + " " + std::to_string(total));
        }
    };
};

TEST_F(WalletTest, LocalCountsFollowTheirRules)
{
    values.SetValue({"blade", 3});
    wallet.AddItemCount("blade", -5);
    EXPECT_EQ(wallet.GetItemCount("blade"), 0) << "an item count never goes below 0";

    wallet.AddQuantity("40002", 3);
    EXPECT_EQ(values.GetValues().back().name, "40002") << "a name in neither list becomes an item";
    EXPECT_EQ(wallet.GetItemCount("40002"), 3);
    // The same call as for an item; the name decides. "1" is in the currency list from SetUp, so
    // no item called "1" appears.
    wallet.AddQuantity("1", 40);
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 40) << "a currency's name credits the currency";
    EXPECT_EQ(wallet.GetItemCount("1"), 0);

    const size_t items = values.GetValues().size();
    wallet.SetItemCount("", 7);
    wallet.SetItemCount(nullptr, 7);
    EXPECT_EQ(values.GetValues().size(), items) << "no item without a name";
    // Unlike AddItemCount, which stops at 0, a direct set keeps a negative number.
    wallet.SetItemCount("40003", -2);
    EXPECT_EQ(wallet.GetItemCount("40003"), -2) << "SetItemCount stores what it is given";

    // AddCurrency does not create a record, whereas AddQuantity made an item of an unknown name
    // above.
    wallet.AddCurrency("2", 10);
    EXPECT_EQ(wallet.GetCurrencyAmount("2"), 0) << "no local record: nothing changes";
    EXPECT_EQ(wallet.GetCurrencyAmount(nullptr), 0);
    EXPECT_EQ(wallet.GetItemCount("missing"), 0);
}

TEST_F(WalletTest, AmountsSaturateInsteadOfOverflowing)
{
    struct Case
    {
        int start;
        int delta;
        int expected;
    };
    // The first two rows would pass the ends of int and stop there. The third adds the two
    // extremes, which fits: kMax + kMin = -1, so large operands alone must not cause clamping.
    const Case cases[] = {{kMax - 1, 5, kMax}, {kMin + 1, -5, kMin}, {kMax, kMin, -1}, {10, -3, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta);
        values.SetRecord({"1", "Starfruit", c.start});
        wallet.AddCurrency("1", c.delta);
        EXPECT_EQ(wallet.GetCurrencyAmount("1"), c.expected);
        // The start is set again before each call, since the one before has changed the amount.
        values.SetRecord({"1", "Starfruit", c.start});
        wallet.AddQuantity("1", c.delta);
        EXPECT_EQ(wallet.GetCurrencyAmount("1"), c.expected);
        values.SetValue({"item", c.start});
        wallet.AddQuantity("item", c.delta);
        EXPECT_EQ(wallet.GetItemCount("item"), c.expected);
        values.SetValue({"item", c.start});
        wallet.AddItemCount("item", c.delta);
        // AddItemCount also has its floor of 0, so the rows that end at kMin and -1 give 0 here,
        // while AddQuantity keeps them negative.
        EXPECT_EQ(wallet.GetItemCount("item"), std::max(c.expected, 0));
    }
    AddOnline();
    inventory.items["item"] = kMin;
    // The difference to hand over is kMax - kMin, about twice what an int can hold, so it is cut
    // to kMax.
    wallet.SetItemCount("item", kMax);
    EXPECT_EQ(inventory.changes.back(), "item item " + std::to_string(kMax));
}

TEST_F(WalletTest, WithAnInventoryReadsComeFromItAndChangesReachItFirst)
{
    values.SetRecord({"1", "Starfruit", 0});
    values.SetValue({"40001", 0});
    AddOnline();
    EXPECT_EQ(wallet.GetItemCount("40001"), 0);
    inventory.items["40001"] = 4;
    inventory.currencies["1"] = 500;
    // The local 9 and the inventory's 4 differ on purpose, so the answer shows which one was read.
    values.SetValue({"40001", 9});
    EXPECT_EQ(wallet.GetItemCount("40001"), 4) << "the local list is not read";
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 500);
    EXPECT_EQ(wallet.GetCurrencyAmount(nullptr), 0);

    inventory.changes.clear();
    wallet.AddCurrency("1", -60);
    wallet.AddQuantity("1", 25);
    wallet.AddQuantity("40001", 3);
    wallet.AddItemCount("40001", -1);
    // A set is handed over as a difference from the inventory's count: 4 + 3 - 1 = 6, so reaching
    // 10 takes 4. "new" starts from 0 there and takes 2.
    wallet.SetItemCount("40001", 10);
    wallet.SetItemCount("new", 2);
    EXPECT_EQ(inventory.changes, (std::vector<std::string>{"currency 1 -60", "currency 1 25", "item 40001 3",
                                                           "item 40001 -1", "item 40001 4", "item new 2"}));
    // The local record started at 0 and took the same changes: -60 + 25 = -35. It need not equal
    // the inventory's amount, which started at 500.
    EXPECT_EQ(values.GetRecords()[0].value, -35) << "the local record changes as well";
    EXPECT_EQ(values.GetValues()[0].value, 10);
    EXPECT_EQ(inventory.items["40001"], 10);
    EXPECT_EQ(values.GetValues().size(), 1u) << "no local item is added beside an inventory";
}

TEST_F(WalletTest, TheFirstInventoryReceivesTheLocalAmountsOnceAcrossRestarts)
{
    ASSERT_FALSE(wallet.Load(kSaveName));
    wallet.AddQuantity("1", 120);
    wallet.AddQuantity("40002", 2);
    wallet.AddQuantity("zero", 0);
    ASSERT_TRUE(wallet.Save());

    AddOnline();
    // The first read after the inventory is selected does the handover, so it already answers 120.
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 120);
    EXPECT_EQ(wallet.GetItemCount("40002"), 2);
    // Currencies go before items, and the item with amount 0 is left out.
    EXPECT_EQ(inventory.changes, (std::vector<std::string>{"currency 1 120", "item 40002 2"}));
    EXPECT_TRUE(wallet.IsHandedOver());
    wallet.GetItemCount("40002");
    EXPECT_EQ(inventory.changes.size(), 2u);

    // The next process reads the mark with the document and hands nothing.
    NamedValueStore laterValues;
    SocialNetworkManager laterManager;
    Wallet later(laterValues, laterManager);
    ASSERT_TRUE(later.Load(kSaveName));
    RecordingInventory laterInventory;
    laterManager.AddProvider(new OnlineNetwork(&laterInventory));
    laterManager.SetInventoryProvider(OnlineNetwork::kId);
    // This read would start a handover if the mark had not been loaded. It answers the new
    // inventory's 0 instead.
    EXPECT_EQ(later.GetCurrencyAmount("1"), 0);
    EXPECT_TRUE(laterInventory.changes.empty());
    // The fixture shuts down its own manager only. This one is shut down here because its network
    // points to laterInventory, which is destroyed before the manager.
    laterManager.Shutdown();
}

TEST_F(WalletTest, TheHandoverWaitsForTheWalletToBeLoaded)
{
    WriteSaved(R"({"version": 1, "currencies": [{"id": "1", "amount": 30}]})");
    AddOnline();
    // The wallet does not know its saved 30 yet. A handover at this point would set the mark with
    // nothing given, and the 30 would never follow.
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 0);
    EXPECT_FALSE(wallet.IsHandedOver());
    ASSERT_TRUE(wallet.Load(kSaveName));
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 30);
    EXPECT_EQ(inventory.changes, std::vector<std::string>{"currency 1 30"});
    // The search includes the spaces around the colon, so it depends on the writer's exact layout.
    EXPECT_NE(ReadSaved().find("\"handedOver\" : true"), std::string::npos) << "written at once";
}

TEST_F(WalletTest, TheDocumentKeepsAmountsOrderTransactionsAndDescriptions)
{
    ASSERT_FALSE(wallet.Load(kSaveName));
    values.SetRecord({"2", "Gems", 0});
    wallet.AddQuantity("1", 75);
    // Added in an order that is not sorted, so the later wallet shows whether the document keeps
    // the order of the items.
    wallet.AddQuantity("40003", 1);
    wallet.AddQuantity("10001", 1);
    wallet.RecordTransaction("T-7");
    EXPECT_TRUE(wallet.IsChanged());
    ASSERT_TRUE(wallet.Save());
    EXPECT_FALSE(wallet.IsChanged());
    const std::string saved = ReadSaved();

    NamedValueStore laterValues;
    // Set before Load, as a catalogue would do. Loading brings the amount of 75 but must not
    // replace this description.
    laterValues.SetRecord({"1", "Starfruit from the catalogue", 0});
    SocialNetworkManager laterManager;
    Wallet later(laterValues, laterManager);
    ASSERT_TRUE(later.Load(kSaveName));
    EXPECT_EQ(later.GetCurrencyAmount("1"), 75);
    EXPECT_EQ(laterValues.GetRecords()[0].text, "Starfruit from the catalogue");
    EXPECT_EQ(laterValues.GetNameAt(0), std::string("40003"));
    EXPECT_EQ(laterValues.GetNameAt(1), std::string("10001"));
    EXPECT_TRUE(later.HasTransaction("T-7"));
    EXPECT_FALSE(later.HasTransaction("T-8"));
    EXPECT_FALSE(later.IsChanged());
    // Compares the whole text, so anything lost or reordered by loading shows here even if no
    // check above names it.
    EXPECT_EQ(WriteWalletDocument(later.MakeDocument()), saved);
}

TEST_F(WalletTest, ADamagedDocumentIsKeptAsideAndTheWalletStartsEmpty)
{
    const std::string damaged = R"({"version": 1, "currencies": [{"id": "1", "amount": 9)";
    WriteSaved(damaged);
    {
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(wallet.Load(kSaveName));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
    }
    EXPECT_EQ(ReadSaved("wallet.json.bad"), damaged);
    EXPECT_EQ(wallet.GetCurrencyAmount("1"), 0);
    wallet.AddQuantity("1", 5);
    // Saving writes a new wallet.json, and the damaged copy under its own name is left as it was.
    ASSERT_TRUE(wallet.Save());
    EXPECT_EQ(ReadSaved("wallet.json.bad"), damaged);

    WalletDocument document;
    std::string why;
    const std::string saved = ReadSaved();
    ASSERT_TRUE(ReadWalletDocument(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), document, why));
    EXPECT_EQ(document.currencies, (std::vector<std::pair<std::string, int>>{{"1", 5}}));

    // A second damaged document keeps the first one's copy.
    WriteSaved("{}");
    NamedValueStore laterValues;
    SocialNetworkManager laterManager;
    Wallet later(laterValues, laterManager);
    {
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(later.Load(kSaveName));
    }
    EXPECT_EQ(ReadSaved("wallet.json.bad"), damaged);
    EXPECT_EQ(ReadSaved("wallet.json.bad.1"), "{}");
}

TEST_F(WalletTest, NothingIsWrittenBeforeLoadAndAnUnchangedWalletIsNotRewritten)
{
    // The save listener hears only of writes.
    struct Writes
    {
        int count = 0;
        void On() { ++count; }
    } writes;
    wallet.SetSaveListener(Wallet::SaveListener(&writes, &Writes::On));
    wallet.AddQuantity("1", 5);
    EXPECT_FALSE(wallet.Save());
    EXPECT_FALSE(std::filesystem::exists(folder / Wallet::kFileName));
    EXPECT_EQ(writes.count, 0);
    // Answers false for want of a file, yet from here on the wallet may save. The 5 added earlier
    // is kept and makes the first save write.
    ASSERT_FALSE(wallet.Load(kSaveName));
    ASSERT_TRUE(wallet.Save());
    EXPECT_EQ(writes.count, 1);
    // With the file gone, a write would bring it back. Save answers true without one because
    // nothing has changed since the last save.
    std::filesystem::remove(folder / Wallet::kFileName);
    EXPECT_TRUE(wallet.Save());
    EXPECT_FALSE(std::filesystem::exists(folder / Wallet::kFileName));
    EXPECT_EQ(writes.count, 1);
}

TEST_F(WalletTest, TheListenerHearsEachChangeWithItsTotal)
{
    Change change;
    wallet.SetChangeListener(Wallet::ChangeListener(&change, &Change::On));
    wallet.AddQuantity("1", 30);
    wallet.AddCurrency("1", -10);
    wallet.AddQuantity("40001", 3);
    wallet.AddItemCount("40001", -5);
    wallet.AddCurrency("unknown", 4);
    wallet.AddQuantity("40001", 0);
    // The last but one call asked for -5 with 3 items left: the listener hears the delta as asked
    // and the total 0, so adding up deltas does not give the total. The unknown currency and the
    // change by 0 are not heard.
    EXPECT_EQ(change.heard, (std::vector<std::string>{"1 30 30", "1 -10 20", "40001 3 3", "40001 -5 0"}));
}

struct DocumentCase
{
    const char* what;
    std::string text;
};

// One bad entry refuses everything, so a wallet is never filled from half a document.
TEST(WalletDocumentTest, AnyBrokenRuleRefusesTheWholeDocument)
{
    // One character past the longest id allowed.
    const std::string longId(WalletDocument::kMaxIdLength + 1, 'x');
    // Each row breaks a single rule. 3000000000 is a whole number but lies above the int limit of
    // 2147483647. The id with a NUL uses a JSON escape inside a raw string, so the reader has to
    // find it after decoding.
    const DocumentCase cases[] = {
        {"empty", ""},
        {"not JSON", "wallet"},
        {"cut short", R"({"version": 1, "items": [)"},
        {"a list at the root", "[1]"},
        {"no version", R"({"items": []})"},
        {"another version", R"({"version": 2})"},
        {"an amount that is not an int", R"({"version": 1, "currencies": [{"id": "1", "amount": 1.5}]})"},
        {"an amount past an int", R"({"version": 1, "items": [{"id": "a", "count": 3000000000}]})"},
        {"an id that is a number", R"({"version": 1, "items": [{"id": 4, "count": 1}]})"},
        {"an empty id", R"({"version": 1, "items": [{"id": "", "count": 1}]})"},
        {"an id that is not ASCII", "{\"version\": 1, \"transactions\": [\"\xac\xd8\"]}"},
        {"an id with a NUL", R"({"version": 1, "items": [{"id": "a\u0000b", "count": 1}]})"},
        {"an id too long", R"({"version": 1, "transactions": [")" + longId + R"("]})"},
        {"items not a list", R"({"version": 1, "items": {"a": 1}})"},
        {"a flag that is text", R"({"version": 1, "handedOver": "yes"})"},
        {"text after the document", R"({"version": 1} x)"},
        {"a duplicate key", R"({"version": 1, "version": 1})"},
        {"deep nesting", R"({"version": 1, "x": )" + std::string(64, '[') + std::string(64, ']') + "}"},
    };
    for (const DocumentCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        WalletDocument document;
        // Set beforehand, so the check below shows that a refused read clears the caller's
        // document and does not merely leave it alone.
        document.handedOver = true;
        std::string why;
        EXPECT_FALSE(ReadWalletDocument(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), document, why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(document.items.empty() && document.currencies.empty() && !document.handedOver);
    }
}

TEST(WalletDocumentTest, WhatIsWrittenReadsBackTheSame)
{
    WalletDocument document;
    // The two ends of int must come back exactly, as saturated amounts can reach them.
    document.currencies = {{"1", kMax}, {"2", kMin}};
    // Covers an order that is not sorted, a count of 0, a negative count, and an id whose quote
    // and backslash have to be escaped in JSON.
    document.items = {{"40001", 3}, {"10001", 0}, {"quote\"and\\slash", -4}};
    document.transactions = {"T-1", "T-2"};
    document.handedOver = true;
    const std::string text = WriteWalletDocument(document);
    WalletDocument read;
    std::string why;
    ASSERT_TRUE(ReadWalletDocument(reinterpret_cast<const uint8_t*>(text.data()), text.size(), read, why)) << why;
    EXPECT_EQ(read.currencies, document.currencies);
    EXPECT_EQ(read.items, document.items);
    EXPECT_EQ(read.transactions, document.transactions);
    EXPECT_TRUE(read.handedOver);
}

} // namespace
