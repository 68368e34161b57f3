/*
 * Checks the byte form of the two lobby messages, a Join and a Match, by encoding them and
 * decoding the bytes again. The first test runs good messages whole, cut short and followed by a
 * spare byte; the second takes one good Join and spoils it in a different way for each case. The
 * decoders answer Incomplete, Malformed or Complete, and on Complete consumed tells how many bytes
 * the message took.
 */
#include "Network/MatchLobbyMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pelvane::MatchLobby;

TEST(MatchLobbyMessagesTest, AJoinAndAMatchReadBackWhateverWayTheBytesArrive)
{
    const Join join{"1.8.8/versus", "0123456789abcdef0123456789abcdef", std::string(64, 'x'), 40001};
    const std::vector<uint8_t> bytes = EncodeJoin(join);
    // A header of 13 bytes, then each name as a length byte and its text (1 + 12, 1 + 32, 1 + 64),
    // then two bytes of port: 126 in all.
    ASSERT_EQ(bytes.size(), 13u + 13 + 33 + 65 + 2);
    // Byte by byte: incomplete until the last one.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        Join read;
        size_t consumed = 0;
        EXPECT_EQ(DecodeJoin(bytes.data(), length, read, consumed), ReadResult::Incomplete) << length;
    }
    Join read;
    size_t consumed = 0;
    ASSERT_EQ(DecodeJoin(bytes.data(), bytes.size(), read, consumed), ReadResult::Complete);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(read.group, join.group);
    EXPECT_EQ(read.id, join.id);
    EXPECT_EQ(read.alias, join.alias);
    EXPECT_EQ(read.port, 40001);

    Match match;
    match.role = Role::Connect;
    match.id = "b2";
    match.alias = "Bob \xC3\xA9";
    match.address = 0x7F000001;
    match.port = 65535;
    for (size_t i = 0; i < kTokenSize; ++i)
        match.token[i] = static_cast<uint8_t>(0xF0 + i);
    std::vector<uint8_t> answer = EncodeMatch(match);
    answer.push_back(0xEE); // the start of whatever follows
    Match back;
    ASSERT_EQ(DecodeMatch(answer.data(), answer.size(), back, consumed), ReadResult::Complete);
    // The spare byte stays unconsumed, so a caller can go on to the next message from there.
    EXPECT_EQ(consumed, answer.size() - 1);
    EXPECT_EQ(back.role, Role::Connect);
    EXPECT_EQ(back.alias, match.alias);
    EXPECT_EQ(back.address, 0x7F000001u);
    EXPECT_EQ(back.port, 65535);
    EXPECT_EQ(back.token, match.token);
}

TEST(MatchLobbyMessagesTest, MalformedRequestsAreFoundOut)
{
    // These are 23 bytes: the header at 0 to 12, "g" from 13, "id" from 15, "al" from 18 and the
    // port at 21. The offsets in the cases rest on this layout.
    const std::vector<uint8_t> good = EncodeJoin(Join{"g", "id", "al", 9});
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    std::vector<uint8_t> trailing = good;
    trailing.back() = 0; // port 0
    std::vector<uint8_t> huge = good;
    huge[2] = 1; // a length of 256 + ...
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"the answer's id", with(7, 2)},
        {"a channel", with(8, 1)},
        {"a sequence", with(12, 1)},
        {"a length past the longest", huge},
        {"a length shorter than the fields", with(3, 13 + 5)},
        {"an empty name", with(13, 0)},
        {"a name running past the message", with(13, 60)},
        {"a zero byte in a name", with(14, 0)},
        {"port 0", trailing},
        {"the header of a 12-byte message", std::vector<uint8_t>{0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        Join read;
        size_t consumed = 0;
        EXPECT_EQ(DecodeJoin(c.bytes.data(), c.bytes.size(), read, consumed), ReadResult::Malformed) << c.what;
    }
    // Names that cannot be sent are not encoded.
    EXPECT_TRUE(EncodeJoin(Join{"g", std::string(65, 'i'), "a", 9}).empty());
    EXPECT_TRUE(EncodeJoin(Join{"g", "", "a", 9}).empty());
    // The explicit length keeps the zero byte; without it the string would end at "a", which is a
    // valid name.
    EXPECT_TRUE(EncodeJoin(Join{"g", std::string("a\0b", 3), "a", 9}).empty());
}
