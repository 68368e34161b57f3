// A heap of named blocks carved out of one fixed arena.
//
// Allocation is first fit over a list of freed blocks, splitting a block that
// is clearly larger than the request; when nothing fits, the block is bumped
// off the untouched end of the arena. Freed neighbours coalesce, and free space
// at the end of the arena goes back to the bump cursor, so the newest block
// freed returns the heap to where it was before it was taken.
//
// Rules for callers: the heap is used from one thread; a payload is freed only
// on the heap that gave it; the name given to Alloc must outlive the block.
// Destroying the heap frees the arena whatever blocks are still in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class MemoryHeap
{
public:
    // Blocks and arena sizes are multiples of this, so every payload is
    // aligned to it.
    static constexpr size_t kGranularity = 16;

private:
    // Sits in front of every payload. `sizeAndState` holds the total block size
    // (header included) in its low 24 bits and the state in the high 8.
    struct BlockHeader
    {
        BlockHeader* prev;
        BlockHeader* next;
        const char* name;
        uint32_t sizeAndState;
    };

public:
    // The header as laid out on this host, rounded so payloads stay aligned.
    static constexpr size_t kHeaderSize =
        (sizeof(BlockHeader) + kGranularity - 1) / kGranularity * kGranularity;
    // A payload always holds at least the free-list link.
    static constexpr size_t kMinPayload = kGranularity;
    // The largest total block size the 24-bit size field can hold.
    static constexpr size_t kMaxBlockSize = 0xFFFFFF / kGranularity * kGranularity;
    // The largest request Alloc can serve.
    static constexpr size_t kMaxRequest = kMaxBlockSize - kHeaderSize;

    static constexpr uint8_t kStateFree = 1;
    static constexpr uint8_t kStateInUse = 2;

    explicit MemoryHeap(size_t size);
    ~MemoryHeap();

    MemoryHeap(const MemoryHeap&) = delete;
    MemoryHeap& operator=(const MemoryHeap&) = delete;

    // A payload of at least `size` bytes labelled `name`, or null when the
    // heap cannot hold it (logged when the request itself is impossible).
    void* Alloc(size_t size, const char* name);
    // Null and blocks already free are ignored; pointers this heap did not
    // hand out are refused with a log line.
    void Free(void* payload);

    // Observers.
    size_t GetSize() const { return size; }
    size_t GetUsedBytes() const { return static_cast<size_t>(cursor - base); }
    size_t GetFreeListLength() const;
    // Total size (header included), state and label of a block this heap holds.
    static size_t GetBlockSize(const void* payload);
    static uint8_t GetBlockState(const void* payload);
    static const char* GetBlockName(const void* payload);

private:
    static BlockHeader* HeaderOf(const void* payload);
    static void* PayloadOf(BlockHeader* header);
    static size_t SizeOf(const BlockHeader* header) { return header->sizeAndState & 0xFFFFFF; }
    static uint8_t StateOf(const BlockHeader* header) { return static_cast<uint8_t>(header->sizeAndState >> 24); }
    static void SetSizeAndState(BlockHeader* header, size_t size, uint8_t state);
    static void*& LinkOf(void* payload) { return *static_cast<void**>(payload); }

    bool IsOwnBlock(const BlockHeader* header) const;
    void AppendFree(void* payload);
    void UnlinkFree(void* payload);
    void* TakeFromFreeList(size_t total, const char* name);
    void* TakeFromCursor(size_t total, const char* name);
    void GiveBackTail();
    void Coalesce(BlockHeader* header);

    void* freeHead = nullptr;
    void* freeTail = nullptr;
    BlockHeader* firstBlock = nullptr;
    BlockHeader* lastBlock = nullptr;
    std::byte* base = nullptr;
    size_t size = 0;
    std::byte* cursor = nullptr;
    std::byte* end = nullptr;
};

} // namespace Pelvane
