// The byte-order halves of every match message: PacketWriter builds a
// message, appending its fields and then putting the header in front of
// them; PacketReader reads fields from a cursor into received bytes. Every
// multi-byte value is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Pelvane
{

class PacketWriter
{
public:
    PacketWriter();
    virtual ~PacketWriter();
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    void AppendUInt32(uint32_t value);
    void AppendInt32(int32_t value);
    void AppendUInt16(uint16_t value);
    void AppendByte(uint8_t value);
    void AppendBytes(const void* data, size_t count);

    void PrependUInt32(uint32_t value);
    void PrependByte(uint8_t value);
    // Puts the length the bytes will have with it (the current length plus
    // four) in front of them, as a u32.
    void PrependLength();

    // A flat copy of the bytes, made by the first call: bytes added after it
    // are not in it.
    const uint8_t* GetData();
    size_t GetLength() const { return end - start; }
    // Copies the bytes as they are now into out; 0, and nothing copied, when
    // they do not fit in outCapacity.
    size_t CopyTo(uint8_t* out, size_t outCapacity) const;

private:
    // A message is built in place: its fields from kHeadroom on, its header
    // put in the room before them. Inline storage holds every match message;
    // a larger one moves to the heap.
    static constexpr size_t kInlineSize = 160;
    static constexpr size_t kHeadroom = 16;

    // Room for count more bytes after the end (front: before the start).
    void MakeRoom(size_t count, bool front);
    void Append(const uint8_t* from, size_t count);
    void Prepend(const uint8_t* from, size_t count);

    uint8_t inlineBytes[kInlineSize];
    std::vector<uint8_t> grown;
    uint8_t* storage = inlineBytes;
    size_t capacity = kInlineSize;
    size_t start = kHeadroom;
    size_t end = kHeadroom;
    std::unique_ptr<uint8_t[]> flat;
};

// Reads through a cursor that each read advances. The static reads do not
// know where the bytes end: the caller bounds them (a message by its
// header's total length). A reader object made over a message's bytes is
// bounded: a read past their end takes nothing, answers 0 and leaves the
// reader failed, so a message shorter than its type expects is found out
// instead of read past.
struct PacketReader
{
    PacketReader(const uint8_t* bytes, size_t length) : cursor(bytes), end(bytes != nullptr ? bytes + length : bytes) {}

    uint32_t ReadUInt32() { return Has(4) ? ReadUInt32(cursor) : 0; }
    int32_t ReadInt32() { return Has(4) ? ReadInt32(cursor) : 0; }
    int16_t ReadInt16() { return Has(2) ? ReadInt16(cursor) : 0; }
    uint8_t ReadByte() { return Has(1) ? ReadByte(cursor) : 0; }
    bool ReadBool() { return ReadByte() != 0; }
    // Fills out with count bytes, or with zeros when fewer are left.
    void ReadBytes(void* out, size_t count);
    // Whether every read so far had its bytes.
    bool IsValid() const { return valid; }
    size_t GetRemaining() const { return static_cast<size_t>(end - cursor); }

    static uint32_t ReadUInt32(const uint8_t*& cursor);
    static int32_t ReadInt32(const uint8_t*& cursor);
    // Two bytes, sign-extended.
    static int16_t ReadInt16(const uint8_t*& cursor);
    static uint8_t ReadByte(const uint8_t*& cursor);
    // A byte; true when it is not 0.
    static bool ReadBool(const uint8_t*& cursor);
    static void ReadBytes(const uint8_t*& cursor, void* out, size_t count);

private:
    bool Has(size_t count)
    {
        if (valid && GetRemaining() >= count)
            return true;
        valid = false;
        cursor = end;
        return false;
    }

    const uint8_t* cursor;
    const uint8_t* end;
    bool valid = true;
};

} // namespace Pelvane
