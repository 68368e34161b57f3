/*
 * Carves requests out of large chunks and joins the pieces again when they are freed. Allocate
 * looks through the chunks for a free block that fits, splits it if enough is left over, and adds
 * a chunk only when the search fails. Each block is on its chunk's address-ordered list, and while
 * free also on that chunk's free list, whose link lies inside the unused payload. Free checks the
 * header against both neighbours before it relinks anything. The block and free counts of a chunk
 * must change together with these lists, since Allocate skips chunks whose free count is 0.
 */
#include "Core/Memory/BlockAllocator.h"

#include "Core/Log.h"
#include "Core/Threads/Atomic.h"

#include <algorithm>
#include <new>

namespace Pelvane
{

namespace
{
constexpr std::align_val_t kChunkAlignment{BlockAllocator::kAlignment};
} // namespace

// Takes no memory yet: the first Allocate adds the first chunk, for a fixed allocator too.
BlockAllocator::BlockAllocator(uint32_t size, bool isGrowable)
    : growable(isGrowable ? 1 : 0), chunkSize(size)
{
}

BlockAllocator::~BlockAllocator()
{
    while (chunks != nullptr)
    {
        Chunk* chunk = chunks;
        // Read before the delete, because the link lies in the memory being released.
        chunks = chunk->nextChunk;
        ::operator delete[](chunk, kChunkAlignment);
    }
}

uint32_t BlockAllocator::GetMaxAllocation() const
{
    return growable ? kGrowableMaxAllocation : chunkSize;
}

BlockAllocator::Block* BlockAllocator::HeaderOf(const void* payload)
{
    return reinterpret_cast<Block*>(const_cast<std::byte*>(static_cast<const std::byte*>(payload)) - kBlockHeaderSize);
}

std::byte* BlockAllocator::PayloadOf(Block* block)
{
    return reinterpret_cast<std::byte*>(block) + kBlockHeaderSize;
}

BlockAllocator::Block*& BlockAllocator::FreeLinkOf(Block* block)
{
    // The link takes the first bytes of the payload, so it is valid only while the block is free;
    // a caller's data overwrites it afterwards.
    return *reinterpret_cast<Block**>(PayloadOf(block));
}

size_t BlockAllocator::PayloadSize(Block* block)
{
    // No size is stored: a block reaches to the next header or to the chunk's end. Relinking next
    // is therefore all it takes to shrink or grow a block.
    std::byte* limit = block->next != nullptr ? reinterpret_cast<std::byte*>(block->next) : block->chunk->end;
    return static_cast<size_t>(limit - PayloadOf(block));
}

size_t BlockAllocator::GetBlockSize(const void* payload)
{
    return PayloadSize(HeaderOf(payload));
}

void BlockAllocator::UnlinkFree(Block* block)
{
    // pprevFree holds the address of the pointer that leads here, either freeHead or another
    // block's link, so the head needs no special case.
    Block* following = FreeLinkOf(block);
    *block->pprevFree = following;
    if (following != nullptr)
        following->pprevFree = block->pprevFree;
    block->pprevFree = nullptr;
}

void* BlockAllocator::Allocate(size_t size)
{
    // A request of 0 bytes passes and gets kMinPayload bytes, so it still yields an address of its
    // own.
    if (size > GetMaxAllocation())
    {
        PELVANE_LOG_ERROR("BlockAllocator: request of %zu bytes exceeds the largest allocation (%u bytes)",
                          size, GetMaxAllocation());
        return nullptr;
    }
    // size is at most 0x7FFFFFFF here, so rounding and headers cannot overflow.
    size_t rounded = std::max(RoundToAlignment(size), kMinPayload);

    for (Chunk* chunk = chunks; chunk != nullptr; chunk = chunk->nextChunk)
    {
        if (chunk->freeCount == 0)
            continue;
        if (void* payload = AllocateFrom(chunk, rounded))
            return payload;
    }

    // A fixed allocator stops at one chunk; being full is reported by null alone, without a log
    // line.
    if (!growable && chunks != nullptr)
        return nullptr;
    // With a chunk size of 4096, a request of 5000 gets a chunk of its own size, rounded up to
    // 5008.
    size_t wanted = growable && size > chunkSize ? size : chunkSize;
    Chunk* chunk = AddChunk(std::max(RoundToAlignment(wanted), rounded));
    if (chunk == nullptr)
        return nullptr;
    return AllocateFrom(chunk, rounded);
}

BlockAllocator::Chunk* BlockAllocator::AddChunk(size_t payloadBytes)
{
    // The first block's header is added on top, so all of payloadBytes can serve the request that
    // caused the chunk.
    size_t bytes = payloadBytes + kChunkHeaderSize + kBlockHeaderSize;
    void* memory = ::operator new[](bytes, kChunkAlignment, std::nothrow);
    if (memory == nullptr)
    {
        PELVANE_LOG_ERROR("BlockAllocator: cannot allocate a chunk of %zu bytes", bytes);
        return nullptr;
    }
    Chunk* chunk = static_cast<Chunk*>(memory);
    Block* block = reinterpret_cast<Block*>(static_cast<std::byte*>(memory) + kChunkHeaderSize);
    chunk->blockCount = 1;
    chunk->freeCount = 1;
    chunk->end = static_cast<std::byte*>(memory) + bytes;
    chunk->freeHead = block;
    block->chunk = chunk;
    block->next = nullptr;
    block->prev = nullptr;
    // A non-null pprevFree is what marks the block as free.
    block->pprevFree = &chunk->freeHead;
    FreeLinkOf(block) = nullptr;
    // The newest chunk goes in front and is searched first from now on.
    chunk->nextChunk = chunks;
    chunks = chunk;
    return chunk;
}

void* BlockAllocator::AllocateFrom(Chunk* chunk, size_t rounded)
{
    for (Block* block = chunk->freeHead; block != nullptr; block = FreeLinkOf(block))
    {
        size_t available = PayloadSize(block);
        if (available < rounded)
            continue;
        // Splits only if the rest can hold a header and the smallest payload. With a 32-byte
        // header, a request of 64 splits a block of 112 (64 + 32 + 16) but takes one of 96 whole.
        if (rounded + kBlockHeaderSize + kMinPayload <= available)
        {
            // rounded is a multiple of kAlignment, so the new header and its payload stay aligned.
            Block* rest = reinterpret_cast<Block*>(PayloadOf(block) + rounded);
            rest->chunk = chunk;
            rest->prev = block;
            rest->next = block->next;
            if (block->next != nullptr)
                block->next->prev = rest;
            block->next = rest;
            // Into the free list right after the chosen block.
            Block* following = FreeLinkOf(block);
            FreeLinkOf(rest) = following;
            if (following != nullptr)
                following->pprevFree = &FreeLinkOf(rest);
            FreeLinkOf(block) = rest;
            rest->pprevFree = &FreeLinkOf(block);
            ++chunk->blockCount;
            ++chunk->freeCount;
        }
        // After a split this moves the rest into the block's place in the free list, and the free
        // count ends where it began.
        UnlinkFree(block);
        --chunk->freeCount;
        return PayloadOf(block);
    }
    return nullptr;
}

bool BlockAllocator::IsOwnBlock(const Block* block) const
{
    const std::byte* address = reinterpret_cast<const std::byte*>(block);
    for (Chunk* chunk = chunks; chunk != nullptr; chunk = chunk->nextChunk)
    {
        const std::byte* first = reinterpret_cast<const std::byte*>(chunk) + kChunkHeaderSize;
        // The address is compared before the header is read, as it may lie outside every chunk.
        if (address < first || address >= chunk->end)
            continue;
        if (static_cast<size_t>(address - first) % kAlignment != 0 || block->chunk != chunk)
            return false;
        // The neighbours must point back to this block, and only a block at the chunk's start may
        // lack a previous one.
        if (block->prev != nullptr ? block->prev->next != block : address != first)
            return false;
        return block->next == nullptr || block->next->prev == block;
    }
    return false;
}

void BlockAllocator::Free(void* payload)
{
    if (payload == nullptr)
        return;
    Block* block = HeaderOf(payload);
    if (!IsOwnBlock(block))
    {
        PELVANE_LOG_ERROR("BlockAllocator: %p is not a block of this allocator; not freed", payload);
        return;
    }
    // Comes after the ownership check, since pprevFree means something only in a genuine header.
    if (block->pprevFree != nullptr)
    {
        PELVANE_LOG_ERROR("BlockAllocator: block %p is already free", payload);
        return;
    }
    Chunk* chunk = block->chunk;

    // Swallows free blocks behind this one; each must leave the free list before its header
    // becomes plain payload.
    while (block->next != nullptr && block->next->pprevFree != nullptr)
    {
        Block* absorbed = block->next;
        UnlinkFree(absorbed);
        --chunk->blockCount;
        --chunk->freeCount;
        block->next = absorbed->next;
        if (block->next != nullptr)
            block->next->prev = block;
        // A stale header is no block any more; a late Free of it is refused.
        absorbed->chunk = nullptr;
    }

    // The previous block is already on the free list and simply grows, so the free count stays.
    // Freeing a block between two free ones turns three blocks into one and two free blocks into
    // one.
    if (block->prev != nullptr && block->prev->pprevFree != nullptr)
    {
        Block* previous = block->prev;
        previous->next = block->next;
        if (block->next != nullptr)
            block->next->prev = previous;
        --chunk->blockCount;
        block->chunk = nullptr;
        return;
    }

    // Pushed at the front, so the block freed last is tried first.
    Block* head = chunk->freeHead;
    FreeLinkOf(block) = head;
    if (head != nullptr)
        head->pprevFree = &FreeLinkOf(block);
    chunk->freeHead = block;
    block->pprevFree = &chunk->freeHead;
    ++chunk->freeCount;
}

uint32_t BlockAllocator::GetChunkCount() const
{
    uint32_t count = 0;
    for (Chunk* chunk = chunks; chunk != nullptr; chunk = chunk->nextChunk)
        ++count;
    return count;
}

uint32_t BlockAllocator::GetBlockCount() const
{
    uint32_t count = 0;
    for (Chunk* chunk = chunks; chunk != nullptr; chunk = chunk->nextChunk)
        count += chunk->blockCount;
    return count;
}

// Free merges neighbours, and a split leaves its rest behind a block in use, so no two adjacent
// blocks are both free and this also counts the separate gaps.
uint32_t BlockAllocator::GetFreeBlockCount() const
{
    uint32_t count = 0;
    for (Chunk* chunk = chunks; chunk != nullptr; chunk = chunk->nextChunk)
        count += chunk->freeCount;
    return count;
}

} // namespace Pelvane
