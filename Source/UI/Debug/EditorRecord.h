// The records the UI reports to a live UI editor, and their tagged,
// big-endian message form.
//
// A message is a 20-byte header ("KEPM", header size, time stamp, record
// kind, batch size), then one batch ("KEMB", header size 12, chunk count)
// holding the record's payload chunks in order. A chunk is a 16-byte header
// ("KEMC", header size 16, data size, data type) followed by its data: a
// text's bytes and one zero byte (no bytes at all for an empty text), or a
// 32-bit value as four big-endian bytes. Every word is big-endian; the
// message carries no byte-order marker. Editors depend on this layout: it
// must not change.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

namespace Pelvane
{
class DataStreamWriter;
}

namespace KestUI
{

// Four characters as one word, so that big-endian output shows them in
// reading order.
constexpr uint32_t EditorTag(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The record kinds.
enum EditorRecordKind : uint32_t
{
    EditorRecordPropertyChanged = 6,
    EditorRecordAnimationStarted = 18,
    EditorRecordAnimationStopped = 19,
    EditorRecordAnimationTime = 21,
};

// One payload chunk; it owns a copy of its data.
struct EditorChunk
{
    static constexpr uint32_t kTag = EditorTag("KEMC");
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kTypeUInt32 = 16;
    static constexpr uint32_t kTypeText = 19;
    static constexpr uint32_t kTypeNone = 20;

    uint32_t tag = kTag;
    uint32_t headerSize = kHeaderSize;
    uint32_t dataType = kTypeNone;
    std::vector<uint8_t> data;

    // The text's bytes and a zero byte; no bytes for an empty text.
    static EditorChunk MakeText(const Pelvane::AsciiString& text);
    // The value as four big-endian bytes.
    static EditorChunk MakeUInt32(uint32_t value);
    void SetData(uint32_t type, uint32_t size, const void* bytes);
    // No data, type none.
    void Clear();
    uint32_t GetDataSize() const { return static_cast<uint32_t>(data.size()); }
};

// The chunks of one message.
struct EditorChunkBatch
{
    static constexpr uint32_t kTag = EditorTag("KEMB");
    static constexpr uint32_t kHeaderSize = 12;

    std::vector<EditorChunk> chunks;

    // The batch's header and every chunk with its header, in bytes.
    uint32_t GetSize() const;
};

// One report; the time stamp is taken from the system clock when it is made.
class EditorRecord
{
public:
    static constexpr uint32_t kTag = EditorTag("KEPM");
    static constexpr uint32_t kHeaderSize = 20;

    explicit EditorRecord(uint32_t kind);
    virtual ~EditorRecord() = default;

    // Appends the payload chunks, in order.
    virtual void AddChunks(std::vector<EditorChunk>& chunks) const = 0;
    // The whole message; false when the writer refused a word.
    bool Serialize(Pelvane::DataStreamWriter& writer) const;

    uint32_t GetTimeStamp() const { return timeStamp; }
    void SetTimeStamp(uint32_t seconds) { timeStamp = seconds; }
    uint32_t GetKind() const { return kind; }

private:
    uint32_t timeStamp = 0;
    uint32_t kind = 0;
};

// Kind 6: a property of a component changed.
class EditorPropertyChangedRecord : public EditorRecord
{
public:
    EditorPropertyChangedRecord(const Pelvane::AsciiString& path, const Pelvane::AsciiString& property,
        const Pelvane::AsciiString& sku, const Pelvane::AsciiString& value);
    void AddChunks(std::vector<EditorChunk>& chunks) const override;

private:
    Pelvane::AsciiString path;
    Pelvane::AsciiString property;
    Pelvane::AsciiString sku;
    Pelvane::AsciiString value;
};

// Kinds 18 (started), 19 (stopped) and 21 (time): an animation of a
// component; every kind but 19 carries the animation's time in ms.
class EditorAnimationRecord : public EditorRecord
{
public:
    EditorAnimationRecord(uint32_t kind, const Pelvane::AsciiString& path, const Pelvane::AsciiString& animation,
        uint32_t milliseconds);
    void AddChunks(std::vector<EditorChunk>& chunks) const override;

private:
    Pelvane::AsciiString path;
    Pelvane::AsciiString animation;
    uint32_t milliseconds = 0;
};

} // namespace KestUI
