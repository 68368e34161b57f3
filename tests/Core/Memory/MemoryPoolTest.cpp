/*
 * Checks the small fixed-size allocators and the list built on one of them. A memory pool hands
 * out equal blocks, reusing freed ones before it takes new memory, which may come from a linear
 * arena. A pooled list makes its own nodes, with or without a pool, or links nodes of the caller;
 * the first push decides which, until the list is empty again. The fixed object pool keeps its
 * free objects on a stack, and MemSet fills bytes.
 */
#include "Core/Log.h"
#include "Core/Memory/FixedObjectPool.h"
#include "Core/Memory/LinearArena.h"
#include "Core/Memory/MemoryModule.h"
#include "Core/Memory/MemoryPool.h"
#include "Core/Memory/PooledList.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Pelvane::FixedObjectPool;
using Pelvane::LinearArena;
using Pelvane::MemoryPool;
using Pelvane::PooledList;

namespace
{
template <typename T>
std::vector<T> Values(const PooledList<T>& list)
{
    std::vector<T> values;
    for (const T& value : list)
        values.push_back(value);
    return values;
}
} // namespace

TEST(MemoryPool, FreedBlocksAreReusedAndBlocksHoldTheLink)
{
    MemoryPool pool(24);
    EXPECT_EQ(pool.GetBlockSize() % MemoryPool::kBlockAlignment, 0u);
    EXPECT_GE(pool.GetBlockSize(), 24u);
    // A free block stores the link to the next one inside itself, so even a 1-byte pool needs room
    // for a pointer.
    EXPECT_GE(MemoryPool(1).GetBlockSize(), sizeof(void*));

    void* a = pool.Alloc();
    void* b = pool.Alloc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    pool.Free(b);
    pool.Free(a);
    // The block freed last comes out first.
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), b);
    pool.Free(a);
    pool.Free(b);
    pool.Free(nullptr);
}

TEST(MemoryPool, ArenaBlocksAreBumpedUntilTheArenaIsSpent)
{
    PelvaneTest::LogCapture quiet;
    LinearArena arena(64);
    {
        // The arena is declared outside this scope because it has to outlive the pool that draws
        // from it.
        MemoryPool pool(16, &arena);
        void* blocks[4];
        for (void*& block : blocks)
        {
            block = pool.Alloc();
            ASSERT_NE(block, nullptr);
        }
        // Four 16-byte blocks fill the 64 bytes; the fourth starts 3 * 16 = 48 after the first.
        EXPECT_EQ(static_cast<std::byte*>(blocks[3]) - static_cast<std::byte*>(blocks[0]), 48);
        EXPECT_EQ(pool.Alloc(), nullptr);
        pool.Free(blocks[2]);
        EXPECT_EQ(pool.Alloc(), blocks[2]);
    }
    // The pool's end gives nothing back to the arena.
    EXPECT_EQ(arena.GetUsedBytes(), 64u);
}

TEST(MemoryPool, ImpossibleBlockSizeHandsOutNothing)
{
    PelvaneTest::LogCapture quiet;
    // Rounding this size up to the alignment gives a number that does not fit in 32 bits.
    MemoryPool pool(UINT32_MAX);
    EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(PooledList, OwnNodesComeFromThePoolAndGoBackToIt)
{
    auto* pool = new MemoryPool(sizeof(PooledList<int>::Node));
    // The true hands the pool to the list, so the test does not delete it.
    PooledList<int> list(pool, true);
    EXPECT_EQ(list.GetMode(), PooledList<int>::kModeEmpty);
    auto* one = list.PushBack(1);
    auto* two = list.PushBack(2);
    list.PushBack(3);
    EXPECT_EQ(list.GetMode(), PooledList<int>::kModeOwnNodes);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    ASSERT_TRUE(list.Remove(two));
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    // The removed node is the pool's next block.
    void* block = pool->Alloc();
    EXPECT_EQ(block, two);
    pool->Free(block);

    ASSERT_TRUE(list.Remove(one));
    EXPECT_EQ(list.GetHead(), list.GetTail());
    EXPECT_EQ(list.GetHead()->value, 3);
    list.Remove(list.GetHead());
    EXPECT_EQ(list.GetCount(), 0u);
    // An emptied list forgets its mode, so the next push is free to choose again.
    EXPECT_EQ(list.GetMode(), PooledList<int>::kModeEmpty);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
}

TEST(PooledList, ValuesWithoutAPoolAreDestroyedByClear)
{
    // Forty characters are too long for the usual in-place string buffer, so each value owns heap
    // memory that a skipped destructor would leak.
    PooledList<std::string> list;
    for (int i = 0; i < 5; ++i)
        list.PushBack(std::string(40, static_cast<char>('a' + i)));
    EXPECT_EQ(list.GetCount(), 5u);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetMode(), PooledList<std::string>::kModeEmpty);
    EXPECT_TRUE(Values(list).empty());
    // Strings still in the list are destroyed with it (the leak check sees it).
    list.PushBack(std::string(64, 'z'));
}

