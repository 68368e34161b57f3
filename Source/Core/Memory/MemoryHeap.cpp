/*
 * Serves variable-sized blocks from one arena and tracks them in two linked structures at once.
 * Headers chain the blocks in address order, while free blocks are also threaded through a link
 * stored in their payloads. Alloc searches the free list first and otherwise advances cursor; Free
 * marks and queues the block, then either pulls cursor back over the free tail or merges
 * neighbours. Blocks tile the range from base to cursor without gaps, and both the merging and the
 * ownership check depend on that.
 */
#include "Core/Memory/MemoryHeap.h"

#include "Core/Log.h"

#include <cstdint>
#include <new>

namespace Pelvane
{

namespace
{
constexpr std::align_val_t kArenaAlignment{MemoryHeap::kGranularity};
const char* const kUnnamed = "unnamed";
} // namespace

// A zero size or a failed allocation leaves base, cursor and end null, so Alloc finds no room and
// returns null.
MemoryHeap::MemoryHeap(size_t requested)
{
    if (requested > SIZE_MAX - (kGranularity - 1))
    {
        PELVANE_LOG_ERROR("MemoryHeap: arena of %zu bytes is too large", requested);
        return;
    }
    size_t rounded = (requested + kGranularity - 1) / kGranularity * kGranularity;
    if (rounded == 0)
        return;
    base = static_cast<std::byte*>(::operator new[](rounded, kArenaAlignment, std::nothrow));
    if (base == nullptr)
    {
        PELVANE_LOG_ERROR("MemoryHeap: cannot allocate an arena of %zu bytes", rounded);
        return;
    }
    size = rounded;
    cursor = base;
    end = base + size;
}

MemoryHeap::~MemoryHeap()
{
    freeHead = freeTail = nullptr;
    firstBlock = lastBlock = nullptr;
    if (base != nullptr)
        ::operator delete[](base, kArenaAlignment);
    base = cursor = end = nullptr;
    size = 0;
}

MemoryHeap::BlockHeader* MemoryHeap::HeaderOf(const void* payload)
{
    return reinterpret_cast<BlockHeader*>(const_cast<std::byte*>(static_cast<const std::byte*>(payload)) - kHeaderSize);
}

void* MemoryHeap::PayloadOf(BlockHeader* header)
{
    return reinterpret_cast<std::byte*>(header) + kHeaderSize;
}

void MemoryHeap::SetSizeAndState(BlockHeader* header, size_t blockSize, uint8_t state)
{
    // The size is not masked, so it must stay within kMaxBlockSize or it would spill into the
    // state byte. A 64-byte block in use is stored as 0x02000040.
    header->sizeAndState = static_cast<uint32_t>(blockSize) | (static_cast<uint32_t>(state) << 24);
}

size_t MemoryHeap::GetBlockSize(const void* payload)
{
    return SizeOf(HeaderOf(payload));
}

uint8_t MemoryHeap::GetBlockState(const void* payload)
{
    return StateOf(HeaderOf(payload));
}

const char* MemoryHeap::GetBlockName(const void* payload)
{
    return HeaderOf(payload)->name;
}

size_t MemoryHeap::GetFreeListLength() const
{
    size_t length = 0;
    for (void* p = freeHead; p != nullptr; p = LinkOf(p))
        ++length;
    return length;
}

void* MemoryHeap::Alloc(size_t requested, const char* name)
{
    // Checked first so that neither the rounding nor the header can overflow,
    // and the total always fits the 24-bit size field.
    if (requested > kMaxRequest)
    {
        PELVANE_LOG_ERROR("MemoryHeap: request of %zu bytes for '%s' exceeds the largest block (%zu bytes)",
                          requested, name ? name : kUnnamed, kMaxRequest);
        return nullptr;
    }
    // With a 32-byte header, a request for 20 bytes becomes a 32-byte payload and a 64-byte total.
    size_t payloadSize = (requested + kGranularity - 1) / kGranularity * kGranularity;
    // A request for 0 bytes rounds to 0; the minimum leaves room for the link written when the
    // block is freed.
    if (payloadSize < kMinPayload)
        payloadSize = kMinPayload;
    size_t total = payloadSize + kHeaderSize;

    if (firstBlock != nullptr && freeHead != nullptr)
    {
        if (void* payload = TakeFromFreeList(total, name))
            return payload;
    }
    return TakeFromCursor(total, name);
}

void* MemoryHeap::TakeFromFreeList(size_t total, const char* name)
{
    void* previous = nullptr;
    for (void* payload = freeHead; payload != nullptr; previous = payload, payload = LinkOf(payload))
    {
        BlockHeader* header = HeaderOf(payload);
        size_t blockSize = SizeOf(header);
        if (blockSize < total)
            continue;

        // Unlink through the predecessor we already hold.
        void* following = LinkOf(payload);
        if (previous != nullptr)
            LinkOf(previous) = following;
        else
            freeHead = following;
        // When the last entry is taken, its predecessor becomes the tail, or null if the list is
        // now empty. This must precede the AppendFree below, which writes through freeTail.
        if (freeTail == payload)
            freeTail = previous;

        // A remainder no larger than a header could hold no payload: hand
        // the block out whole.
        if (blockSize - total > kHeaderSize)
        {
            // With a 32-byte header, a 128-byte block serving a total of 64 leaves a free block of
            // 64, whereas a remainder of 32 would stay with the caller.
            BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<std::byte*>(header) + total);
            rest->prev = header;
            rest->next = header->next;
            rest->name = header->name;
            SetSizeAndState(rest, blockSize - total, kStateFree);
            // The block after the split must point back at rest, or IsOwnBlock would later refuse
            // to free it.
            if (header->next != nullptr)
                header->next->prev = rest;
            else
                lastBlock = rest;
            header->next = rest;
            blockSize = total;
            AppendFree(PayloadOf(rest));
        }
        header->name = name;
        // Without a split, blockSize still covers the whole block, so the surplus stays part of it
        // and comes back when it is freed.
        SetSizeAndState(header, blockSize, kStateInUse);
        return payload;
    }
    return nullptr;
}

