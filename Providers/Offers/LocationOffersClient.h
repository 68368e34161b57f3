// Our location-offer client: the deals around the player as the offers peer
// (role "offers") tells them, asked for every kPollMs (the setting
// "offers_poll_seconds", 1 to 3600, may change it) and whenever the game
// asks; the redeeming of a deal's reward and offer; the reports of a viewed
// map and of a player told of a deal. No location sensor is read: the peer
// alone knows where the player is.
//
//   GET  /deals   -> {"inform": [deal], "trigger": [deal], "status": N,
//                     "closest": deal or null}     (LocationDeal.h)
//   POST /redeem  {"deal", "kind": "reward"|"offer", "reference", "memo"}
//                 -> {"ok": true|false}
//   POST /report  {"deal", "event": "map_viewed"|"user_informed",
//                  "reference", "memo"}
//
// Requests are signed with the key-store item the provider names. A deal's
// pictures (reward logo, sponsor logo, offer logo, map) are fetched once per
// address; a reply reaches the listener once the pictures of its deals have
// all arrived, failed, or been waited for kPictureWaitMs (a picture that
// cannot be had is never announced), so a deal is not handed over half
// drawn and never held back for good.
// Main thread only; Update every frame.
#pragma once

#include "Providers/Offers/LocationDeal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Pelvane
{

class PartnerLink;
class PartnerPictures;

class LocationOffersClient
{
public:
    static constexpr const char* kRole = "offers";
    static constexpr int64_t kPollMs = 30000;
    static constexpr int64_t kPictureWaitMs = 15000;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The deals in the inform radius and in the trigger radius.
        virtual void OnDealsUpdated(const LocationDealsReply& reply) = 0;
        // The reply's status code and its closest deal (null when none).
        virtual void OnStatus(int code, const LocationDeal* closest) = 0;
    };

    using Clock = std::function<int64_t()>;
    using Answer = std::function<void(bool confirmed)>;

    // The link of the role "offers" and the game's pictures.
    LocationOffersClient();
    // link and pictures are owned; null: made as above.
    LocationOffersClient(std::unique_ptr<PartnerLink> link, std::unique_ptr<PartnerPictures> pictures);
    ~LocationOffersClient();

    // Signs every request with the key-store item; starts polling for the
    // listener (not owned). False when the link is off.
    bool Start(const char* keyItem, Listener* listener);
    // No listener from now on: nothing more is asked for or sent.
    void Stop() { listener = nullptr; }
    bool IsStarted() const { return listener != nullptr; }
    // No request for the deals in flight and no reply waiting for pictures.
    bool IsIdle() const { return !polling && !waiting; }
    // Asks for the deals at the next Update rather than at the next poll.
    void RefreshSoon() { nextPollMs = 0; }
    void Update();

    // Asks the peer to redeem the deal's reward; answer runs once with its
    // word (false on any failure). False, without calling answer, when
    // nothing could be sent.
    bool RedeemReward(const std::string& dealId, const char* reference, const char* memo, Answer answer);
    void RedeemOffer(const std::string& dealId, const char* reference, const char* memo);
    // then (may be null) runs once the peer has answered the report.
    void ReportMapViewed(const std::string& dealId, const char* reference, const char* memo,
                         const std::function<void()>& then = nullptr);
    void ReportUserInformed(const std::string& dealId, const char* reference, const char* memo);

    PartnerLink& GetLink() { return *link; }
    void SetClock(Clock clock);

private:
    void Poll();
    void OnDeals(const LocationDealsReply& reply);
    void FetchPictures(LocationDeal& deal);
    void Fetch(LocationDeal::Picture& picture);
    void TakePictures(LocationDeal& deal) const;
    void DeliverWhenSettled();
    bool Post(const char* path, const std::string& dealId, const char* field, const char* value,
              const char* reference, const char* memo, const std::function<void(bool)>& done);

    std::unique_ptr<PartnerLink> link;
    std::unique_ptr<PartnerPictures> pictures;
    Listener* listener = nullptr;
    Clock clock;
    int64_t pollMs = kPollMs;
    int64_t nextPollMs = 0;
    bool polling = false;
    // Pictures by address, fetched or on their way.
    std::map<std::string, LocationDeal::Picture> pictureCache;
    // When each unsettled picture was asked for.
    std::map<std::string, int64_t> pictureAsked;
    std::unique_ptr<LocationDealsReply> waiting;
    // While a reply's pictures are being asked for, none delivers it.
    bool collecting = false;
};

} // namespace Pelvane
