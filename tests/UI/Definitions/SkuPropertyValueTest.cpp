// Per-SKU property values: the value chosen down a SKU's fallbacks (to the
// root SKU and no further, and never round a loop), the eight typed classes
// through their common interface, and "skuval" writing.
#include "UI/Manager/UIManagerFixture.h"

#include "UI/Definitions/PropertyDefinition.h"
#include "UI/Definitions/SkuPropertyValue.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <cmath>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

// Brings up a manager whose SKU table holds proper chains as well as broken ones, so that lookups
// can be tried on a missing fallback and on loops. Values are keyed by record pointer, hence the
// tests take their records from the running manager and not from the table built in SetUp.
class SkuPropertyValueTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        UIProjectConfig config = Config();
        const char* skus[][2] = {
            {"~base", nullptr},    // falls back to the root
            {"~iPad", "~base"},    // the game's chain
            {"~phone", "~default"},
            {"~orphan", "~gone"},  // names no SKU
            {"~loopA", "~loopB"},
            {"~loopB", "~loopA"},
            {"~self", "~self"},
        };
        for (const auto& sku : skus)
        {
            SkuRecord record;
            record.name = sku[0];
            // With a null entry fallbackName stays as the record was constructed, which the tests
            // treat as falling back to the root.
            if (sku[1] != nullptr)
                record.fallbackName = sku[1];
            config.skuTable[record.name] = record;
        }
        // Makes "~iPad" the current SKU, on which HasCurrentValue and FormatCurrent depend.
        manager = &Init(config, "~iPad");
        ASSERT_NE(manager->GetRootSku(), nullptr);
    }

    // An unknown name fails the test here, so a misspelt SKU does not quietly turn into the null
    // SKU.
    SkuRecord* Sku(const char* name) const
    {
        SkuRecord* record = manager->GetSkuRecord(name);
        EXPECT_NE(record, nullptr) << name;
        return record;
    }

    UIManager* manager = nullptr;
};

// Where values are stored: a SKU name, "(none)" for the null SKU.
const SkuRecord* Resolve(UIManager& manager, const char* name)
{
    // The null SKU is a storage key of its own, distinct from the root's record.
    return std::string(name) == "(none)" ? nullptr : manager.GetSkuRecord(name);
}

TEST_F(SkuPropertyValueTest, TheValueComesFromTheSkuOrTheNearestFallbackUpToTheRoot)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, float>> stored;
        const char* lookup;
        float expected; // NaN: no value applies
    };
    const float none = NAN;
    // For "~iPad" the search visits "~iPad", "~base" and "~default" and stops there, so a 5 stored
    // under the null SKU is not found. "~orphan" names a missing fallback, which leads to the null
    // SKU and its 5. From "~loopA" the search visits "~loopB" and ends when it would come round
    // again, without trying the root's 7 or the null SKU's 5.
    const Case cases[] = {
        {"own value first", {{"~iPad", 2}, {"~base", 1}}, "~iPad", 2},
        {"~iPad takes ~base's value", {{"~base", 1}}, "~iPad", 1},
        {"a SKU falling back to the root does not see ~base", {{"~base", 1}}, "~phone", none},
        {"the root's value is found at the end of the chain", {{"~default", 7}}, "~iPad", 7},
        {"the root's value for the root itself", {{"~default", 7}}, "~default", 7},
        {"a nearer value hides the root's", {{"~default", 7}, {"~base", 1}}, "~iPad", 1},
        {"no SKU's value is not reached past the root", {{"(none)", 5}}, "~iPad", none},
        {"no SKU's value for a lookup without SKU", {{"(none)", 5}}, "(none)", 5},
        {"no SKU's value when the fallback names no SKU", {{"(none)", 5}}, "~orphan", 5},
        {"two SKUs naming each other: a value neither holds", {{"~base", 1}, {"~default", 7}, {"(none)", 5}},
         "~loopA", none},
        {"two SKUs naming each other: the other one's value", {{"~loopB", 3}}, "~loopA", 3},
        {"a SKU naming itself", {{"~default", 7}}, "~self", none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh value for each case, so nothing stored by one row can answer the lookup of
        // another.
        FloatSkuValue value(AsciiString("alpha"));
        for (const auto& [sku, stored] : c.stored)
            value.SetSkuValue(Resolve(*manager, sku)) = stored;
        const SkuRecord* lookup = Resolve(*manager, c.lookup);
        // The pointer tells "no value" from a stored zero, which the formatted text cannot, as
        // both read "0".
        const float* found = value.FindValueForSku(lookup);
        AsciiString text;
        value.FormatForSku(text, lookup);
        // NaN is unequal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.expected))
        {
            EXPECT_EQ(found, nullptr);
            EXPECT_FALSE(value.HasValueForSku(lookup));
            EXPECT_STREQ(text.CStr(), "0") << "the type's default";
        }
        else
        {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, c.expected);
            EXPECT_TRUE(value.HasValueForSku(lookup));
        }
    }
}

