// Recycles blocks of one fixed size through a free list.
//
// Blocks come from the pool's LinearArena when it was given one, else from
// array new. Freed blocks are kept for reuse, never given back early.
// Rules for callers: one thread; a block goes back only to the pool that gave
// it, and only once. Destroying a pool without an arena deletes the blocks on
// its free list; blocks still in use at that point are not touched (they leak).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class LinearArena;

class MemoryPool
{
public:
    // Block sizes are rounded up to this so every block is aligned for any
    // type and can hold the free-list link.
    static constexpr uint32_t kBlockAlignment = 16;

    // `arena` may be null; when given it must outlive the pool.
    explicit MemoryPool(uint32_t blockSize, LinearArena* arena = nullptr);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of GetBlockSize() bytes, or null when memory is exhausted.
    void* Alloc();
    // Null is ignored.
    void Free(void* block);

    uint32_t GetBlockSize() const { return blockSize; }

private:
    static void*& LinkOf(void* block) { return *static_cast<void**>(block); }

    LinearArena* arena;
    uint32_t blockSize;
    void* freeList = nullptr;
};

} // namespace Pelvane
