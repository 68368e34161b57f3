// The meshes of one texture's outline polygon, kept by the geometry arena
// registry. All of its containers draw from one block allocator of its own
// (512-byte chunks, growable), so that its many small nodes stay together and
// go at once.
#pragma once

#include "Core/Memory/BlockAllocator.h"
#include "Core/Memory/SmartPtr.h"
#include "Picture/Outline/ArenaMesh.h"

#include <cstdint>

namespace Pelvane
{

class TexturePolygon;

class GeometryArena
{
public:
    static constexpr uint32_t ChunkSize = 512;

    // Builds the base mesh from the polygon.
    explicit GeometryArena(const TexturePolygon& key);

    GeometryArena(const GeometryArena&) = delete;
    GeometryArena& operator=(const GeometryArena&) = delete;

    ArenaMesh* GetMesh() { return &mesh; }

    SmartPtr<BlockAllocator> allocator;
    // Kept zero; the batcher may use them.
    uint32_t reserved[3] = {};

private:
    static BlockAllocator* MakeAllocator();

    ArenaMesh mesh;
};

} // namespace Pelvane
