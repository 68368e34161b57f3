// The provider's media side: a sync reply's "media" section makes the items
// and their payloads arrive through the provider's frames, nothing is
// fetched while the services are offline, media works without a cache root,
// and a feed the game holds outlives the provider's shutdown.
#include "Services/Online/OnlinePeerFixture.h"

#include "Core/Memory/SmartPtr.h"
#include "Services/Online/Media/TollamerCampaigns.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Online/Media/TollamerInterstitials.h"
#include "Services/Online/Media/TollamerMediaItem.h"
#include "Services/Online/Media/TollamerMediaManager.h"
#include "Services/Online/Media/TollamerMediaSide.h"
#include "Services/Online/Media/TollamerNewsFeed.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Pelvane::TollamerMediaItem;
using Pelvane::TollamerMediaSide;
using PelvaneTest::OnlineServicePeer;

struct ReadyHeard
{
    std::vector<std::string> ids;
    void On(TollamerMediaItem* item) { ids.emplace_back(item->mediaID.CStr()); }
};

class MediaSideTest : public OnlineTest::OnlinePeerFixture
{
protected:
    // A media section with one news text per id, served by the peer.
    Json::Value MediaSection(const std::vector<std::string>& ids) const
    {
        Json::Value section(Json::objectValue);
        for (const std::string& id : ids)
        {
            Json::Value& entry = section["items"][id];
            entry["contentType"] = "text";
            entry["mediaType"] = "news";
            entry["payloads"]["en"]["payloadLocation"] = peer->MediaUrl(id);
            entry["payloads"]["en"]["link"] = "";
        }
        return section;
    }

    TollamerMediaSide& Side() { return provider->GetMediaSide(); }
    const TollamerMediaItem* Find(const char* id) { return Side().GetMediaManager()->Find(id); }
};

TEST_F(MediaSideTest, ASyncReplysMediaMakesTheItemsAndTheFramesFetchTheirPayloadsOnce)
{
    MountCache();
    peer->SetPayload("M1", "First news");
    peer->SetPayload("M2", "Second news");
    Json::Value product(Json::objectValue);
    product["media"] = MediaSection({"M1", "M2"});
    peer->SetProductData(product);

    StartProvider();
    ReadyHeard heard;
    Side().SetReadyListener(TollamerMediaSide::ReadyListener(&heard, &ReadyHeard::On));
    provider->SyncNow();
    ASSERT_TRUE(PumpUntil([&] { return heard.ids.size() == 2; }));
    EXPECT_EQ(heard.ids, (std::vector<std::string>{"M1", "M2"}));
    const std::filesystem::path file = Find("M1")->localFile.CStr();
    EXPECT_EQ(file.parent_path(), root / "cache" / "media");
    EXPECT_EQ(ReadBytes(file), "First news");
    EXPECT_EQ(ReadBytes(Find("M2")->localFile.CStr()), "Second news");

    // The next run has both from its stored files, without a GET.
    StopProvider();
    StartProvider();
    ASSERT_NE(Find("M2"), nullptr);
    EXPECT_EQ(ReadBytes(Find("M2")->localFile.CStr()), "Second news");
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
    EXPECT_EQ(peer->GetMediaCount("M2"), 1);
}

TEST_F(MediaSideTest, NothingIsFetchedWhileTheServicesAreOffline)
{
    MountCache();
    peer->SetPayload("M1", "news");
    StartProvider();
    Json::Value section = MediaSection({"M1"});
    section["lastSyncedServerTime"] = 10;
    provider->SetServicesOnline(false);
    Side().ApplyMedia(section);
    for (int frame = 0; frame < 5; ++frame)
        provider->Update();
    // A GET is sent within the frame that starts it: none was.
    EXPECT_FALSE(Side().GetDownloads()->IsBusy());
    EXPECT_TRUE(Side().GetDownloads()->IsQueued(peer->MediaUrl("M1")));

    provider->SetServicesOnline(true);
    ASSERT_TRUE(PumpUntil([&] { return !Find("M1")->localFile.IsEmpty(); }));
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
}

TEST_F(MediaSideTest, WithoutACacheRootTheListLoadsAndNothingDownloads)
{
    StartProvider();
    EXPECT_EQ(Side().GetDownloads(), nullptr);
    ASSERT_NE(Side().GetMediaManager(), nullptr);
    Json::Value section = MediaSection({"M1"});
    section["lastSyncedServerTime"] = 10;
    Side().ApplyMedia(section);
    provider->Update();
    ASSERT_NE(Find("M1"), nullptr);
    EXPECT_TRUE(Find("M1")->localFile.IsEmpty());

    // The list is kept for the next run all the same.
    StopProvider();
    StartProvider();
    EXPECT_NE(Find("M1"), nullptr);
    EXPECT_EQ(peer->GetMediaCount(), 0);
}

