/*
 * Holds news items, each with a text, an unread flag and a read delegate, and a feed that hands
 * out its current item.
 */
#include "Services/Online/TollamerNewsFeed.h"

#include <utility>

namespace Pelvane
{

TollamerNewsItem::TollamerNewsItem(std::string t, bool u, const Delegate0<void>& r)
    : onRead(r), unread(u), text(std::move(t))
{
}

// Changes the flag only; onRead is not called from here.
void TollamerNewsItem::SetUnread(bool flag)
{
    unread = flag;
}

TollamerNewsFeed::TollamerNewsFeed() = default;

TollamerNewsFeed::~TollamerNewsFeed() = default;

TollamerNewsItem* TollamerNewsFeed::GetCurrent() const
{
    return current;
}

void TollamerNewsFeed::MarkCurrentRead()
{
}

bool TollamerNewsFeed::AllRead() const
{
    return true;
}

void TollamerNewsFeed::AddItem(std::unique_ptr<TollamerNewsItem>)
{
}

void TollamerNewsFeed::Clear()
{
}

} // namespace Pelvane
