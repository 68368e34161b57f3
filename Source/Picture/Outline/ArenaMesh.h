// A texture's outline polygon as a mesh with shared vertices, plus the index
// lists (variants) derived from it, all stored in one geometry arena's block
// allocator. The base variant is the polygon as the texture carries it; the
// 2-D batcher adds clipped variants and uses the slots to find them again.
// Main thread only.
#pragma once

#include "Core/Event.h"
#include "Core/Math/Vector2.h"
#include "Core/Memory/BlockAllocator.h"
#include "Core/Memory/SmartPtr.h"
#include "Picture/Outline/ArenaAllocator.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Pelvane
{

class TexturePolygon;

// One index list over the mesh's vertices.
struct ArenaMeshVariant
{
    explicit ArenaMeshVariant(BlockAllocator* blocks);

    SmartPtr<BlockAllocator> allocator;
    std::vector<uint16_t, ArenaAllocator<uint16_t>> indices;
    uint16_t reserved = 0;
    // The mesh's vertex count when the variant was made.
    uint16_t vertexCount = 0;
    // The word the batcher draws the variant with.
    uint32_t value = 0;
    // The planes (a, b, c with a·u + b·v >= c inside) that clipped the base
    // into this variant; empty for the base.
    std::vector<float, ArenaAllocator<float>> clipPlanes;
    ArenaMeshVariant* next = nullptr;
};

class ArenaMesh
{
public:
    static constexpr uint32_t VariantSlotCount = 8;

    using VertexKey = uint64_t;
    using VertexMap = std::map<VertexKey, uint16_t, std::less<VertexKey>,
                               ArenaAllocator<std::pair<const VertexKey, uint16_t>>>;

    explicit ArenaMesh(BlockAllocator* blocks);
    ~ArenaMesh();

    ArenaMesh(const ArenaMesh&) = delete;
    ArenaMesh& operator=(const ArenaMesh&) = delete;

    // Replaces everything with the polygon's points and indices as the base
    // variant, then tells the listeners.
    void BuildBase(const TexturePolygon& polygon);

    // The 8 bytes of a vertex as the key of vertexIndex.
    static VertexKey KeyOf(const Vector2& vertex);

    ArenaMeshVariant* GetBaseVariant() const { return variants; }

    SmartPtr<BlockAllocator> allocator;
    std::vector<Vector2, ArenaAllocator<Vector2>> vertices;
    VertexMap vertexIndex;
    ArenaMeshVariant* slots[VariantSlotCount] = {};
    ArenaMeshVariant* variants = nullptr;
    bool updating = false;
    bool changePending = false;
    Event1<ArenaMesh*> changedEvent;

private:
    void DeleteVariants();
};

} // namespace Pelvane
