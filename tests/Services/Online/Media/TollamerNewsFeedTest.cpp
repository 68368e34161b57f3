// The news feed: its current post, the unread count on the icon badge, the
// read callbacks of posts.
#include "Core/Memory/SmartPtr.h"
#include "Services/Online/Media/TollamerNewsFeed.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Drives a TollamerNewsFeed directly and watches it from two sides: badges records the numbers
// sent to the icon badge, and Reads counts the read callbacks of posts made by Post. The fixture
// empties the record and installs the hook before a test body runs, so a feed has to be created
// inside the body for its first badge value to be seen. The tests then add posts, mark them read
// and compare the unread count, the current post and the badge.
std::vector<int32_t> badges;

class Reads
{
public:
    void Count() { ++count; }
    int count = 0;
};

// Without a Reads the delegate is bound to a null object. Tests below mark such posts read too, so
// that delegate must not get as far as Count.
std::unique_ptr<TollamerNewsItem> Post(const char* text, bool unread, Reads* reads = nullptr)
{
    return std::make_unique<TollamerNewsItem>(text, unread, Delegate0<void>(reads, &Reads::Count));
}

class TollamerNewsFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        badges.clear();
        // The hook is static state, so TearDown has to clear it again. The lambda captures nothing
        // and can reach badges only because that is at namespace scope.
        IconBadgeCounter::SetBadgeHook([](int32_t n) { badges.push_back(n); });
    }
    void TearDown() override { IconBadgeCounter::SetBadgeHook(nullptr); }
};

TEST_F(TollamerNewsFeedTest, ANewFeedClearsTheBadgeAndCountsUnreadPosts)
{
    SmartPtr<TollamerNewsFeed> feed(new TollamerNewsFeed);
    EXPECT_EQ(badges, std::vector<int32_t>{0});
    EXPECT_EQ(feed->GetCurrent(), nullptr);
    EXPECT_TRUE(feed->AllRead());

    feed->AddItem(nullptr);
    feed->AddItem(Post("old", false));
    feed->AddItem(Post("first", true));
    feed->AddItem(Post("second", true));
    EXPECT_EQ(feed->GetItems().size(), 3u);
    EXPECT_EQ(feed->GetUnreadCount(), 2);
    // The 0 comes from creating the feed; the null item and the read post "old" add no entry.
    EXPECT_EQ(badges, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_STREQ(feed->GetCurrent()->GetText(), "first");
    EXPECT_FALSE(feed->AllRead());
}

TEST_F(TollamerNewsFeedTest, MarkingReadWalksThePostsAndCountsEachRead)
{
    Reads first;
    Reads second;
    SmartPtr<TollamerNewsFeed> feed(new TollamerNewsFeed);
    feed->AddItem(Post("first", true, &first));
    feed->AddItem(Post("second", true, &second));

    feed->MarkCurrentRead();
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(feed->GetUnreadCount(), 1);
    EXPECT_STREQ(feed->GetCurrent()->GetText(), "second");

    feed->MarkCurrentRead();
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(feed->GetUnreadCount(), 0);
    // All read: the last post stays current.
    EXPECT_STREQ(feed->GetCurrent()->GetText(), "second");
    EXPECT_TRUE(feed->AllRead());
    EXPECT_EQ(badges.back(), 0);
}

TEST_F(TollamerNewsFeedTest, MarkingReadNeverTakesTheCountBelowZero)
{
    SmartPtr<TollamerNewsFeed> feed(new TollamerNewsFeed);
    feed->MarkCurrentRead(); // empty: nothing happens
    feed->AddItem(Post("read", false));
    feed->MarkCurrentRead();
    EXPECT_EQ(feed->GetUnreadCount(), 0);

    // A count set below the posts' (a refresh under way) stops at 0.
    feed->AddItem(Post("unread", true));
    feed->SetUnreadCount(0);
    feed->MarkCurrentRead();
    EXPECT_EQ(feed->GetUnreadCount(), 0);
    EXPECT_EQ(badges.back(), 0);
}

TEST_F(TollamerNewsFeedTest, ClearEmptiesTheFeedAndForgottenCallbacksAreNotCalled)
{
    Reads reads;
    SmartPtr<TollamerNewsFeed> feed(new TollamerNewsFeed);
    feed->AddItem(Post("a", true, &reads));
    // Null drops the callback although the post's is bound to reads: the post still turns read,
    // but the count stays 0.
    feed->ForgetReadCallbacks(nullptr);
    feed->MarkCurrentRead();
    EXPECT_EQ(reads.count, 0);
    EXPECT_FALSE(feed->GetItems()[0]->IsUnread());

    // Gives Clear an unread post and a current one to reset.
    feed->AddItem(Post("b", true, &reads));
    feed->Clear();
    EXPECT_TRUE(feed->GetItems().empty());
    EXPECT_EQ(feed->GetCurrent(), nullptr);
    EXPECT_EQ(feed->GetUnreadCount(), 0);
}

} // namespace
