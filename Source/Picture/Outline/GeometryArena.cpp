/*
 * Makes the allocator before the mesh, as the header declares them in that order, then loads the
 * polygon into the base mesh.
 */
#include "Picture/Outline/GeometryArena.h"

namespace Pelvane
{

BlockAllocator* GeometryArena::MakeAllocator()
{
    return new BlockAllocator(ChunkSize, true);
}

GeometryArena::GeometryArena(const TexturePolygon& key) : allocator(MakeAllocator()), mesh(allocator.Get())
{
    mesh.BuildBase(key);
}

} // namespace Pelvane
