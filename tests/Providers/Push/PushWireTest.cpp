// The push service's formats: form bodies, the time-zone text, the saved
// queue and registration time, and the broker's poll replies, hostile ones
// included.
#include "Providers/Push/PushWire.h"
#include "Services/Interfaces/PushPayload.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace Pelvane;

namespace
{

// Checks the functions of PushWire on fixed text and bytes, with no broker involved. Writers are
// compared with the exact output expected and, where there is a reader, read back; the queue and
// poll readers also get damaged input, which they must refuse with an empty result. Bytes() turns
// a mixed list of numbers and characters into the byte vectors of the binary cases, keeping the
// low eight bits of each value. The tests share no state, but the time-zone test changes the
// process's TZ variable and has to put it back.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int value : values)
        out.push_back(static_cast<uint8_t>(value));
    return out;
}

} // namespace

TEST(PushWireTest, BodiesAreEncodedFormFields)
{
    Json::Value object(Json::objectValue);
    object["z"] = "a&b=c d";
    // Percent and plus both have a meaning in a form body, so they must become %25 and %2B; a bare
    // plus stands for the space in "c d".
    object["a"] = "100%+";
    // Members in byte order, compact, a line feed, then percent-encoded.
    EXPECT_EQ(PushWire::PayloadBody(object),
              "payload=%7B%22a%22%3A%22100%25%2B%22%2C%22z%22%3A%22a%26b%3Dc+d%22%7D%0A");
    // The & and = inside the id are escaped, so they cannot start a second field.
    EXPECT_EQ(PushWire::AckBody("7&x=1", "00ff"), "id=7%26x%3D1&token=00ff");

    std::vector<std::pair<std::string, std::string>> fields;
    ASSERT_TRUE(PushWire::DecodeForm(PushWire::PayloadBody(object), fields));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, "payload");
    // The line feed belongs to the value and survives decoding.
    EXPECT_EQ(fields[0].second, "{\"a\":\"100%+\",\"z\":\"a&b=c d\"}\n");
}

