// A reference-counted sub-allocator over growable chunks.
//
// Each chunk is one allocation holding a run of blocks in address order;
// allocation is first fit over the chunks' free lists with splitting, and a
// freed block merges with its free neighbours. A growable allocator adds a
// chunk whenever none can serve a request (sized to the request when that is
// larger than the chunk size); a fixed one has a single chunk. Chunks are
// kept until the allocator goes.
//
// Rules for callers: create it with new and share it through SmartPtr; the
// last reference deletes it with every chunk. Only the reference count may be
// touched from several threads; Allocate and Free belong to one thread.
#pragma once

#include "Core/Memory/ReferenceCounterData.h"

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class BlockAllocator : public virtual __ReferenceCounterData
{
    struct Block;

    // Sits at the start of every chunk.
    struct Chunk
    {
        uint32_t blockCount;
        uint32_t freeCount;
        Chunk* nextChunk;
        Block* freeHead;
        std::byte* end;
    };

    // Sits in front of every block. `pprevFree` is the link that points to
    // this block in its chunk's free list, null while the block is in use.
    struct Block
    {
        Chunk* chunk;
        Block* next;
        Block* prev;
        Block** pprevFree;
    };

    static constexpr size_t RoundToAlignment(size_t n) { return (n + kAlignment - 1) / kAlignment * kAlignment; }

public:
    // Payloads and block sizes are multiples of this.
    static constexpr size_t kAlignment = 16;
    // The headers as laid out on this host, rounded so payloads stay aligned.
    static constexpr size_t kChunkHeaderSize = (sizeof(Chunk) + kAlignment - 1) / kAlignment * kAlignment;
    static constexpr size_t kBlockHeaderSize = (sizeof(Block) + kAlignment - 1) / kAlignment * kAlignment;
    // A free block's payload holds at least the free-list link.
    static constexpr size_t kMinPayload = kAlignment;
    static constexpr uint32_t kGrowableMaxAllocation = 0x7FFFFFFF;

    BlockAllocator(uint32_t chunkSize, bool growable);

    BlockAllocator(const BlockAllocator&) = delete;
    BlockAllocator& operator=(const BlockAllocator&) = delete;

    // A block of at least `size` bytes, or null when a fixed allocator's
    // chunk is full or the request exceeds GetMaxAllocation().
    void* Allocate(size_t size);
    // Null is ignored; blocks already free and addresses this allocator did
    // not hand out are refused with a log line.
    void Free(void* payload);

    uint32_t GetMaxAllocation() const;

    // Observers.
    uint32_t GetChunkCount() const;
    // Sums over all chunks.
    uint32_t GetBlockCount() const;
    uint32_t GetFreeBlockCount() const;
    // The usable size of a block this allocator holds.
    static size_t GetBlockSize(const void* payload);

private:
    ~BlockAllocator();

    static Block* HeaderOf(const void* payload);
    static std::byte* PayloadOf(Block* block);
    static Block*& FreeLinkOf(Block* block);
    static size_t PayloadSize(Block* block);
    static void UnlinkFree(Block* block);

    Chunk* AddChunk(size_t payloadBytes);
    void* AllocateFrom(Chunk* chunk, size_t rounded);
    bool IsOwnBlock(const Block* block) const;

    uint32_t growable;
    uint32_t chunkSize;
    Chunk* chunks = nullptr;
};

} // namespace Pelvane
