/*
 * Holds posts in arrival order and adjusts the badge number as they are added, read or cleared.
 * The current post is not stored but searched for on each call, so reading one moves on to the
 * next unread. The count lives in the badge counter base and is never recomputed from the posts,
 * so calling SetUnread on a post directly leaves it unchanged.
 */
#include "Services/Online/Media/TollamerNewsFeed.h"

#include <utility>

namespace Pelvane
{

TollamerNewsItem::TollamerNewsItem(std::string t, bool u, const Delegate0<void>& r)
    : onRead(r), unread(u), text(std::move(t))
{
}

void TollamerNewsItem::SetUnread(bool flag)
{
    unread = flag;
    if (!flag)
    {
        // A copy: the callback may drop this post's own (a read that makes
        // its media item leave the list).
        const Delegate0<void> callback = onRead;
        callback.Call();
    }
}

TollamerNewsFeed::TollamerNewsFeed()
{
    // No post yet: the badge a previous run left is cleared.
    SetBadgeCount(0);
}

TollamerNewsFeed::~TollamerNewsFeed() = default;

TollamerNewsItem* TollamerNewsFeed::GetCurrent() const
{
    // With posts read, unread, unread this stops at the second.
    for (const std::unique_ptr<TollamerNewsItem>& item : items)
    {
        if (item->IsUnread())
            return item.get();
    }
    return items.empty() ? nullptr : items.back().get();
}

void TollamerNewsFeed::MarkCurrentRead()
{
    TollamerNewsItem* item = GetCurrent();
    if (item == nullptr)
        return;
    // The count falls before the post is marked: SetUnread runs a callback that may change the
    // feed, so nothing here touches the post or the count afterwards.
    const int32_t count = GetUnreadCount();
    if (item->IsUnread() && count >= 1)
        SetUnreadCount(count - 1);
    item->SetUnread(false);
}

bool TollamerNewsFeed::AllRead() const
{
    const TollamerNewsItem* item = GetCurrent();
    return item == nullptr || !item->IsUnread();
}

void TollamerNewsFeed::AddItem(std::unique_ptr<TollamerNewsItem> item)
{
    if (item == nullptr)
        return;
    const bool unread = item->IsUnread();
    items.push_back(std::move(item));
    if (unread)
        SetUnreadCount(GetUnreadCount() + 1);
}

void TollamerNewsFeed::Clear()
{
    items.clear();
    SetUnreadCount(0);
}

void TollamerNewsFeed::ForgetReadCallbacks(const TollamerMediaItem* source)
{
    for (const std::unique_ptr<TollamerNewsItem>& item : items)
    {
        if (source == nullptr || item->GetSource() == source)
            item->ForgetReadCallback();
    }
}

} // namespace Pelvane
