/*
 * Runs the session text helpers on small tables of input: lists of numbers, colours, names and
 * prices are parsed, ramps sampled, text formatted and points mapped. Where a helper has to leave
 * its output alone, or has to write zeros, the output starts with odd values, so that a write can
 * be told from no write. The price tests feed the helper through two fakes, an item with fixed
 * texts and a source with a fixed conversion. The screen test resizes the shared render device and
 * sets it to 0 by 0 when done.
 */
#include "Game/Session/Core/TextHelpers.h"

#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Progress/PriceAmount.h"
#include "Render/Device/RenderDevice.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <string>

#include <unistd.h>

using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::Vector3;

namespace
{

// Copies by length, so the whole string is compared and a failure prints readable text.
std::string Text(const AsciiString& s)
{
    return std::string(s.CStr(), s.Length());
}

// Keeps the two pointers without copying, so the texts have to outlive the item. The tests pass
// literals, and a null stands for an item without that text.
class FakeItem : public IPricedItem
{
public:
    FakeItem(const char* price, const char* currency) : price(price), currency(currency) {}
    const char* GetPriceText() const override { return price; }
    const char* GetCurrencyText() const override { return currency; }

private:
    const char* price;
    const char* currency;
};

class FakePriceSource : public IPriceSource
{
public:
    explicit FakePriceSource(const char* converted) : converted(converted) {}
    const char* ConvertPrice(const char* priceText) override
    {
        // Records what was asked, so a test can see which text reached the source. Assigning null
        // to a std::string is undefined, so this fake needs a price text that is not null.
        seen = priceText;
        return converted;
    }
    std::string seen;

private:
    const char* converted;
};

using PelvaneTest::CommaLocale;

} // namespace

TEST(TextHelpers, ParseColourFillsMissingChannelsWith255)
{
    struct Case
    {
        const char* text;
        Colour expected; // b, g, r, a
    };
    // A channel past the end of the text becomes 255, but an empty one between commas becomes 0:
    // "10,,30" gives red 10, green 0, blue 30, alpha 255. A fifth number is ignored.
    const Case cases[] = {
        {"10,20", Colour{255, 20, 10, 255}},
        {"1,2,3,4", Colour{3, 2, 1, 4}},
        {"7", Colour{255, 255, 7, 255}},
        {"1, 2 ,3,4,5", Colour{3, 2, 1, 4}},
        {"10,,30", Colour{30, 0, 10, 255}},
    };
    for (const Case& c : cases)
    {
        // The nines would show through if a missing channel were left as it was instead of being
        // set to 255.
        Colour colour{9, 9, 9, 9};
        ParseColour(colour, c.text);
        EXPECT_EQ(colour, c.expected) << c.text;
    }
    Colour untouched{1, 2, 3, 4};
    ParseColour(untouched, "");
    ParseColour(untouched, nullptr);
    EXPECT_EQ(untouched, (Colour{1, 2, 3, 4}));
}

TEST(TextHelpers, ParseFloatListRepeatsTheLastValue)
{
    float out[4] = {9, 9, 9, 9};
    ParseFloatList("1,2", out, 4);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_EQ(out[3], 2.0f);

    float untouched[2] = {9, 9};
    ParseFloatList("", untouched, 2);
    ParseFloatList(nullptr, untouched, 2);
    // A count of 0 must write nothing even though the text holds a number.
    ParseFloatList("1", untouched, 0);
    EXPECT_EQ(untouched[0], 9.0f);
    EXPECT_EQ(untouched[1], 9.0f);
}

TEST(TextHelpers, ParseVector3LeavesMissingComponentsZero)
{
    struct Case
    {
        const char* text;
        Vector3 expected;
    };
    // A component that cannot be read counts as 0 and does not stop the ones after it: "x,4,5"
    // gives 0, 4, 5. Signs, exponents and blanks around a number are accepted.
    const Case cases[] = {
        {"1,2", {1, 2, 0}},
        {"", {0, 0, 0}},
        {nullptr, {0, 0, 0}},
        {" -1.5, +2.25e1 ,3", {-1.5f, 22.5f, 3}},
        {"x,4,5", {0, 4, 5}},
    };
    for (const Case& c : cases)
    {
        // Starting at 7 proves that the zeros are written, for null text as well; ParseFloatList,
        // by contrast, leaves its output alone there.
        Vector3 v{7, 7, 7};
        ParseVector3(v, c.text);
        EXPECT_EQ(v.x, c.expected.x) << (c.text ? c.text : "null");
        EXPECT_EQ(v.y, c.expected.y) << (c.text ? c.text : "null");
        EXPECT_EQ(v.z, c.expected.z) << (c.text ? c.text : "null");
    }
}

