/*
 * Receives the provider's calls about media and leaves all state as it is. The provider makes it
 * in its constructor, loads it in Initialise once the documents exist, updates it from Update and
 * stops it first in Shutdown. It holds the provider by reference, so the provider must outlive it.
 */
#include "Services/Online/TollamerMediaSide.h"

#include "Services/Online/TollamerCampaigns.h"
#include "Services/Online/TollamerDownloadManager.h"
#include "Services/Online/TollamerInterstitials.h"
#include "Services/Online/TollamerMediaItem.h"
#include "Services/Online/TollamerMediaManager.h"
#include "Services/Online/TollamerNewsFeed.h"
#include "Services/Online/TollamerProvider.h"

namespace Pelvane
{

TollamerMediaSide::TollamerMediaSide(TollamerProvider& p) : provider(p)
{
}

TollamerMediaSide::~TollamerMediaSide() = default;

void TollamerMediaSide::Load(const Json::Value&, const std::string&, const std::string&)
{
}

void TollamerMediaSide::Update()
{
}

void TollamerMediaSide::ApplyMedia(const Json::Value&)
{
}

void TollamerMediaSide::ApplyCampaigns(const Json::Value&)
{
}

void TollamerMediaSide::RefreshCampaigns()
{
}

void TollamerMediaSide::Stop()
{
}

void TollamerMediaSide::OnMediaReady(TollamerMediaItem*)
{
}

void TollamerMediaSide::OnMediaRemoved(TollamerMediaItem*)
{
}

} // namespace Pelvane
