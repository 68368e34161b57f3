/*
 * Holds one vertex list, a lookup from vertex to index, and a linked list of index variants, with
 * their storage drawn from one block allocator. BuildBase discards all variants, copies the
 * polygon in as a single base variant and then fires the change event. Variants are placed by hand
 * in raw blocks, so DeleteVariants must also destroy and free them by hand.
 */
#include "Picture/Outline/ArenaMesh.h"

#include "Picture/Outline/TexturePolygon.h"

#include <cstring>
#include <new>

namespace Pelvane
{

ArenaMeshVariant::ArenaMeshVariant(BlockAllocator* blocks)
    : allocator(blocks), indices(ArenaAllocator<uint16_t>(blocks)), clipPlanes(ArenaAllocator<float>(blocks))
{
}

ArenaMesh::ArenaMesh(BlockAllocator* blocks)
    : allocator(blocks), vertices(ArenaAllocator<Vector2>(blocks)),
      vertexIndex(ArenaAllocator<std::pair<const VertexKey, uint16_t>>(blocks))
{
}

ArenaMesh::~ArenaMesh()
{
    DeleteVariants();
}

ArenaMesh::VertexKey ArenaMesh::KeyOf(const Vector2& vertex)
{
    VertexKey key;
    // Copies the exact bits with no rounding, so vertices that are merely close together are not
    // merged.
    std::memcpy(&key, &vertex, sizeof(key));
    return key;
}

void ArenaMesh::DeleteVariants()
{
    ArenaMeshVariant* variant = variants;
    while (variant != nullptr)
    {
        // Read before the block is freed, since the link lives inside it.
        ArenaMeshVariant* next = variant->next;
        // The variant's own reference keeps the allocator alive while its
        // containers give their storage back; the block goes last.
        SmartPtr<BlockAllocator> keep = variant->allocator;
        variant->~ArenaMeshVariant();
        keep->Free(variant);
        variant = next;
    }
    variants = nullptr;
    for (ArenaMeshVariant*& slot : slots)
    {
        // Slots only borrow variants from the list, so they are cleared with it to leave no
        // dangling pointers.
        slot = nullptr;
    }
}

void ArenaMesh::BuildBase(const TexturePolygon& polygon)
{
    updating = true;
    changePending = true;

    DeleteVariants();
    vertices.assign(polygon.points.begin(), polygon.points.end());
    vertexIndex.clear();
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        // A repeated point keeps its last index.
        vertexIndex[KeyOf(vertices[i])] = static_cast<uint16_t>(i);
    }

    void* block = allocator->Allocate(sizeof(ArenaMeshVariant));
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    ArenaMeshVariant* base = new (block) ArenaMeshVariant(allocator.Get());
    base->indices.assign(polygon.indices.begin(), polygon.indices.end());
    base->vertexCount = static_cast<uint16_t>(vertices.size());
    base->value = polygon.value;
    variants = base;
    for (ArenaMeshVariant*& slot : slots)
    {
        // All slots share the one base, which is why deletion walks the list and not the slots.
        slot = base;
    }

    if (changePending)
    {
        // Cleared before the event so that listeners see no change pending, while updating stays
        // set during the call.
        changePending = false;
        changedEvent.Fire(this);
    }
    updating = false;
}

} // namespace Pelvane
