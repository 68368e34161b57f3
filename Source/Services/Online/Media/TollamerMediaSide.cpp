#include "Services/Online/Media/TollamerMediaSide.h"

#include "Services/Online/Media/TollamerCampaigns.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Online/TollamerProvider.h"

namespace Pelvane
{

TollamerMediaSide::TollamerMediaSide(TollamerProvider& p)
    : provider(p), feed(new TollamerNewsFeed), interstitials(std::make_unique<TollamerInterstitials>(&p)),
      campaigns(std::make_unique<TollamerCampaigns>(p, feed.Get(), interstitials.get()))
{
}

TollamerMediaSide::~TollamerMediaSide()
{
    Stop();
}

void TollamerMediaSide::Load(const Json::Value& mediaDocument, const std::string& sharedFolder,
                             const std::string& language)
{
    // A second start-up lets go of the first one's list and downloads.
    mediaManager.reset();
    downloads.reset();

    downloads = TollamerDownloadManager::Open(sharedFolder);
    if (campaigns)
        campaigns->Apply(mediaDocument);
    mediaManager = std::make_unique<TollamerMediaManager>(
        sharedFolder.empty() ? std::string() : sharedFolder + TollamerMediaManager::kFile, downloads.get());
    mediaManager->SetLanguage(language);
    mediaManager->SetReadyCallback(TollamerMediaManager::ReadyCallback(this, &TollamerMediaSide::OnMediaReady));
    mediaManager->SetRemovedCallback(
        TollamerMediaManager::RemovedCallback(this, &TollamerMediaSide::OnMediaRemoved));
    mediaManager->Load();
}

void TollamerMediaSide::Update()
{
    if (mediaManager)
        mediaManager->SaveIfDeferred();
    // While the services are offline nothing is sent (a transfer in flight
    // completes once they are back).
    if (downloads && provider.AreServicesOnline())
        downloads->Update();
}

void TollamerMediaSide::ApplyMedia(const Json::Value& section)
{
    if (mediaManager)
        mediaManager->ApplyServerMedia(section);
}

void TollamerMediaSide::ApplyCampaigns(const Json::Value& section)
{
    if (campaigns)
        campaigns->Apply(section);
}

void TollamerMediaSide::RefreshCampaigns()
{
    if (campaigns)
        campaigns->Refresh();
}

void TollamerMediaSide::Stop()
{
    if (interstitials)
        interstitials->Stop();
    // The list is saved and its items deleted; each removal lets the
    // campaigns, the interstitials and the feed's read callbacks forget the
    // item first.
    mediaManager.reset();
    campaigns.reset();
    if (feed)
    {
        // A holder of the feed (the game's news button) keeps it, empty, and
        // calls nothing back.
        feed->Clear();
        feed = nullptr;
    }
    downloads.reset();
}

void TollamerMediaSide::OnMediaReady(TollamerMediaItem* item)
{
    if (campaigns)
        campaigns->OnMediaReady(item);
    readyListener.Call(item);
}

void TollamerMediaSide::OnMediaRemoved(TollamerMediaItem* item)
{
    if (campaigns)
        campaigns->Forget(item);
    if (interstitials)
        interstitials->Forget(item);
}

} // namespace Pelvane
