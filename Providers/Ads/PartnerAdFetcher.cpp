/*
 * Turns one request for an ad into one creative with its picture. Fetch files the handler in
 * pending under a new id, and that id is carried through the mediation reply, an optional second
 * ask to a custom network, and the picture fetch. Answer takes the entry out and runs the handler,
 * with null when a step fails. Update must be called regularly: it drives the links and the
 * pictures and gives up on pictures that are late.
 */
#include "Providers/Ads/PartnerAdFetcher.h"

#include "Core/Log.h"
#include "Providers/Ads/CustomNetwork.h"
#include "Providers/Partners/PartnerPictures.h"
#include "Services/Online/Media/TollamerDownloadManager.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace Pelvane
{

PartnerAdFetcher::PartnerAdFetcher(std::unique_ptr<PartnerPictures> given)
    : mediation(kRole), pictures(std::move(given))
{
    // Without a mediation peer no picture source is made, and Fetch then refuses every request
    // because pictures stays null.
    if (!pictures && mediation.IsOn())
        pictures = std::make_unique<PartnerPictures>();
}

PartnerAdFetcher::~PartnerAdFetcher()
{
    // The handlers of what is still pending belong to the client, which is
    // going too: none of them runs.
    pending.clear();
}

int64_t PartnerAdFetcher::Now() const
{
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PartnerAdFetcher::SetClock(PartnerLink::Clock given)
{
    clock = given;
    mediation.SetClock(given);
    for (auto& [role, link] : networkLinks)
        link->SetClock(given);
}

bool PartnerAdFetcher::Fetch(const std::string& unit, Kind kind, int width, int height, Handler handler)
{
    if (!handler || !pictures)
        return false;
    const uint64_t id = nextId++;
    const bool fullscreen = kind == Kind::Fullscreen;
    if (!mediation.Get(AdTarget(unit, fullscreen, width, height, applicationId),
                       [this, id, unit, kind, width, height](const PartnerReply& reply) {
                           OnReply(id, unit, kind, width, height, reply);
                       }))
        return false;
    // The entry is filed only once the ask has gone out, so a refused Fetch leaves nothing in
    // pending and its handler is not called.
    pending[id].handler = std::move(handler);
    return true;
}

void PartnerAdFetcher::OnReply(uint64_t id, const std::string& unit, Kind kind, int width, int height,
                               const PartnerReply& reply)
{
    const bool fullscreen = kind == Kind::Fullscreen;
    AdReply ad;
    std::string why = reply.error;
    if (!reply.ok || reply.body.isNull() || !AdReply::Read(reply.body, fullscreen, ad, why))
    {
        // A good reply with a null body just means there is no ad, so it is answered without a
        // warning.
        if (!reply.ok || !reply.body.isNull())
            PELVANE_LOG_WARNING("Ads: no ad for %s: %s", unit.c_str(), why.c_str());
        Answer(id, nullptr);
        return;
    }
    if (ad.network.empty())
    {
        FetchPicture(id, ad.ImageUrl(mediation.GetBaseUrl()), ad);
        return;
    }
    CustomNetwork& network = ad.network == "alpha" ? static_cast<CustomNetwork&>(CustomNetwork_Alpha::Get())
                                                   : static_cast<CustomNetwork&>(CustomNetwork_Beta::Get());
    PartnerLink& link = LinkOf(network);
    // The network's reply may give its picture relative to its own peer, so this address travels
    // with the callback in place of the mediation peer's.
    const std::string baseUrl = link.GetBaseUrl();
    auto answer = [this, id, baseUrl](const AdReply* networkReply) { OnNetworkReply(id, baseUrl, networkReply); };
    const CustomNetwork::Request asked = fullscreen ? network.RequestFullscreen(link, unit, width, height, answer)
                                                    : network.RequestBanner(link, unit, width, height, answer);
    if (asked == CustomNetwork::Request::Failed)
        Answer(id, nullptr);
    else if (asked == CustomNetwork::Request::Ignored)
        pending.erase(id); // the network answers nothing for that size
}

void PartnerAdFetcher::OnNetworkReply(uint64_t id, const std::string& baseUrl, const AdReply* reply)
{
    if (reply == nullptr)
    {
        Answer(id, nullptr);
        return;
    }
    FetchPicture(id, reply->ImageUrl(baseUrl), *reply);
}

void PartnerAdFetcher::FetchPicture(uint64_t id, const std::string& url, const AdReply& reply)
{
    const auto found = pending.find(id);
    if (found == pending.end())
        return;
    // Set when the picture was in the cache and its handler ran at once.
    auto ran = std::make_shared<bool>(false);
    // The id and seconds are copied because the picture may come long after the reply object is
    // gone.
    const std::string adId = reply.id;
    const float seconds = reply.seconds;
    const uint64_t ticket = pictures->Fetch(
        url, [this, id, adId, seconds, ran](SmartPtr<Texture2D> texture, int width, int height,
                                             const std::vector<uint8_t>& rgba) {
            *ran = true;
            AdCreative creative;
            creative.id = adId;
            creative.seconds = seconds;
            creative.texture = texture;
            creative.width = width;
            creative.height = height;
            creative.rgba = rgba;
            Answer(id, &creative);
        });
    // When the handler ran inside Fetch, Answer has already erased the entry and found no longer
    // points at anything valid, so this return must come before any use of it.
    if (*ran)
        return;
    if (ticket == 0)
    {
        Answer(id, nullptr);
        return;
    }
    found->second.picture = ticket;
    found->second.deadline = Now() + kPictureDeadlineMs;
}

void PartnerAdFetcher::Answer(uint64_t id, const AdCreative* creative)
{
    const auto found = pending.find(id);
    if (found == pending.end())
        return;
    // The handler is moved out and the entry erased before the call. The handler can therefore
    // start a new Fetch, and a second answer for the same id finds nothing and does nothing.
    Handler handler = std::move(found->second.handler);
    pending.erase(found);
    handler(creative);
}

PartnerLink& PartnerAdFetcher::LinkOf(CustomNetwork& network)
{
    std::unique_ptr<PartnerLink>& link = networkLinks[network.GetRole()];
    if (!link)
    {
        link = std::make_unique<PartnerLink>(network.GetRole());
        // SetClock reaches only the links that exist at that time; a link made later takes the
        // clock here.
        if (clock)
            link->SetClock(clock);
    }
    return *link;
}

void PartnerAdFetcher::Update()
{
    mediation.Update();
    for (auto& [role, link] : networkLinks)
        link->Update();
    if (pictures)
        pictures->Update();
    // The deadlines are checked after the updates, so an ask answered during them is already out
    // of pending.
    const int64_t now = Now();
    // Late ids are collected first because Answer erases from pending, which would break the loop
    // over it.
    std::vector<uint64_t> late;
    for (const auto& [id, wait] : pending)
    {
        // A ticket of 0 means the ask still waits for a peer's reply and has no picture deadline
        // yet. With a ticket taken at 5000 ms the deadline is 35000 ms.
        if (wait.picture != 0 && now >= wait.deadline)
            late.push_back(id);
    }
    for (uint64_t id : late)
    {
        PELVANE_LOG_WARNING("Ads: a creative's picture did not come in time");
        pictures->Cancel(pending[id].picture);
        Answer(id, nullptr);
    }
}

std::unique_ptr<AdFetcher> MakePartnerAdFetcher()
{
    return std::make_unique<PartnerAdFetcher>();
}

} // namespace Pelvane
