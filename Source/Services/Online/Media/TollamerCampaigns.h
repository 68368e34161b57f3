// The online service's campaigns: which of the downloaded media items reach
// this player. Each campaign names its media ids and filters on dates,
// status, membership, the build (free or paid, SD or HD) and lists of games,
// markets, platforms, languages and countries. Every ready item that an
// active campaign takes goes to its outlet: text news to the news feed,
// videos to the social manager's video callback, interstitial images to the
// interstitials.
//
// A server list is read up to kMaxCampaigns campaigns and kMaxMediaIds texts
// per "Exempt" list. A news text or a video's text is read whole from the
// item's stored file, as text only, up to kMaxTextBytes; a larger file makes
// no post. Campaigns are asked in the byte order of their ids.
//
// Owned by the provider's media side; main thread only. The feed and the
// interstitials handed to TollamerCampaigns outlive it.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Pelvane
{

class TollamerInterstitials;
class TollamerMediaItem;
class TollamerNewsFeed;
class TollamerProvider;

// Byte order of ids (the order the campaigns are asked in).
struct TollamerIdOrder
{
    bool operator()(const AsciiString& a, const AsciiString& b) const;
};

class TollamerCampaign
{
public:
    // Stores the definition; when "media"/"Exempt" is an array (or absent)
    // the media ids are read again and the filters decide whether it runs.
    void Update(const Json::Value& definition, TollamerProvider& provider, int64_t now);
    // Takes item when its id is one of the campaign's (and hands it to its
    // outlet); false otherwise.
    bool Offer(TollamerMediaItem* item, TollamerProvider& provider, TollamerNewsFeed* feed,
               TollamerInterstitials* interstitials);
    // Lets go of an item that is leaving the media list.
    void Forget(TollamerMediaItem* item);

    bool IsActive() const { return active; }
    const std::vector<AsciiString>& GetMediaIds() const { return mediaIds; }
    // The items this campaign has taken, by media id.
    const std::map<AsciiString, TollamerMediaItem*>& GetMedia() const { return media; }

    // A list filter {"Default": "include"|"exclude", "Exempt": [texts]}
    // applied to value (null filter: passes).
    static bool PassesListFilter(const Json::Value& filter, const char* value);

private:
    bool EvaluateFilters(TollamerProvider& provider, int64_t now) const;

    Json::Value definition;
    std::map<AsciiString, TollamerMediaItem*> media;
    std::vector<AsciiString> mediaIds;
    bool active = false;
};

class TollamerCampaigns
{
public:
    static constexpr size_t kMaxCampaigns = 64;
    static constexpr size_t kMaxMediaIds = 256;
    static constexpr size_t kMaxTextBytes = 64 * 1024;

    using CampaignMap = std::map<AsciiString, std::unique_ptr<TollamerCampaign>, TollamerIdOrder>;
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;

    // feed and interstitials may be null (no news, no interstitials).
    TollamerCampaigns(TollamerProvider& provider, TollamerNewsFeed* feed, TollamerInterstitials* interstitials);
    // The feed's posts drop their read callbacks (their media items may go
    // before the feed does).
    ~TollamerCampaigns();
    TollamerCampaigns(const TollamerCampaigns&) = delete;
    TollamerCampaigns& operator=(const TollamerCampaigns&) = delete;

    // A section with "lastSyncedServerTime" and "campaigns" (a reply's media
    // section), or the stored media document (campaigns under
    // "media"/"campaigns").
    void Apply(const Json::Value& section);
    // The feed and the interstitials are emptied, the game hears (1, null),
    // and every ready item is offered again.
    void Refresh();
    // An item's payload is stored.
    void OnMediaReady(TollamerMediaItem* item);
    // Whether an active campaign (in id order) took item.
    bool OfferToCampaigns(TollamerMediaItem* item);
    // An item leaving the media list: no campaign or list keeps it, and the
    // feed's posts made from it drop their read callbacks.
    void Forget(TollamerMediaItem* item);

    // Replaces the system clock (an empty one restores it).
    void SetClock(Clock clock);
    const CampaignMap& GetCampaigns() const { return campaigns; }
    const std::list<TollamerMediaItem*>& GetWaiting() const { return waiting; }
    const std::list<TollamerMediaItem*>& GetReady() const { return ready; }

private:
    int64_t Now() const;

    TollamerProvider& provider;
    TollamerNewsFeed* feed;
    TollamerInterstitials* interstitials;
    Clock clock;
    CampaignMap campaigns;
    std::list<TollamerMediaItem*> waiting;
    std::list<TollamerMediaItem*> ready;
    uint32_t lastSyncedServerTime = 0;
};

} // namespace Pelvane
