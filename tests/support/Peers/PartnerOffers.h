// The location offers' routes on the partner peer (role "offers"): a
// scripted deals list, redeems and reports. Deals' pictures are solid-colour
// PNGs under the role "offer_pictures" (unsigned, as pictures are fetched).
//
//   GET  /offers/deals   -> {"inform", "trigger", "status", "closest"}
//   POST /offers/redeem  -> {"ok": true}; Hostile::Refuse answers false.
//   POST /offers/report  -> {}
//
// A deal whose reward was redeemed leaves the lists; under Hostile::Replay
// it stays offered (and is confirmed again), as a peer that replays an
// answer would. Routes run on the peer's thread: everything here locks.
#pragma once

#include "support/Peers/PartnerPeer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace PelvaneTest
{

struct OfferDeal
{
    std::string id;
    int rewardId = 1;
    std::string name = "Free starfruit";
    std::string placeName = "Corner Cafe";
    std::string address = "1 High Street";
    // 0xRRGGBBAA; the pictures' sizes are not powers of two on purpose.
    uint32_t logo = 0xff0000ffu;
    uint32_t sponsor = 0x00ff00ffu;
    uint32_t offer = 0x0000ffffu;
    uint32_t map = 0x20a040ffu;
};

class PartnerOffers
{
public:
    static constexpr const char* kRole = "offers";
    static constexpr const char* kPictureRole = "offer_pictures";
    static constexpr int kLogoWidth = 100;
    static constexpr int kLogoHeight = 60;

    // Installs the routes on peer (kept, not owned).
    explicit PartnerOffers(PartnerPeer& peer);

    // What the next "/deals" answers: the deals in the inform radius and in
    // the trigger radius, and the closest deal with status 8 (none: 0).
    void SetDeals(const std::vector<OfferDeal>& inform, const std::vector<OfferDeal>& trigger);
    void SetClosest(const OfferDeal& deal);
    void ClearClosest();

    // The deals whose reward (offer) the peer confirmed, in order.
    std::vector<std::string> RedeemedRewards();
    std::vector<std::string> RedeemedOffers();
    // "EVENT DEAL MEMO" of each report.
    std::vector<std::string> Reports();

private:
    PartnerPeer::Reply Deals();
    PartnerPeer::Reply Redeem(const PartnerPeer::Request& request);
    PartnerPeer::Reply Report(const PartnerPeer::Request& request);
    std::string DealJson(const OfferDeal& deal) const;
    void ServePictures(const OfferDeal& deal);

    PartnerPeer& peer;
    std::mutex mutex;
    std::vector<OfferDeal> inform;
    std::vector<OfferDeal> trigger;
    OfferDeal closest;
    bool hasClosest = false;
    std::vector<std::string> redeemedRewards;
    std::vector<std::string> redeemedOffers;
    std::vector<std::string> reports;
};

} // namespace PelvaneTest