// Sets the two families of calls side by side: those that look at exactly one SKU and those that
// follow its fallbacks. The only value is stored under "~base", so for "~iPad" the first family
// finds nothing and the second finds red.
TEST_F(SkuPropertyValueTest, OwnValueAgainstChosenValueAndTheCurrentSku)
{
    ColourSkuValue value(AsciiString("colour"));
    value.ParseSkuValue(Sku("~base"), "255,0,0,255");
    SkuRecord* pad = Sku("~iPad");
    AsciiString text;
    value.FormatSkuValue(text, pad);
    EXPECT_STREQ(text.CStr(), "255,255,255,255") << "~iPad has no value of its own: the type's default";
    EXPECT_EQ(*value.GetSkuValueOrDefault(pad), Pelvane::Colour::White);
    value.FormatForSku(text, pad);
    EXPECT_STREQ(text.CStr(), "255,0,0,255") << "the fallback's value applies";
    // The current SKU is ~iPad.
    EXPECT_TRUE(value.HasCurrentValue());
    value.FormatCurrent(text);
    EXPECT_STREQ(text.CStr(), "255,0,0,255");

    // Still false although a value applies to "~iPad", because that value belongs to "~base".
    EXPECT_FALSE(value.HasSkuValue(pad));
    // Returns how many values were removed. Removal does not follow fallbacks, so the value of
    // "~base" survives this call.
    EXPECT_EQ(value.RemoveSkuValue(pad), 0u);
    EXPECT_EQ(value.RemoveSkuValue(Sku("~base")), 1u);
    EXPECT_FALSE(value.HasCurrentValue());
    EXPECT_TRUE(value.HasNoSkuValues());
}

TEST_F(SkuPropertyValueTest, EmptinessCountsValuesAndAliasTargetsAndCloneCopiesBoth)
{
    IntSkuValue value(AsciiString("count"));
    EXPECT_TRUE(value.IsEmpty());
    value.ParseSkuValue(Sku("~base"), "12");
    EXPECT_FALSE(value.IsEmpty());

    // An alias target alone makes the property non-empty, while HasNoSkuValues looks at the stored
    // values and stays true.
    IntSkuValue aliased(AsciiString("count"));
    aliased.AddAliasTarget(PropertyAliasTarget::Parse("label.count"));
    EXPECT_FALSE(aliased.IsEmpty());
    EXPECT_TRUE(aliased.HasNoSkuValues());

    value.AddAliasTarget(PropertyAliasTarget::Parse("label.count"));
    std::unique_ptr<SkuPropertyValue> copy = value.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName().CStr(), "count");
    EXPECT_EQ(copy->GetType(), static_cast<uint32_t>(UIPT_int));
    // From is a checked downcast: it gives the typed object when the type matches and null
    // otherwise, as the float attempt at the end shows.
    IntSkuValue* typed = IntSkuValue::From(copy.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_EQ(typed->GetAliasTargets().size(), 1u);
    EXPECT_STREQ(typed->GetAliasTargets()[0].path.CStr(), "label");
    // The clone resolves fallbacks like its source: "~iPad" has no entry, so the 12 under "~base"
    // is found.
    EXPECT_EQ(*typed->FindValueForSku(Sku("~iPad")), 12);
    // SetSkuValue returns a reference to the stored slot, and the assignment writes through it.
    typed->SetSkuValue(Sku("~base")) = 13;
    EXPECT_EQ(*value.FindValueForSku(Sku("~base")), 12) << "the clone is independent";
    EXPECT_EQ(FloatSkuValue::From(copy.get()), nullptr) << "not a float value";
}

