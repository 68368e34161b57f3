// The ad roles of the partner peer ("ad_mediation", "ad_alpha", "ad_beta"):
// "GET /ad?unit=U&kind=K&w=W&h=H" answered from a script of ads per unit
// and kind, each a solid-colour PNG creative the test picks, served at
// "/pictures/ID.png" of the same role. A unit and kind without a script,
// and any request while the role is in the Refuse mode, get 204 (no ad);
// in the Replay mode the role answers every request with the first ad it
// gave. The peer itself applies the other hostile modes.
//
// Keep the object as long as the peer serves: the routes hold its script.
#pragma once

#include "support/Peers/PartnerPeer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <string>

namespace PelvaneTest
{

class PartnerAds
{
public:
    struct Ad
    {
        std::string id = "ad-1";
        // The creative's colour, 0xRRGGBBAA, and its picture's size.
        uint32_t rgba = 0xff0000ffu;
        int width = 320;
        int height = 50;
        // Full-screen ads: seconds up.
        double seconds = 3.0;
        // "alpha" or "beta": hands the unit to that network (no picture here).
        std::string network;
    };

    PartnerAds(PartnerPeer& peer, const std::string& role);

    // kind: "fullscreen" or "banner".
    void Script(const std::string& unit, const std::string& kind, const Ad& ad);
    // No ad (204) for the unit and kind from now on.
    void Clear(const std::string& unit, const std::string& kind);
    // The /ad requests the role has had.
    int AdRequests() const;

private:
    struct State
    {
        std::mutex mutex;
        std::map<std::string, Ad> ads;
        std::string firstAnswer;
        int requests = 0;
    };

    PartnerPeer& peer;
    std::string role;
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace PelvaneTest
