/*
 * Checks that a badge counter holds a strong reference to its current item and passes its count to
 * a replaceable hook. Items report their deletion through an int owned by the test, so that int
 * has to outlive them.
 */
#include "Core/Shell/IconBadgeCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pelvane;

namespace
{

struct Item : public virtual __ReferenceCounterData
{
    explicit Item(int* deletions) : deleted(deletions) {}
    ~Item() override { ++*deleted; }
    int* deleted;
};

// What the online service's message list does with the base.
class MessageList : public IconBadgeCounter
{
public:
    void Show(Item* item) { SetCurrentItem(item); }
};

// At namespace scope because the hook lambda captures nothing and so cannot reach a local vector.
std::vector<int32_t> badges;

TEST(IconBadgeCounter, TheCurrentItemIsReleasedWhenReplacedAndWithTheCounter)
{
    int deleted = 0;
    SmartPtr<Item> kept = new Item(&deleted);
    {
        MessageList list;
        EXPECT_EQ(list.GetCurrentItem(), nullptr);
        Item* first = new Item(&deleted);
        list.Show(first);
        EXPECT_EQ(list.GetCurrentItem(), static_cast<__ReferenceCounterData*>(first));
        // Replacing the item drops the only reference to first, which deletes it. kept then has
        // two holders, the test and the list.
        list.Show(kept.Get());
        EXPECT_EQ(deleted, 1); // the first had no other holder
        EXPECT_EQ(kept->GetReferenceCount(), 2);
    }
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(kept->GetReferenceCount(), 1); // the counter let go of its reference
    {
        MessageList list;
        list.Show(new Item(&deleted));
    }
    EXPECT_EQ(deleted, 2);
}

TEST(IconBadgeCounter, TheCountReachesTheBadgeAndZeroClearsIt)
{
    badges.clear();
    IconBadgeCounter::SetBadgeHook([](int32_t n) { badges.push_back(n); });
    IconBadgeCounter counter;
    EXPECT_EQ(counter.GetBadgeCount(), 0);
    counter.SetBadgeCount(3);
    EXPECT_EQ(counter.GetBadgeCount(), 3);
    counter.SetBadgeCount(0);
    IconBadgeCounter::SetBadgeHook(nullptr);
    // Without a hook the count is still stored, so GetBadgeCount answers 5 while badges stays at
    // {3, 0}.
    counter.SetBadgeCount(5);
    EXPECT_EQ(badges, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(counter.GetBadgeCount(), 5);
}

} // namespace