TEST_F(SkuPropertyValueTest, EveryTypeParsesAndFormatsThroughTheCommonInterface)
{
    // Formatting need not give back the text that was parsed: "true" becomes "True", "2.50" loses
    // its trailing zero, and the colour channel 300 wraps to 300 - 256 = 44 instead of being
    // clamped to 255. The last column is what a SKU without an applicable value shows.
    const struct
    {
        uint32_t type;
        const char* text;
        const char* formatted;
        const char* fallbackDefault;
    } cases[] = {
        {UIPT_bool, "true", "True", "False"},
        {UIPT_string, "Play", "Play", ""},
        {UIPT_vector3, "1,2.5,-3", "1,2.5,-3", "0,0,0"},
        {UIPT_vector2, "1,0.5", "1,0.5", "0,0"},
        {UIPT_float, "2.50", "2.5", "0"},
        {UIPT_rotation, "0,90,180", "0,90,180", "0,0,0"},
        {UIPT_int, "-7", "-7", "0"},
        {UIPT_colour, "300,0,0,255", "44,0,0,255", "255,255,255,255"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(UIValue::TypeName(c.type));
        std::unique_ptr<SkuPropertyValue> value = CreateSkuPropertyValue(AsciiString("p"), c.type);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetType(), c.type);
        // Stored under "~base" and read through "~iPad", so each type also goes through the
        // fallback search.
        value->ParseSkuValue(Sku("~base"), c.text);
        AsciiString text;
        value->FormatForSku(text, Sku("~iPad"));
        EXPECT_STREQ(text.CStr(), c.formatted);
        // "~phone" falls back straight to the root and so misses the value under "~base".
        value->FormatForSku(text, Sku("~phone"));
        EXPECT_STREQ(text.CStr(), c.fallbackDefault);
        std::unique_ptr<SkuPropertyValue> copy = value->Clone();
        copy->FormatSkuValue(text, Sku("~base"));
        EXPECT_STREQ(text.CStr(), c.formatted);
    }
    // These type numbers have no class, and the factory answers with null, so its result needs a
    // check before use.
    EXPECT_EQ(CreateSkuPropertyValue(AsciiString("p"), UIPT_Invalid), nullptr);
    EXPECT_EQ(CreateSkuPropertyValue(AsciiString("p"), 0), nullptr);
}

// Works on hand-made records without a manager. Values are stored in the order root, second,
// first, so the expected output can only come from sorting by orderIndex. The root comes last
// although its index of -1 is the smallest.
TEST(SkuPropertyValueXml, SkuvalElementsFollowTheSkuOrderWithTheRootLast)
{
    // Declared before the value that refers to them by pointer, so they outlive it.
    SkuRecord first, second, root;
    first.name = "~first";
    first.orderIndex = 0;
    second.name = "~second";
    second.orderIndex = 1;
    root.name = "~default";
    root.orderIndex = -1;

    ColourSkuValue value(AsciiString("colour"));
    value.SetSkuValue(&root) = Pelvane::Colour::Green;
    value.SetSkuValue(&second) = Pelvane::Colour::Red;
    // Four different numbers expose the channel order. The text starts with red, as "255,0,0,255"
    // for Red shows, while the braces start with blue, so {1, 2, 3, 4} is written as "3,2,1,4".
    value.SetSkuValue(&first) = Pelvane::Colour{1, 2, 3, 4};
    value.SetSkuValue(nullptr) = Pelvane::Colour::Black; // no SKU: not written

    TiXmlElement property("property");
    value.WriteXml(property);
    TiXmlPrinter printer;
    // Leaves out indentation and line breaks, so the result can be compared as one string.
    printer.SetStreamPrinting();
    property.Accept(&printer);
    EXPECT_STREQ(printer.CStr(), "<property>"
                                 "<skuval sku=\"~first\" value=\"3,2,1,4\" />"
                                 "<skuval sku=\"~second\" value=\"255,0,0,255\" />"
                                 "<skuval sku=\"~default\" value=\"0,255,0,255\" />"
                                 "</property>");
}

} // namespace
