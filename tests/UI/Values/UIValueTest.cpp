/*
 * Pins the text forms of UI property values in both directions. The Parse functions report no
 * error: they read as far as the text makes sense and fill the rest with the type's default, also
 * for null where that is tested. The Format functions replace the contents of a string the caller
 * supplies, and several tests feed that text back to the parser to prove the round trip. The last
 * tests cover the ids and names of property types and the lerp type names.
 */
#include "UI/Values/UIValue.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using KestUI::UIRotation;
using KestUI::UIValue;
using Pelvane::AsciiString;
using Pelvane::Colour;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

// The string starts out filled, so a FormatFloat that appended would show up as "stale1.5". The
// returned copy outlives the local string and compares by content.
std::string FloatText(float value)
{
    AsciiString out("stale");
    UIValue::FormatFloat(out, value);
    return out.CStr();
}

// Compares exactly, which suits the table because its expected values are representable as floats;
// the text names the failing row.
void ExpectVector3(const Vector3& v, float x, float y, float z, const char* text)
{
    EXPECT_EQ(v.x, x) << text;
    EXPECT_EQ(v.y, y) << text;
    EXPECT_EQ(v.z, z) << text;
}

} // namespace

TEST(UIValueTest, BoolIsTrueOnlyForTrueInAnyLetterCase)
{
    // Letter case is ignored but blanks are not trimmed, and other common spellings of true, such
    // as "1" and "yes", read as false.
    const struct
    {
        const char* text;
        bool value;
    } cases[] = {
        {"True", true},   {"true", true},  {"TRUE", true},  {"tRUe", true},    {" True", false}, {"True ", false},
        {"1", false},     {"yes", false},  {"", false},     {nullptr, false},  {"Tru", false},   {"False", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIValue::ParseBool(c.text), c.value) << (c.text != nullptr ? c.text : "(null)");

    AsciiString out;
    UIValue::FormatBool(out, true);
    EXPECT_STREQ(out.CStr(), "True");
    UIValue::FormatBool(out, false);
    EXPECT_STREQ(out.CStr(), "False");
}

TEST(UIValueTest, Vector3ReadsByTheNumberOfCommas)
{
    // The comma count picks the reader before any number is read. "5.7" has none and goes through
    // an integer scan, giving 5, while "1.5,2" keeps its fraction. A fourth number is ignored.
    const struct
    {
        const char* text;
        float x, y, z;
    } cases[] = {
        {"5.7", 5, 0, 0},          // no comma: the leading integer only
        {" -3abc", -3, 0, 0},      //
        {"abc", 0, 0, 0},          //
        {"1.5,2", 1.5f, 2, 0},     // one comma: x and y
        {"1,2,3", 1, 2, 3},        // two or more: x, y and z
        {"1, 2.5, -4", 1, 2.5f, -4},
        {"1,2,3,4", 1, 2, 3},      //
        {"1,abc,3", 1, 0, 0},      // the scan stops at the first unread number
        {"", 0, 0, 0},             //
        {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases)
        ExpectVector3(UIValue::ParseVector3(c.text), c.x, c.y, c.z, c.text != nullptr ? c.text : "(null)");
}

TEST(UIValueTest, ComponentsATextLeavesUnreadTakeTheTypeDefault)
{
    EXPECT_EQ(UIValue::ParseFloat("abc"), 0.0f);
    EXPECT_EQ(UIValue::ParseInt("x12"), 0);
    EXPECT_EQ(UIValue::ParseUnsigned("-"), 0u);

    const Vector2 v2 = UIValue::ParseVector2("1");
    EXPECT_EQ(v2.x, 1.0f);
    EXPECT_EQ(v2.y, 0.0f);
    // A semicolon is no separator, so the scan ends after the 1 and y keeps its default.
    const Vector2 v2b = UIValue::ParseVector2("1;2");
    EXPECT_EQ(v2b.x, 1.0f);
    EXPECT_EQ(v2b.y, 0.0f);

    const UIRotation rotation = UIValue::ParseRotation("10,20");
    EXPECT_EQ(rotation, (UIRotation{10, 20, 0}));

    // A colour's unread bytes stay opaque white's.
    const Colour colour = UIValue::ParseColour("10,20");
    EXPECT_EQ(colour.r, 10);
    EXPECT_EQ(colour.g, 20);
    EXPECT_EQ(colour.b, 255);
    EXPECT_EQ(colour.a, 255);
    EXPECT_EQ(UIValue::ParseColour("red"), Colour::FromPacked(0xFFFFFFFFu));
    EXPECT_EQ(UIValue::ParseColour(""), Colour::FromPacked(0xFFFFFFFFu));
}

TEST(UIValueTest, ColourTextIsRedGreenBlueAlphaKeepingEachNumbersLowByte)
{
    // 300 keeps its low byte, 300 - 256 = 44, and is not clamped to 255.
    const Colour wrapped = UIValue::ParseColour("300,0,0,255");
    EXPECT_EQ(wrapped.r, 44);
    EXPECT_EQ(wrapped.a, 255);
    // -1 has the low byte 255. The blank ahead of 2 is skipped, but the one after it stands where
    // a comma must follow, so the 3 is never read and blue keeps its default.
    const Colour negative = UIValue::ParseColour("-1, 2 ,3,4");
    EXPECT_EQ(negative.r, 255);
    EXPECT_EQ(negative.g, 2);
    EXPECT_EQ(negative.b, 255) << "a blank before a comma ends the scan";

    // Stored blue 1, green 2, red 3, alpha 4.
    const Colour stored{1, 2, 3, 4};
    AsciiString out;
    // The members are stored blue first while the text puts red first, so 1,2,3,4 in memory is
    // written as "3,2,1,4". Parsing has to swap them back for the round trip to hold.
    UIValue::FormatColour(out, stored);
    EXPECT_STREQ(out.CStr(), "3,2,1,4");
    EXPECT_EQ(UIValue::ParseColour(out.CStr()), stored);
    UIValue::FormatColour(out, UIValue::DefaultColour());
    EXPECT_STREQ(out.CStr(), "255,255,255,255");
}

TEST(UIValueTest, FloatsAreWrittenWithFiveDecimalsAndTrimmed)
{
    // Rounding to five decimals comes before trimming: 0.000006 becomes 0.00001, while 0.000001
    // becomes 0.00000 and then "0". Negative zero keeps its sign, and large values are written out
    // in full without an exponent.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {2.0f, "2"},
        {100.0f, "100"},
        {0.125f, "0.125"},
        {1.234567f, "1.23457"},
        {0.000001f, "0"},
        {-0.0f, "-0"},
        {-2.25f, "-2.25"},
        {0.000006f, "0.00001"},
        {1e30f, "1000000015047466219876688855040"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatText(c.value), c.text) << c.value;
}

TEST(UIValueTest, TrimmedFloatTextIsCutAt63CharactersBeforeTrimming)
{
    AsciiString out;
    // 39 digits, the point and 30 decimals: cut inside the decimals, which
    // are all zeros, so only the integer part remains.
    UIValue::FormatFloatTrimmed(out, -3.4e38f, 30);
    EXPECT_STREQ(out.CStr(), "-339999995214436424907732413799364296704");
    // The float nearest to a third has exactly 25 decimals. The cut at 63 characters falls in the
    // zeros after them, so no digit is lost.
    UIValue::FormatFloatTrimmed(out, 1.0f / 3.0f, 200);
    EXPECT_STREQ(out.CStr(), "0.3333333432674407958984375");
    // 2.5 is an exact tie between 2 and 3 and goes to the even neighbour, 2.
    UIValue::FormatFloatTrimmed(out, 2.5f, 0);
    EXPECT_STREQ(out.CStr(), "2");

    // Zeros are removed only behind a decimal point, so "100" stays whole, and a point left bare
    // goes too: "0.000" becomes "0".
    const struct
    {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"100", "100"}, {"10.500", "10.5"}, {"0.000", "0"}, {"-0.00000", "-0"}, {"nan", "nan"}, {"", ""},
    };
    for (const auto& c : cases)
    {
        // TrimTrailingZeros shortens the text in place and returns the new length, so it needs a
        // writable copy rather than the literal.
        char text[16];
        std::snprintf(text, sizeof(text), "%s", c.text);
        EXPECT_EQ(UIValue::TrimTrailingZeros(text), std::strlen(c.trimmed)) << c.text;
        EXPECT_STREQ(text, c.trimmed);
    }
}

TEST(UIValueTest, VectorsAndRotationsAreCommaSeparatedFloats)
{
    AsciiString out;
    UIValue::FormatVector2(out, Vector2{1, 0.5f});
    EXPECT_STREQ(out.CStr(), "1,0.5");
    UIValue::FormatVector3(out, Vector3{0, -2.25f, 10});
    EXPECT_STREQ(out.CStr(), "0,-2.25,10");
    UIValue::FormatRotation(out, UIRotation{90, 0.5f, -180});
    EXPECT_STREQ(out.CStr(), "90,0.5,-180");
    // Reads back the text just written; the values are exact in five decimals, so nothing is lost
    // on the way.
    EXPECT_EQ(UIValue::ParseRotation(out.CStr()), (UIRotation{90, 0.5f, -180}));
    const Vector2 v = UIValue::ParseVector2(" 1.25, -7");
    EXPECT_EQ(v.x, 1.25f);
    EXPECT_EQ(v.y, -7.0f);
}

TEST(UIValueTest, NumbersReadAsTheScannerReadsThem)
{
    // Reading stops at the first character that cannot continue the number, so "1,5" gives 1 and
    // "0.5abc" gives 0.5. Hexadecimal is accepted, but a bare "0x" gives 0. Values too large for a
    // float become infinity with their sign, and 1e-50 becomes 0.
    const struct
    {
        const char* text;
        float value;
    } floats[] = {
        {"1.5", 1.5f},   {" \t2.5", 2.5f}, {"+3", 3.0f},    {"-0.25", -0.25f},  {"1e3", 1000.0f},
        {"0.5abc", 0.5f}, {"1,5", 1.0f},   {"0x10", 16.0f}, {"0x", 0.0f},       {"--1", 0.0f},
        {"1e-50", 0.0f}, {".5", 0.5f},    {"-inf", -std::numeric_limits<float>::infinity()},
        {"1e40", std::numeric_limits<float>::infinity()},   {"-1e400", -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : floats)
        EXPECT_EQ(UIValue::ParseFloat(c.text), c.value) << c.text;
    // Stands apart from the table because NaN never compares equal, not even to itself.
    EXPECT_TRUE(std::isnan(UIValue::ParseFloat("nan")));

    // Values beyond the range stop at its ends and do not wrap: 2147483648 gives 2147483647. The
    // minimum is written as a subtraction because 2147483648 does not fit in an int.
    const struct
    {
        const char* text;
        int32_t value;
    } ints[] = {
        {"42", 42},   {" -7", -7},   {"+5", 5},  {"12abc", 12}, {"3.9", 3},
        {"2147483648", 2147483647},  {"-2147483649", -2147483647 - 1}, {"", 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(UIValue::ParseInt(c.text), c.value) << c.text;

    // Two routes lead to the maximum: 4294967296 is too large and saturates, while -1 wraps
    // around.
    const struct
    {
        const char* text;
        uint32_t value;
    } unsigneds[] = {
        {"4294967295", 4294967295u}, {"4294967296", 4294967295u}, {"-1", 4294967295u}, {"17", 17u}, {nullptr, 0u},
    };
    for (const auto& c : unsigneds)
        EXPECT_EQ(UIValue::ParseUnsigned(c.text), c.value) << (c.text != nullptr ? c.text : "(null)");

    AsciiString out;
    UIValue::FormatInt(out, -2147483647 - 1);
    EXPECT_STREQ(out.CStr(), "-2147483648");
}

TEST(UIValueTest, TextFormsIgnoreADecimalCommaLocale)
{
    // Must live to the end of the test: its destructor puts LC_NUMERIC back to "C", also when the
    // test skips, so later tests see the usual decimal point.
    PelvaneTest::CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "no decimal-comma locale available";
    // A scan that followed the locale would stop at the point and give 1, and a print that
    // followed it would give "1,5", whose comma would read as a separator between components.
    EXPECT_EQ(UIValue::ParseFloat("1.5"), 1.5f);
    EXPECT_EQ(FloatText(1.5f), "1.5");
    const Vector2 v = UIValue::ParseVector2("1.5,2.25");
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 2.25f);
    AsciiString out;
    UIValue::FormatVector3(out, Vector3{0.5f, -1.75f, 3});
    EXPECT_STREQ(out.CStr(), "0.5,-1.75,3");
}

TEST(UIValueTest, TypeIdsAndNames)
{
    const char* const names[] = {"bool", "string", "vector3", "vector2", "float", "rotation", "int", "colour"};
    std::vector<uint32_t> visited;
    // NextPropertyType advances the id in place and ends the walk by setting UIPT_Invalid. Ids
    // start at 1, hence the id - 1 when indexing the names.
    for (uint32_t id = 1; id != KestUI::UIPT_Invalid; UIValue::NextPropertyType(id))
    {
        // Ends the test if the walk never reaches UIPT_Invalid, which would otherwise loop without
        // end.
        ASSERT_LE(visited.size(), 8u);
        visited.push_back(id);
        EXPECT_STREQ(UIValue::TypeName(id), names[id - 1]);
        EXPECT_EQ(UIValue::PropertyTypeFromName(names[id - 1]), id);
        EXPECT_EQ(UIValue::PropertyTypeFromName(("UIPT_" + std::string(names[id - 1])).c_str()), id);
    }
    EXPECT_EQ(visited, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Ids outside 1 to 8 must not step into the valid range: plain addition would turn 0 into 1.
    for (uint32_t id : {0u, 9u, 255u, 0xFFFFFFFFu})
    {
        EXPECT_STREQ(UIValue::TypeName(id), "Invalid");
        uint32_t next = id;
        UIValue::NextPropertyType(next);
        EXPECT_EQ(next, KestUI::UIPT_Invalid);
    }
    // Names must match exactly, with or without the UIPT_ prefix; a capital letter or a trailing
    // blank is enough to fail.
    for (const char* name : {"Float", "UIPT_Float", "float ", "", "Invalid", "UIPT_Invalid"})
        EXPECT_EQ(UIValue::PropertyTypeFromName(name), KestUI::UIPT_Invalid) << name;
    EXPECT_EQ(UIValue::PropertyTypeFromName(nullptr), KestUI::UIPT_Invalid);

    EXPECT_EQ(UIValue::TypeIdBool(), 1u);
    EXPECT_EQ(UIValue::TypeIdColour(), 8u);
}

TEST(UIValueTest, DefaultsAndEmptyTexts)
{
    EXPECT_FALSE(UIValue::DefaultBool());
    EXPECT_TRUE(UIValue::DefaultString().IsEmpty());
    EXPECT_EQ(UIValue::DefaultColour().GetPacked(), 0xFFFFFFFFu);
    EXPECT_EQ(UIValue::DefaultUnsigned(), 0u);
    EXPECT_TRUE(UIValue::ParseString(nullptr).IsEmpty());
    // Strings pass through unchanged, outer blanks included.
    EXPECT_STREQ(UIValue::ParseString(" as is ").CStr(), " as is ");
    EXPECT_EQ(UIValue::ParseRotation(nullptr), UIValue::DefaultRotation());

    AsciiString out;
    // Id 4 and its name convert both ways. An id without a name is written as "Invalid", whereas
    // an unknown name reads as -1, and letter case counts.
    UIValue::FormatLerpType(out, 4);
    EXPECT_STREQ(out.CStr(), "EaseOutEaseIn");
    UIValue::FormatLerpType(out, 39);
    EXPECT_STREQ(out.CStr(), "Invalid");
    EXPECT_EQ(UIValue::ParseLerpType("EaseOutEaseIn"), 4);
    EXPECT_EQ(UIValue::ParseLerpType("easeouteasein"), -1);
}