void* MemoryHeap::TakeFromCursor(size_t total, const char* name)
{
    // A block may not reach the very end of the arena.
    if (static_cast<size_t>(end - cursor) <= total)
    {
        PELVANE_LOG_WARNING("MemoryHeap: no room for %zu bytes for '%s' (%zu of %zu bytes in use)",
                            total, name ? name : kUnnamed, GetUsedBytes(), size);
        return nullptr;
    }
    BlockHeader* header = reinterpret_cast<BlockHeader*>(cursor);
    header->prev = lastBlock;
    header->next = nullptr;
    header->name = name;
    SetSizeAndState(header, total, kStateInUse);
    if (lastBlock != nullptr)
        lastBlock->next = header;
    else
        firstBlock = header;
    lastBlock = header;
    cursor += total;
    return PayloadOf(header);
}

// The address is checked for range and alignment before the header's fields are read, and each
// neighbour is checked before it is followed. A block passes only if its neighbours, or firstBlock
// and lastBlock at the ends, point back at it.
bool MemoryHeap::IsOwnBlock(const BlockHeader* header) const
{
    auto inArena = [this](const BlockHeader* h) {
        const std::byte* p = reinterpret_cast<const std::byte*>(h);
        // The bound is cursor rather than end, so space not yet handed out, or already given back,
        // is rejected.
        return p >= base && p < cursor && static_cast<size_t>(p - base) % kGranularity == 0;
    };
    if (base == nullptr || !inArena(header))
        return false;
    uint8_t state = StateOf(header);
    if (state != kStateFree && state != kStateInUse)
        return false;
    if (header->prev != nullptr ? !inArena(header->prev) || header->prev->next != header : firstBlock != header)
        return false;
    if (header->next != nullptr ? !inArena(header->next) || header->next->prev != header : lastBlock != header)
        return false;
    const std::byte* blockEnd = reinterpret_cast<const std::byte*>(header) + SizeOf(header);
    return blockEnd == (header->next != nullptr ? reinterpret_cast<const std::byte*>(header->next) : cursor);
}

