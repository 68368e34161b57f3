/*
 * Checks a heap that serves blocks from one fixed arena. New space comes from a cursor that moves
 * up; a freed block goes on a free list, merges with free neighbours and is reused first fit,
 * while free space that reaches the last block moves the cursor back instead. GetUsedBytes follows
 * the cursor, so it still counts free blocks below it. Block sizes here include the header.
 * Several tests place a guard block last to keep a freed block on the list.
 */
#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Memory/MemoryHeap.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using Pelvane::MemoryHeap;

namespace
{
constexpr size_t H = MemoryHeap::kHeaderSize;
constexpr size_t G = MemoryHeap::kGranularity;

// Predicts GetBlockSize for a request: the payload is rounded up to a whole granule, raised to the
// minimum if smaller, and the header added. A request of G + 1 thus becomes H + 2 * G.
size_t Total(size_t request)
{
    size_t payload = (request + G - 1) / G * G;
    return H + (payload < MemoryHeap::kMinPayload ? MemoryHeap::kMinPayload : payload);
}
} // namespace

TEST(MemoryHeap, HeaderSizeFollowsTheHostLayoutAndKeepsPayloadsAligned)
{
    // prev, next and name pointers plus the 32-bit size and state word.
    EXPECT_GE(H, 3 * sizeof(void*) + sizeof(uint32_t));
    EXPECT_EQ(H % G, 0u);
    EXPECT_GE(G, 16u);

    MemoryHeap heap(4096);
    for (size_t request : {0u, 1u, 15u, 16u, 17u, 100u, 255u})
    {
        void* p = heap.Alloc(request, "sized");
        ASSERT_NE(p, nullptr) << request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % G, 0u) << request;
        EXPECT_EQ(MemoryHeap::GetBlockSize(p), Total(request)) << request;
        EXPECT_EQ(MemoryHeap::GetBlockState(p), MemoryHeap::kStateInUse);
        EXPECT_STREQ(MemoryHeap::GetBlockName(p), "sized");
    }
}

