// The in-memory image of a save container: one block of bytes holding a
// first-fit heap of chained blocks and the list of entries stored in it.
//
// Every field of the image is a little-endian u32 at a fixed offset, so the
// image can be written to disk as it stands. The accessors read and write
// only inside the image; the heap operations keep the image consistent (every
// heap byte in exactly one used or free block) as long as it was consistent
// before, which CheckStructure verifies for an image read from disk.
#pragma once

#include <cstdint>

namespace Pelvane
{

class ContainerImage
{
public:
    static constexpr uint32_t FreeFlag = 0x80000000u;       // size-word bit of a free block
    static constexpr uint32_t FirstEntryWord = 0;           // offset of the first entry record
    static constexpr uint32_t FreeListHead = 4;             // node: size, prev, next
    static constexpr uint32_t FreeListTail = 16;            // node: size, prev, next
    static constexpr uint32_t HeapStart = 28;
    static constexpr uint32_t BlockHeaderSize = 12;         // size, prev, next
    static constexpr uint32_t EntryRecordSize = 12;         // hash, data size, next entry
    static constexpr uint32_t FirstBlockDataStart = BlockHeaderSize + EntryRecordSize;
    static constexpr uint32_t SplitMinimum = 16;            // smallest remainder worth a free block of its own
    static constexpr uint32_t MinimumImageSize = 64;

    // A zero-filled image of size bytes (a multiple of 4, at least
    // MinimumImageSize; the caller checks). Call Initialise or fill the bytes
    // and CheckStructure before using the heap.
    explicit ContainerImage(uint32_t size);
    ~ContainerImage();

    ContainerImage(const ContainerImage&) = delete;
    ContainerImage& operator=(const ContainerImage&) = delete;

    uint8_t* GetBytes() { return bytes; }
    const uint8_t* GetBytes() const { return bytes; }
    uint32_t GetSize() const { return size; }

    // A word of the image; out-of-range offsets read 0 and ignore writes.
    uint32_t Read32(uint32_t offset) const;
    void Write32(uint32_t offset, uint32_t value);

    // An empty container: no entries and one free block covering the heap.
    void Initialise();

    // The sum of every word but the first, modulo 2^32.
    uint32_t ComputeChecksum() const;

    // True when the image keeps every invariant of the layout; otherwise
    // false with a short reason (a static text) in reason.
    bool CheckStructure(const char*& reason) const;

    // The record offset of the first entry with this hash, or 0.
    uint32_t FindEntry(uint32_t hash) const;
    // A new, empty entry at the front of the list; 0 when the heap is full.
    uint32_t CreateEntry(uint32_t hash);
    // Takes the entry out of the list and frees its chain (used to undo a
    // creation that was never saved). An entry not in the list is ignored.
    void RemoveEntry(uint32_t entry);

    uint32_t GetEntryDataSize(uint32_t entry) const { return Read32(entry + 4); }
    void SetEntryDataSize(uint32_t entry, uint32_t dataSize) { Write32(entry + 4, dataSize); }
    static uint32_t GetEntryBlock(uint32_t entry) { return entry - EntryRecordSize; }

    uint32_t GetBlockSize(uint32_t block) const { return Read32(block) & ~FreeFlag; }
    uint32_t GetNext(uint32_t node) const { return Read32(node + 8); }
    uint32_t GetPrev(uint32_t node) const { return Read32(node + 4); }
    // Where the data of a chain's block starts: after the record in the
    // entry's first block, after the header in every other.
    static uint32_t GetDataStart(uint32_t block, uint32_t entry)
    {
        return block == GetEntryBlock(entry) ? FirstBlockDataStart : BlockHeaderSize;
    }

    // A used block of at least n bytes (n a multiple of 4), first fit,
    // merging free neighbours on the way; 0 when none can be made.
    uint32_t Allocate(uint32_t n);
    // Returns block and every block after it in its chain to the free list.
    void FreeChain(uint32_t block);
    // Grows a used block into the free blocks that follow it, by need bytes
    // or as many as there are; returns the bytes gained.
    uint32_t ExtendInPlace(uint32_t block, uint32_t need);
    // Adds room for bytes more data after the chain's last block; false when
    // the heap is full (what was gained so far stays in the chain).
    bool GrowChain(uint32_t lastBlock, uint32_t bytes);
    // Splits the used block at keep bytes (a multiple of 4) and frees the
    // rest when it is at least SplitMinimum bytes.
    void TrimBlock(uint32_t block, uint32_t keep);
    // Frees every block after block in its chain, which then ends at block.
    void FreeChainAfter(uint32_t block);

    // Copies up to count bytes of the entry's data into out; returns the
    // number copied.
    uint32_t CopyEntryData(uint32_t entry, uint8_t* out, uint32_t count) const;

private:
    bool IsFreeBlock(uint32_t block) const;
    void Unlink(uint32_t node);
    // Puts replacement where node was in the free list.
    void Replace(uint32_t node, uint32_t replacement);
    void SetNext(uint32_t node, uint32_t value) { Write32(node + 8, value); }
    void SetPrev(uint32_t node, uint32_t value) { Write32(node + 4, value); }

    uint8_t* bytes;
    uint32_t size;
};

} // namespace Pelvane