TEST(TextHelpers, NumbersReadAndWriteWithAPointWhateverTheLocale)
{
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "localedef could not build a decimal-comma locale";
    // Proves that the comma locale is in force. Without it the checks below would pass even for
    // helpers that follow the locale.
    ASSERT_EQ(std::atof("1.5"), 1.0); // the C library now stops at the point
    Vector3 v{};
    ParseVector3(v, "1.5,2.25,0.5");
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 2.25f);
    EXPECT_EQ(v.z, 0.5f);
    float list[2] = {};
    ParseFloatList("0.75", list, 2);
    EXPECT_EQ(list[1], 0.75f);
    AsciiString out;
    FormatAsciiString(out, "%.2f", 1.5);
    EXPECT_EQ(Text(out), "1.50");
}

TEST(TextHelpers, SplitCommaListDropsEmptyPiecesAndBlanksAfterCommas)
{
    // The entry already present shows that pieces are appended and the vector is not cleared. The
    // return value counts the added pieces, 3, while the size becomes 4.
    std::vector<AsciiString> out{AsciiString("kept")};
    EXPECT_EQ(SplitCommaList("a, b,,c ", out), 3);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(Text(out[1]), "a");
    EXPECT_EQ(Text(out[2]), "b");
    EXPECT_EQ(Text(out[3]), "c ");

    out.clear();
    // Blanks are dropped after a comma, not at the start of the text or the end of a piece, so the
    // piece stays " x ". The empty piece behind the last comma is not counted.
    EXPECT_EQ(SplitCommaList(" x ,", out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Text(out[0]), " x ");
    EXPECT_EQ(SplitCommaList("", out), 0);
    EXPECT_EQ(SplitCommaList(nullptr, out), 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(TextHelpers, SmallTextTests)
{
    EXPECT_TRUE(StringEquals("abc", "abc"));
    EXPECT_FALSE(StringEquals("abc", "abd"));
    // Two empty strings do not count as equal here, unlike with strcmp; callers cannot use this to
    // test for emptiness.
    EXPECT_FALSE(StringEquals("", ""));
    EXPECT_FALSE(StringEquals(nullptr, "a"));
    EXPECT_FALSE(StringEquals("a", nullptr));

    EXPECT_TRUE(StartsWith("textures/a", "textures/"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_FALSE(StartsWith("abc", "abd"));
    EXPECT_FALSE(StartsWith(nullptr, ""));
    EXPECT_FALSE(StartsWith("a", nullptr));

    // An array and not a pointer to a literal, because the text is changed in place.
    char text[] = "mixed Case_09!";
    ToUpperAscii(text);
    EXPECT_STREQ(text, "MIXED CASE_09!");
    ToUpperAscii(nullptr);
}

TEST(TextHelpers, GameModeMasksFromNameLists)
{
    struct Case
    {
        const char* text;
        int32_t mask;
    };
    // The mask has one bit per mode index: "CLASSIC, ZEN" is 1 + 8 = 9. One unknown name turns the
    // whole result into -1, so a partly valid list gives no partial mask.
    const Case cases[] = {
        {"CLASSIC, ZEN", (1 << 0) | (1 << 3)},
        {"  arcade", 1 << 2},
        {"VS_ZEN,VS_KOBBLETON", (1 << 4) | (1 << 7)},
        // A blank before the comma stays part of the name: unknown.
        {"CLASSIC ,ZEN", -1},
        {"CLASSIC,NOSUCHMODE", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGameModeMask(c.text), c.mask) << (c.text ? c.text : "null");

    EXPECT_STREQ(GetGameModeName(4), "VS_CLASSIC");
    EXPECT_STREQ(GetGameModeName(7), "VS_KOBBLETONALL");
    EXPECT_STREQ(GetGameModeName(8), "");
    EXPECT_EQ(GetGameModeMask(8), -1);
}

TEST(TextHelpers, ColourRampInterpolatesAndHoldsItsEnds)
{
    const Colour ramp[3] = {Colour{0, 0, 0, 0}, Colour{100, 50, 20, 255}, Colour{200, 250, 0, 255}};
    struct Case
    {
        float t;
        Colour expected;
    };
    // With three keys the middle one sits at t = 0.5, so 0.25 lies halfway between the first two.
    // Channels are cut, not rounded: alpha 127.5 gives 127, and just below 1 the blue of nearly
    // 200 gives 199. NAN takes the first key.
    const Case cases[] = {
        {0.5f, ramp[1]},
        {0.0f, ramp[0]},
        {-3.0f, ramp[0]},
        {NAN, ramp[0]},
        {1.0f, ramp[2]},
        {7.0f, ramp[2]},
        {0.25f, Colour{50, 25, 10, 127}},
        {0.75f, Colour{150, 150, 10, 255}},
        {0.99999994f, Colour{199, 249, 0, 255}},
    };
    for (const Case& c : cases)
    {
        Colour out{};
        SampleColourRamp(out, c.t, ramp, 3);
        EXPECT_EQ(out, c.expected) << c.t;
    }
    Colour single{};
    // With a single key there is no pair to blend, so that key is the answer.
    SampleColourRamp(single, 0.5f, ramp + 1, 1);
    EXPECT_EQ(single, ramp[1]);
    Colour untouched{1, 2, 3, 4};
    SampleColourRamp(untouched, 0.5f, ramp, 0);
    EXPECT_EQ(untouched, (Colour{1, 2, 3, 4}));
}

TEST(TextHelpers, FormatAsciiStringHasNoLengthLimit)
{
    AsciiString out("old");
    FormatAsciiString(out, "%s-%d", "score", 42);
    EXPECT_EQ(Text(out), "score-42");
    const std::string longText(5000, 'x');
    FormatAsciiString(out, "<%s>", longText.c_str());
    EXPECT_EQ(Text(out), "<" + longText + ">");
    // An empty result has to replace the long text left from the call before.
    FormatAsciiString(out, "%s", "");
    EXPECT_TRUE(out.IsEmpty());
}

TEST(TextHelpers, RotateAboutZ)
{
    Vector3 out{};
    // A positive angle turns x towards y, and z passes through. The float quarter turn is not
    // exact, hence the tolerance on x and y.
    RotateAboutZ(out, Vector3{1, 0, 5}, 3.14159265f / 2.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    EXPECT_EQ(out.z, 5.0f);
}

TEST(TextHelpers, ScreenToVirtualPointFollowsTheViewport)
{
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
    Vector3 out{};
    // At 960 by 640 the scale is 2 pixels to a unit, so the top left corner is (-240, 160): the
    // origin is the centre and y points up. At 1024 by 768 the width stays 480 units and the
    // height becomes 360.
    device.SetSize(960, 640);
    ScreenToVirtualPoint(out, Vector3{0, 0, 3});
    EXPECT_FLOAT_EQ(out.x, -240.0f);
    EXPECT_FLOAT_EQ(out.y, 160.0f);
    EXPECT_FLOAT_EQ(out.z, 3.0f);

    // A resized window: the new centre and scale.
    device.SetSize(1024, 768);
    ScreenToVirtualPoint(out, Vector3{1024, 768, 0});
    EXPECT_FLOAT_EQ(out.x, 240.0f);
    EXPECT_FLOAT_EQ(out.y, -180.0f);
    device.SetSize(0, 0);
}

TEST(TextHelpers, PriceTextsFromItems)
{
    struct Case
    {
        const char* price;
        const char* currency;
        int32_t withCurrency;
        const char* expected;
    };
    // A comma can be the decimal sign, as in "0,79", or a thousands separator when a point
    // follows, as in "1,234.50". The last row shows the whole part held at the largest int32_t
    // while the hundredths are kept.
    const Case cases[] = {
        {"1.99", "USD", 1, "USD 1.99"},
        {"1.99", "USD", 0, "1.99"},
        {"$4.99", nullptr, 1, "4.99"},
        {"0,79 EUR", "EUR", 1, "EUR 0.79"},
        {"1,234.50", "", 1, "1234.50"},
        {"12", "GBP", 1, "GBP 12.00"},
        {"1.999", nullptr, 0, "10.99"},
        {"free", nullptr, 0, "0.00"},
        {nullptr, "USD", 1, "USD 0.00"},
        {"99999999999999999999.99", nullptr, 0, "2147483647.99"},
    };
    for (const Case& c : cases)
    {
        FakeItem item(c.price, c.currency);
        AsciiString out;
        SetTextFromItem(out, &item, c.withCurrency, nullptr);
        EXPECT_EQ(Text(out), c.expected) << (c.price ? c.price : "null");
    }

    AsciiString out("old");
    // No item means no currency either, even with the currency flag set.
    SetTextFromItem(out, nullptr, 1, nullptr);
    EXPECT_EQ(Text(out), "0.00");

    FakeItem item("1.00", "USD");
    FakePriceSource source("2.50");
    SetTextFromItem(out, &item, 1, &source);
    EXPECT_EQ(source.seen, "1.00");
    EXPECT_EQ(Text(out), "USD 2.50");
    // A source that returns null makes the price zero; the item's own 1.00 is not used instead.
    FakePriceSource none(nullptr);
    SetTextFromItem(out, &item, 1, &none);
    EXPECT_EQ(Text(out), "USD 0.00");

    // 60 and 55 hundredths make 115, so one whole unit has to carry over: 1.15.
    PriceAmount sum;
    sum.AddText("0.60");
    sum.AddText("0.55");
    sum.Format(out, nullptr);
    EXPECT_EQ(Text(out), "1.15");
}

TEST(TextHelpers, TextureByBaseNameOfNothingIsNull)
{
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    LoadTextureByBaseName(texture, nullptr);
    EXPECT_FALSE(texture);
    // Names of any length: no fixed buffer to overrun.
    const std::string longName(300, 'n');
    LoadTextureByBaseName(texture, longName.c_str());
    EXPECT_FALSE(texture);
}
