/*
 * Polls the offers peer for deals, gathers their pictures and hands the finished reply to one
 * listener; redeems and reports go out through the same link. Update drives it all: it runs the
 * link and the pictures, gives up on late pictures, then polls when the time has come. A parsed
 * reply sits in waiting while Fetch fills pictureCache, and DeliverWhenSettled copies the pictures
 * into the deals and calls the listener once no cached picture is still open. Start has to succeed
 * first: without a listener Update does not poll and Post refuses.
 */
#include "Providers/Offers/LocationOffersClient.h"

#include "Core/Log.h"
#include "IO/Documents/Settings.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Partners/PartnerPictures.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

#include <algorithm>
#include <chrono>

namespace Pelvane
{

namespace
{

// Pictures kept by address; past this the settled ones no reply waits for
// are forgotten.
constexpr size_t kMaxCachedPictures = 64;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LocationOffersClient::LocationOffersClient() : LocationOffersClient(nullptr, nullptr)
{
}

LocationOffersClient::LocationOffersClient(std::unique_ptr<PartnerLink> linkToPeer,
                                           std::unique_ptr<PartnerPictures> pictureFetcher)
    : link(std::move(linkToPeer)), pictures(std::move(pictureFetcher)), clock(&SteadyMs)
{
    if (!link)
        link = std::make_unique<PartnerLink>(kRole);
    if (!pictures)
        pictures = std::make_unique<PartnerPictures>();
    // The setting is in seconds and is clamped before it becomes milliseconds: 0 turns into 1 and
    // gives 1000 ms, 5000 turns into 3600 and gives 3600000 ms.
    const int64_t seconds = Settings::GetInstance().GetInt("offers_poll_seconds", kPollMs / 1000);
    pollMs = std::clamp<int64_t>(seconds, 1, 3600) * 1000;
}

// Defaulted here because the header only declares PartnerLink and PartnerPictures, and unique_ptr
// needs the full types to delete them.
LocationOffersClient::~LocationOffersClient() = default;

void LocationOffersClient::SetClock(Clock newClock)
{
    // An empty clock brings back the steady one. The link gets the same clock, so poll times,
    // picture waits and the link's back-off share one time line.
    clock = newClock ? std::move(newClock) : Clock(&SteadyMs);
    link->SetClock(clock);
}

bool LocationOffersClient::Start(const char* keyItem, Listener* newListener)
{
    // A refused start changes nothing: an earlier listener and signing item stay in place.
    if (!link->IsOn() || keyItem == nullptr || newListener == nullptr)
        return false;
    link->SignWithKeyStoreItem(keyItem);
    listener = newListener;
    // Zero makes the first poll due at the next Update instead of one interval later.
    nextPollMs = 0;
    return true;
}

void LocationOffersClient::Update()
{
    link->Update();
    pictures->Update();
    // Pictures not had in time count as failed.
    const int64_t now = clock();
    bool gaveUp = false;
    for (auto asked = pictureAsked.begin(); asked != pictureAsked.end();)
    {
        // A picture asked for at 1000 ms is still waited for at 15999 (14999 ms gone) and is given
        // up at 16000.
        if (now - asked->second < kPictureWaitMs)
        {
            ++asked;
            continue;
        }
        LocationDeal::Picture& picture = pictureCache[asked->first];
        if (!picture.settled)
        {
            PELVANE_LOG_WARNING("Offers: a deal's picture did not come; the deal goes without it");
            picture.settled = true;
            gaveUp = true;
        }
        asked = pictureAsked.erase(asked);
    }
    // Delivery waits until the loop is over, so several late pictures lead to one attempt and no
    // listener code runs while pictureAsked is being walked.
    if (gaveUp)
        DeliverWhenSettled();
    // The listener is checked here, after the steps above, because a delivery may have led it to
    // call Stop.
    if (listener != nullptr && !polling && clock() >= nextPollMs)
        Poll();
}

void LocationOffersClient::Poll()
{
    // A poll that cannot go (backing off) is tried again next frame; one
    // that goes waits kPollMs after its answer.
    polling = link->Get("/deals", [this](const PartnerReply& reply) {
        polling = false;
        nextPollMs = clock() + pollMs;
        if (!reply.ok)
        {
            PELVANE_LOG_WARNING("Offers: no deals (%s)", reply.error.c_str());
            return;
        }
        LocationDealsReply deals;
        std::string error;
        if (!LocationDealsReply::Parse(reply.body, deals, error))
        {
            PELVANE_LOG_WARNING("Offers: the deals were refused (%s)", error.c_str());
            return;
        }
        OnDeals(deals);
    });
}

void LocationOffersClient::OnDeals(const LocationDealsReply& reply)
{
    // A newer reply replaces one still waiting for its pictures.
    waiting = std::make_unique<LocationDealsReply>(reply);
    // Trimming comes before this reply's pictures are asked for, so none of them can be dropped
    // between its fetch and its delivery. Unsettled entries stay, which keeps a picture on its way
    // from being asked for twice. The limit is soft: one reply may push the cache past it until
    // the next reply trims it.
    if (pictureCache.size() > kMaxCachedPictures)
    {
        for (auto entry = pictureCache.begin(); entry != pictureCache.end();)
            entry = entry->second.settled ? pictureCache.erase(entry) : std::next(entry);
    }
    // A cached picture can settle inside Fetch. Without this flag, that could deliver the reply
    // before the pictures of its later deals were even asked for.
    collecting = true;
    for (LocationDeal& deal : waiting->inform)
        FetchPictures(deal);
    for (LocationDeal& deal : waiting->trigger)
        FetchPictures(deal);
    if (waiting->hasClosest)
        FetchPictures(waiting->closest);
    collecting = false;
    // Needed when everything settled while collecting was set, or when the deals have no new
    // pictures: no later handler would deliver the reply.
    DeliverWhenSettled();
}

void LocationOffersClient::FetchPictures(LocationDeal& deal)
{
    for (LocationDeal::Picture* picture : {&deal.rewardLogo, &deal.sponsorLogo, &deal.offerLogo, &deal.map})
        Fetch(*picture);
}

void LocationOffersClient::Fetch(LocationDeal::Picture& picture)
{
    // An address already in the cache is not asked for again, whether its picture is on its way,
    // here or failed. A failed one is tried again only after its entry has been trimmed.
    if (picture.url.empty() || pictureCache.contains(picture.url))
        return;
    const std::string url = picture.url;
    pictureCache[url].url = url;
    pictureAsked[url] = clock();
    // The handler runs at once for a cached picture, later for a fetched
    // one, and never for one that cannot be had.
    const uint64_t ticket = pictures->Fetch(url, [this, url](SmartPtr<Texture2D>, int width, int height,
                                                             const std::vector<uint8_t>& rgba) {
        // This may run after Update gave the picture up. The entry is then filled all the same,
        // and a later reply with this address gets the picture.
        LocationDeal::Picture& cached = pictureCache[url];
        cached.url = url;
        cached.settled = true;
        pictureAsked.erase(url);
        // Four bytes a pixel: 2 by 3 needs exactly 24 bytes. A zero or negative side gives 0,
        // which counts as a failed picture.
        const size_t expected = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0) * 4;
        if (expected != 0 && rgba.size() == expected)
        {
            cached.width = width;
            cached.height = height;
            cached.rgba = rgba;
        }
        else
            PELVANE_LOG_WARNING("Offers: a deal's picture could not be had; the deal goes without it");
        if (!collecting)
            DeliverWhenSettled();
    });
    LocationDeal::Picture& cached = pictureCache[url];
    if (ticket == 0 && !cached.settled)
    {
        // Refused at once: no handler will come.
        cached.settled = true;
        pictureAsked.erase(url);
    }
}

void LocationOffersClient::TakePictures(LocationDeal& deal) const
{
    for (LocationDeal::Picture* picture : {&deal.rewardLogo, &deal.sponsorLogo, &deal.offerLogo, &deal.map})
    {
        // An empty address is never put in the cache, so such a picture stays as the reply gave
        // it. A failed one is copied too, settled but without pixels.
        const auto found = pictureCache.find(picture->url);
        if (found != pictureCache.end())
            *picture = found->second;
    }
}

void LocationOffersClient::DeliverWhenSettled()
{
    if (!waiting)
        return;
    // The whole cache is checked, so a picture still open from a replaced reply also holds this
    // one back until it settles or times out.
    for (const auto& [url, picture] : pictureCache)
    {
        if (!picture.settled)
            return;
    }
    // Taking the reply out of waiting first means that a call back into this client from the
    // listener finds nothing to deliver a second time.
    std::unique_ptr<LocationDealsReply> reply = std::move(waiting);
    for (LocationDeal& deal : reply->inform)
        TakePictures(deal);
    for (LocationDeal& deal : reply->trigger)
        TakePictures(deal);
    if (reply->hasClosest)
        TakePictures(reply->closest);
    if (listener == nullptr)
        return;
    // The reply dies when this method returns, so the listener must copy what it wants to keep,
    // the closest deal included.
    listener->OnDealsUpdated(*reply);
    listener->OnStatus(reply->status, reply->hasClosest ? &reply->closest : nullptr);
}

bool LocationOffersClient::Post(const char* path, const std::string& dealId, const char* field, const char* value,
                                const char* reference, const char* memo, const std::function<void(bool)>& done)
{
    // A malformed id stops the request here, and done is not called; the callers tell this case by
    // the false result.
    if (!IsStarted() || !LocationDeal::IsValidId(dealId))
        return false;
    Json::Value body(Json::objectValue);
    body["deal"] = dealId;
    body[field] = value;
    body["reference"] = reference != nullptr ? reference : "";
    body["memo"] = memo != nullptr ? memo : "";
    const std::string target = path;
    return link->Post(target, body, [target, done](const PartnerReply& reply) {
        if (!reply.ok)
            PELVANE_LOG_WARNING("Offers: %s failed (%s)", target.c_str(), reply.error.c_str());
        // A successful request is not yet a yes: the body must hold a real boolean true under
        // "ok". An empty 204 answer, or "ok" given as 1 or as text, counts as no.
        if (done)
            done(reply.ok && reply.body.isObject() && reply.body.isMember("ok") && reply.body["ok"].isBool() &&
                 reply.body["ok"].asBool());
    });
}

bool LocationOffersClient::RedeemReward(const std::string& dealId, const char* reference, const char* memo,
                                        Answer answer)
{
    return Post("/redeem", dealId, "kind", "reward", reference, memo, [answer](bool confirmed) {
        if (answer)
            answer(confirmed);
    });
}

void LocationOffersClient::RedeemOffer(const std::string& dealId, const char* reference, const char* memo)
{
    // Nobody waits for this answer: the result is dropped, and a failed request shows up only in
    // the log.
    Post("/redeem", dealId, "kind", "offer", reference, memo, nullptr);
}

void LocationOffersClient::ReportMapViewed(const std::string& dealId, const char* reference, const char* memo,
                                           const std::function<void()>& then)
{
    const bool sent = Post("/report", dealId, "event", "map_viewed", reference, memo, [then](bool) {
        if (then)
            then();
    });
    // When nothing was sent the handler above will not run, so the continuation runs here; a
    // caller that goes on from it is not left hanging.
    if (!sent && then)
        then();
}

void LocationOffersClient::ReportUserInformed(const std::string& dealId, const char* reference, const char* memo)
{
    Post("/report", dealId, "event", "user_informed", reference, memo, nullptr);
}

} // namespace Pelvane
