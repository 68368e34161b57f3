/*
 * Pins down the wire format shared by NetworkPacket, PacketWriter and PacketReader: a 13-byte
 * big-endian header (total length, id, one channel byte, sequence) followed by the payload. A
 * writer collects the payload, the packet's Write puts the header in front of it, and ReadHeader
 * takes the header apart again. ScoreMessage stands in for a real message type and shows how a
 * subclass joins these steps. The expected bytes are spelled out by hand, so an error made alike
 * in writing and reading still shows.
 */
#include "Network/NetworkPacket.h"
#include "Network/PacketWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

using namespace Pelvane;

namespace
{

// A message of two fields, as the game's own types are written: its id
// again, then a signed score.
class ScoreMessage : public NetworkPacket
{
public:
    static constexpr uint32_t kId = 101;
    // 13 + 8 = 21 bytes, which is the one total length that ReadFrom accepts.
    static constexpr uint32_t kCapacity = kHeaderSize + 8;

    ScoreMessage() : NetworkPacket(kId, kCapacity) {}

    // Works on the bytes the header was read from, so that buffer must still be alive here. The
    // length is compared first, because the reads below take a bare cursor with no end to stop at.
    bool ReadFrom(const NetworkPacket& header) override
    {
        if (header.GetTotalLength() != kCapacity)
            return false;
        const uint8_t* cursor = header.GetRawBuffer();
        // Takes over the header fields and moves the cursor past them, so that the next read meets
        // the id in the payload and not the total length.
        Read(cursor, kCapacity);
        if (PacketReader::ReadUInt32(cursor) != kId)
            return false;
        score = PacketReader::ReadInt32(cursor);
        return true;
    }
    // The fields must be appended in the order ReadFrom takes them, with the id first. The result
    // is the number of bytes written, header included.
    uint32_t WriteTo(uint8_t* buffer, uint32_t capacity) override
    {
        PacketWriter writer;
        writer.AppendUInt32(kId);
        writer.AppendInt32(score);
        return Write(writer, buffer, capacity);
    }

    int32_t score = 0;
};

} // namespace

TEST(NetworkPacketTest, WritesTheHeaderBigEndianInFrontOfThePayloadAndReadsItBack)
{
    ScoreMessage sent;
    sent.SetChannelId(1);
    sent.SetSequence(0x01020304);
    sent.score = -2;
    uint8_t buffer[ScoreMessage::kCapacity];
    ASSERT_EQ(sent.WriteTo(buffer, sizeof buffer), 21u);
    EXPECT_EQ(sent.GetTotalLength(), 21u);
    // Total 21, id 101, channel 1 and the sequence make up the header; then come the id again and
    // -2 as FF FF FF FE.
    const std::vector<uint8_t> expected{0, 0, 0, 21, 0, 0, 0, 101, 1, 1, 2, 3, 4, 0, 0, 0, 101, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer), expected);

    NetworkPacket header;
    header.ReadHeader(buffer, sizeof buffer);
    EXPECT_EQ(header.GetTotalLength(), 21u);
    EXPECT_EQ(header.GetId(), ScoreMessage::kId);
    EXPECT_EQ(header.GetChannelId(), 1);
    EXPECT_EQ(header.GetSequence(), 0x01020304u);
    ScoreMessage received;
    ASSERT_TRUE(received.ReadFrom(header));
    EXPECT_EQ(received.score, -2);
    EXPECT_EQ(received.GetSequence(), 0x01020304u);
}

