/*
 * Checks how the allocator carves chunks into blocks: a request takes a free block that fits and
 * splits off the rest when that is big enough, and a free merges the block with free neighbours.
 * The tests watch this through the chunk, block and free-block counts, where the free remainder
 * counts as a block. Sizes here are payload sizes without the header. The allocator is reference
 * counted, and memory still allocated at the end goes away with its chunks.
 */
#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Memory/BlockAllocator.h"
#include "Core/Memory/SmartPtr.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using Pelvane::BlockAllocator;

namespace
{
// Stands between two neighbouring payloads, so a split costs this much and a merge gains it back
// as payload.
constexpr size_t BH = BlockAllocator::kBlockHeaderSize;
constexpr size_t A = BlockAllocator::kAlignment;

// Owns one reference for the length of a test.
struct Held
{
    // The allocator must come from new, since dropping the last reference deletes it.
    Held(uint32_t chunkSize, bool growable) : allocator(new BlockAllocator(chunkSize, growable)) {}
    BlockAllocator* operator->() const { return allocator.Get(); }
    Pelvane::SmartPtr<BlockAllocator> allocator;
};

std::byte* Bytes(void* p)
{
    return static_cast<std::byte*>(p);
}
} // namespace

TEST(BlockAllocator, HeadersFollowTheHostLayout)
{
    // Chunk: two counts and three pointers; block: four pointers.
    EXPECT_GE(BlockAllocator::kChunkHeaderSize, 2 * sizeof(uint32_t) + 3 * sizeof(void*));
    EXPECT_GE(BH, 4 * sizeof(void*));
    EXPECT_EQ(BH % A, 0u);
    EXPECT_EQ(BlockAllocator::kChunkHeaderSize % A, 0u);
}

TEST(BlockAllocator, MaxAllocationDependsOnGrowth)
{
    struct Case
    {
        uint32_t chunkSize;
        bool growable;
        uint32_t max;
    };
    // A growable allocator can open a chunk sized to the request, so its limit does not depend on
    // the chunk size, even 0; a fixed one can serve no more than its single chunk.
    const Case cases[] = {{512, true, 0x7FFFFFFF}, {512, false, 512}, {0, true, 0x7FFFFFFF}, {4096, false, 4096}};
    for (const Case& c : cases)
    {
        Held allocator(c.chunkSize, c.growable);
        EXPECT_EQ(allocator->GetMaxAllocation(), c.max) << c.chunkSize << " " << c.growable;
    }
}

TEST(BlockAllocator, FirstFitSplitsWhenTheRemainderCanHoldABlock)
{
    Held allocator(1024, false);
    EXPECT_EQ(allocator->GetChunkCount(), 0u);
    void* a = allocator->Allocate(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % A, 0u);
    // 100 is rounded up to the next multiple of 16, which is 112. The second block counted below
    // is the free remainder of the chunk.
    EXPECT_EQ(BlockAllocator::GetBlockSize(a), 112u);
    EXPECT_EQ(allocator->GetChunkCount(), 1u);
    EXPECT_EQ(allocator->GetBlockCount(), 2u);
    EXPECT_EQ(allocator->GetFreeBlockCount(), 1u);

    void* b = allocator->Allocate(1);
    // b is cut from the front of that remainder, so its payload starts one header after the end of
    // a's 112 bytes.
    EXPECT_EQ(Bytes(b), Bytes(a) + 112 + BH);
    EXPECT_EQ(BlockAllocator::GetBlockSize(b), BlockAllocator::kMinPayload);
    EXPECT_EQ(allocator->GetBlockCount(), 3u);
    allocator->Free(a);
    allocator->Free(b);
}

