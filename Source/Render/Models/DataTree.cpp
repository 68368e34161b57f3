/*
 * Turns a block of bytes into a tree of nodes, reads typed values out of a node through its
 * cursor, and builds the same layout back from writer nodes. Parsing copies each node's data out
 * of the input, so the tree does not depend on that buffer afterwards. Reads then go through one
 * bounds check, and a failed read makes later reads on that node fail too, so a record reader can
 * test for failure once at the end.
 */
#include "Render/Models/DataTree.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"

#include <cstring>

namespace Pelvane
{

namespace
{

// A size word and the tag, child count, skip count and data size of the
// smallest node.
constexpr size_t kSmallestChild = 20;

// A bounded reader over one node's block.
struct Span
{
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;

    // at never passes size, so the subtraction cannot wrap, as adding 4 to a position near the
    // limit could.
    bool Word(uint32_t& out)
    {
        if (size - at < 4)
            return false;
        out = LoadLE32(bytes + at);
        at += 4;
        return true;
    }
};

} // namespace

// Recurses once per level with depth counted from 0 at the root, so 32 levels pass and a 33rd is
// refused. On false the node may hold some of its children, so the caller must drop it.
bool DataNode::Parse(const uint8_t* bytes, size_t size, const AsciiString& folder, uint32_t depth)
{
    name = folder;
    readPosition = 0;
    data.clear();
    children.clear();
    if (depth >= MaxDepth)
    {
        PELVANE_LOG_ERROR("Node tree: nodes nest deeper than %u", MaxDepth);
        return false;
    }
    Span span{bytes, size};
    uint32_t tag = 0, count = 0, word = 0;
    if (!span.Word(tag) || !span.Word(count))
    {
        PELVANE_LOG_ERROR("Node tree: a node of %zu bytes is cut before its child count", size);
        return false;
    }
    // Every child takes at least its size word and four words of its own.
    if (count > (span.size - span.at) / kSmallestChild)
    {
        PELVANE_LOG_ERROR("Node tree: %u children do not fit in %zu bytes", count, span.size - span.at);
        return false;
    }
    // The check above bounds this allocation by the input: 100 bytes left allow at most 5
    // children.
    children.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!span.Word(word) || word > span.size - span.at)
        {
            PELVANE_LOG_ERROR("Node tree: child %u of %u runs past its parent's block", i + 1, count);
            return false;
        }
        if (!children[i].Parse(span.bytes + span.at, word, folder, depth + 1))
            return false;
        // Steps by the size the parent gave, not by what the child used, so spare bytes at the end
        // of a child's block are passed over.
        span.at += word;
    }
    uint32_t skip = 0, dataSize = 0;
    // Dividing the bytes left avoids multiplying the count in 32 bits, where 0x40000000 words
    // would wrap to 0 bytes and pass.
    if (!span.Word(skip) || skip > (span.size - span.at) / 4)
    {
        PELVANE_LOG_ERROR("Node tree: the skip count runs past the node's block");
        return false;
    }
    span.at += static_cast<size_t>(skip) * 4;
    if (!span.Word(dataSize) || dataSize > span.size - span.at)
    {
        PELVANE_LOG_ERROR("Node tree: the data size runs past the node's block");
        return false;
    }
    data.assign(span.bytes + span.at, span.bytes + span.at + dataSize);
    return true;
}

