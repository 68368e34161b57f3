// A bounded sequential reader of the engine's binary streams, over a block of
// memory or an open File.
//
// The owner hands the reader the stream's byte-order word: DataStreamNativeOrder
// takes values as they are, any other word (owners pass DataStreamReversedOrder)
// byte-reverses every 4-byte value. A read never goes past the stream's size:
// a short read sets the error flag, moves the cursor to the end and yields 0
// (or an empty string), so a caller reads a whole record and tests the flag
// once. The flag is never cleared.
//
// Rules: a memory stream's bytes and a file stream's File must outlive the
// reader, and nothing else may read the File meanwhile.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <string>

namespace Pelvane
{

class File;

// The byte-order word of a stream in the machine's order.
constexpr uint32_t DataStreamNativeOrder = 0x04030201u;
// The byte-order word of a stream in the other order: big-endian on this
// machine, the order the program's saved streams use.
constexpr uint32_t DataStreamReversedOrder = 0x01020304u;

class DataStreamReader
{
public:
    // A file stream over an open file, from its first byte to its size. A file
    // that is not open gives an empty stream.
    DataStreamReader(File& file, uint32_t byteOrder);
    // A memory stream over size bytes at data.
    DataStreamReader(const void* data, uint32_t size, uint32_t byteOrder);

    DataStreamReader(const DataStreamReader&) = delete;
    DataStreamReader& operator=(const DataStreamReader&) = delete;

    bool ReadUInt32(uint32_t& out);
    bool ReadInt32(int32_t& out);

    // A u32 length, then that many bytes. A length beyond the bytes that
    // remain is a short read: out becomes empty and nothing is read.
    bool ReadString(std::string& out);
    bool ReadString(AsciiString& out);

    bool HasError() const { return error; }
    uint32_t GetSize() const { return size; }
    uint32_t GetPosition() const { return cursor; }
    uint32_t GetRemaining() const { return size - cursor; }
    uint32_t GetByteOrder() const { return byteOrder; }

private:
    // Takes count bytes into out when that many remain; otherwise (or when the
    // file fails) it is a short read.
    bool ReadBytes(void* out, uint32_t count);
    // Marks the stream used up after a short read.
    void Fail(const char* what, uint32_t wanted);
    // The length word of a string, checked against the bytes that remain.
    bool ReadStringLength(uint32_t& length);

    const uint8_t* base;   // memory stream start, null for a file stream
    uint32_t cursor = 0;   // offset of the next byte
    uint32_t size;
    uint32_t byteOrder;
    bool error = false;
    File* file;            // file stream source, null for a memory stream
};

} // namespace Pelvane
