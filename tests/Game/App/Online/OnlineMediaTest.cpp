// The game's side of the online service's news, on a provider of the test's
// own: the manager's news callback reaches the game's news-changed callback
// through the game's account as an item that holds the feed; the campaigns'
// refreshes clear it (the game releasing only its own reference), and the
// item the game holds stays sound past the provider's shutdown (under the
// address sanitizer). game_work.newsSource tells the feed's unread count,
// and the badge count's changes reach the trace as "news UNREAD".
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/App/Online/OnlineMedia.h"
#include "Game/Session/Core/GameWork.h"

#include "Services/Framework/ServicesTrace.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Online/OnlineFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> traced;

// The news lines of the services' trace.
void Capture(const char* line)
{
    if (line != nullptr && std::string(line).starts_with("news "))
        traced.emplace_back(line);
}

class OnlineMediaTest : public OnlineTest::OnlineFixture
{
protected:
    void SetUp() override
    {
        OnlineFixture::SetUp();
        traced.clear();
        previousWriter = Pelvane::SetServicesTraceWriter(&Capture);
        game_work.pendingNewsItem = nullptr;
    }

    void TearDown() override
    {
        RemoveOnlineLogin();
        StopListeningToOnlineMedia();
        account.Detach();
        Pelvane::SetServicesTraceWriter(previousWriter);
        OnlineFixture::TearDown();
    }

    // The provider started, the game's news callback on the account, and
    // the manager the provider calls carrying the game's news slot.
    Pelvane::TollamerNewsFeed& Start()
    {
        StartProvider();
        SocialCallbacks callbacks;
        callbacks.newsChanged = &OnNewsChanged;
        account.SetSocialCallbacks(callbacks);
        manager->SetNewsCallback(Pelvane::SocialNetworkManager::GetInstance().GetNewsCallback());
        ListenToOnlineMedia();
        return *provider->GetNewsFeed();
    }

    // A post the campaigns would add, and their call of the news slot.
    void Post(Pelvane::TollamerNewsFeed& feed, const char* text)
    {
        feed.AddItem(std::make_unique<Pelvane::TollamerNewsItem>(text, true, Pelvane::Delegate0<void>()));
        manager->GetNewsCallback().Call(0, &feed);
    }

    static FeedNewsItem* Pending() { return static_cast<FeedNewsItem*>(game_work.pendingNewsItem); }

    OnlineServiceAccount account;
    Pelvane::ServicesTraceWriter previousWriter = nullptr;
};

TEST_F(OnlineMediaTest, TheFeedReachesTheGameAndOutlivesRefreshesAndTheProvider)
{
    Pelvane::TollamerNewsFeed& feed = Start();
    ASSERT_NE(game_work.newsSource, nullptr);
    EXPECT_EQ(game_work.newsSource->GetUnreadCount(), 0);

    Post(feed, "first");
    ASSERT_NE(Pending(), nullptr);
    EXPECT_EQ(Pending()->GetFeed(), &feed);
    EXPECT_TRUE(Pending()->HasUnreadContent());
    EXPECT_EQ(game_work.newsSource->GetUnreadCount(), 1);

    // A second post: a new item holding the same feed replaces the first,
    // which the game released (the sanitizer sees a leak otherwise).
    Post(feed, "second");
    EXPECT_EQ(Pending()->GetFeed(), &feed);
    EXPECT_EQ(game_work.newsSource->GetUnreadCount(), 2);
    feed.MarkCurrentRead();
    feed.MarkCurrentRead();
    EXPECT_FALSE(Pending()->HasUnreadContent()) << "every post read";

    // Two refreshes: each clears the game's item; a post after the first
    // brings one back.
    provider->GetMediaSide().RefreshCampaigns();
    EXPECT_EQ(Pending(), nullptr);
    Post(feed, "third");
    ASSERT_NE(Pending(), nullptr);
    provider->GetMediaSide().RefreshCampaigns();
    EXPECT_EQ(Pending(), nullptr);
    Post(feed, "fourth");
    ASSERT_NE(Pending(), nullptr);

    // The game keeps its item past the shutdown: the feed lives on, empty.
    StopProvider();
    EXPECT_FALSE(Pending()->HasUnreadContent());
    EXPECT_EQ(Pending()->GetFeed()->GetUnreadCount(), 0);
    EXPECT_EQ(game_work.newsSource->GetUnreadCount(), 0) << "no provider, no news";
    RemoveOnlineLogin();
    EXPECT_EQ(game_work.pendingNewsItem, nullptr);

    EXPECT_EQ(traced, (std::vector<std::string>{"news 1", "news 2", "news 1", "news 0", "news 1", "news 0", "news 1",
                                                "news 0"}));
}

TEST_F(OnlineMediaTest, AnItemHoldsItsOwnReferenceAndReleasesOnlyThat)
{
    Pelvane::SmartPtr<Pelvane::TollamerNewsFeed> feed(new Pelvane::TollamerNewsFeed);
    feed->AddItem(std::make_unique<Pelvane::TollamerNewsItem>("post", true, Pelvane::Delegate0<void>()));
    NewsItem* first = new FeedNewsItem(feed.Get());
    NewsItem* second = new FeedNewsItem(feed.Get());
    EXPECT_EQ(feed->GetReferenceCount(), 3);
    first->Release();
    EXPECT_EQ(feed->GetReferenceCount(), 2);
    // The owner lets go: the item alone keeps the feed.
    Pelvane::TollamerNewsFeed* raw = feed.Get();
    feed = nullptr;
    EXPECT_TRUE(second->HasUnreadContent());
    EXPECT_EQ(raw->GetReferenceCount(), 1);
    second->Release();

    NewsItem* none = new FeedNewsItem(nullptr);
    EXPECT_FALSE(none->HasUnreadContent());
    none->Release();
}

} // namespace