TEST(MemoryHeap, FreeingTheNewestBlockGivesItsSpaceBackToTheCursor)
{
    MemoryHeap heap(1024);
    void* a = heap.Alloc(40, "a");
    size_t afterA = heap.GetUsedBytes();
    EXPECT_EQ(afterA, Total(40));

    void* b = heap.Alloc(100, "b");
    heap.Free(b);
    EXPECT_EQ(heap.GetUsedBytes(), afterA);
    EXPECT_EQ(heap.GetFreeListLength(), 0u);
    EXPECT_EQ(heap.Alloc(100, "b again"), b);

    // A free run ending at the last block goes back with it.
    void* c = heap.Alloc(16, "c");
    // b is not the last block now, so it goes on the free list; freeing c then takes both back to
    // where a ends.
    heap.Free(b);
    heap.Free(c);
    EXPECT_EQ(heap.GetUsedBytes(), afterA);
    EXPECT_EQ(heap.GetFreeListLength(), 0u);

    heap.Free(a);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST(MemoryHeap, ThreeAdjacentBlocksFreedFirstThirdSecondBecomeOneFreeBlock)
{
    MemoryHeap heap(1024);
    void* a = heap.Alloc(32, "a");
    void* b = heap.Alloc(48, "b");
    void* c = heap.Alloc(64, "c");
    // Without a block after c, freeing c would move the cursor back and c would not stay on the
    // list.
    void* guard = heap.Alloc(16, "guard");
    size_t used = heap.GetUsedBytes();

    heap.Free(a);
    heap.Free(c);
    EXPECT_EQ(heap.GetFreeListLength(), 2u);
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeListLength(), 1u);
    EXPECT_EQ(MemoryHeap::GetBlockState(a), MemoryHeap::kStateFree);
    // The headers of b and c are swallowed as well, so the size is the sum of three whole blocks.
    EXPECT_EQ(MemoryHeap::GetBlockSize(a), Total(32) + Total(48) + Total(64));
    EXPECT_STREQ(MemoryHeap::GetBlockName(a), "unnamed");
    EXPECT_EQ(heap.GetUsedBytes(), used);

    // The merged block serves a request of its whole size, first fit.
    void* whole = heap.Alloc(Total(32) + Total(48) + Total(64) - H, "whole");
    EXPECT_EQ(whole, a);
    EXPECT_EQ(heap.GetFreeListLength(), 0u);
    heap.Free(whole);
    heap.Free(guard);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST(MemoryHeap, FreeBlockIsHandedOutWholeUnlessTheRemainderCanHoldABlock)
{
    struct Case
    {
        size_t surplus; // free block size minus the request's total
        bool split;
    };
    // A remainder of one header could hold no payload; one granule more can.
    const Case cases[] = {{0, false}, {G, false}, {H, false}, {H + G, true}, {H + 4 * G, true}};
    for (const Case& c : cases)
    {
        MemoryHeap heap(4096);
        const size_t request = 64;
        // big is made larger than the later request by exactly the surplus, and the guard keeps it
        // on the free list after it is freed.
        void* big = heap.Alloc(request + c.surplus, "big");
        void* guard = heap.Alloc(16, "guard");
        heap.Free(big);
        ASSERT_EQ(MemoryHeap::GetBlockSize(big), Total(request) + c.surplus);

        void* p = heap.Alloc(request, "small");
        ASSERT_EQ(p, big) << c.surplus;
        EXPECT_STREQ(MemoryHeap::GetBlockName(p), "small");
        if (c.split)
        {
            EXPECT_EQ(MemoryHeap::GetBlockSize(p), Total(request)) << c.surplus;
            EXPECT_EQ(heap.GetFreeListLength(), 1u);
            // A payload follows its header at a fixed distance, so adding the whole size of the
            // first block to its payload address gives the payload address of the next.
            void* rest = static_cast<std::byte*>(p) + Total(request);
            EXPECT_EQ(MemoryHeap::GetBlockSize(rest), c.surplus);
            EXPECT_EQ(MemoryHeap::GetBlockState(rest), MemoryHeap::kStateFree);
            EXPECT_STREQ(MemoryHeap::GetBlockName(rest), "unnamed");
        }
        else
        {
            EXPECT_EQ(MemoryHeap::GetBlockSize(p), Total(request) + c.surplus) << c.surplus;
            EXPECT_EQ(heap.GetFreeListLength(), 0u);
        }
        heap.Free(p);
        heap.Free(guard);
        EXPECT_EQ(heap.GetUsedBytes(), 0u);
        EXPECT_EQ(heap.GetFreeListLength(), 0u);
    }
}

TEST(MemoryHeap, ARequestReachingExactlyTheEndOfTheArenaFails)
{
    PelvaneTest::LogCapture quiet;
    const size_t size = 512;
    MemoryHeap heap(size);
    // A block has to end strictly before the end of the arena. Here header and payload add up to
    // exactly 512 and are refused; one granule less is served.
    EXPECT_EQ(heap.Alloc(size - H, "exact"), nullptr);
    void* a = heap.Alloc(size - H - G, "one granule short");
    ASSERT_NE(a, nullptr);
    heap.Free(a);

    void* first = heap.Alloc(64, "first");
    size_t left = size - heap.GetUsedBytes();
    EXPECT_EQ(heap.Alloc(left - H, "exact"), nullptr);
    EXPECT_NE(heap.Alloc(left - H - G, "fits"), nullptr);
    EXPECT_NE(first, nullptr);
}

TEST(MemoryHeap, FreeingTwiceOrFreeingForeignPointersChangesNothing)
{
    MemoryHeap heap(1024);
    void* a = heap.Alloc(32, "a");
    void* b = heap.Alloc(32, "b");
    void* c = heap.Alloc(32, "c");
    heap.Free(b);
    size_t used = heap.GetUsedBytes();

    PelvaneTest::LogCapture errors;
    // b is still a block with its own header, marked free, so the second free is ignored without
    // an error.
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeListLength(), 1u);
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(errors.Count(), 0);

    // b has been absorbed into a; its old address is no block any more.
    heap.Free(a);
    EXPECT_EQ(heap.GetFreeListLength(), 1u);
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeListLength(), 1u);
    EXPECT_EQ(MemoryHeap::GetBlockSize(a), 2 * Total(32));

    int local[16] = {};
    heap.Free(local + 8);
    heap.Free(static_cast<std::byte*>(c) + 8);
    EXPECT_EQ(heap.GetFreeListLength(), 1u);
    EXPECT_EQ(MemoryHeap::GetBlockState(c), MemoryHeap::kStateInUse);
    EXPECT_GE(errors.Count(), 2);
    heap.Free(nullptr);

    heap.Free(c);
    // c is the last block, and the merged free block in front of it goes back with it, so the heap
    // empties despite the refused frees.
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

