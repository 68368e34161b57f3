/*
 * Checks how the map from property names to per-SKU values finds, replaces, copies and deletes its
 * entries. Values are a small class defined here, which counts its live instances so that
 * ownership shows up as a number. Text is stored and read back under the null SKU, so the tests
 * need neither a UI manager nor a SKU record. Both tests compare the shared counter with absolute
 * numbers, so a value left alive by one would upset the other.
 */
#include "UI/Definitions/PropertyValueMap.h"

#include "UI/Values/UIValue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using KestUI::PropertyValueMap;
using KestUI::SkuPropertyValue;
using KestUI::SkuRecord;
using Pelvane::AsciiString;

namespace
{

// The least per-SKU value: one text per SKU, no fallback. Counts its live
// instances so that a test can see the map delete them.
class TextSkuValue final : public SkuPropertyValue
{
public:
    explicit TextSkuValue(const char* name) : SkuPropertyValue(AsciiString(name), KestUI::UIPT_string) { ++live; }
    // Clone() comes through here. An implicit copy constructor would skip the increment while the
    // destructor still decrements, and the count would fall below zero.
    TextSkuValue(const TextSkuValue& other) : SkuPropertyValue(other), values(other.values) { ++live; }
    ~TextSkuValue() override { --live; }

    bool IsEmpty() const override { return values.empty(); }
    bool HasNoSkuValues() const override { return values.empty(); }
    bool HasSkuValue(const SkuRecord* sku) const override { return values.count(sku) != 0; }
    uint32_t RemoveSkuValue(const SkuRecord* sku) override { return static_cast<uint32_t>(values.erase(sku)); }
    void FormatSkuValue(AsciiString& out, const SkuRecord* sku) const override { FormatForSku(out, sku); }
    void ParseSkuValue(const SkuRecord* sku, const char* text) override { values[sku] = text; }
    // The null SKU stands in for the current one, so no manager is asked.
    bool HasCurrentValue() const override { return HasValueForSku(nullptr); }
    bool HasValueForSku(const SkuRecord* sku) const override { return HasSkuValue(sku); }
    void FormatCurrent(AsciiString& out) const override { FormatForSku(out, nullptr); }
    void FormatForSku(AsciiString& out, const SkuRecord* sku) const override
    {
        const auto it = values.find(sku);
        // Without an entry the text is emptied, so nothing the caller had in it before survives.
        out = it != values.end() ? it->second.c_str() : "";
    }
    void WriteXml(TiXmlElement&) const override {}
    std::unique_ptr<SkuPropertyValue> Clone() const override { return std::make_unique<TextSkuValue>(*this); }

    static inline int live = 0;
    std::map<const SkuRecord*, std::string> values;
};

// Stores under the null SKU, the key that CurrentText reads back.
std::unique_ptr<SkuPropertyValue> MakeValue(const char* name, const char* text)
{
    auto value = std::make_unique<TextSkuValue>(name);
    value->ParseSkuValue(nullptr, text);
    return value;
}

std::string CurrentText(const SkuPropertyValue* value)
{
    AsciiString out;
    value->FormatCurrent(out);
    return out.CStr();
}

} // namespace

TEST(PropertyValueMapTest, NamesAreOneKeyInAnyLetterCaseAndAReplacedValueIsDeleted)
{
    {
        PropertyValueMap map;
        SkuPropertyValue* first = map.Set(MakeValue("Text", "one"));
        EXPECT_EQ(map.Find("text"), first);
        EXPECT_EQ(map.Find("TEXT"), first);
        EXPECT_EQ(map.Find("texts"), nullptr);
        EXPECT_EQ(map.Find(nullptr), nullptr);

        // This call deletes the value behind first, so that pointer must not be used from here on.
        SkuPropertyValue* second = map.Set(MakeValue("text", "two"));
        EXPECT_EQ(map.Size(), 1u);
        EXPECT_EQ(TextSkuValue::live, 1) << "the value stored before under that name is deleted";
        EXPECT_EQ(map.Find("Text"), second);
        EXPECT_EQ(CurrentText(map.Find("Text")), "two");

        map.Set(MakeValue("width", "10"));
        EXPECT_EQ(map.Size(), 2u);
        // A null value is refused: nothing is stored and null comes back.
        EXPECT_EQ(map.Set(nullptr), nullptr);
        EXPECT_EQ(map.Size(), 2u);

        int seen = 0;
        for (const auto& [name, value] : map)
        {
            EXPECT_EQ(AsciiString::CompareNoCase(name, value->GetName()), 0);
            ++seen;
        }
        EXPECT_EQ(seen, 2);

        // The result tells whether an entry was there, so the second removal of the same name
        // fails.
        EXPECT_TRUE(map.Remove("WIDTH"));
        EXPECT_FALSE(map.Remove("width"));
        EXPECT_EQ(TextSkuValue::live, 1);
    }
    EXPECT_EQ(TextSkuValue::live, 0) << "the map deletes its values";
}

TEST(PropertyValueMapTest, CopiesAreClonesThatLiveOnTheirOwn)
{
    PropertyValueMap source;
    source.Set(MakeValue("text", "hello"));
    source.Set(MakeValue("colour", "1,2,3,4"));

    // Lives on the stack, so the map must clone it and may not take it over. It also adds one to
    // the live count.
    const TextSkuValue original("alpha");
    PropertyValueMap copy;
    copy.Set(MakeValue("stale", "gone"));
    SkuPropertyValue* clone = copy.InsertCopy(original);
    EXPECT_NE(clone, &original);
    EXPECT_EQ(copy.Find("ALPHA"), clone);

    copy.CopyFrom(source);
    EXPECT_EQ(copy.Size(), 2u) << "CopyFrom clears first";
    EXPECT_EQ(copy.Find("stale"), nullptr);
    EXPECT_EQ(copy.Find("alpha"), nullptr);
    ASSERT_NE(copy.Find("text"), nullptr);
    EXPECT_NE(copy.Find("text"), source.Find("text"));
    EXPECT_EQ(copy.Find("text")->GetType(), KestUI::UIPT_string);

    source.Find("text")->ParseSkuValue(nullptr, "changed");
    EXPECT_EQ(CurrentText(copy.Find("text")), "hello");

    // CopyFrom clears its target first, so without a check for the same map this would lose both
    // entries.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.Size(), 2u) << "copying a map onto itself keeps it";

    source.Clear();
    EXPECT_TRUE(source.IsEmpty());
    // Clear deleted the source's two values, and CopyFrom had already deleted "stale" and the
    // clone of "alpha".
    EXPECT_EQ(TextSkuValue::live, 3) << "the two copies and the original";
}
