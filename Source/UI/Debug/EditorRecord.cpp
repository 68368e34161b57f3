/*
 * Lays out editor events as binary messages: a record header, a batch header, then the chunks,
 * each with its own header and data. EditorRecord::Serialize drives this for every kind, and the
 * derived records only supply their chunks through AddChunks. Text fields of one record carry the
 * same type, so their position tells them apart.
 */
#include "UI/Debug/EditorRecord.h"

#include "Core/Time/Clock.h"
#include "IO/Files/DataStreamWriter.h"

namespace KestUI
{

using Pelvane::AsciiString;

// ---- Chunks -----------------------------------------------------------------

EditorChunk EditorChunk::MakeText(const AsciiString& text)
{
    // Text is stored with its terminating zero, so "abc" takes 4 bytes, while empty text takes
    // none at all, not even the terminator.
    EditorChunk chunk;
    if (text.IsEmpty())
        chunk.SetData(kTypeText, 0, nullptr);
    else
        chunk.SetData(kTypeText, text.Length() + 1, text.CStr());
    return chunk;
}

EditorChunk EditorChunk::MakeUInt32(uint32_t value)
{
    // The shifts put the highest byte first whatever the machine's own order: 0x01020304 becomes
    // 1, 2, 3, 4.
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    EditorChunk chunk;
    chunk.SetData(kTypeUInt32, 4, bytes);
    return chunk;
}

void EditorChunk::SetData(uint32_t type, uint32_t size, const void* bytes)
{
    dataType = type;
    const auto* first = static_cast<const uint8_t*>(bytes);
    // Null data forces the size to 0, so that assign receives an empty range instead of reading
    // from null.
    if (first == nullptr)
        size = 0;
    data.assign(first, first + size);
}

void EditorChunk::Clear()
{
    dataType = kTypeNone;
    data.clear();
}

uint32_t EditorChunkBatch::GetSize() const
{
    // This sum must match what Serialize writes after the record header; a field added there
    // without its header size growing would make the announced length wrong.
    uint32_t size = kHeaderSize;
    for (const EditorChunk& chunk : chunks)
        size += chunk.headerSize + chunk.GetDataSize();
    return size;
}

// ---- Records ----------------------------------------------------------------

EditorRecord::EditorRecord(uint32_t kind)
    : timeStamp(static_cast<uint32_t>(Pelvane::GetTimeSeconds())), kind(kind)
{
}

bool EditorRecord::Serialize(Pelvane::DataStreamWriter& writer) const
{
    EditorChunkBatch batch;
    // The chunks are collected before anything is written because the headers in front of them
    // need their total size and number.
    AddChunks(batch.chunks);
    bool ok = writer.WriteUInt32(kTag) && writer.WriteUInt32(kHeaderSize) && writer.WriteUInt32(timeStamp) &&
              writer.WriteUInt32(kind) && writer.WriteUInt32(batch.GetSize());
    ok = ok && writer.WriteUInt32(EditorChunkBatch::kTag) && writer.WriteUInt32(EditorChunkBatch::kHeaderSize) &&
         writer.WriteUInt32(static_cast<uint32_t>(batch.chunks.size()));
    for (const EditorChunk& chunk : batch.chunks)
    {
        // Testing ok first means nothing more is written after a failure. What was written before
        // stays in the writer, so the caller has to discard it when the answer is false.
        ok = ok && writer.WriteUInt32(chunk.tag) && writer.WriteUInt32(chunk.headerSize) &&
             writer.WriteUInt32(chunk.GetDataSize()) && writer.WriteUInt32(chunk.dataType) &&
             writer.WriteBytes(chunk.data.data(), chunk.GetDataSize());
    }
    return ok;
}

EditorPropertyChangedRecord::EditorPropertyChangedRecord(const AsciiString& path, const AsciiString& property,
    const AsciiString& sku, const AsciiString& value)
    : EditorRecord(EditorRecordPropertyChanged), path(path), property(property), sku(sku), value(value)
{
}

void EditorPropertyChangedRecord::AddChunks(std::vector<EditorChunk>& chunks) const
{
    // The order is part of the message format: swapping two of these lines would still serialise
    // but exchange their meanings.
    chunks.push_back(EditorChunk::MakeText(path));
    chunks.push_back(EditorChunk::MakeText(property));
    chunks.push_back(EditorChunk::MakeText(sku));
    chunks.push_back(EditorChunk::MakeText(value));
}

EditorAnimationRecord::EditorAnimationRecord(uint32_t kind, const AsciiString& path, const AsciiString& animation,
    uint32_t milliseconds)
    : EditorRecord(kind), path(path), animation(animation), milliseconds(milliseconds)
{
}

void EditorAnimationRecord::AddChunks(std::vector<EditorChunk>& chunks) const
{
    chunks.push_back(EditorChunk::MakeText(path));
    chunks.push_back(EditorChunk::MakeText(animation));
    // A stopped animation has two chunks, the other animation kinds three, so a reader must look
    // at the kind before expecting a time.
    if (GetKind() != EditorRecordAnimationStopped)
        chunks.push_back(EditorChunk::MakeUInt32(milliseconds));
}

} // namespace KestUI
