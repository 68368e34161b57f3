/*
 * Hands out equal-sized blocks, most recently freed first: Free pushes onto freeList, and Alloc
 * pops from it before asking the arena or operator new for a fresh block.
 */
#include "Core/Memory/MemoryPool.h"

#include "Core/Log.h"
#include "Core/Memory/LinearArena.h"

#include <new>

namespace Pelvane
{

namespace
{
constexpr std::align_val_t kAlignment{MemoryPool::kBlockAlignment};

// Requests of 0 and 20 bytes become 16 and 32. A result of 0 marks a size that cannot be rounded,
// which Alloc answers with null.
uint32_t RoundBlockSize(uint32_t requested)
{
    if (requested > UINT32_MAX - (MemoryPool::kBlockAlignment - 1))
    {
        PELVANE_LOG_ERROR("MemoryPool: block size %u is too large; the pool will hand out nothing", requested);
        return 0;
    }
    if (requested < MemoryPool::kBlockAlignment)
        return MemoryPool::kBlockAlignment;
    return (requested + MemoryPool::kBlockAlignment - 1) / MemoryPool::kBlockAlignment * MemoryPool::kBlockAlignment;
}
} // namespace

MemoryPool::MemoryPool(uint32_t size, LinearArena* linearArena)
    : arena(linearArena), blockSize(RoundBlockSize(size))
{
}

MemoryPool::~MemoryPool()
{
    // Blocks taken from an arena are released with it, so they must not be deleted one by one.
    if (arena == nullptr)
    {
        while (freeList != nullptr)
        {
            void* block = freeList;
            // The link lies inside the block, so it is read before the block is deleted.
            freeList = LinkOf(block);
            ::operator delete[](block, kAlignment);
        }
    }
    freeList = nullptr;
}

void* MemoryPool::Alloc()
{
    if (freeList != nullptr)
    {
        void* block = freeList;
        freeList = LinkOf(block);
        return block;
    }
    if (blockSize == 0)
        return nullptr;
    void* block = arena != nullptr ? arena->Take(blockSize)
                                   : ::operator new[](blockSize, kAlignment, std::nothrow);
    if (block == nullptr)
        PELVANE_LOG_WARNING("MemoryPool: out of memory for a block of %u bytes", blockSize);
    return block;
}

void MemoryPool::Free(void* block)
{
    if (block == nullptr)
        return;
    LinkOf(block) = freeList;
    freeList = block;
}

} // namespace Pelvane