void MemoryHeap::Free(void* payload)
{
    if (payload == nullptr)
        return;
    BlockHeader* header = HeaderOf(payload);
    if (!IsOwnBlock(header))
    {
        PELVANE_LOG_ERROR("MemoryHeap: %p is not a block of this heap; not freed", payload);
        return;
    }
    if (StateOf(header) == kStateFree)
        return;

    // The state has to change before the steps below, since GiveBackTail and Coalesce both
    // recognise free blocks by it.
    SetSizeAndState(header, SizeOf(header), kStateFree);
    // Drops the caller's string, which need only live as long as the block.
    header->name = kUnnamed;
    // The block is queued even if it is about to leave the list, because GiveBackTail and Coalesce
    // unlink whatever they absorb.
    AppendFree(payload);

    if (header == lastBlock)
        GiveBackTail();
    else
        Coalesce(header);
}

void MemoryHeap::AppendFree(void* payload)
{
    // The link overwrites the first bytes of the payload, so the old contents do not survive a
    // free.
    LinkOf(payload) = nullptr;
    if (freeTail != nullptr)
        LinkOf(freeTail) = payload;
    else
        freeHead = payload;
    freeTail = payload;
}

// The list is singly linked, so finding the predecessor takes a walk from the head; the cost grows
// with the number of free blocks.
void MemoryHeap::UnlinkFree(void* payload)
{
    void* previous = nullptr;
    for (void* p = freeHead; p != nullptr; previous = p, p = LinkOf(p))
    {
        if (p != payload)
            continue;
        if (previous != nullptr)
            LinkOf(previous) = LinkOf(p);
        else
            freeHead = LinkOf(p);
        if (freeTail == p)
            freeTail = previous;
        return;
    }
}

// If A is free and B, the last block, is then freed, the loop drops B and then A, leaving cursor
// at A's header.
void MemoryHeap::GiveBackTail()
{
    while (lastBlock != nullptr && StateOf(lastBlock) == kStateFree)
    {
        BlockHeader* block = lastBlock;
        UnlinkFree(PayloadOf(block));
        cursor = reinterpret_cast<std::byte*>(block);
        lastBlock = block->prev;
        if (lastBlock != nullptr)
            lastBlock->next = nullptr;
        else
            firstBlock = nullptr;
    }
}

// Backs up to the first block of the free run, then absorbs forward. The survivor keeps its own
// free-list entry and only absorbed blocks are unlinked: free neighbours of 64, 48 and 64 bytes
// end as one entry of 176.
void MemoryHeap::Coalesce(BlockHeader* header)
{
    BlockHeader* survivor = header;
    while (survivor->prev != nullptr && StateOf(survivor->prev) == kStateFree)
        survivor = survivor->prev;

    BlockHeader* block = survivor->next;
    while (block != nullptr && StateOf(block) == kStateFree)
    {
        BlockHeader* following = block->next;
        size_t merged = SizeOf(survivor) + SizeOf(block);
        // Two free neighbours of 10,000,000 bytes each stay separate, since their sum exceeds the
        // limit of 16,777,200.
        if (merged <= kMaxBlockSize)
        {
            UnlinkFree(PayloadOf(block));
            SetSizeAndState(survivor, merged, kStateFree);
            survivor->next = following;
            if (following != nullptr)
                following->prev = survivor;
            else
                lastBlock = survivor;
        }
        else
        {
            // The size field cannot hold the union; the run stays split here.
            survivor = block;
        }
        block = following;
    }
}

} // namespace Pelvane