TEST(BlockAllocator, SplitThresholdIsOneHeaderAndOneMinimalPayload)
{
    struct Case
    {
        size_t request;
        bool split;
    };
    const size_t payload = 1024; // the chunk's one block
    // The first request leaves exactly one header plus the smallest payload and splits. One byte
    // more is rounded up by a whole alignment step, so the rest is too small and stays part of the
    // block handed out.
    const Case cases[] = {
        {payload - BH - BlockAllocator::kMinPayload, true},
        {payload - BH - BlockAllocator::kMinPayload + 1, false},
        {payload - A, false},
        {payload, false},
    };
    for (const Case& c : cases)
    {
        Held allocator(payload, false);
        void* p = allocator->Allocate(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(allocator->GetBlockCount(), c.split ? 2u : 1u) << c.request;
        EXPECT_EQ(allocator->GetFreeBlockCount(), c.split ? 1u : 0u) << c.request;
        if (!c.split)
        {
            EXPECT_EQ(BlockAllocator::GetBlockSize(p), payload);
        }
        allocator->Free(p);
        EXPECT_EQ(allocator->GetBlockCount(), 1u);
        EXPECT_EQ(allocator->GetFreeBlockCount(), 1u);
    }
}

TEST(BlockAllocator, FreedNeighboursMergeIntoOneBlock)
{
    Held allocator(1024, false);
    void* a = allocator->Allocate(64);
    void* b = allocator->Allocate(64);
    void* c = allocator->Allocate(64);
    EXPECT_EQ(allocator->GetBlockCount(), 4u);

    allocator->Free(a);
    allocator->Free(c); // merges with the free tail
    EXPECT_EQ(allocator->GetBlockCount(), 3u);
    EXPECT_EQ(allocator->GetFreeBlockCount(), 2u);
    allocator->Free(b); // absorbs c and the tail, then joins a
    EXPECT_EQ(allocator->GetBlockCount(), 1u);
    EXPECT_EQ(allocator->GetFreeBlockCount(), 1u);
    // Each merge turns the absorbed header back into payload, so the block is the full 1024 bytes
    // again and can serve a request of that size.
    EXPECT_EQ(BlockAllocator::GetBlockSize(a), 1024u);
    EXPECT_EQ(allocator->Allocate(1024), a);
    allocator->Free(a);
}

TEST(BlockAllocator, FixedAllocatorFailsWhenItsChunkIsFullGrowableAddsChunks)
{
    Held fixed(256, false);
    void* whole = fixed->Allocate(256);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(fixed->Allocate(16), nullptr);
    EXPECT_EQ(fixed->GetChunkCount(), 1u);
    fixed->Free(whole);
    EXPECT_NE(fixed->Allocate(16), nullptr);

    Held growable(512, true);
    void* first = growable->Allocate(512);
    void* second = growable->Allocate(16);
    EXPECT_EQ(growable->GetChunkCount(), 2u);
    // Larger than a chunk: a chunk of its own, sized to the request.
    void* big = growable->Allocate(5000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(growable->GetChunkCount(), 3u);
    EXPECT_GE(BlockAllocator::GetBlockSize(big), 5000u);
    std::memset(big, 0x5A, 5000);
    growable->Free(first);
    growable->Free(second);
    growable->Free(big);
    // Chunks stay until the allocator goes.
    EXPECT_EQ(growable->GetChunkCount(), 3u);
    // Blocks do not merge across chunks: three empty chunks leave three free blocks.
    EXPECT_EQ(growable->GetFreeBlockCount(), 3u);
}

TEST(BlockAllocator, OversizedRequestsAreRefused)
{
    PelvaneTest::LogCapture errors;
    Held growable(512, true);
    Held fixed(512, false);
    EXPECT_EQ(growable->Allocate(size_t{0x80000000}), nullptr);
    // Rounding SIZE_MAX or SIZE_MAX - 7 up to the alignment would wrap to a tiny size, so the
    // limit has to be tested on the raw request.
    EXPECT_EQ(growable->Allocate(SIZE_MAX), nullptr);
    EXPECT_EQ(fixed->Allocate(513), nullptr);
    EXPECT_EQ(fixed->Allocate(SIZE_MAX - 7), nullptr);
    EXPECT_EQ(errors.Count(), 4);
    EXPECT_EQ(growable->GetChunkCount(), 0u);
    EXPECT_EQ(fixed->GetChunkCount(), 0u);
}

TEST(BlockAllocator, DoubleAndForeignFreesAreRefused)
{
    PelvaneTest::LogCapture errors;
    Held allocator(1024, false);
    void* a = allocator->Allocate(64);
    void* b = allocator->Allocate(64);
    void* c = allocator->Allocate(64);
    allocator->Free(a);
    allocator->Free(b); // merged into a: its header is stale now
    uint32_t blocks = allocator->GetBlockCount();
    uint32_t free = allocator->GetFreeBlockCount();

    allocator->Free(a);
    allocator->Free(b);
    int local[32] = {};
    // This address leaves 64 bytes of the array in front of it, so a header lookup there has
    // memory to read.
    allocator->Free(local + 16);
    // Aligned and inside a live block, but not where its payload starts.
    allocator->Free(Bytes(c) + 16);
    EXPECT_EQ(errors.Count(), 4);
    EXPECT_EQ(allocator->GetBlockCount(), blocks);
    EXPECT_EQ(allocator->GetFreeBlockCount(), free);
    // c now merges with the free block on either side, which shows that the refused frees left the
    // links between blocks intact.
    allocator->Free(c);
    EXPECT_EQ(allocator->GetBlockCount(), 1u);
}

TEST(BlockAllocator, LastReferenceDeletesItWithItsChunks)
{
    Pelvane::SmartPtr<BlockAllocator> first(new BlockAllocator(512, true));
    Pelvane::SmartPtr<BlockAllocator> second = first;
    // Wrapping a new allocator and copying the pointer give 2, one per smart pointer; creation
    // itself adds none.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    ASSERT_NE(first->Allocate(100), nullptr); // freed with its chunk
    first.Clear();
    EXPECT_EQ(second->GetReferenceCount(), 1);
    second.Clear(); // deleted here; the leak check agrees
}

TEST(BlockAllocator, RandomTrafficKeepsPayloadsIntactAndMergesBack)
{
    Held allocator(4096, true);
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    Pelvane::RandomGenerator random; // starts from its reset state: the same traffic every run
    auto next = [&random] { return random.Next(); };
    for (int step = 0; step < 20000; ++step)
    {
        if (live.size() < 8 || next() % 2 == 0)
        {
            size_t size = next() % 1500;
            auto* p = static_cast<unsigned char*>(allocator->Allocate(size));
            ASSERT_NE(p, nullptr);
            ASSERT_GE(BlockAllocator::GetBlockSize(p), size);
            // The low byte of the step marks the payload, so a write that strays from one block
            // into another can show when the damaged one is freed.
            unsigned char fill = static_cast<unsigned char>(step);
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else
        {
            size_t index = next() % live.size();
            Live item = live[index];
            for (size_t i = 0; i < item.size; ++i)
                ASSERT_EQ(item.p[i], item.fill) << "step " << step;
            allocator->Free(item.p);
            // Order does not matter, so the last entry fills the gap; item was copied first
            // because its slot is overwritten here.
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& item : live)
        allocator->Free(item.p);
    // Every chunk is one free block again.
    EXPECT_EQ(allocator->GetBlockCount(), allocator->GetChunkCount());
    EXPECT_EQ(allocator->GetFreeBlockCount(), allocator->GetChunkCount());
}