namespace DataTreeReader
{

// All or nothing: on failure the destination and the cursor stay as they were, and the node stays
// failed until ReadChildRef rewinds it.
bool ReadBytes(DataNode& node, void* destination, size_t count)
{
    if (node.failed || count > node.Remaining())
    {
        node.failed = true;
        return false;
    }
    // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (count > 0)
        std::memcpy(destination, node.data.data() + node.readPosition, count);
    node.readPosition += static_cast<uint32_t>(count);
    return true;
}

bool ReadU8(DataNode& node, uint8_t& out)
{
    return ReadBytes(node, &out, 1);
}

bool ReadU16(DataNode& node, uint16_t& out)
{
    uint8_t bytes[2];
    if (!ReadBytes(node, bytes, 2))
        return false;
    out = LoadLE16(bytes);
    return true;
}

bool ReadU32(DataNode& node, uint32_t& out)
{
    uint8_t bytes[4];
    if (!ReadBytes(node, bytes, 4))
        return false;
    out = LoadLE32(bytes);
    return true;
}

bool ReadI32(DataNode& node, int32_t& out)
{
    uint32_t value = 0;
    if (!ReadU32(node, value))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool ReadF32(DataNode& node, float& out)
{
    uint32_t value = 0;
    if (!ReadU32(node, value))
        return false;
    std::memcpy(&out, &value, 4);
    return true;
}

// A 16-bit byte count, then the characters without a terminator: 03 00 61 62 63 gives "abc" and
// moves the cursor by 5. When the characters are cut, the count has already been consumed.
bool ReadString16(DataNode& node, AsciiString& out)
{
    uint16_t length = 0;
    if (!ReadU16(node, length))
        return false;
    if (length > node.Remaining())
    {
        node.failed = true;
        return false;
    }
    out.Assign(reinterpret_cast<const char*>(node.data.data() + node.readPosition), length);
    node.readPosition += length;
    return true;
}

// A reference of 0 or past the children uses up its four bytes but does not mark the node failed.
// The child's cursor is shared by every reference to it, so following a second one restarts a read
// still under way.
DataNode* ReadChildRef(DataNode& node)
{
    uint32_t k = 0;
    if (!ReadU32(node, k) || k == 0 || k > node.children.size())
        return nullptr;
    DataNode* child = &node.children[k - 1];
    child->readPosition = 0;
    child->failed = false;
    return child;
}

} // namespace DataTreeReader

void DataNodeWriter::U16(uint16_t value)
{
    data.push_back(static_cast<uint8_t>(value));
    data.push_back(static_cast<uint8_t>(value >> 8));
}

void DataNodeWriter::U32(uint32_t value)
{
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    data.insert(data.end(), bytes, bytes + 4);
}

void DataNodeWriter::F32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    U32(bits);
}

// Longer text is cut to 65535 bytes, the most the 16-bit count can hold.
void DataNodeWriter::String16(const char* text)
{
    const size_t length = std::min<size_t>(std::strlen(text), 0xFFFF);
    U16(static_cast<uint16_t>(length));
    data.insert(data.end(), text, text + length);
}

void DataNodeWriter::Bytes(const void* bytes, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    data.insert(data.end(), p, p + size);
}

// The size after the push is the 1-based number ReadChildRef expects, so it can be written into
// the data with U32 as it is.
uint32_t DataNodeWriter::AddChild(DataNodeWriter&& child)
{
    children.push_back(std::move(child));
    return static_cast<uint32_t>(children.size());
}

// Appends to out. A child is built in a block of its own first because its size must precede it.
// An empty node takes 16 bytes, or 20 with its size word, which is the smallest child Parse allows
// for.
void DataNodeWriter::SerialiseTo(std::vector<uint8_t>& out) const
{
    auto word = [&out](uint32_t value) {
        uint8_t bytes[4];
        StoreLE32(bytes, value);
        out.insert(out.end(), bytes, bytes + 4);
    };
    word(0);
    word(static_cast<uint32_t>(children.size()));
    for (const DataNodeWriter& child : children)
    {
        std::vector<uint8_t> block;
        child.SerialiseTo(block);
        word(static_cast<uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    word(0);
    word(static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> DataNodeWriter::Serialise() const
{
    std::vector<uint8_t> out;
    SerialiseTo(out);
    return out;
}

ObjectReaderRegistry& ObjectReaderRegistry::GetInstance()
{
    static ObjectReaderRegistry instance;
    return instance;
}

} // namespace Pelvane
