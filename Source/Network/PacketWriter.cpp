#include "Network/PacketWriter.h"

#include <cstring>

namespace Pelvane
{

namespace
{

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

PacketWriter::PacketWriter()
{
    // Room for the header and a versus message's fields: one allocation.
    bytes.reserve(128);
}
PacketWriter::~PacketWriter() = default;

void PacketWriter::AppendUInt32(uint32_t value)
{
    uint8_t field[4];
    PutBigEndian(field, value, 4);
    bytes.insert(bytes.end(), field, field + 4);
}

void PacketWriter::AppendInt32(int32_t value)
{
    AppendUInt32(static_cast<uint32_t>(value));
}

void PacketWriter::AppendUInt16(uint16_t value)
{
    uint8_t field[2];
    PutBigEndian(field, value, 2);
    bytes.insert(bytes.end(), field, field + 2);
}

void PacketWriter::AppendByte(uint8_t value)
{
    bytes.push_back(value);
}

void PacketWriter::AppendBytes(const void* data, size_t count)
{
    if (data == nullptr || count == 0)
        return;
    const auto* from = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + count);
}

void PacketWriter::PrependUInt32(uint32_t value)
{
    uint8_t field[4];
    PutBigEndian(field, value, 4);
    bytes.insert(bytes.begin(), field, field + 4);
}

void PacketWriter::PrependByte(uint8_t value)
{
    bytes.insert(bytes.begin(), value);
}

void PacketWriter::PrependLength()
{
    PrependUInt32(static_cast<uint32_t>(bytes.size() + 4));
}

const uint8_t* PacketWriter::GetData()
{
    if (!flat)
    {
        flat = std::make_unique<uint8_t[]>(bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty())
            std::memcpy(flat.get(), bytes.data(), bytes.size());
    }
    return flat.get();
}

size_t PacketWriter::CopyTo(uint8_t* out, size_t capacity) const
{
    if (out == nullptr || bytes.size() > capacity)
        return 0;
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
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