TEST(PooledList, CallerNodesAreLinkedAtTheHeadAndNeverFreed)
{
    PelvaneTest::LogCapture quiet;
    using List = PooledList<int>;
    // Caller storage that is not the list's to free: freeing an element would
    // be caught as a bad free.
    std::vector<List::Node> nodes{{10}, {20}, {30}, {5}};
    {
        List list;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(list.PushFront(&nodes[i]));
        EXPECT_EQ(list.GetMode(), List::kModeCallerNodes);
        EXPECT_EQ(Values(list), (std::vector<int>{30, 20, 10}));
        // PushBack would make a node the list has to free, and mixing it with caller nodes would
        // lose track of who owns which.
        EXPECT_EQ(list.PushBack(40), nullptr);
        EXPECT_EQ(list.GetCount(), 3u);

        ASSERT_TRUE(list.Remove(&nodes[1]));
        EXPECT_EQ(Values(list), (std::vector<int>{30, 10}));
        EXPECT_FALSE(list.Remove(&nodes[1]));
        EXPECT_EQ(list.GetCount(), 2u);
        list.Clear();
        EXPECT_EQ(list.GetMode(), List::kModeEmpty);
        // A caller node list is destroyed with its nodes still linked.
        list.PushFront(&nodes[2]);
    }
    EXPECT_EQ(nodes[0].value, 10);
    EXPECT_EQ(nodes[1].value, 20);
    EXPECT_EQ(nodes[2].value, 30);

    List own;
    own.PushBack(1);
    EXPECT_FALSE(own.PushFront(&nodes[3]));
    EXPECT_FALSE(own.Remove(&nodes[3]));
    EXPECT_EQ(own.GetCount(), 1u);
}

TEST(PooledList, PoolTooSmallForANodeIsNotUsed)
{
    PelvaneTest::LogCapture quiet;
    struct Big
    {
        char bytes[100];
    };
    PooledList<Big> list(new MemoryPool(16), true);
    // A node holds the 100-byte value and cannot fit a block of a pool made for 16 bytes, so the
    // list drops the pool and still accepts values without it.
    EXPECT_EQ(list.GetPool(), nullptr);
    ASSERT_NE(list.PushBack(Big{}), nullptr);
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(FixedObjectPool, TakesUntilEmptyAndRefusesReturnsThatWouldOverrunTheStack)
{
    PelvaneTest::LogCapture quiet;
    struct Thing
    {
        int value = 7;
    };
    FixedObjectPool<Thing> pool;
    EXPECT_EQ(pool.Take(), nullptr);
    ASSERT_TRUE(pool.Create(3));
    EXPECT_EQ(pool.GetFreeCount(), 3u);

    Thing* a = pool.Take();
    Thing* b = pool.Take();
    Thing* c = pool.Take();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 7);
    // The free stack is filled so that objects first come out in array order.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(pool.Take(), nullptr);

    EXPECT_TRUE(pool.Return(b));
    EXPECT_EQ(pool.Take(), b);
    EXPECT_TRUE(pool.Return(a));
    EXPECT_TRUE(pool.Return(b));
    EXPECT_TRUE(pool.Return(c));
    EXPECT_FALSE(pool.Return(c)); // every object is already free
    Thing outsider;
    EXPECT_FALSE(pool.Return(&outsider));
    EXPECT_FALSE(pool.Return(reinterpret_cast<Thing*>(reinterpret_cast<char*>(a) + 1)));
    EXPECT_EQ(pool.GetFreeCount(), 3u);

    pool.Destroy();
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_EQ(pool.GetCapacity(), 0u);
    EXPECT_EQ(pool.Take(), nullptr);
    EXPECT_FALSE(pool.Create(0));
}

TEST(MemSet, FillsWithTheLowByteAndReturnsTheDestination)
{
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Just the low byte of 0x1AB counts, as with memset. The fill starts at index 1 and covers 6
    // bytes, so the untouched bytes at both ends would show a write out of range.
    EXPECT_EQ(Pelvane::MemSet(bytes + 1, 0x1AB, 6), bytes + 1);
    EXPECT_EQ(bytes[0], 1);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(bytes[i], 0xAB);
    EXPECT_EQ(bytes[7], 8);
}
