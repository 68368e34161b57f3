/*
 * Covers the free string functions that work on plain C strings: comparison, list lookup, bounded
 * printing, integer parsing and path joining. Most tests run a table of inputs through one
 * function, and many rows sit at a limit, such as an empty text, a missing item or a number just
 * out of range. Functions that write to a caller's buffer are checked for both the text and the
 * returned length.
 */
#include "Core/Log.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Strings/StringUtils.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Pelvane;

TEST(StringUtils, CompareReadsBytesAsSignedAndFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(StrCompare("abc", "abc"), 0);
    EXPECT_EQ(StrCompare("ab", "abc"), -1);
    EXPECT_EQ(StrCompare("b", "a"), 1);
    // 0x80 is negative as a signed char, so it orders before 'a'.
    EXPECT_EQ(StrCompare("\x80", "a"), -1);
    // 'A' (0x41) sorts before 'a' (0x61) while case counts. The call without case folds both sides
    // first, so "ABD" against "abc" is decided by 'd' and 'c'.
    EXPECT_EQ(StrCompare("Abc", "abc"), -1);
    EXPECT_EQ(StrCompareNoCase("Abc", "aBC"), 0);
    EXPECT_EQ(StrCompareNoCase("ABD", "abc"), 1);
    EXPECT_NE(StrCompareNoCase("\xC0", "\xE0"), 0);

    char text[] = "MiXeD\xC0";
    StrToLowerInPlace(text);
    EXPECT_STREQ(text, "mixed\xC0");
    StrToLowerInPlace(nullptr);
}

// A match must begin at the start of the list or after a separator, and end at a separator or the
// end of the list. "bc" in "abc,d" ends correctly but begins inside an element. In "ab,abc" the
// search has to go on past the first element. An empty item matches nothing.
TEST(StringUtils, ListContainsMatchesWholeElementsOnly)
{
    struct Case
    {
        const char* list;
        const char* item;
        bool expected;
    };
    const Case cases[] = {
        {"ab,abc", "abc", true},
        {"abc,d", "ab", false},
        {"abc,d", "d", true},
        {"abc,d", "bc", false},
        {"abc", "abc", true},
        {"a,,b", "b", true},
        {"", "a", false},
        {"a", "", false},
        {"Abc", "abc", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StrListContains(c.list, c.item, ','), c.expected) << c.list << " / " << c.item;
    }
    EXPECT_TRUE(StrListContains("x;y", "y", ';'));
}

TEST(StringUtils, PrintfCutsAtTheBufferAndReportsTheFullLength)
{
    char buffer[64];
    // The fill leaves no NUL in the buffer, so the length measured below depends on the terminator
    // StrPrintf writes.
    std::memset(buffer, 'z', sizeof(buffer));
    const std::string longText(100, 'q');
    const int count = StrPrintf(buffer, sizeof(buffer), "%s!", longText.c_str());
    // The result counts the full text, 100 letters and the '!', although only 63 characters and a
    // NUL fit. A result equal to or above the buffer size therefore tells the caller that text was
    // cut.
    EXPECT_EQ(count, 101);
    EXPECT_EQ(std::strlen(buffer), 63u);
    EXPECT_EQ(buffer[62], 'q');

    char small[8];
    EXPECT_EQ(StrPrintf(small, sizeof(small), "%d", 42), 2);
    EXPECT_STREQ(small, "42");
}

// The end offset shows where parsing stopped. A number out of range still has all its digits
// consumed, so the caller goes on after it: 18446744073709551617 is 2^64 + 1 and would wrap to 1,
// yet it gives INT64_MAX with offset 20. A lone "-" is consumed as a sign and gives 0.
TEST(StringUtils, ToInt64ParsesAndSaturatesInsteadOfWrapping)
{
    struct Case
    {
        const char* text;
        int64_t expected;
        unsigned endOffset;
    };
    const Case cases[] = {
        {"  -5000000000", -5000000000LL, 13},
        {"+12x", 12, 3},
        {"\t 7", 7, 3},
        {"", 0, 0},
        {"-", 0, 1},
        {"x1", 0, 0},
        {"9223372036854775807", INT64_MAX, 19},
        {"-9223372036854775808", INT64_MIN, 20},
        // One past the range, and far past it, saturate rather than wrap.
        {"9223372036854775808", INT64_MAX, 19},
        {"-9223372036854775809", INT64_MIN, 20},
        {"18446744073709551617", INT64_MAX, 20},
        {"-99999999999999999999999", INT64_MIN, 24},
    };
    for (const Case& c : cases)
    {
        const char* end = nullptr;
        EXPECT_EQ(StrToInt64(c.text, &end), c.expected) << c.text;
        EXPECT_EQ(unsigned(end - c.text), c.endOffset) << c.text;
    }
    EXPECT_EQ(StrToInt64(nullptr), 0);

    // As atoi reads: any leading white space, line breaks included.
    EXPECT_EQ(ParseLeadingInteger("\n\r\v\f 42"), 42);
    EXPECT_EQ(ParseLeadingInteger(" -7x"), -7);
    EXPECT_EQ(ParseLeadingInteger("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(ParseLeadingInteger("x1"), 0);
    EXPECT_EQ(ParseLeadingInteger(nullptr), 0);
}

// Backslashes become slashes, repeated ones merge, and those at either end are dropped, so
// "/root/" loses its leading slash as well. Dot elements are kept, not resolved. A null part
// counts as empty, and an empty part adds no separator.
TEST(StringUtils, JoinPathNormalisesSeparatorsAndKeepsDots)
{
    struct Case
    {
        const char* dir;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"a\\b//", "/c.zip", "a/b/c.zip"},
        {"/root/", "file", "root/file"},
        {"", "x//y\\", "x/y"},
        {"a/./..", "../b", "a/./../../b"},
        {nullptr, "n", "n"},
        {"d", nullptr, "d"},
        {"//", "\\", ""},
    };
    for (const Case& c : cases)
    {
        char out[64];
        std::memset(out, 'z', sizeof(out));
        // The returned length leaves out the NUL. Both forms of JoinPath must build the same path.
        EXPECT_EQ(JoinPath(c.dir, c.name, out, sizeof(out)), int(std::strlen(c.expected)));
        EXPECT_STREQ(out, c.expected);
        EXPECT_STREQ(JoinPath(c.dir, c.name).CStr(), c.expected);
    }
}

TEST(StringUtils, JoinPathRefusesABufferTooSmallRatherThanCuttingThePath)
{
    {
        PelvaneTest::LogCapture capture;
        char out[10];
        std::memset(out, 'z', sizeof(out));
        // "folder/file.txt" needs 16 bytes.
        EXPECT_EQ(JoinPath("folder", "file.txt", out, sizeof(out)), -1);
        // On failure the buffer holds an empty string instead of a cut path, which could name a
        // different file.
        EXPECT_STREQ(out, "");
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
        // An exact fit (length + NUL) succeeds.
        char exact[16];
        EXPECT_EQ(JoinPath("folder", "file.txt", exact, sizeof(exact)), 15);
        EXPECT_STREQ(exact, "folder/file.txt");
        EXPECT_EQ(JoinPath("a", "b", nullptr, 0), -1);
    }

    // The string form has no limit.
    const std::string longName(300, 'n');
    // 3 for "dir", 1 for the separator and 300 for the name.
    EXPECT_EQ(JoinPath("dir", longName.c_str()).Length(), 304u);
}
