/*
 * Runs a small heap inside one byte array, where offsets take the place of pointers and offset 0
 * means none. An entry is a chain of used blocks whose first block also holds the entry's record;
 * free blocks hang on a doubly linked list between two fixed nodes. CreateEntry and GrowChain take
 * blocks through Allocate, while RemoveEntry, TrimBlock and FreeChainAfter give them back through
 * FreeChain. Freeing does not join neighbours; Allocate and ExtendInPlace do that when they need
 * room.
 */
#include "IO/Files/ContainerImage.h"

#include "Core/Memory/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace Pelvane
{

ContainerImage::ContainerImage(uint32_t imageSize) : bytes(new uint8_t[imageSize]()), size(imageSize)
{
}

ContainerImage::~ContainerImage()
{
    delete[] bytes;
}

uint32_t ContainerImage::Read32(uint32_t offset) const
{
    // Subtracting after the first test cannot wrap, whereas offset + 4 would for an offset such as
    // 0xFFFFFFFE.
    if (offset > size || size - offset < 4)
        return 0;
    return LoadLE32(bytes + offset);
}

void ContainerImage::Write32(uint32_t offset, uint32_t value)
{
    if (offset > size || size - offset < 4)
        return;
    StoreLE32(bytes + offset, value);
}

void ContainerImage::Initialise()
{
    std::memset(bytes, 0, size);
    Write32(FreeListHead + 8, HeapStart);
    Write32(FreeListTail + 4, HeapStart);
    // The one free block runs from HeapStart (28) up to the end word at size - 4, hence size - 32
    // bytes: a 64-byte image gets a block of 32 bytes at 28 and its end word at 60.
    Write32(HeapStart, (size - 32) | FreeFlag);
    Write32(HeapStart + 4, FreeListHead);
    Write32(HeapStart + 8, FreeListTail);
    Write32(size - 4, 0);
}

uint32_t ContainerImage::ComputeChecksum() const
{
    uint32_t sum = 0;
    for (uint32_t offset = 4; offset + 4 <= size; offset += 4)
        sum += Read32(offset);
    return sum;
}

// Beyond the counts and limits that bound every walk, the check proves the
// invariants the heap operations rely on: the blocks of all chains and of the
// free list tile the heap exactly, links agree in both directions, and every
// entry's data fits in its own chain. Without that, a damaged file could make
// two entries share bytes or send a merge across another block.
bool ContainerImage::CheckStructure(const char*& reason) const
{
    if (size < MinimumImageSize || size % 4 != 0)
    {
        reason = "bad image size";
        return false;
    }
    if (Read32(FreeListHead) != 0 || Read32(FreeListHead + 4) != 0 || Read32(FreeListTail) != 0 ||
        Read32(FreeListTail + 8) != 0 || Read32(size - 4) != 0)
    {
        reason = "damaged list nodes or end word";
        return false;
    }
    const uint32_t heapEnd = size - 4;
    const uint32_t maxEntries = (size - 32) / 24;
    const uint32_t maxBlocks = (size - 32) / 12;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;

    // Checks one block's place and header; adds it to the tiling.
    auto visitBlock = [&](uint32_t block, uint32_t prev, bool free, uint32_t minimum) -> bool
    {
        if (block < HeapStart || block > size - 16 || block % 4 != 0)
        {
            reason = "block offset out of range";
            return false;
        }
        const uint32_t raw = Read32(block);
        const uint32_t blockSize = raw & ~FreeFlag;
        if (((raw & FreeFlag) != 0) != free)
        {
            reason = free ? "used block in the free list" : "free block in a chain";
            return false;
        }
        if (blockSize > size - 32 || blockSize < minimum || blockSize % 4 != 0 || blockSize > heapEnd - block)
        {
            reason = "bad block size";
            return false;
        }
        if (GetPrev(block) != prev)
        {
            reason = "broken back link";
            return false;
        }
        blocks.emplace_back(block, blockSize);
        if (blocks.size() > maxBlocks)
        {
            reason = "too many blocks";
            return false;
        }
        return true;
    };

    uint32_t entryCount = 0;
    for (uint32_t entry = Read32(FirstEntryWord); entry != 0; entry = Read32(entry + 8))
    {
        if (entry < HeapStart + BlockHeaderSize || entry > size - 16 || ++entryCount > maxEntries)
        {
            reason = "bad entry record";
            return false;
        }
        const uint32_t dataSize = GetEntryDataSize(entry);
        if (dataSize > size - 44)
        {
            reason = "entry data size out of range";
            return false;
        }
        uint64_t capacity = 0;
        uint32_t prev = 0;
        for (uint32_t block = GetEntryBlock(entry); block != 0; block = GetNext(block))
        {
            const uint32_t dataStart = GetDataStart(block, entry);
            if (!visitBlock(block, prev, false, dataStart))
                return false;
            capacity += GetBlockSize(block) - dataStart;
            prev = block;
        }
        if (capacity < dataSize)
        {
            reason = "entry data larger than its blocks";
            return false;
        }
    }

    uint32_t prev = FreeListHead;
    for (uint32_t node = GetNext(FreeListHead); node != FreeListTail; node = GetNext(node))
    {
        if (!visitBlock(node, prev, true, BlockHeaderSize))
            return false;
        prev = node;
    }
    if (GetPrev(FreeListTail) != prev)
    {
        reason = "broken free-list tail";
        return false;
    }

    // Sorted by offset, each block must start where the one before ended. A block reached twice
    // fails here, since expected has moved past it. A fresh 64-byte image has the single pair (28,
    // 32), which ends at 60, its heapEnd.
    std::sort(blocks.begin(), blocks.end());
    uint32_t expected = HeapStart;
    for (const auto& [block, blockSize] : blocks)
    {
        if (block != expected)
        {
            reason = "blocks overlap or leave gaps";
            return false;
        }
        expected += blockSize;
    }
    if (expected != heapEnd)
    {
        reason = "blocks do not cover the heap";
        return false;
    }
    return true;
}

uint32_t ContainerImage::FindEntry(uint32_t hash) const
{
    // The bound keeps a damaged list from looping; a checked image never needs it.
    uint32_t remaining = size / 24 + 1;
    for (uint32_t entry = Read32(FirstEntryWord); entry != 0 && remaining-- > 0; entry = Read32(entry + 8))
    {
        if (Read32(entry) == hash)
            return entry;
    }
    return 0;
}

uint32_t ContainerImage::CreateEntry(uint32_t hash)
{
    // Asks for header and record with no data room, though Allocate may hand over up to 12 bytes
    // more. It leaves the links unset, so both are cleared below to make a one-block chain.
    const uint32_t block = Allocate(FirstBlockDataStart);
    if (block == 0)
        return 0;
    const uint32_t entry = block + BlockHeaderSize;
    SetPrev(block, 0);
    SetNext(block, 0);
    Write32(entry, hash);
    Write32(entry + 4, 0);
    Write32(entry + 8, Read32(FirstEntryWord));
    Write32(FirstEntryWord, entry);
    return entry;
}

void ContainerImage::RemoveEntry(uint32_t entry)
{
    uint32_t link = FirstEntryWord; // the word that points at the current record
    uint32_t remaining = size / 24 + 1;
    for (uint32_t current = Read32(link); current != 0 && remaining-- > 0; current = Read32(link))
    {
        if (current == entry)
        {
            Write32(link, Read32(entry + 8));
            FreeChain(GetEntryBlock(entry));
            return;
        }
        link = current + 8;
    }
}

bool ContainerImage::IsFreeBlock(uint32_t block) const
{
    // The end word (0) stops every walk at the end of the heap.
    return block < size - 4 && (Read32(block) & FreeFlag) != 0;
}

void ContainerImage::Unlink(uint32_t node)
{
    const uint32_t prev = GetPrev(node);
    const uint32_t next = GetNext(node);
    SetNext(prev, next);
    SetPrev(next, prev);
}

void ContainerImage::Replace(uint32_t node, uint32_t replacement)
{
    const uint32_t prev = GetPrev(node);
    const uint32_t next = GetNext(node);
    SetPrev(replacement, prev);
    SetNext(replacement, next);
    SetNext(prev, replacement);
    SetPrev(next, replacement);
}

// Takes the first free block that is, or can be merged to be, n bytes long. The returned block's
// links still hold old values, so the caller must set both.
uint32_t ContainerImage::Allocate(uint32_t n)
{
    for (uint32_t node = GetNext(FreeListHead); node != FreeListTail && node != 0; node = GetNext(node))
    {
        uint32_t nodeSize = GetBlockSize(node);
        while (nodeSize < n && IsFreeBlock(node + nodeSize))
        {
            const uint32_t neighbour = node + nodeSize;
            Unlink(neighbour);
            nodeSize += GetBlockSize(neighbour);
            // Stored at once, so the image stays consistent even if the block is still too small
            // and the search moves on. The loop step then reads the next link afresh, as the
            // neighbour just unlinked may have been the next node.
            Write32(node, nodeSize | FreeFlag);
        }
        if (nodeSize < n)
            continue;
        // For n = 40, a 60-byte block is split into 40 used and 20 free, with the remainder taking
        // over its place in the list. A 52-byte block is handed over whole, because the 12 bytes
        // left are below SplitMinimum.
        if (n + SplitMinimum <= nodeSize)
        {
            const uint32_t rest = node + n;
            Replace(node, rest);
            Write32(rest, (nodeSize - n) | FreeFlag);
            Write32(node, n);
        }
        else
        {
            Unlink(node);
            Write32(node, nodeSize);
        }
        return node;
    }
    return 0;
}

// Marks the chain's blocks free and puts the whole chain at the front of the list in its own
// order. The last block's next link must be 0, or the walk would free blocks beyond the chain.
void ContainerImage::FreeChain(uint32_t block)
{
    if (block == 0)
        return;
    uint32_t last = block;
    for (uint32_t b = block; b != 0; b = GetNext(b))
    {
        Write32(b, Read32(b) | FreeFlag);
        last = b;
    }
    // The chain's next links already run first to last; its prev links must
    // now point back along the same path.
    uint32_t prev = FreeListHead;
    for (uint32_t b = block; b != 0; b = GetNext(b))
    {
        SetPrev(b, prev);
        prev = b;
    }
    // Read before the head is relinked, or the old list would be lost. With an empty list this is
    // FreeListTail, which takes the prev link like a block.
    const uint32_t formerFirst = GetNext(FreeListHead);
    SetNext(FreeListHead, block);
    SetNext(last, formerFirst);
    SetPrev(formerFirst, last);
}

// The result can exceed the need by up to 12 bytes: for a need of 20, a 32-byte neighbour would
// leave 12, too little to split off, so it is taken whole and 32 is returned. The neighbour's
// header becomes data room as well.
uint32_t ContainerImage::ExtendInPlace(uint32_t block, uint32_t need)
{
    uint32_t blockSize = GetBlockSize(block);
    uint32_t gained = 0;
    while (need > 0 && IsFreeBlock(block + blockSize))
    {
        const uint32_t neighbour = block + blockSize;
        const uint32_t neighbourSize = GetBlockSize(neighbour);
        if (neighbourSize >= need)
        {
            uint32_t taken = neighbourSize;
            if (need + SplitMinimum <= neighbourSize)
            {
                // The remainder may start inside the neighbour's header:
                // relink before its size word is written over that header.
                const uint32_t rest = neighbour + need;
                Replace(neighbour, rest);
                Write32(rest, (neighbourSize - need) | FreeFlag);
                taken = need;
            }
            else
            {
                Unlink(neighbour);
            }
            blockSize += taken;
            gained += taken;
            break;
        }
        Unlink(neighbour);
        blockSize += neighbourSize;
        gained += neighbourSize;
        need -= neighbourSize;
    }
    Write32(block, blockSize);
    return gained;
}

bool ContainerImage::GrowChain(uint32_t lastBlock, uint32_t bytes)
{
    if (bytes > size)
        return false;
    const uint32_t need = (bytes + 3) & ~3u;
    const uint32_t gained = ExtendInPlace(lastBlock, need);
    if (gained >= need)
        return true;
    // A new block costs a header: with a need of 40 and 16 gained in place, the block asked for is
    // 24 + 12 = 36 bytes.
    const uint32_t block = Allocate(need - gained + BlockHeaderSize);
    if (block == 0)
        return false;
    SetPrev(block, lastBlock);
    SetNext(block, 0);
    SetNext(lastBlock, block);
    return true;
}

void ContainerImage::TrimBlock(uint32_t block, uint32_t keep)
{
    const uint32_t blockSize = GetBlockSize(block);
    if (keep >= blockSize || blockSize - keep < SplitMinimum)
        return;
    // The tail is set up as a one-block chain so that FreeChain stops after it. The block's own
    // links are untouched, so its chain still leads on. Trimming 100 bytes to 60 frees 40 at block
    // + 60.
    const uint32_t tail = block + keep;
    Write32(tail, blockSize - keep);
    SetPrev(tail, 0);
    SetNext(tail, 0);
    Write32(block, keep);
    FreeChain(tail);
}

void ContainerImage::FreeChainAfter(uint32_t block)
{
    const uint32_t next = GetNext(block);
    // The chain is cut before the rest is freed, as the next link would otherwise lead into the
    // free list. FreeChain ignores 0, so the block may already be the last.
    SetNext(block, 0);
    FreeChain(next);
}

// Goes by the room in the blocks, not by the entry's data size, so the caller must limit count to
// that size. For a count of 50, a 64-byte first block gives 40 bytes and the next block the other
// 10.
uint32_t ContainerImage::CopyEntryData(uint32_t entry, uint8_t* out, uint32_t count) const
{
    uint32_t copied = 0;
    for (uint32_t block = GetEntryBlock(entry); block != 0 && copied < count; block = GetNext(block))
    {
        const uint32_t dataStart = GetDataStart(block, entry);
        const uint32_t blockSize = GetBlockSize(block);
        if (blockSize <= dataStart)
            continue;
        const uint32_t chunk = std::min(blockSize - dataStart, count - copied);
        std::memcpy(out + copied, bytes + block + dataStart, chunk);
        copied += chunk;
    }
    return copied;
}

} // namespace Pelvane
