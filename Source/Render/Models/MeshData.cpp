/*
 * Holds vertices and indexes in memory for the GPU buffers to lock and upload. The vertex classes
 * keep the pointer they are given and free it only when told that they own it, while IndexData
 * copies its input. VertexArrayData works out its size from the declaration and tells listeners
 * when its array is replaced. The last two functions build shared objects on first use.
 */
#include "Render/Models/MeshData.h"

#include "Core/Memory/LittleEndian.h"

#include <cstring>

namespace Pelvane
{

// Bits above the low 12 are ignored: ComponentPackedBytes, 0x12000, has code 0 and so takes 1
// byte.
uint32_t GetComponentTypeSize(uint32_t type)
{
    static const uint32_t sizes[] = {1, 1, 2, 2, 2, 4};
    const uint32_t code = type & 0xFFFu;
    return code < 6 ? sizes[code] : 4;
}

MemoryVertexData::MemoryVertexData(uint8_t* bytes, bool owns, uint32_t vertexCount, const VertexDeclaration& decl,
                                   uint32_t vertexStride)
    : data(bytes), ownsData(owns ? 1 : 0), count(vertexCount), declaration(decl), stride(vertexStride)
{
}

MemoryVertexData::~MemoryVertexData()
{
    // Bytes handed over with owns set must come from new[].
    if (ownsData)
        delete[] data;
}

void MemoryVertexData::CopyTo(void* destination) const
{
    if (data != nullptr && count * stride > 0)
        std::memcpy(destination, data, static_cast<size_t>(count) * stride);
}

VertexArrayData::VertexArrayData(const VertexDeclaration& decl, uint8_t* bytes, bool owns, uint32_t vertexCount,
                                 bool isDynamic, bool isInterleaved)
    : declaration(decl), interleaved(isInterleaved ? 1 : 0)
{
    SetData(bytes, owns, vertexCount, isDynamic);
}

VertexArrayData::~VertexArrayData()
{
    if (ownsData)
        delete[] data;
}

void VertexArrayData::SetData(uint8_t* bytes, bool owns, uint32_t vertexCount, bool isDynamic)
{
    // Passing the current pointer again, say with a new count, must not free the bytes still in
    // use.
    if (ownsData && data != bytes)
        delete[] data;
    data = bytes;
    ownsData = owns ? 1 : 0;
    count = vertexCount;
    dynamic = isDynamic ? 1 : 0;
    // Fired last, as a listening MeshVertexBuffer reads the new pointer and count at once.
    replaced.Fire(this);
}

uint32_t VertexArrayData::PackedSize() const
{
    uint32_t size = 0;
    for (const VertexAttribute& attribute : declaration)
        size += attribute.components * GetComponentTypeSize(attribute.type);
    return size;
}

uint32_t VertexArrayData::GetStride() const
{
    // Bytes that are not interleaved report a stride of 0, which MeshVertexBuffer refuses once an
    // attribute takes up any bytes.
    return interleaved ? PackedSize() : 0;
}

uint32_t VertexArrayData::GetByteSize() const
{
    return count * PackedSize();
}

void VertexArrayData::CopyTo(void* destination) const
{
    if (data != nullptr && GetByteSize() > 0)
        std::memcpy(destination, data, GetByteSize());
}

IndexData::IndexData(const void* indexes, uint32_t indexCount, uint32_t size, uint32_t primitiveCode)
    : data(static_cast<size_t>(indexCount) * size), count(indexCount), elementSize(size), primitive(primitiveCode)
{
    // With no indexes the pointer may be null, as nothing is copied.
    if (!data.empty())
        std::memcpy(data.data(), indexes, data.size());
}

void IndexData::CopyTo(void* destination) const
{
    if (!data.empty())
        std::memcpy(destination, data.data(), data.size());
}

uint32_t IndexData::GetIndex(uint32_t i) const
{
    if (i >= count)
        return 0;
    const uint8_t* at = data.data() + static_cast<size_t>(i) * elementSize;
    // Position 3 of 2-byte indexes is read at byte 6.
    return elementSize == 4 ? LoadLE32(at) : LoadLE16(at);
}

const VertexDeclaration& GetBinModelDeclaration()
{
    static const VertexDeclaration declaration = [] {
        VertexDeclaration d;
        // Each offset is the end of the attribute before it (12, 24, 32) and all are floats, so
        // MeshVertexBuffer uploads these vertices without conversion.
        const struct
        {
            const char* name;
            uint32_t components;
            uint32_t offset;
        } items[] = {{"Position", 3, 0}, {"Normal", 3, 12}, {"TexCoord0", 2, 24}, {"Diffuse", 4, 32}};
        for (const auto& item : items)
        {
            VertexAttribute attribute;
            attribute.name = new SharedName(item.name);
            attribute.components = item.components;
            attribute.type = ComponentFloat;
            attribute.offset = item.offset;
            d.push_back(attribute);
        }
        return d;
    }();
    return declaration;
}

SmartPtr<EffectSet> GetUnlitEffectSet()
{
    static SmartPtr<Effect> effect;
    static SmartPtr<EffectSet> set;
    // Only a loaded effect fills set, so after a failure the next call tries again.
    if (!set)
    {
        effect = EffectCache::GetInstance().GetEffect("gles1_vertex_unlit", true, 0);
        if (!effect)
            return nullptr;
        set = new EffectSet;
        set->AddEffect(effect);
    }
    return set;
}

} // namespace Pelvane
