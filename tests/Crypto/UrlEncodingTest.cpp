/*
 * Pins down URL encoding and decoding with tables of input and expected text, then joins the two
 * in a round trip. The table tests reuse one output string, so each call must replace what the
 * last one left. Null input gives empty text both ways.
 */
#include "Crypto/UrlEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace Pelvane;

TEST(UrlEncode, KeepsUnreservedCharactersAndEncodesTheRestInUpperCase)
{
    struct Case
    {
        const char* text;
        int encodeAll;
        int formSpaces;
        const char* expected;
    };
    // encodeAll decides about = and &: with 0 they stay, with 1 a=1&b=2 becomes a%3D1%26b%3D2.
    // formSpaces picks + over %20 for a space.
    const Case cases[] = {
        {" ", 0, 1, "+"},
        {" ", 0, 0, "%20"},
        {"~", 0, 0, "%7E"},
        {"a=1&b=2", 0, 0, "a=1&b=2"},
        {"a=1&b=2", 1, 0, "a%3D1%26b%3D2"},
        {"Az09-.*_", 1, 1, "Az09-.*_"},
        {"/:?#+%", 0, 0, "%2F%3A%3F%23%2B%25"},
        {"\xc3\xa9", 0, 0, "%C3%A9"},
        {"", 0, 0, ""},
    };
    std::string out = "stale";
    for (const Case& c : cases)
        EXPECT_STREQ(UrlEncode(c.text, out, c.encodeAll, c.formSpaces), c.expected) << c.text;
    EXPECT_STREQ(UrlEncode(nullptr, out, 0, 0), "");
}

TEST(UrlDecode, DecodesBothCasesOfHexAndKeepsReservedAndNonAsciiBytes)
{
    // A % without two hex digits after it stays, and decoding resumes at the next character, so
    // %%41 gives %A.
    const std::pair<const char*, std::string> cases[] = {
        {"%4a", "J"},
        {"%4A", "J"},
        {"a+b", "a b"},
        {"%c3%A9", "\xc3\xa9"},
        {"http://x.org/p?q=1&r=%2F", "http://x.org/p?q=1&r=/"},
        {"caf\xc3\xa9~!$'()", "caf\xc3\xa9~!$'()"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},
        {"a%00b", std::string("a\0b", 3)},
    };
    std::string out;
    for (const auto& [text, expected] : cases)
    {
        // The check reads out, not the returned C string, because a%00b decodes to three bytes
        // with a zero in the middle.
        UrlDecode(text, out);
        EXPECT_EQ(out, expected) << text;
    }
}

TEST(UrlDecode, AnEmptyTextLeavesNothingBehindFromAnEarlierCall)
{
    std::string out = "earlier result";
    EXPECT_STREQ(UrlDecode("", out), "");
    EXPECT_TRUE(out.empty());
    out = "earlier result";
    EXPECT_STREQ(UrlDecode(nullptr, out), "");
}

TEST(UrlDecode, UndoesUrlEncodeForEveryByte)
{
    std::string all;
    // Zero is left out because c_str() would end the input there.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    for (int encodeAll : {0, 1})
    {
        for (int formSpaces : {0, 1})
        {
            std::string encoded;
            std::string decoded;
            UrlEncode(all.c_str(), encoded, encodeAll, formSpaces);
            UrlDecode(encoded.c_str(), decoded);
            EXPECT_EQ(decoded, all) << encodeAll << formSpaces;
        }
    }
}
