/*
 * Checks how LaunchParams turns a launch URL or a set of push options into an ordered list of key
 * and value texts. Both parsers put a "method" pair first, and keys may repeat. That makes the
 * order matter afterwards: Get and Set work on the first pair with a key, while ToJson writes the
 * last one.
 */
#include "Game/Session/Core/LaunchParams.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using Pelvane::AsciiString;

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the pairs in order, repeats included, into standard strings that gtest can compare and
// print.
Pairs PairsOf(const LaunchParams& params)
{
    Pairs out;
    for (const auto& [key, value] : params.GetPairs())
        out.emplace_back(key.CStr(), value.CStr());
    return out;
}

} // namespace

TEST(LaunchParams, UrlQueriesReadKeyThenValueWithTheLastCharacterEndingThePair)
{
    struct Case
    {
        const char* url;
        Pairs expected;
    };
    // A value is stored when an '&' or the end of the text closes it, but an empty one only before
    // an '&': "a=&b=2" keeps an empty a, while a closing "b=" is dropped. A key runs up to '='
    // alone, so "x&y=3" has the key "x&y".
    const Case cases[] = {
        {"a=1", {{"method", "url"}, {"a", "1"}}},
        {"scheme://open", {{"method", "url"}}},
        {"scheme://open?", {{"method", "url"}}},
        {"scheme://open?a=1&b=2", {{"method", "url"}, {"a", "1"}, {"b", "2"}}},
        {"s://o?a=1&b=", {{"method", "url"}, {"a", "1"}}},
        {"s://o?a=1&b", {{"method", "url"}, {"a", "1"}}},
        {"s://o?x&y=3", {{"method", "url"}, {"x&y", "3"}}},
        {"s://o?a=1&", {{"method", "url"}, {"a", "1"}}},
        // Only the first '?' splits; a later one, and '=' inside a value, are text.
        {"s://o?a=b=c?d&e=", {{"method", "url"}, {"a", "b=c?d"}}},
        {"s://o?a=&b=2", {{"method", "url"}, {"a", ""}, {"b", "2"}}},
        {"s://o?a=%41+b", {{"method", "url"}, {"a", "%41+b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PairsOf(LaunchParams::ParseUrl(c.url, true)), c.expected) << c.url;

    EXPECT_TRUE(LaunchParams::ParseUrl(nullptr, true).IsEmpty()) << "no URL, not even the method pair";
    // With false, %41 becomes "A" and '+' a space; with true, as in the cases above, both stay as
    // written.
    EXPECT_EQ(PairsOf(LaunchParams::ParseUrl("s://o?a=%41+b%26c=1", false)),
              (Pairs{{"method", "url"}, {"a", "A b"}, {"c", "1"}}))
        << "the whole text is decoded before it is read, so an encoded '&' splits as well";

    // The 8 characters in front push the text past the limit. Unlike a null URL, it still gets its
    // method pair.
    const std::string longUrl = "s://o?a=" + std::string(LaunchParams::kMaxUrlLength, 'x');
    EXPECT_EQ(PairsOf(LaunchParams::ParseUrl(longUrl.c_str(), true)), (Pairs{{"method", "url"}}))
        << "an over-long URL is not read";
}

TEST(LaunchParams, PushOptionsGiveTheirPairsInOptionOrder)
{
    struct Case
    {
        std::map<long, AsciiString> options;
        Pairs expected;
    };
    // The map sorts by option number, so option 2 yields its pair before option 4 although it is
    // written after it. Option 9 adds nothing.
    const Case cases[] = {
        {{{1, AsciiString("gArcade")}}, {{"method", "push"}, {"type", "startGame"}, {"gameMode", "arcade"}}},
        {{{1, AsciiString("gZen")}}, {{"method", "push"}, {"type", "startGame"}, {"gameMode", "zen"}}},
        {{{1, AsciiString("iapScreen")}},
         {{"method", "push"}, {"type", "openScreen"}, {"targetScreen", "iapScreen"}}},
        {{{4, AsciiString("50202")}, {2, AsciiString("40001")}},
         {{"method", "push"},
          {"targetItem", "40001"},
          {"type", "inventoryGift"},
          {"value", "50202"},
          {"animation", "awardPeaches"}}},
        {{{3, AsciiString("25")}, {9, AsciiString("x")}},
         {{"method", "push"}, {"type", "currencyGift"}, {"value", "25"}, {"animation", "awardCurrency"}}},
        {{{4, AsciiString("12345")}},
         {{"method", "push"}, {"type", "inventoryGift"}, {"value", "12345"}, {"animation", ""}}},
        {{}, {{"method", "push"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PairsOf(LaunchParams::ParsePush(c.options)), c.expected);
}

TEST(LaunchParams, SetReplacesTheFirstPairAndToJsonKeepsTheLastOfARepeatedKey)
{
    LaunchParams params = LaunchParams::ParseUrl("s://o?k=1&k=2&t=x", true);
    EXPECT_EQ(params.Get(AsciiString("k")), AsciiString("1"));
    EXPECT_TRUE(params.Get(AsciiString("missing")).IsEmpty());
    EXPECT_TRUE(params.Get(AsciiString("K")).IsEmpty()) << "keys are compared exactly";

    std::string json;
    params.ToJson(json);
    EXPECT_EQ(json, "{\"k\":\"2\",\"method\":\"url\",\"t\":\"x\"}\n");

    // Only the first k changes and the later k=2 stays behind it; a key not yet present is added
    // at the end.
    params.Set(AsciiString("k"), AsciiString("3"));
    params.Set(AsciiString("hasOpenedSwag"), AsciiString("true"));
    EXPECT_EQ(PairsOf(params),
              (Pairs{{"method", "url"}, {"k", "3"}, {"k", "2"}, {"t", "x"}, {"hasOpenedSwag", "true"}}));

    LaunchParams quoted;
    quoted.Set(AsciiString("q"), AsciiString("a\"b\\"));
    // The string still holds the earlier JSON, so this also shows that ToJson replaces the text
    // and does not append.
    quoted.ToJson(json);
    EXPECT_EQ(json, "{\"q\":\"a\\\"b\\\\\"}\n") << "values are JSON strings, escaped";
    LaunchParams().ToJson(json);
    EXPECT_EQ(json, "{}\n");
}