TEST(NetworkPacketTest, ReadsOnlyTheHeaderFieldsTheBytesHold)
{
    const uint8_t bytes[13] = {0, 0, 0, 13, 0, 0, 0, 7, 9, 0, 0, 1, 0};
    struct Case
    {
        uint32_t length;
        uint32_t total, id, channel, sequence;
    };
    // A field is read once its last byte is there: the total at 4 bytes, the id at 8, the channel
    // at 9 and the sequence at 13. A field that is cut off reads as 0, not as a part of its value.
    const Case cases[] = {
        {0, 0, 0, 0, 0},  {1, 0, 0, 0, 0},   {2, 0, 0, 0, 0},   {3, 0, 0, 0, 0},      {4, 13, 0, 0, 0},
        {5, 13, 0, 0, 0}, {6, 13, 0, 0, 0},  {7, 13, 0, 0, 0},  {8, 13, 7, 0, 0},     {9, 13, 7, 9, 0},
        {10, 13, 7, 9, 0}, {11, 13, 7, 9, 0}, {12, 13, 7, 9, 0}, {13, 13, 7, 9, 256},
    };
    for (const Case& c : cases)
    {
        // The packet starts with other values in its fields, so one that ReadHeader left alone
        // would show up as 55, 3 or 77 instead of 0.
        NetworkPacket header(55, 99);
        header.SetChannelId(3);
        header.SetSequence(77);
        header.ReadHeader(bytes, c.length);
        EXPECT_EQ(header.GetTotalLength(), c.total) << c.length;
        EXPECT_EQ(header.GetId(), c.id) << c.length;
        EXPECT_EQ(header.GetChannelId(), c.channel) << c.length;
        EXPECT_EQ(header.GetSequence(), c.sequence) << c.length;
        EXPECT_EQ(header.GetRawBuffer(), bytes);
    }
    NetworkPacket none;
    // A null buffer counts as holding nothing, whatever length comes with it.
    none.ReadHeader(nullptr, 13);
    EXPECT_EQ(none.GetTotalLength(), 0u);
}

TEST(NetworkPacketTest, AMessageLargerThanItsBufferWritesNothing)
{
    NetworkPacket packet(5, 16);
    PacketWriter writer;
    writer.AppendBytes("0123456789", 10);
    uint8_t buffer[24];
    std::fill(std::begin(buffer), std::end(buffer), uint8_t{0xAA});
    // Header and payload need 13 + 10 = 23 bytes, one more than the 22 offered. The fill of 0xAA
    // would betray even a header written before the size was checked.
    EXPECT_EQ(packet.Write(writer, buffer, 22), 0u);
    EXPECT_EQ(packet.GetTotalLength(), 0u);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0xAA);
}

TEST(PacketWriterTest, PrependsInFrontAndGetDataIsAFlatCopyMadeOnce)
{
    PacketWriter writer;
    writer.AppendUInt16(0xBEEF);
    writer.AppendByte(7);
    writer.PrependByte(1);
    writer.PrependUInt32(0xA0B0C0D0);
    // The length counts its own four bytes: 8 bytes so far give 12.
    writer.PrependLength();
    ASSERT_EQ(writer.GetLength(), 12u);
    const uint8_t* data = writer.GetData();
    EXPECT_EQ(std::vector<uint8_t>(data, data + 12),
              (std::vector<uint8_t>{0, 0, 0, 12, 0xA0, 0xB0, 0xC0, 0xD0, 1, 0xBE, 0xEF, 7}));
    // GetLength follows a later append, but GetData keeps returning the copy made at its first
    // call. Finish the message before asking for its data.
    writer.AppendByte(9);
    EXPECT_EQ(writer.GetData(), data);
    EXPECT_EQ(writer.GetLength(), 13u);
}

TEST(PacketWriterTest, AMessageLargerThanItsInlineRoomKeepsEveryByteInOrder)
{
    // Appends past the inline room, then more prepends than its headroom.
    PacketWriter writer;
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 100; ++i)
    {
        writer.AppendUInt32(i);
        expected.insert(expected.end(), {0, 0, 0, static_cast<uint8_t>(i)});
    }
    // Each prepend goes in front of the one before, so the message begins with 39 and counts down
    // to 0 ahead of the 400 appended bytes.
    for (uint8_t i = 0; i < 40; ++i)
    {
        writer.PrependByte(i);
        expected.insert(expected.begin(), i);
    }
    std::vector<uint8_t> copied(expected.size());
    ASSERT_EQ(writer.CopyTo(copied.data(), copied.size()), expected.size());
    EXPECT_EQ(copied, expected);
    // One byte too little room copies nothing and returns 0, rather than a message cut short.
    EXPECT_EQ(writer.CopyTo(copied.data(), copied.size() - 1), 0u);
}

