/*
 * Keeps the download manager it is built with, by pointer, and answers a lookup with null, so
 * callers of Find must handle a missing item. Loading, saving and server media leave its state as
 * it is.
 */
#include "Services/Online/TollamerMediaManager.h"

#include "Services/Online/TollamerDocument.h"
#include "Services/Online/TollamerMediaItem.h"

namespace Pelvane
{

TollamerMediaManager::TollamerMediaManager(std::string, TollamerDownloadManager* d) : downloads(d)
{
}

TollamerMediaManager::~TollamerMediaManager() = default;

void TollamerMediaManager::Load()
{
}

void TollamerMediaManager::Save()
{
}

void TollamerMediaManager::SaveIfDeferred()
{
}

void TollamerMediaManager::ApplyServerMedia(const Json::Value&)
{
}

TollamerMediaItem* TollamerMediaManager::Find(const AsciiString&) const
{
    return nullptr;
}

void TollamerMediaManager::SetUp(TollamerMediaItem&)
{
}

void TollamerMediaManager::OnDownloaded(TollamerMediaItem*, const AsciiString&)
{
}

} // namespace Pelvane
