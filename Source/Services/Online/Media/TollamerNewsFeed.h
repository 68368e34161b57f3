// The online service's news posts: text media items that an active campaign
// released, in the order they arrived. The unread count is the application's
// icon badge number (IconBadgeCounter's hook).
//
// The feed is reference-counted: the provider's media side holds one
// reference for as long as it runs, and whoever else keeps the feed (the
// game's news button) holds its own and drops only that. The campaigns
// rebuild the items on each refresh; the provider's shutdown empties the
// feed, so a feed that outlives the provider calls no media item back.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/ReferenceCounterData.h"
#include "Core/Shell/IconBadgeCounter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class TollamerMediaItem;

class TollamerNewsItem
{
public:
    TollamerNewsItem(std::string text, bool unread, const Delegate0<void>& onRead);
    virtual ~TollamerNewsItem() = default;

    virtual const char* GetText() const { return text.c_str(); }
    virtual const char* GetSecondText() const { return nullptr; }
    virtual bool IsUnread() const { return unread; }
    // Marking it read (false) runs the read callback.
    virtual void SetUnread(bool flag);
    // The read callback is dropped (its media item is going).
    void ForgetReadCallback()
    {
        onRead = Delegate0<void>();
        source = nullptr;
    }
    // The media item the post was made from (only compared, never followed).
    void SetSource(const TollamerMediaItem* item) { source = item; }
    const TollamerMediaItem* GetSource() const { return source; }

private:
    Delegate0<void> onRead;
    const TollamerMediaItem* source = nullptr;
    bool unread;
    std::string text;
};

class TollamerNewsFeed : public IconBadgeCounter, public __ReferenceCounterData
{
public:
    // A new feed's count is 0 (the badge is cleared).
    TollamerNewsFeed();
    ~TollamerNewsFeed() override;

    virtual int32_t GetUnreadCount() const { return GetBadgeCount(); }
    // The first unread item; the last when all are read; null when empty.
    virtual TollamerNewsItem* GetCurrent() const;
    // The current item becomes read (the count falls by one, never below 0).
    virtual void MarkCurrentRead();
    virtual void SetUnreadCount(int32_t count) { SetBadgeCount(count); }
    // GetCurrent is null or read.
    virtual bool AllRead() const;

    // Appended; it becomes current when there is none or the current one is
    // read; an unread item adds one to the count. Null is ignored.
    void AddItem(std::unique_ptr<TollamerNewsItem> item);
    // Forgets every item and the current one; the count becomes 0.
    void Clear();
    // The posts made from source (null: every post) drop their read
    // callbacks.
    void ForgetReadCallbacks(const TollamerMediaItem* source);
    const std::vector<std::unique_ptr<TollamerNewsItem>>& GetItems() const { return items; }

private:
    std::vector<std::unique_ptr<TollamerNewsItem>> items;
};

} // namespace Pelvane