TEST(MemoryHeap, RequestsTheSizeFieldCannotHoldAreRefused)
{
    PelvaneTest::LogCapture errors;
    MemoryHeap heap(64 * 1024);
    // The values near SIZE_MAX would wrap to small totals. SIZE_MAX - 3 already wraps when rounded
    // up; SIZE_MAX - G survives rounding and wraps only when the header is added.
    const size_t refused[] = {MemoryHeap::kMaxRequest + 1, size_t{16} << 20, SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - G};
    for (size_t request : refused)
        EXPECT_EQ(heap.Alloc(request, "huge"), nullptr) << request;
    EXPECT_EQ(errors.Count(), 5);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);

    // An arena that cannot even be rounded is refused, and serves nothing.
    MemoryHeap impossible(SIZE_MAX - 1);
    EXPECT_EQ(impossible.GetSize(), 0u);
    PelvaneTest::LogCapture quiet;
    EXPECT_EQ(impossible.Alloc(16, "none"), nullptr);
}

TEST(MemoryHeap, LargestBlocksKeepTheirSizeAndNeverCoalescePastTheField)
{
    MemoryHeap heap(40u << 20);
    void* largest = heap.Alloc(MemoryHeap::kMaxRequest, "largest");
    ASSERT_NE(largest, nullptr);
    // Size and state share a word, so the greatest size must leave the state bits untouched; the
    // next check reads them back.
    EXPECT_EQ(MemoryHeap::GetBlockSize(largest), MemoryHeap::kMaxBlockSize);
    EXPECT_EQ(MemoryHeap::GetBlockState(largest), MemoryHeap::kStateInUse);
    heap.Free(largest);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);

    // Two neighbours whose union would not fit the field stay two blocks.
    const size_t ten = 10u << 20;
    // Together the two blocks exceed 20 MiB, while a request of 16 MiB is already too large for
    // the size field.
    void* a = heap.Alloc(ten, "a");
    void* b = heap.Alloc(ten, "b");
    void* guard = heap.Alloc(16, "guard");
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(heap.GetFreeListLength(), 2u);
    EXPECT_EQ(MemoryHeap::GetBlockSize(a), Total(ten));
    EXPECT_EQ(MemoryHeap::GetBlockSize(b), Total(ten));
    EXPECT_EQ(heap.Alloc(ten, "again"), a);
    heap.Free(a);
    heap.Free(guard);
    // a and b are still separate, so the cursor has to move back over more than one free block.
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetFreeListLength(), 0u);
}

TEST(MemoryHeap, RandomTrafficKeepsEveryPayloadIntactAndEndsEmpty)
{
    PelvaneTest::LogCapture quiet;
    MemoryHeap heap(64 * 1024);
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
        if (live.empty() || next() % 3 != 0)
        {
            size_t size = next() % 700;
            auto* p = static_cast<unsigned char*>(heap.Alloc(size, "random"));
            // About two of three steps allocate, so the arena tends to fill up and a failed
            // request is expected; it just ends the step.
            if (p == nullptr)
                continue;
            ASSERT_GE(MemoryHeap::GetBlockSize(p), size + H);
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
            heap.Free(item.p);
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& item : live)
        heap.Free(item.p);
    // Once the last block is free, everything below the cursor is one free run, so it returns to 0
    // whatever the order of the frees.
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetFreeListLength(), 0u);
}
