#include "Core/InlineList.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pelvane;

// Copies of lists shorter than, as long as and longer than the inline part
// keep every element in order; only the longer ones leave the object.
TEST(InlineListTest, CopiesKeepOrderWhetherInlineOrSpilled)
{
    for (const size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{5}, size_t{13}})
    {
        std::vector<int> from;
        for (size_t i = 0; i < size; ++i)
            from.push_back(static_cast<int>(i * 7 + 1));
        const InlineList<int, 4> copy(from);
        EXPECT_EQ(copy.Size(), size);
        EXPECT_EQ(copy.IsInline(), size <= 4) << size;
        EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), from) << size;
    }
}

// The copy stands apart from its source: a walk over it is not disturbed
// when the source changes under it.
TEST(InlineListTest, TheCopyIsUnchangedByItsSource)
{
    std::vector<int> from{1, 2, 3};
    const InlineList<int, 2> copy(from);
    from.clear();
    from.push_back(9);
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), (std::vector<int>{1, 2, 3}));
}
