/*
 * Puts the match header in front of a payload and reads it back. Write works through a
 * PacketWriter that already holds the payload, while Read and ReadHeader take the fields in the
 * order they lie in the bytes.
 */
#include "Network/NetworkPacket.h"

#include "Core/Log.h"
#include "Network/PacketWriter.h"

namespace Pelvane
{

NetworkPacket::NetworkPacket(uint32_t packetId, uint32_t packetCapacity) : capacity(packetCapacity), id(packetId) {}

bool NetworkPacket::ReadFrom(const NetworkPacket& /*header*/)
{
    return false;
}

uint32_t NetworkPacket::WriteTo(uint8_t* /*buffer*/, uint32_t /*capacity*/)
{
    return 0;
}

uint32_t NetworkPacket::Write(PacketWriter& writer, uint8_t* out, uint32_t outCapacity)
{
    // Each field goes in front of the last, so they are added in reverse, the length at the end
    // because it counts the others: a 10-byte payload gives 23. The header stays in the writer, so
    // a writer serves one Write.
    writer.PrependUInt32(sequence);
    writer.PrependByte(channelId);
    writer.PrependUInt32(id);
    writer.PrependLength();
    const size_t length = writer.CopyTo(out, outCapacity);
    if (length == 0)
    {
        // A type whose capacity is too small for its message is a bug of
        // that type: nothing is written past the buffer.
        PELVANE_LOG_ERROR("Packet %u: %zu bytes do not fit its %u-byte buffer", id, writer.GetLength(), outCapacity);
        totalLength = 0;
        return 0;
    }
    totalLength = static_cast<uint32_t>(length);
    return totalLength;
}

void NetworkPacket::Read(const uint8_t*& cursor, uint32_t packetCapacity)
{
    totalLength = PacketReader::ReadUInt32(cursor);
    id = PacketReader::ReadUInt32(cursor);
    channelId = PacketReader::ReadByte(cursor);
    sequence = PacketReader::ReadUInt32(cursor);
    capacity = packetCapacity;
}

void NetworkPacket::ReadHeader(const uint8_t* bytes, uint32_t length)
{
    raw = bytes;
    if (bytes == nullptr)
        length = 0;
    rawLength = length;
    const uint8_t* cursor = bytes;
    // The limits 4, 8, 9 and 13 are where the fields end. Once one is missing the later ones are
    // too, so the shared cursor never gets out of step, and null bytes are never read.
    totalLength = length >= 4 ? PacketReader::ReadUInt32(cursor) : 0;
    id = length >= 8 ? PacketReader::ReadUInt32(cursor) : 0;
    channelId = length >= 9 ? PacketReader::ReadByte(cursor) : 0;
    sequence = length >= kHeaderSize ? PacketReader::ReadUInt32(cursor) : 0;
}

} // namespace Pelvane