TEST(PacketReaderTest, ReadsBigEndianAndSignExtends)
{
    const uint8_t bytes[] = {0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x02, 0x00, 0xAB, 0xCD};
    const uint8_t* cursor = bytes;
    EXPECT_EQ(PacketReader::ReadInt16(cursor), -2);
    EXPECT_EQ(PacketReader::ReadUInt32(cursor), 0x80000001u);
    // The byte is 2: a bool is true for a value other than 1 as well.
    EXPECT_TRUE(PacketReader::ReadBool(cursor));
    EXPECT_FALSE(PacketReader::ReadBool(cursor));
    uint8_t two[2];
    PacketReader::ReadBytes(cursor, two, 2);
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xCD);
    EXPECT_EQ(cursor, bytes + sizeof bytes);
}

TEST(NetworkPacketTest, TheHeaderOfAnEmptyAndOfAVersusPayload)
{
    // (id, payload: the id again or nothing) -> the bytes a peer sees.
    struct Case
    {
        uint32_t id;
        bool idInPayload;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {7, false, {0, 0, 0, 0x0D, 0, 0, 0, 7, 2, 0, 0, 0, 9}},
        {102, true, {0, 0, 0, 0x11, 0, 0, 0, 0x66, 2, 0, 0, 0, 9, 0, 0, 0, 0x66}},
    };
    for (const Case& c : cases)
    {
        NetworkPacket packet(c.id, 64);
        packet.SetChannelId(2);
        packet.SetSequence(9);
        PacketWriter writer;
        if (c.idInPayload)
            writer.AppendUInt32(c.id);
        uint8_t buffer[64];
        // The payload is empty or 4 bytes long, giving a total of 13 (0x0D) or 17 (0x11).
        const uint32_t length = packet.Write(writer, buffer, sizeof buffer);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), c.expected) << c.id;
    }
}

TEST(PacketReaderTest, ValuesReadBackAsWrittenAndABoundedReaderStopsAtTheEnd)
{
    const uint32_t words[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x01020304u};
    const int16_t halves[] = {0, 1, -1, 32767, -32768};
    PacketWriter writer;
    for (uint32_t word : words)
    {
        writer.AppendUInt32(word);
        writer.AppendInt32(static_cast<int32_t>(word));
    }
    for (int16_t half : halves)
        writer.AppendUInt16(static_cast<uint16_t>(half));
    const uint8_t* data = writer.GetData();
    // Each word was written twice, as 8 bytes, so the sixth, 0x01020304, begins at 5 * 8 = 40.
    EXPECT_EQ(data[40], 0x01); // most significant first
    EXPECT_EQ(data[43], 0x04);
    PacketReader reader(data, writer.GetLength());
    for (uint32_t word : words)
    {
        EXPECT_EQ(reader.ReadUInt32(), word);
        EXPECT_EQ(reader.ReadInt32(), static_cast<int32_t>(word));
    }
    for (int16_t half : halves)
        EXPECT_EQ(reader.ReadInt16(), half);
    EXPECT_TRUE(reader.IsValid());
    EXPECT_EQ(reader.GetRemaining(), 0u);

    // A 13-byte message of a type that expects its id and a score after the
    // header: the reader runs out instead of reading past the bytes.
    const std::vector<uint8_t> bare{0, 0, 0, 13, 0, 0, 0, 102, 0, 0, 0, 0, 4};
    PacketReader message(bare.data(), bare.size());
    NetworkPacket header;
    header.ReadHeader(bare.data(), static_cast<uint32_t>(bare.size()));
    uint8_t skipped[NetworkPacket::kHeaderSize];
    message.ReadBytes(skipped, sizeof skipped);
    // The header used up the bytes exactly, and reaching the end is not yet an error; the next
    // read is what makes the reader invalid.
    EXPECT_TRUE(message.IsValid());
    EXPECT_EQ(message.ReadUInt32(), 0u);
    uint8_t rest[3] = {9, 9, 9};
    message.ReadBytes(rest, sizeof rest);
    // Bytes that cannot be read come back as zeros, so the nines are gone and the caller never
    // sees stale contents.
    EXPECT_EQ(rest[0] + rest[1] + rest[2], 0);
    EXPECT_EQ(message.ReadByte(), 0);
    EXPECT_FALSE(message.IsValid());
    // One byte short of a u32 takes nothing either.
    PacketReader three(bare.data(), 3);
    EXPECT_EQ(three.ReadUInt32(), 0u);
    EXPECT_FALSE(three.IsValid());
}
