// The base of every message sent over a match: a 13-byte big-endian header
// (total length, packet id, channel id, sequence number) followed by the
// payload its type writes.
//
//   offset 0  u32  total length, this header included
//          4  u32  packet id (the message type)
//          8  u8   the id of the channel that sent it
//          9  u32  the sending channel's count of packets sent before it
//         13  ...  payload
#pragma once

#include <cstdint>

namespace Pelvane
{

class PacketWriter;

class NetworkPacket
{
public:
    static constexpr uint32_t kHeaderSize = 13;

    NetworkPacket() = default;
    // capacity: the largest serialised size of the type, header included.
    NetworkPacket(uint32_t id, uint32_t capacity);
    virtual ~NetworkPacket() = default;
    NetworkPacket(const NetworkPacket&) = default;
    NetworkPacket& operator=(const NetworkPacket&) = default;

    // Fills a message from a received header packet (its fields and raw
    // bytes); the base reads nothing and answers false.
    virtual bool ReadFrom(const NetworkPacket& header);
    // Serialises the message into buffer and answers its length; the base
    // writes nothing and answers 0.
    virtual uint32_t WriteTo(uint8_t* buffer, uint32_t capacity);

    // The writer holds the payload: puts the header in front of it (the
    // sequence number, the channel id, the packet id, then the total
    // length), keeps the total length and copies the whole message into out.
    // Answers the total length; 0, with nothing copied, when it exceeds
    // capacity.
    uint32_t Write(PacketWriter& writer, uint8_t* out, uint32_t capacity);
    // Reads the 13 header bytes through the cursor and keeps capacity. The
    // caller makes sure 13 bytes are there.
    void Read(const uint8_t*& cursor, uint32_t capacity);
    // Keeps bytes (length of them) as the raw buffer and reads as much of
    // the header as length holds: a field the bytes end before reads 0.
    void ReadHeader(const uint8_t* bytes, uint32_t length);

    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetTotalLength() const { return totalLength; }
    uint32_t GetId() const { return id; }
    uint8_t GetChannelId() const { return channelId; }
    void SetChannelId(uint8_t channel) { channelId = channel; }
    uint32_t GetSequence() const { return sequence; }
    void SetSequence(uint32_t number) { sequence = number; }
    // The received bytes (not owned), or null, and how many there are.
    const uint8_t* GetRawBuffer() const { return raw; }
    uint32_t GetRawLength() const { return rawLength; }

private:
    uint32_t capacity = 0;
    uint32_t totalLength = 0;
    uint32_t id = 0;
    uint8_t channelId = 0;
    uint32_t sequence = 0;
    const uint8_t* raw = nullptr;
    uint32_t rawLength = 0;
};

} // namespace Pelvane
