/*
 * Builds a binary stream in one growing buffer. The write methods first call MakeRoom for their
 * full length and then copy through Put, which checks nothing itself. Grow asks GrownCapacity for
 * the new size and has MoveTo swap the buffer, so pointers into the old one end there. A refused
 * write leaves the stream's contents as they were.
 */
#include "IO/Files/DataStreamWriter.h"

#include "Core/Log.h"

#include <cstring>
#include <new>

namespace Pelvane
{

DataStreamWriter::DataStreamWriter(uint32_t order) : byteOrder(order)
{
}

DataStreamWriter::~DataStreamWriter()
{
    delete[] buffer;
}

uint64_t DataStreamWriter::GrownCapacity(uint32_t capacity, uint32_t used, uint64_t count)
{
    if (count <= uint64_t(capacity) - used)
        return capacity;
    if (used + count > MaxCapacity)
        return 0;
    if (capacity == 0)
        return count;
    // Doubles until the room after the used bytes is enough: capacity 16 with 10 used and 30 more
    // wanted goes to 32 (22 free), then 64 (54 free). The cap at MaxCapacity still leaves enough,
    // as used + count was checked against it.
    uint64_t grown = capacity;
    while (grown - used < count)
        grown *= 2;
    return grown < MaxCapacity ? grown : MaxCapacity;
}

bool DataStreamWriter::MoveTo(uint32_t newCapacity)
{
    // Allocated before the old buffer is released, so a failure keeps the contents written so far.
    uint8_t* bigger = new (std::nothrow) uint8_t[newCapacity];
    if (bigger == nullptr)
    {
        PELVANE_LOG_ERROR("Data stream: no memory for a buffer of %u bytes", newCapacity);
        return false;
    }
    if (used > 0)
        std::memcpy(bigger, buffer, used);
    delete[] buffer;
    buffer = bigger;
    capacity = newCapacity;
    return true;
}

bool DataStreamWriter::Reserve(int64_t n)
{
    if (n < 1)
        return true;
    if (uint64_t(n) > uint64_t(MaxCapacity) - capacity)
    {
        PELVANE_LOG_ERROR("Data stream: refused to reserve %lld bytes beside a capacity of %u", static_cast<long long>(n),
                          capacity);
        return false;
    }
    // Adds n to the capacity whatever room is unused: a capacity of 64 and n = 100 give 164.
    return MoveTo(capacity + uint32_t(n));
}

bool DataStreamWriter::Grow(uint64_t count, const char* what)
{
    const uint64_t grown = GrownCapacity(capacity, used, count);
    if (grown == 0)
    {
        PELVANE_LOG_ERROR("Data stream: refused %s of %llu bytes to a stream of %u bytes", what,
                          static_cast<unsigned long long>(count), used);
        return false;
    }
    return grown == capacity || MoveTo(uint32_t(grown));
}

void DataStreamWriter::Put(const void* bytes, uint32_t count)
{
    if (count > 0)
        std::memcpy(buffer + used, bytes, count);
    used += count;
}

void DataStreamWriter::PutWord(uint32_t value)
{
    if (byteOrder != DataStreamNativeOrder)
        value = __builtin_bswap32(value);
    Put(&value, 4);
}

bool DataStreamWriter::WriteUInt32(uint32_t value)
{
    if (!MakeRoom(4, "a 4-byte value"))
        return false;
    PutWord(value);
    return true;
}

bool DataStreamWriter::WriteInt32(int32_t value)
{
    return WriteUInt32(static_cast<uint32_t>(value));
}

bool DataStreamWriter::WriteString(const std::string& text)
{
    // Room for the length word and the text is asked for together, so a refusal cannot leave a
    // length word without its text.
    if (!MakeRoom(4 + uint64_t(text.size()), "a string"))
        return false;
    PutWord(uint32_t(text.size()));
    Put(text.data(), uint32_t(text.size()));
    return true;
}

bool DataStreamWriter::WriteString(const AsciiString& text)
{
    if (!MakeRoom(4 + uint64_t(text.Length()), "a string"))
        return false;
    PutWord(text.Length());
    Put(text.CStr(), text.Length());
    return true;
}

bool DataStreamWriter::WriteBytes(const void* bytes, uint32_t count)
{
    if (!MakeRoom(count, "raw bytes"))
        return false;
    Put(bytes, count);
    return true;
}

} // namespace Pelvane
