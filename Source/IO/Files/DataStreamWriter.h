// A growable binary writer, the counterpart of DataStreamReader.
//
// The owner chooses the stream's byte-order word, as for a reader:
// DataStreamNativeOrder writes values as they lie in memory, any other word
// (owners pass DataStreamReversedOrder, which gives big-endian streams here)
// writes their bytes last to first. A reader given the same word reads the
// values back. The stream carries no marker of its own.
//
// Room: Reserve adds room by hand; a write that does not fit doubles the
// capacity until it does (a writer without a buffer starts at the size of its
// first write). A stream never grows beyond what a reader can address
// (MaxCapacity bytes); a reservation or write that would is refused, logged,
// and leaves the stream unchanged.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "IO/Files/DataStreamReader.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class DataStreamWriter
{
public:
    static constexpr uint32_t MaxCapacity = 0xFFFFFFFFu;

    explicit DataStreamWriter(uint32_t byteOrder);
    ~DataStreamWriter();
    DataStreamWriter(const DataStreamWriter&) = delete;
    DataStreamWriter& operator=(const DataStreamWriter&) = delete;

    // Adds n bytes of room: without a buffer a buffer of n bytes, with one a
    // buffer of capacity + n that takes over the written bytes. n < 1 changes
    // nothing.
    bool Reserve(int64_t n);

    bool WriteUInt32(uint32_t value);
    bool WriteInt32(int32_t value);

    // A u32 length, then the bytes without a terminator, as
    // DataStreamReader::ReadString reads them.
    bool WriteString(const std::string& text);
    bool WriteString(const AsciiString& text);

    // The count bytes as they are, with no length before them.
    bool WriteBytes(const void* bytes, uint32_t count);

    // Null until the first reservation or write.
    const uint8_t* GetData() const { return buffer; }
    uint32_t GetSize() const { return used; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetByteOrder() const { return byteOrder; }

    // The capacity a stream of that capacity holding used bytes needs before
    // a write of count more: itself when they fit, else doubled until they
    // do (capped at MaxCapacity), count itself for an empty capacity; 0 when
    // no capacity up to MaxCapacity holds them.
    static uint64_t GrownCapacity(uint32_t capacity, uint32_t used, uint64_t count);

private:
    // The common case inline: the bytes fit the room there is.
    bool MakeRoom(uint64_t count, const char* what)
    {
        return count <= uint64_t(capacity) - used || Grow(count, what);
    }
    bool Grow(uint64_t count, const char* what);
    bool MoveTo(uint32_t newCapacity);
    void Put(const void* bytes, uint32_t count);
    void PutWord(uint32_t value);

    uint8_t* buffer = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    uint32_t byteOrder;
};

} // namespace Pelvane
