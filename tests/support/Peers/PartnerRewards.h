// The rewarded-video routes of a reward role ("reward_list", "reward_zones",
// "reward_spaces") on the partner peer, as our networks answer them:
//
//   GET  ROLE/video?slot=S -> a new view ("ROLE-1", "ROLE-2" ...) with the
//        creative ROLE/creative.png (a solid-colour PNG), its seconds, the
//        reward and its amount; 204 while videos are switched off.
//   POST ROLE/video/complete {"view","watched","total"} -> {"earned"}: true
//        for a view it handed out, not completed before, watched to within a
//        second of its total.
//
// Hostile modes of the role: Refuse answers every completion "earned"
// false; Replay hands out the last view it confirmed earned again (a view
// already paid) and confirms it again. The peer's own modes (garbage, slow
// ...) apply as they do to every role. Thread-safe: the routes run on the
// peer's threads.
#pragma once

#include "support/Peers/PartnerPeer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace PelvaneTest
{

class PartnerRewards
{
public:
    struct Script
    {
        std::string reward = "Starfruit";
        int amount = 5;
        double seconds = 3.0;
        // 0xRRGGBBAA of the creative.
        uint32_t colour = 0x30c050ffu;
        int width = 64;
        int height = 48;
        bool videos = true;
        // The views' names start with it and "-" (empty: the role's name).
        std::string viewPrefix;
    };

    // Adds the role's routes to the peer (which must outlive this object's
    // use; the routes keep the state they need).
    PartnerRewards(PartnerPeer& peer, const std::string& role, const Script& script);
    PartnerRewards(PartnerPeer& peer, const std::string& role) : PartnerRewards(peer, role, Script()) {}

    void SetAmount(int amount);
    void SetVideos(bool on);
    // The views handed out, and those confirmed earned, in order.
    std::vector<std::string> Offered() const;
    std::vector<std::string> Earned() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace PelvaneTest
