/*
 * Checks how the store adds, updates and finds named values and records, and how it reports
 * changes. Most tests share the singleton, and nothing clears it between them, so they use names
 * of their own and compare sizes with an earlier count. The last test builds its own store and can
 * therefore rely on exact indexes and totals.
 */
#include "Core/Vars/NamedValueStore.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Pelvane;

namespace
{

int CountValues(const char* name)
{
    int n = 0;
    for (const NamedValueStore::NamedValue& v : NamedValueStore::GetInstance().GetValues())
    {
        n += (v.name == name) ? 1 : 0;
    }
    return n;
}

// Returns a pointer into the store's own entries, or null when no name matches; a linear scan
// independent of the store's own lookup.
const NamedValueStore::NamedValue* FindValue(const char* name)
{
    for (const NamedValueStore::NamedValue& v : NamedValueStore::GetInstance().GetValues())
    {
        if (v.name == name)
        {
            return &v;
        }
    }
    return nullptr;
}

struct ChangeCounter
{
    int calls = 0;
    void OnChanged() { ++calls; }
};

} // namespace

TEST(NamedValueStore, SetValueUpdatesTheEntryOfThatNameInPlace)
{
    NamedValueStore& store = NamedValueStore::GetInstance();
    store.SetValue({"40002", 5});
    // Overwrites the 5 under the same name, so one entry remains, holding 8.
    store.SetValue({"40002", 8});
    EXPECT_EQ(CountValues("40002"), 1);
    EXPECT_EQ(FindValue("40002")->value, 8);

    // Names are case-sensitive: a differently cased name is another entry.
    store.SetValue({"Gold", 1});
    store.SetValue({"gold", 2});
    EXPECT_EQ(FindValue("Gold")->value, 1);
    EXPECT_EQ(FindValue("gold")->value, 2);
}

TEST(NamedValueStore, SetValueByNamePrefersTheRecordThenTheValueThenAppends)
{
    NamedValueStore& store = NamedValueStore::GetInstance();
    store.SetRecord({"both", "a text", 1});
    store.SetValue({"both", 1});
    store.SetValueByName("both", 42);
    // "both" was a new record name, so its record is the last one.
    EXPECT_EQ(store.GetRecords().back().value, 42);
    EXPECT_EQ(store.GetRecords().back().text, "a text");
    // The value of the same name keeps its 1, as the record took the write.
    EXPECT_EQ(FindValue("both")->value, 1);

    store.SetValue({"onlyValue", 3});
    store.SetValueByName("onlyValue", 4);
    EXPECT_EQ(FindValue("onlyValue")->value, 4);

    store.SetValueByName("fresh", 6);
    ASSERT_NE(FindValue("fresh"), nullptr);
    EXPECT_EQ(FindValue("fresh")->value, 6);

    const size_t count = store.GetValues().size();
    // A null name is ignored and must not append an entry.
    store.SetValueByName(nullptr, 1);
    EXPECT_EQ(store.GetValues().size(), count);
}

TEST(NamedValueStore, SetRecordUpdatesTextAndValue)
{
    NamedValueStore& store = NamedValueStore::GetInstance();
    store.SetRecord({"record.one", "first", 1});
    const size_t count = store.GetRecords().size();
    store.SetRecord({"record.one", "second", 2});
    ASSERT_EQ(store.GetRecords().size(), count);
    for (const NamedValueStore::NamedRecord& r : store.GetRecords())
    {
        if (r.name == "record.one")
        {
            EXPECT_EQ(r.text, "second");
            EXPECT_EQ(r.value, 2);
        }
    }
}

TEST(NamedValueStore, GetNameAtWalksTheValuesInInsertionOrder)
{
    NamedValueStore& store = NamedValueStore::GetInstance();
    // A new name goes to the end, at index size - 1; index size is already past the end and gives
    // null.
    store.SetValue({"order.last", 0});
    const size_t size = store.GetValues().size();
    EXPECT_EQ(store.GetNameAt(size), nullptr);
    ASSERT_NE(store.GetNameAt(size - 1), nullptr);
    EXPECT_STREQ(store.GetNameAt(size - 1), "order.last");
}

TEST(NamedValueStore, ChangedCallsTheInstalledHandlerOnly)
{
    NamedValueStore& store = NamedValueStore::GetInstance();
    store.NotifyChanged(); // nobody installed a handler: nothing happens

    ChangeCounter counter;
    store.SetChangedDelegate(Delegate0<void>(&counter, &ChangeCounter::OnChanged));
    store.GetProperties()[AsciiString("hat")] = AsciiString("crown");
    store.NotifyChanged();
    // Changing a property did not call the handler by itself; only NotifyChanged did.
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(store.GetProperties()[AsciiString("hat")], AsciiString("crown"));

    // The delegate points at the local counter, so it has to be removed before the counter goes
    // out of scope.
    store.SetChangedDelegate(Delegate0<void>());
    store.NotifyChanged();
    EXPECT_EQ(counter.calls, 1);
}

TEST(NamedValueStore, FindReachesTheEntryOfExactlyThatNameToChangeInPlace)
{
    NamedValueStore store;
    // Puts "item.N" at index N, which the index check on entry 7 depends on.
    for (int i = 0; i < 300; ++i)
        store.SetValue({"item." + std::to_string(i), i});
    store.SetRecord({"Coin", "upper case", 5});
    ASSERT_NE(store.FindValue("item.299"), nullptr);
    EXPECT_EQ(store.FindValue("item.299")->value, 299);
    store.FindValue("item.7")->value = 70;
    // The write through the pointer made it 70; reading that back and adding 1 stores 71 in the
    // same entry.
    store.SetValue({"item.7", store.FindValue("item.7")->value + 1});
    EXPECT_EQ(store.GetValues()[7].value, 71);
    EXPECT_EQ(store.GetValues().size(), 300u);
    EXPECT_EQ(store.FindRecord("coin"), nullptr);
    EXPECT_EQ(store.FindValue("item.300"), nullptr);
    EXPECT_EQ(store.FindValue(nullptr), nullptr);
    // Only a record has this name, so its value becomes 9 and no value entry is created.
    store.SetValueByName("Coin", 9);
    EXPECT_EQ(store.FindRecord("Coin")->value, 9);
    EXPECT_EQ(store.FindValue("Coin"), nullptr);
}
