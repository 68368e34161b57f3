// The online service's media side: the payload downloads, the media list, the
// campaigns, the news feed and the interstitials, made and owned together by
// the provider and driven by it at start-up, every frame, with the media
// sections of sync replies and at shutdown.
//
// The parts are wired here: a stored payload makes its item ready for the
// campaigns; an item leaving the media list is forgotten by the campaigns,
// the interstitials and the news feed's read callbacks first.
#pragma once

#include "Core/Delegate.h"
#include "Core/Memory/SmartPtr.h"

#include <json/value.h>

#include <memory>
#include <string>

namespace Pelvane
{

class TollamerCampaigns;
class TollamerDownloadManager;
class TollamerInterstitials;
class TollamerMediaItem;
class TollamerMediaManager;
class TollamerNewsFeed;
class TollamerProvider;

class TollamerMediaSide
{
public:
    // Makes the feed, the campaigns and the interstitials; the downloads and
    // the media list come with Load.
    explicit TollamerMediaSide(TollamerProvider& provider);
    ~TollamerMediaSide();
    TollamerMediaSide(const TollamerMediaSide&) = delete;
    TollamerMediaSide& operator=(const TollamerMediaSide&) = delete;

    // Start-up, in this order: the download list loads (over the cache root's
    // "media/", its mapping in sharedFolder; none without a cache root), the
    // campaigns take the stored media document, the media list loads.
    void Load(const Json::Value& mediaDocument, const std::string& sharedFolder, const std::string& language);
    // Every frame: the media list's deferred save, the next download (none
    // while the services are offline).
    void Update();
    // A reply's media section ({"lastSyncedServerTime", "items",
    // "campaigns"}): the media list, then the campaigns, apply it.
    void ApplyMedia(const Json::Value& section);
    void ApplyCampaigns(const Json::Value& section);
    void RefreshCampaigns();
    // Shutdown: the interstitials stop, the media list is saved and deleted,
    // the feed is emptied and the provider's reference to it dropped.
    void Stop();

    // Null before Load without a cache root, and after Stop.
    TollamerDownloadManager* GetDownloads() const { return downloads.get(); }
    TollamerMediaManager* GetMediaManager() const { return mediaManager.get(); }
    TollamerCampaigns* GetCampaigns() const { return campaigns.get(); }
    TollamerInterstitials* GetInterstitials() const { return interstitials.get(); }
    // The feed (reference-counted: a holder keeps it past Stop).
    TollamerNewsFeed* GetNewsFeed() const { return feed.Get(); }

    // Told after an item's payload is stored and the campaigns were offered
    // it (the game traces it).
    using ReadyListener = Delegate1<void, TollamerMediaItem*>;
    void SetReadyListener(const ReadyListener& listener) { readyListener = listener; }

private:
    void OnMediaReady(TollamerMediaItem* item);
    void OnMediaRemoved(TollamerMediaItem* item);

    TollamerProvider& provider;
    SmartPtr<TollamerNewsFeed> feed;
    std::unique_ptr<TollamerInterstitials> interstitials;
    std::unique_ptr<TollamerCampaigns> campaigns;
    std::unique_ptr<TollamerDownloadManager> downloads;
    std::unique_ptr<TollamerMediaManager> mediaManager;
    ReadyListener readyListener;
};

} // namespace Pelvane
