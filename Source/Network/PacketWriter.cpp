/*
 * Builds messages in one contiguous block and reads them back field by field. The bytes lie
 * between start and end: appending moves end up, prepending moves start down, and both ask
 * MakeRoom first, which changes to a larger heap block when the room runs out. The readers share
 * GetBigEndian, which advances the caller's cursor.
 */
#include "Network/PacketWriter.h"

#include <cstring>

namespace Pelvane
{

namespace
{

// Fills from the last byte backwards, taking the low byte each time: 0x1234 in two bytes becomes
// 0x12, 0x34.
void PutBigEndian(uint8_t* out, uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
    {
        out[i] = static_cast<uint8_t>(value & 0xFFu);
        value >>= 8;
    }
}

uint32_t GetBigEndian(const uint8_t*& cursor, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | cursor[i];
    cursor += size;
    return value;
}

} // namespace

PacketWriter::PacketWriter() = default;
PacketWriter::~PacketWriter() = default;

void PacketWriter::MakeRoom(size_t count, bool front)
{
    // Only the side that is about to grow is measured.
    if (front ? start >= count : capacity - end >= count)
        return;
    const size_t length = end - start;
    // Growing at the front leaves kHeadroom bytes spare after the prepend; growing at the end
    // keeps start where it was.
    const size_t headroom = front ? count + kHeadroom : start;
    // With start 16 and 140 bytes held, appending 10 finds only 4 free and allocates 2 * (16 + 140
    // + 10) = 332.
    std::vector<uint8_t> larger(2 * (headroom + length + count));
    std::memcpy(larger.data() + headroom, storage + start, length);
    // Has to follow the copy, since storage may point into grown. The old block is freed when
    // larger goes out of scope.
    grown.swap(larger);
    storage = grown.data();
    capacity = grown.size();
    start = headroom;
    end = headroom + length;
}

// from must lie outside the writer's storage, which MakeRoom may replace before the copy.
void PacketWriter::Append(const uint8_t* from, size_t count)
{
    MakeRoom(count, false);
    std::memcpy(storage + end, from, count);
    end += count;
}

void PacketWriter::Prepend(const uint8_t* from, size_t count)
{
    MakeRoom(count, true);
    start -= count;
    std::memcpy(storage + start, from, count);
}

void PacketWriter::AppendUInt32(uint32_t value)
{
    uint8_t field[4];
    PutBigEndian(field, value, 4);
    Append(field, 4);
}

void PacketWriter::AppendInt32(int32_t value)
{
    AppendUInt32(static_cast<uint32_t>(value));
}

void PacketWriter::AppendUInt16(uint16_t value)
{
    uint8_t field[2];
    PutBigEndian(field, value, 2);
    Append(field, 2);
}

void PacketWriter::AppendByte(uint8_t value)
{
    Append(&value, 1);
}

void PacketWriter::AppendBytes(const void* data, size_t count)
{
    if (data == nullptr || count == 0)
        return;
    Append(static_cast<const uint8_t*>(data), count);
}

void PacketWriter::PrependUInt32(uint32_t value)
{
    uint8_t field[4];
    PutBigEndian(field, value, 4);
    Prepend(field, 4);
}

void PacketWriter::PrependByte(uint8_t value)
{
    Prepend(&value, 1);
}

void PacketWriter::PrependLength()
{
    PrependUInt32(static_cast<uint32_t>(GetLength() + 4));
}

const uint8_t* PacketWriter::GetData()
{
    // The copy is separate from storage, so its pointer stays good while the writer lives, even
    // when the block is replaced.
    if (!flat)
    {
        const size_t length = GetLength();
        flat = std::make_unique<uint8_t[]>(length == 0 ? 1 : length);
        if (length != 0)
            std::memcpy(flat.get(), storage + start, length);
    }
    return flat.get();
}

size_t PacketWriter::CopyTo(uint8_t* out, size_t outCapacity) const
{
    const size_t length = GetLength();
    // An empty writer also answers 0, so 0 alone does not tell a failure from no bytes.
    if (out == nullptr || length > outCapacity)
        return 0;
    if (length != 0)
        std::memcpy(out, storage + start, length);
    return length;
}

uint32_t PacketReader::ReadUInt32(const uint8_t*& cursor)
{
    return GetBigEndian(cursor, 4);
}

int32_t PacketReader::ReadInt32(const uint8_t*& cursor)
{
    return static_cast<int32_t>(GetBigEndian(cursor, 4));
}

int16_t PacketReader::ReadInt16(const uint8_t*& cursor)
{
    // Narrowed to 16 bits before the sign is applied, so 0xFFFE reads as -2 and not 65534.
    return static_cast<int16_t>(static_cast<uint16_t>(GetBigEndian(cursor, 2)));
}

uint8_t PacketReader::ReadByte(const uint8_t*& cursor)
{
    return *cursor++;
}

bool PacketReader::ReadBool(const uint8_t*& cursor)
{
    return ReadByte(cursor) != 0;
}

void PacketReader::ReadBytes(void* out, size_t count)
{
    // A failed Has moves the cursor to the end and marks the reader invalid, so later reads of a
    // byte or more fail too.
    if (Has(count))
        ReadBytes(cursor, out, count);
    else if (count != 0)
        std::memset(out, 0, count);
}

void PacketReader::ReadBytes(const uint8_t*& cursor, void* out, size_t count)
{
    if (count == 0)
        return;
    std::memcpy(out, cursor, count);
    cursor += count;
}

} // namespace Pelvane