TEST_F(MediaSideTest, ACampaignsNewsReachesTheFeedAndAHeldFeedOutlivesTheShutdownEmpty)
{
    MountCache();
    peer->SetPayload("M1", "Fresh news");
    Json::Value section = MediaSection({"M1"});
    Json::Value campaign(Json::objectValue);
    campaign["campaignId"] = "C1";
    campaign["status"] = "published";
    campaign["media"]["Exempt"].append("M1");
    section["campaigns"].append(campaign);
    Json::Value product(Json::objectValue);
    product["media"] = section;
    peer->SetProductData(product);

    StartProvider();
    Pelvane::SmartPtr<Pelvane::TollamerNewsFeed> held = provider->GetNewsFeed();
    ASSERT_NE(held.Get(), nullptr);
    provider->SyncNow();
    ASSERT_TRUE(PumpUntil([&] { return held->GetUnreadCount() == 1; }));
    Side().RefreshCampaigns();
    Side().RefreshCampaigns();
    ASSERT_EQ(held->GetItems().size(), 1u);
    ASSERT_NE(held->GetCurrent(), nullptr);
    EXPECT_STREQ(held->GetCurrent()->GetText(), "Fresh news");

    // Reading the post counts one read of its media item and queues it.
    held->MarkCurrentRead();
    EXPECT_EQ(held->GetUnreadCount(), 0);
    EXPECT_EQ(Find("M1")->readCount, 1);
    const Json::Value& events = Pelvane::TollamerStatistics::GetInstance().GetEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], "MEDIA_M1");

    // The game still holds the feed when the provider goes: it stays, empty,
    // and reaches no media item.
    StopProvider();
    EXPECT_TRUE(held->GetItems().empty());
    EXPECT_EQ(held->GetUnreadCount(), 0);
    held->MarkCurrentRead();
    EXPECT_TRUE(held->AllRead());
    held = nullptr;

    // The next run rebuilds the post from the stored files, read already.
    StartProvider();
    ASSERT_EQ(provider->GetNewsFeed()->GetItems().size(), 1u);
    EXPECT_EQ(provider->GetNewsFeed()->GetUnreadCount(), 0);
    EXPECT_EQ(peer->GetMediaCount("M1"), 1);
}

TEST_F(MediaSideTest, AnInterstitialLeavingTheListIsForgottenEverywhere)
{
    MountCache();
    peer->SetPayload("M2", OnlineServicePeer::PngHeaderOverGarbage(64));
    StartProvider();
    Json::Value section = MediaSection({"M2"});
    section["lastSyncedServerTime"] = 10;
    section["items"]["M2"]["contentType"] = "image";
    section["items"]["M2"]["mediaType"] = "interstitial";
    Json::Value campaign(Json::objectValue);
    campaign["campaignId"] = "C1";
    campaign["media"]["Exempt"].append("M2");
    section["campaigns"].append(campaign);
    Side().ApplyMedia(section);
    Side().ApplyCampaigns(section);
    Side().RefreshCampaigns();
    Pelvane::TollamerInterstitials& interstitials = *provider->GetInterstitials();
    ASSERT_TRUE(PumpUntil([&] { return interstitials.GetItems().size() == 1; }));
    // The first choice is suppressed (counted as a read) but keeps the item chosen.
    EXPECT_FALSE(interstitials.ShouldShow());
    EXPECT_EQ(interstitials.GetChosen(), Find("M2"));

    section["lastSyncedServerTime"] = 11;
    section["items"] = Json::Value(Json::objectValue);
    Side().ApplyMedia(section);
    EXPECT_EQ(Find("M2"), nullptr);
    EXPECT_TRUE(interstitials.GetItems().empty());
    EXPECT_EQ(interstitials.GetChosen(), nullptr);
    EXPECT_TRUE(Side().GetCampaigns()->GetReady().empty());
    // A later refresh and shutdown reach nothing that is gone.
    Side().RefreshCampaigns();
    EXPECT_FALSE(interstitials.ShouldShow());
}

TEST_F(MediaSideTest, AShutdownWithADownloadInFlightCallsNothingBack)
{
    MountCache();
    peer->SetPayload("M1", "held", OnlineServicePeer::Payload::Slow);
    StartProvider();
    ReadyHeard heard;
    Side().SetReadyListener(TollamerMediaSide::ReadyListener(&heard, &ReadyHeard::On));
    Json::Value section = MediaSection({"M1"});
    section["lastSyncedServerTime"] = 10;
    Side().ApplyMedia(section);
    ASSERT_TRUE(PumpUntil([&] { return peer->GetMediaCount("M1") == 1; }));
    ASSERT_TRUE(Side().GetDownloads()->IsBusy());

    StopProvider();
    peer->ReleaseHeld();
    EXPECT_TRUE(heard.ids.empty());
    // The next run asks again.
    peer->SetPayload("M1", "fresh");
    StartProvider();
    ASSERT_TRUE(PumpUntil([&] { return !Find("M1")->localFile.IsEmpty(); }));
    EXPECT_EQ(ReadBytes(Find("M1")->localFile.CStr()), "fresh");
}

} // namespace
