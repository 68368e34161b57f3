/*
 * Counts an item's reads and passes each change on to the owning media manager, which saves the
 * list; the destructor withdraws a download still waiting.
 */
#include "Services/Online/Media/TollamerMediaItem.h"

#include "Image/Texture2D.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Scores/TollamerStatistics.h"

#include <limits>
#include <string>

namespace Pelvane
{

namespace
{

// Counts stop at the top of their range rather than wrap round.
void CountOne(int32_t& count)
{
    if (count < std::numeric_limits<int32_t>::max())
        count += 1;
}

} // namespace

TollamerMediaItem::TollamerMediaItem(TollamerMediaManager& o) : owner(o)
{
}

TollamerMediaItem::~TollamerMediaItem()
{
    // The owner must still exist here, which is why the manager deletes its items in its own
    // destructor.
    owner.CancelDownload(*this);
}

void TollamerMediaItem::MarkRead()
{
    CountOne(readCount);
    owner.Save();
    TollamerStatistics::GetInstance().AddEvent("MEDIA_" + std::string(mediaID.CStr(), mediaID.Length()),
                                               TollamerStatistics::kMediaRead);
}

void TollamerMediaItem::CountRead()
{
    CountOne(readCount);
    owner.Save();
}

void TollamerMediaItem::OnDownloaded(const AsciiString& path)
{
    // Cleared first, so that whatever the owner runs from the next call finds no download waiting.
    downloadTicket = 0;
    owner.OnDownloaded(this, path);
}

} // namespace Pelvane
