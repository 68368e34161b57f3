#include "Core/Memory/MicroBuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pelvane;

// Copies of lists shorter than, as long as and longer than the inline part
// keep every element in order; only the longer ones leave the object.
TEST(MicroBufferTest, CopiesKeepOrderWhetherInlineOrOnTheHeap)
{
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{5}, size_t{13}})
    {
        std::vector<int> from;
        for (size_t i = 0; i < size; ++i)
            from.push_back(static_cast<int>(i * 7 + 1));
        const MicroBuffer<int, 4> copy(from);
        EXPECT_EQ(copy.Size(), size);
        EXPECT_EQ(copy.IsInline(), size <= 4) << size;
        EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), from) << size;
    }
}

// The copy stands apart from its source: a walk over it is not disturbed
// when the source changes under it.
TEST(MicroBufferTest, TheCopyIsUnchangedByItsSource)
{
    std::vector<int> from{1, 2, 3};
    const MicroBuffer<int, 2> copy(from);
    from.clear();
    from.push_back(9);
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{1, 2, 3}));
}

// Appending one at a time keeps every element across the move to the heap
// and each growth of the block, which doubles rather than grows by one.
TEST(MicroBufferTest, AppendingKeepsEveryElementAndGrowsTheBlockByDoubling)
{
    MicroBuffer<int, 3> buffer;
    std::vector<int> expected;
    uint32_t blocks = 0;
    uint32_t capacity = 0;
    for (int i = 0; i < 40; ++i)
    {
        buffer.PushBack(i * 3 - 5);
        expected.push_back(i * 3 - 5);
        if (buffer.Capacity() != capacity)
        {
            ++blocks;
            capacity = buffer.Capacity();
        }
        ASSERT_EQ(std::vector<int>(buffer.begin(), buffer.end()), expected) << i;
        EXPECT_EQ(buffer.IsInline(), i < 3) << i;
    }
    EXPECT_LE(blocks, 4u); // 7, 15, 31, 63 elements
    // Shrinking back within the inline part brings the contents home.
    buffer.Resize(2, 0);
    EXPECT_TRUE(buffer.IsInline());
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.end()), (std::vector<int>{-5, -2}));
}
