// Remote notification payloads into PushNotificationData records: the keys
// read, the numbered options of "o" with their bounds, the payload text's
// bounds, and the device token's text.
#include "Services/Interfaces/PushPayload.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <array>
#include <map>
#include <string>

using namespace Pelvane;

namespace
{

using OptionMap = std::map<long, std::string>;

// Runs both steps, text to JSON and JSON to record. It returns a value, so it can use EXPECT but
// not ASSERT, which needs a void function.
PushNotificationData Parse(const std::string& text, PushApplicationState state = PushApplicationState::Active)
{
    Json::Value payload;
    EXPECT_TRUE(ReadPushPayload(text.data(), text.size(), payload)) << text;
    PushNotificationData record;
    ParsePushNotification(payload, record, state);
    return record;
}

// Copies into standard types, so that a test can compare the options by value in one step.
OptionMap Options(const PushNotificationData& record)
{
    OptionMap options;
    for (const auto& [id, value] : record.options)
        options[id] = value.CStr();
    return options;
}

} // namespace

TEST(PushPayload, FillsTheRecordFromTheKeysPresent)
{
    struct Case
    {
        std::string payload;
        std::string alert;
        std::string p;
        std::string s;
        OptionMap options;
    };
    // Items of "o" are split at "|,|", and id from value at "||". The id is the leading number:
    // "12ab" gives 12 and "shop" gives 0. A repeated id keeps the later value, "1||a||b" ends its
    // value at "a", and an item without "||" is skipped. The alert, "p" and "o" are taken from
    // text alone, while "s" turns other JSON values into text.
    const Case cases[] = {
        {R"({"aps":{"alert":"Fresh fruit!","badge":1}})", "Fresh fruit!", "", "", {}},
        {R"({"aps":{"alert":"Hi"},"p":"promo7","s":5,"o":"2||store"})", "Hi", "promo7", "5", {{2, "store"}}},
        {R"({"s":"text","o":"1||first|,|1||second"})", "", "", "text", {{1, "second"}}},
        {R"({"o":"shop||x|,|-3||neg|,|12ab||digits"})", "", "", "", {{0, "x"}, {-3, "neg"}, {12, "digits"}}},
        {R"({"o":"1||a||b|,|2|c|,|3|||,|4"})", "", "", "", {{1, "a"}, {3, ""}}},
        {R"({"aps":{"alert":{"body":"not a text"}},"p":7,"o":5,"s":[1,"x"]})", "", "", R"([1,"x"])", {}},
        {R"({"aps":"no dictionary","s":2.5})", "", "", "2.5", {}},
        {R"({})", "", "", "", {}},
    };
    for (const Case& c : cases)
    {
        const PushNotificationData record = Parse(c.payload);
        EXPECT_STREQ(record.alert.CStr(), c.alert.c_str()) << c.payload;
        EXPECT_STREQ(record.p.CStr(), c.p.c_str()) << c.payload;
        EXPECT_STREQ(record.s.CStr(), c.s.c_str()) << c.payload;
        EXPECT_EQ(Options(record), c.options) << c.payload;
        EXPECT_EQ(record.source, 2) << c.payload;
    }
}

TEST(PushPayload, StateIsZeroOnlyWhenTheNotificationOpenedTheApplication)
{
    EXPECT_EQ(Parse("{}", PushApplicationState::Active).state, 1);
    EXPECT_EQ(Parse("{}", PushApplicationState::Background).state, 1);
    EXPECT_EQ(Parse("{}", PushApplicationState::Inactive).state, 0);
}

TEST(PushPayload, AReusedRecordKeepsNothingOfTheLastNotification)
{
    PushNotificationData record;
    record.alert = "old";
    record.s = "old";
    record.options[9] = "old";
    record.namedValues["k"] = "old";
    record.extra = 4;
    // The payload is an empty object, so nothing overwrites the old values; they have to be
    // cleared by the parser itself.
    ParsePushNotification(Json::Value(Json::objectValue), record, PushApplicationState::Active);
    EXPECT_TRUE(record.alert.IsEmpty());
    EXPECT_TRUE(record.s.IsEmpty());
    EXPECT_TRUE(record.options.empty());
    EXPECT_TRUE(record.namedValues.empty());
    EXPECT_EQ(record.extra, 0);
}

TEST(PushPayload, OptionsAreBoundedInCountAndIdsThatOverflowAreSkipped)
{
    std::string items;
    // Builds "0||v|,|1||v" and so on up to id 99, more items than the limit allows.
    for (int i = 0; i < 100; ++i)
        items += (i != 0 ? "|,|" : "") + std::to_string(i) + "||v";
    const PushNotificationData many = Parse(R"({"o":")" + items + R"("})");
    ASSERT_EQ(many.options.size(), kMaxPushOptions);
    // The highest id left is the limit minus one, so the first items are kept and the later ones
    // dropped.
    EXPECT_EQ(many.options.rbegin()->first, static_cast<long>(kMaxPushOptions) - 1);

    // Twenty digits do not fit a 64-bit number in either direction. Such an item is skipped, not
    // clamped, and reading goes on with the next.
    const PushNotificationData overflow =
        Parse(R"({"o":"0||keep|,|99999999999999999999||lost|,|-99999999999999999999||lost|,|2||two"})");
    EXPECT_EQ(Options(overflow), (OptionMap{{0, "keep"}, {2, "two"}}));
}

TEST(PushPayload, PayloadTextOutsideItsBoundsIsRefused)
{
    const std::string deep = R"({"s":)" + std::string(200, '[') + std::string(200, ']') + "}";
    const std::string large = R"({"p":")" + std::string(kMaxPushPayloadSize, 'x') + R"("})";
    // The array and the bare string are valid JSON but not objects. The last two are nested too
    // deeply, and too large once the JSON around the filler is counted.
    const std::string refused[] = {"", "[1,2]", "\"text\"", "{\"p\":", "{\"p\":\"a\"} trailing", deep, large};
    for (const std::string& text : refused)
    {
        // Starts as an object, so a null afterwards shows that a refusal clears what the caller
        // passed in.
        Json::Value payload(Json::objectValue);
        EXPECT_FALSE(ReadPushPayload(text.data(), text.size(), payload)) << text.substr(0, 40);
        EXPECT_TRUE(payload.isNull()) << text.substr(0, 40);
    }
    Json::Value payload;
    EXPECT_FALSE(ReadPushPayload(nullptr, 0, payload));
}

TEST(PushPayload, TheTokenIsOneRunOfLowerCaseHexDigits)
{
    const std::array<uint8_t, 6> token = {0x00, 0xAB, 0x1F, 0xFF, 0x7e, 0x09};
    // Filled beforehand to show that the old text is replaced, and emptied when the token is
    // empty.
    AsciiString text("left over");
    PushTokenToText(token, text);
    // Two digits per byte, so six bytes give twelve characters and 0x09 keeps its leading zero.
    EXPECT_STREQ(text.CStr(), "00ab1fff7e09");
    PushTokenToText({}, text);
    EXPECT_TRUE(text.IsEmpty());
}
