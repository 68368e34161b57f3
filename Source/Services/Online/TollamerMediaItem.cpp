/*
 * Ties a media item to its manager, held by reference, so the manager must outlive it.
 */
#include "Services/Online/TollamerMediaItem.h"

#include "Image/Texture2D.h"

namespace Pelvane
{

TollamerMediaItem::TollamerMediaItem(TollamerMediaManager& o) : owner(o)
{
}

TollamerMediaItem::~TollamerMediaItem() = default;

void TollamerMediaItem::MarkRead()
{
}

void TollamerMediaItem::CountRead()
{
}

} // namespace Pelvane
