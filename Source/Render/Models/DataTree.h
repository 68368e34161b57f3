// The named-node tree container of ".mmd" files, the cursor operations that
// record readers use on a node's data, and the registry of typed record
// readers.
//
// A node is: tag (u32, ignored), child count C, C times {size S, S bytes of
// child node}, skip count K, K ignored words, data size D, D bytes of data;
// all little-endian. Parsing checks every size and count against the bytes
// left and refuses nesting deeper than MaxDepth; the cursor operations
// refuse to read past a node's data. Main thread only (the registry is
// locked).
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Threads/Mutex.h"
#include "Core/TypeInfo.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Pelvane
{

struct DataNode
{
    static constexpr uint32_t MaxDepth = 32;

    DataNode() = default;
    // Parses a node from bytes; false (logged) when the bytes cannot hold
    // what its sizes and counts say, or it nests too deep. name is the folder
    // the record readers resolve file names against.
    bool Parse(const uint8_t* bytes, size_t size, const AsciiString& name, uint32_t depth = 0);

    size_t Remaining() const { return data.size() - readPosition; }

    uint32_t readPosition = 0;
    AsciiString name;
    std::vector<uint8_t> data;
    std::vector<DataNode> children;
    // Set by a cursor operation that found too few bytes.
    bool failed = false;
};

namespace DataTreeReader
{
// Each advances the node's read position; each refuses (false or null, the
// node marked failed) when the data has fewer bytes left than it needs.
bool ReadBytes(DataNode& node, void* destination, size_t count);
bool ReadU8(DataNode& node, uint8_t& out);
bool ReadU16(DataNode& node, uint16_t& out);
bool ReadU32(DataNode& node, uint32_t& out);
bool ReadI32(DataNode& node, int32_t& out);
bool ReadF32(DataNode& node, float& out);
bool ReadString16(DataNode& node, AsciiString& out);
// Child k (1-based) rewound to its start; null for 0, past the children, or
// a cut reference.
DataNode* ReadChildRef(DataNode& node);
} // namespace DataTreeReader

// Builds node trees for the writers.
struct DataNodeWriter
{
    void U8(uint8_t value) { data.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value);
    void String16(const char* text);
    void Bytes(const void* bytes, size_t size);
    // Appends a child and returns its 1-based number.
    uint32_t AddChild(DataNodeWriter&& child);
    // The node's bytes (tag 0, no skipped words).
    std::vector<uint8_t> Serialise() const;
    void SerialiseTo(std::vector<uint8_t>& out) const;

    std::vector<uint8_t> data;
    std::vector<DataNodeWriter> children;
};

class ObjectReaderRegistry
{
public:
    static ObjectReaderRegistry& GetInstance();

    template <typename T>
    void Register(const Delegate<SmartPtr<T>, DataNode&>& reader)
    {
        auto entry = std::make_unique<Entry<T>>();
        entry->reader = reader;
        ScopedLock lock(mutex);
        entries[TypeInfo<T>::Get()] = std::move(entry);
    }

    template <typename T>
    bool Has()
    {
        ScopedLock lock(mutex);
        return entries.count(TypeInfo<T>::Get()) != 0;
    }

    // Null when no reader is registered for T or the reader fails.
    template <typename T>
    SmartPtr<T> Read(DataNode& node)
    {
        Delegate<SmartPtr<T>, DataNode&> reader;
        {
            ScopedLock lock(mutex);
            const auto found = entries.find(TypeInfo<T>::Get());
            if (found == entries.end())
                return nullptr;
            // The id names the type, so the entry is an Entry<T>.
            reader = static_cast<Entry<T>*>(found->second.get())->reader;
        }
        return reader.Call(node);
    }

private:
    struct EntryBase
    {
        virtual ~EntryBase() = default;
    };
    template <typename T>
    struct Entry : EntryBase
    {
        Delegate<SmartPtr<T>, DataNode&> reader;
    };

    Mutex mutex;
    std::map<uint32_t, std::unique_ptr<EntryBase>> entries;
};

} // namespace Pelvane
