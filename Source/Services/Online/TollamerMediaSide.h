// What the online-service provider hands to its media side: the news feed,
// the campaigns, the interstitials, the media list and the downloads. The
// provider calls these at start-up, every frame, with the media sections of
// sync replies and at shutdown; this base does nothing, so the provider
// runs whole before the media side is built.
#pragma once

#include <json/value.h>

namespace Pelvane
{

class TollamerMediaSide
{
public:
    virtual ~TollamerMediaSide() = default;

    // Start-up: the download and media lists load, the campaigns take the
    // stored media document.
    virtual void Load(const Json::Value& /*mediaDocument*/) {}
    // Every frame: deferred saves, the next download.
    virtual void Update() {}
    // A reply's media items and campaigns (each null when absent), then the
    // campaigns refresh.
    virtual void ApplyMedia(const Json::Value& /*items*/) {}
    virtual void ApplyCampaigns(const Json::Value& /*campaigns*/) {}
    virtual void RefreshCampaigns() {}
    // Shutdown: the interstitials stop.
    virtual void Stop() {}
};

} // namespace Pelvane