TEST(PushWireTest, TimeZoneTextOfHalfHourAndWholeHourZones)
{
    const char* before = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer that getenv returned.
    const std::string saved = before != nullptr ? before : "";
    // 15 January 2021, 12:00 UTC: no daylight saving in either zone.
    const int64_t winter = 1610712000;
    // Etc names carry the opposite sign: Etc/GMT-1 is one hour ahead of UTC and gives "0100". Only
    // zones behind UTC get a sign, and minutes are kept, as in "0545".
    const struct
    {
        const char* zone;
        const char* text;
    } cases[] = {{"America/St_Johns", "-0330"}, {"Etc/GMT-1", "0100"}, {"Etc/GMT+5", "-0500"}, {"UTC", "0000"},
                 {"Asia/Kathmandu", "0545"}};
    for (const auto& c : cases)
    {
        setenv("TZ", c.zone, 1);
        // Makes the C library take up the changed variable before the offset is asked for.
        tzset();
        EXPECT_EQ(PushWire::GMTOffsetText(winter), c.text) << c.zone;
    }
    // A variable that was unset must end unset: an empty TZ does not select the system's local
    // zone.
    if (before != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(PushWireTest, OptionsTextRoundTripsThroughTheNotificationReader)
{
    PushNotificationData sent;
    sent.options[3] = AsciiString("B");
    sent.options[1] = AsciiString("A");
    const std::string text = PushWire::OptionsText(sent);
    EXPECT_EQ(text, "1||A|,|3||B|,|");

    Json::Value payload(Json::objectValue);
    payload["o"] = text;
    PushNotificationData received;
    ParsePushNotification(payload, received, PushApplicationState::Active);
    // Equality also shows that the closing "|,|" adds no empty third option.
    EXPECT_EQ(received.options, sent.options);
}

TEST(PushWireTest, QueueFileIsBigEndianWithoutMarker)
{
    const std::deque<PushRequest> queue = {{"/event", "payload=x"}, {"/ack", "id=7"}};
    const std::vector<uint8_t> bytes = PushWire::WriteQueue(queue);
    // A four-byte count, then for each entry a four-byte length and the path, and a four-byte
    // length and the body: 4 + (4+6+4+9) + (4+4+4+4) = 43 bytes.
    const std::vector<uint8_t> expected =
        Bytes({0, 0, 0, 2, 0, 0, 0, 6, '/', 'e', 'v', 'e', 'n', 't', 0, 0, 0, 9, 'p', 'a', 'y', 'l', 'o', 'a', 'd',
               '=',  'x', 0, 0, 0, 4, '/', 'a', 'c', 'k', 0, 0, 0, 4, 'i', 'd', '=', '7'});
    EXPECT_EQ(bytes, expected);

    std::deque<PushRequest> read;
    std::string why;
    ASSERT_TRUE(PushWire::ReadQueue(bytes, read, why)) << why;
    EXPECT_EQ(read, queue);
}

TEST(PushWireTest, HostileQueueFilesAreRefusedWhole)
{
    // Each file breaks a rule of the format, such as a count above 15, a path of 200 bytes with
    // two left, or one byte remaining after a count of 0.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"short of its count", Bytes({0, 0})},
        {"sixteen entries", Bytes({0, 0, 0, 16})},
        {"a huge count", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"a path past the end", Bytes({0, 0, 0, 1, 0, 0, 0, 200, '/', 'a'})},
        {"a body past the end", Bytes({0, 0, 0, 1, 0, 0, 0, 4, '/', 'a', 'c', 'k', 0x7F, 0, 0, 0})},
        {"an unknown path", Bytes({0, 0, 0, 1, 0, 0, 0, 2, '/', 'x', 0, 0, 0, 0})},
        {"bytes after the last entry", Bytes({0, 0, 0, 0, 9})},
    };
    for (const auto& c : cases)
    {
        // Filled beforehand, so the test sees that a refusal empties the queue and does not just
        // leave it alone.
        std::deque<PushRequest> read = {{"/event", "kept?"}};
        std::string why;
        EXPECT_FALSE(PushWire::ReadQueue(c.bytes, read, why)) << c.what;
        EXPECT_TRUE(read.empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(PushWireTest, RegistrationTimeIsEightBigEndianBytes)
{
    EXPECT_EQ(PushWire::WriteRegisterTime(0x0102030405060708), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    int64_t seconds = 0;
    // A negative time has to keep its sign through the eight bytes.
    ASSERT_TRUE(PushWire::ReadRegisterTime(PushWire::WriteRegisterTime(-5), seconds));
    EXPECT_EQ(seconds, -5);
    EXPECT_FALSE(PushWire::ReadRegisterTime(Bytes({1, 2, 3}), seconds));
}

TEST(PushWireTest, PollRepliesAreBoundedAndRefusedWhole)
{
    const auto items = [](int count) {
        std::string reply = "{\"notifications\":[";
        for (int i = 0; i < count; ++i)
            reply += (i > 0 ? "," : "") + std::string("{\"id\":\"") + std::to_string(i) + "\"}";
        return reply + "]}";
    };
    const std::string sixteen = items(16);
    const std::string seventeen = items(17);
    // Well-formed and with an empty list, so only its size can get it refused: the filler alone is
    // 65536 characters.
    const std::string oversized = "{\"x\":\"" + std::string(64 * 1024, 'a') + "\",\"notifications\":[]}";
    // An id may be a string or a number, but not an array, not contain a space and not be 65
    // characters long.
    const struct
    {
        std::string reply;
        bool accepted;
        size_t count;
    } cases[] = {
        {"{\"notifications\":[{\"id\":\"7\",\"aps\":{\"alert\":\"hi\"},\"o\":\"1||A\"},{\"id\":8}]}", true, 2},
        {"{\"notifications\":[]}", true, 0},
        {sixteen, true, 16},
        {seventeen, false, 0},
        {oversized, false, 0},
        {"{\"notifications\":[{\"id\":\"7\"}", false, 0},
        {"[]", false, 0},
        {"{\"notifications\":{}}", false, 0},
        {"{\"notifications\":[3]}", false, 0},
        {"{\"notifications\":[{\"id\":\"a b\"}]}", false, 0},
        {"{\"notifications\":[{\"id\":[1]}]}", false, 0},
        {"{\"notifications\":[{\"id\":\"" + std::string(65, '1') + "\"}]}", false, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<PushWire::PolledNotification> out;
        std::string why;
        EXPECT_EQ(PushWire::ReadPollReply(c.reply.data(), c.reply.size(), out, why), c.accepted)
            << c.reply.substr(0, 80);
        // The reply that is cut off holds a complete first item, and still nothing of it is handed
        // out.
        EXPECT_EQ(out.size(), c.count) << c.reply.substr(0, 80);
    }
    std::vector<PushWire::PolledNotification> out;
    std::string why;
    const std::string first = "{\"notifications\":[{\"id\":\"7\",\"o\":\"1||A\"},{\"id\":8}]}";
    ASSERT_TRUE(PushWire::ReadPollReply(first.data(), first.size(), out, why));
    EXPECT_EQ(out[0].id, "7");
    // The payload keeps the notification's own members, so the options can be read from it later;
    // a numeric id such as 8 comes out as text.
    EXPECT_EQ(out[0].payload["o"].asString(), "1||A");
    EXPECT_EQ(out[1].id, "8");
}
