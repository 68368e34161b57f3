/*
 * Gives fixed answers for campaigns: server data changes nothing, an offered media item is not
 * taken, the list filter passes and the full filter evaluation refuses. The collection keeps the
 * provider, feed and interstitials it is built with as plain references and pointers, so they must
 * outlive it.
 */
#include "Services/Online/TollamerCampaigns.h"

#include "Services/Online/TollamerMediaItem.h"

namespace Pelvane
{

void TollamerCampaign::Update(const Json::Value&, TollamerProvider&, int64_t)
{
}

bool TollamerCampaign::Offer(TollamerMediaItem*, TollamerProvider&, TollamerNewsFeed*, TollamerInterstitials*)
{
    return false;
}

void TollamerCampaign::Forget(TollamerMediaItem*)
{
}

bool TollamerCampaign::PassesListFilter(const Json::Value&, const char*)
{
    return true;
}

bool TollamerCampaign::EvaluateFilters(TollamerProvider&, int64_t) const
{
    return false;
}

TollamerCampaigns::TollamerCampaigns(TollamerProvider& p, TollamerNewsFeed* f, TollamerInterstitials* i)
    : provider(p), feed(f), interstitials(i)
{
}

TollamerCampaigns::~TollamerCampaigns() = default;

void TollamerCampaigns::Apply(const Json::Value&)
{
}

void TollamerCampaigns::Refresh()
{
}

void TollamerCampaigns::OnMediaReady(TollamerMediaItem*)
{
}

bool TollamerCampaigns::OfferToCampaigns(TollamerMediaItem*)
{
    return false;
}

void TollamerCampaigns::Forget(TollamerMediaItem*)
{
}

// The clock comes by value and is moved in, which saves a second copy.
void TollamerCampaigns::SetClock(Clock c)
{
    clock = std::move(c);
}

int64_t TollamerCampaigns::Now() const
{
    return 0;
}

} // namespace Pelvane
