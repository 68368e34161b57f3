/*
 * Tests small text helpers that do not depend on one another: a UTF-8 decoder, a growing text
 * buffer, the conversion of printf formats to numbered placeholders, number formatting, and the
 * parsing and comparing of version numbers. Tables pair each input with its result and, where it
 * matters, with how much was consumed or what remains after a failure.
 */
#include "Core/Strings/StringFormatHelper.h"
#include "Core/Strings/TextBuffer.h"
#include "Core/Strings/Utf8.h"
#include "Core/VersionNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace Pelvane;

// Any malformed or disallowed sequence yields U+FFFD. A complete one is consumed whole, even when
// its value is refused, while a broken one gives up only the bytes before the one that does not
// fit. For C3 A9 the payload bits are 3 and 0x29, and (3 << 6) + 0x29 = 0xE9.
TEST(Utf8DecodeNext, DecodesAndReplacesBadSequences)
{
    struct Case
    {
        const char* bytes;
        uint32_t expected;
        int consumed;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xF4\x90\x80\x80", 0xFFFD, 4},         // above U+10FFFF
        {"\xF7\xBF\xBF\xBF", 0xFFFD, 4},         // 0x1FFFFF
        {"\xF8\x88\x80\x80\x80", 0xFFFD, 5},     // five-byte form
        {"\xFC\x84\x80\x80\x80\x80", 0xFFFD, 6}, // six-byte form
        {"\xC0\x80", 0xFFFD, 2},                 // overlong
        {"\xE0\x80\xAF", 0xFFFD, 3},             // overlong
        {"\xED\xA0\x80", 0xFFFD, 3},             // surrogate
        {"\xEF\xBF\xBE", 0xFFFD, 3},             // U+FFFE
        {"\xC3\x41", 0xFFFD, 1},                 // cut short: the 'A' is decoded next
        {"\x80", 0xFFFD, 1},
        {"\xFF", 0xFFFD, 1},
        {"\xE2\x82", 0, 2},                      // NUL inside a sequence
        {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        const char* cursor = c.bytes;
        EXPECT_EQ(Utf8DecodeNext(&cursor), c.expected) << testing::PrintToString(std::string(c.bytes));
        // At a NUL the cursor stays on it, so the empty text consumes 0 and a sequence cut by the
        // terminator consumes 2. A loop that ends on 0 thus does not run past the text.
        EXPECT_EQ(cursor - c.bytes, c.consumed) << testing::PrintToString(std::string(c.bytes));
    }
    const char* cursor = "\xC3\x41";
    Utf8DecodeNext(&cursor);
    EXPECT_EQ(Utf8DecodeNext(&cursor), uint32_t('A'));
}

TEST(TextBuffer, GrowsByHalfAgainAndChainsAppends)
{
    TextBuffer buffer(1);
    buffer.Append("0123456789");
    // Ten characters and a NUL need 11 bytes; the rest is room for later appends.
    EXPECT_EQ(buffer.GetCapacity(), 17u);
    EXPECT_STREQ(buffer.CStr(), "0123456789");

    buffer.Clear();
    EXPECT_STREQ(buffer.CStr(), "");
    // Clear empties the text but keeps the memory for reuse.
    EXPECT_EQ(buffer.GetCapacity(), 17u);

    // A typed pointer selects the text overload, which writes NULL for a null pointer instead of
    // skipping it.
    const char* none = nullptr;
    buffer.Append("n=").AppendUnsigned(4294967296ul).AppendChar(' ').AppendBool(true).AppendChar(' ')
        .Append(none).Append(AsciiString(" end"));
    EXPECT_STREQ(buffer.CStr(), "n=4294967296 true NULL end");
    EXPECT_TRUE(buffer.ToAsciiString() == "n=4294967296 true NULL end");
}

// Flags, width, precision and length modifiers are dropped. A '*' uses up an argument of its own,
// so "%*d" turns into "{1}" with argument 0 as the width, and the count returned is 2. Unknown or
// unfinished conversions stay as written and count for nothing.
TEST(StringFormatHelper, ConvertsPrintfFormats)
{
    struct Case
    {
        const char* format;
        const char* expected;
        uint32_t arguments;
    };
    const Case cases[] = {
        {"%d of %s", "{0} of {1}", 2},
        {"%*d", "{1}", 2},
        {"%.*f", "{1}", 2},
        {"%-08.3lf|%llu|%hhx", "{0}|{1}|{2}", 3},
        {"100%%", "100%", 0},
        {"%q", "%q", 0},
        {"%5", "%5", 0},
        {"end %", "end %", 0},
    };
    for (const Case& c : cases)
    {
        std::string out = "stale";
        EXPECT_EQ(StringFormatHelper::ConvertPrintfFormat(c.format, out), c.arguments) << c.format;
        EXPECT_EQ(out, c.expected) << c.format;
    }
}

TEST(StringFormatHelper, AppendsNumbersAndTexts)
{
    AsciiString out;
    StringFormatHelper::UnsignedFormatter::Append(out, 0);
    out.AppendChar(' ');
    StringFormatHelper::UnsignedFormatter::Append(out, 4294967295u);
    out.AppendChar(' ');
    StringFormatHelper::IntFormatter<int>::Append(out, -42);
    out.AppendChar(' ');
    // INT_MIN has no positive counterpart in int, so plain negation before printing the digits
    // would overflow.
    StringFormatHelper::IntFormatter<int>::Append(out, INT_MIN);
    out.AppendChar(' ');
    // A null text prints the whole marker, whatever the length given; the zero length on the next
    // call adds nothing.
    StringFormatHelper::AppendString(out, nullptr, 2);
    StringFormatHelper::AppendString(out, "abc", 0);
    StringFormatHelper::AppendString(out, "abc", 2);
    EXPECT_STREQ(out.CStr(), "0 4294967295 -42 -2147483648 <NULL>ab");
}

// Missing parts are 0, empty ones are skipped, and a fifth is ignored. A number in brackets is the
// revision and is accepted after three parts only. On failure the parts already finished keep
// their values, but the number being read is not stored: "1.2 (3)" leaves 1.0.0.0.
TEST(VersionNumber, ParsesDottedAndBracketedForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t major, minor, build, revision;
    };
    const Case cases[] = {
        {"2.1", true, 2, 1, 0, 0},
        {"1.2.3.4.5", true, 1, 2, 3, 4},
        {"1..2", true, 1, 2, 0, 0},
        {" 1.2.3 (45)", true, 1, 2, 3, 45},
        {"1.2.3(45)", true, 1, 2, 3, 45},
        {"1 .2\t", true, 1, 2, 0, 0},
        {"1.2 (3)", false, 1, 0, 0, 0},
        {"1.2.3 (4", false, 1, 2, 3, 0},
        {"1.2 3", false, 1, 0, 0, 0},
        {"1.x", false, 1, 0, 0, 0},
        {"99999999999", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        VersionNumber v;
        // A value that no row expects, to show that Parse resets the result even when it fails.
        v.major = 77;
        EXPECT_EQ(VersionNumber::Parse(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
    }
    VersionNumber v;
    EXPECT_FALSE(VersionNumber::Parse(nullptr, v));
}

// The first part that differs decides, so a build of 1 outweighs the largest revision. The row
// with INT32_MIN and INT32_MAX would come out wrong if the parts were compared by a subtraction
// that wraps.
TEST(VersionNumber, ComparesPartByPartAsSignedNumbers)
{
    struct Case
    {
        VersionNumber a, b;
        int order;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 5}, -1},
        {{2, 0, 0, 0}, {1, 9, 9, 9}, 1},
        {{1, -1, 0, 0}, {1, 0, 0, 0}, -1},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {{0, 0, 1, 0}, {0, 0, 0, INT32_MAX}, 1},
        {{INT32_MIN, 0, 0, 0}, {INT32_MAX, 0, 0, 0}, -1},
        {{}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a.Compare(c.b), c.order);
        // Swapping the two sides must reverse the sign.
        EXPECT_EQ(c.b.Compare(c.a), -c.order);
        EXPECT_EQ(c.a.IsGreaterThan(c.b), c.order == 1);
        EXPECT_EQ(c.b.IsGreaterThan(c.a), c.order == -1);
    }
}
