// The game's side of the online service's media: the news feed behind the
// main screen's news button and game_work's unread count, the trace lines
// of the media, and the service's own full-screen adverts at the end of a
// game.
//
//  - The news: the social-network manager's news callback hands the feed
//    to the game's news-changed callback wrapped in a FeedNewsItem, which
//    holds a reference of its own to the (reference-counted) feed and
//    drops only that one when the game releases it, so the feed stays valid
//    for the game whatever the provider's refreshes and shutdown do.
//    game_work.newsSource tells the unread count of the provider's feed.
//  - The trace (through the services' trace writer): "media ID ready" when
//    an item's payload is stored and offered to the campaigns, "news
//    UNREAD" when the application badge's count changes, "interstitial ID
//    shown L,T,R,B" with the close button's rectangle in UI units once an
//    advert is laid out on screen (the frame after the one that showed it),
//    "interstitial ID closed" when it was closed.
//  - The adverts: each time an end-of-game controller brings the results
//    screen in, the interstitials are asked whether one is due and, when
//    it is, show it; the screen "TLsupport" that holds the advert is
//    switched on for as long as it shows. A press of its close button
//    closes it.
//
// Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/Session/Core/GameWork.h"

#include <cstdint>

namespace Pelvane
{
class TollamerNewsFeed;
} // namespace Pelvane

// A news item of the online service: the feed itself.
class FeedNewsItem final : public NewsItem
{
public:
    // Takes a reference to the feed (null: an item without news).
    explicit FeedNewsItem(Pelvane::TollamerNewsFeed* feed);
    // Drops this item's reference, and only that one.
    void Release() override;
    // The feed's current post is unread.
    bool HasUnreadContent() override;

    Pelvane::TollamerNewsFeed* GetFeed() const { return feed.Get(); }

private:
    ~FeedNewsItem() override = default;

    Pelvane::SmartPtr<Pelvane::TollamerNewsFeed> feed;
};

// The unread count of the online service's feed; 0 without a provider.
class FeedNewsSource final : public NewsSource
{
public:
    int32_t GetUnreadCount() override;
};

// Hooks the media's trace lines (the ready items of the provider's media
// side, the badge count) and puts game_work.newsSource in place; again
// after a new provider started. Undone by StopListeningToOnlineMedia.
void ListenToOnlineMedia();
void StopListeningToOnlineMedia();

// The results screen came in: an opportunity for an advert (see above).
// True when one is now on screen.
bool OfferInterstitial();
// The end of a frame's update: the shown line of an advert laid out.
void UpdateOnlineMedia();
// Closes the advert on screen, as its close button does; false when none
// shows.
bool CloseInterstitial();
// Whether an advert shows (this side's view: shown and not closed yet).
bool IsInterstitialShown();
