// One deal of the location-offer peer, as its "/deals" reply describes it,
// with its pictures once they have been fetched.
//
// A deal in the reply is an object:
//   {"id": "D1",
//    "reward": {"id": 7, "campaign": 3, "name": "...", "description": "...",
//               "redeemMessage": "...", "cooldown": 0, "logo": URL},
//    "place": {"name": "...", "address": "..."},
//    "sponsorLogo": URL, "offerLogo": URL, "map": URL}
// The id is 1 to 64 letters, digits, '-' or '_' (it names the wallet
// transaction that pays the deal); texts are at most kMaxText bytes; the
// numbers fit an int; the pictures are optional.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

struct LocationDeal
{
    static constexpr size_t kMaxId = 64;
    static constexpr size_t kMaxText = 512;
    static constexpr size_t kMaxUrl = 1024;

    // An RGBA8 picture as the peer sent it (empty until fetched, or when it
    // could not be).
    struct Picture
    {
        std::string url;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
        bool settled = false;
    };

    std::string id;
    long rewardId = 0;
    long campaignId = 0;
    std::string name;
    std::string description;
    std::string redeemMessage;
    int cooldown = 0;
    std::string placeName;
    std::string placeAddress;
    Picture rewardLogo;
    Picture sponsorLogo;
    Picture offerLogo;
    Picture map;

    // Reads one deal; false (with the reason) for anything out of bounds.
    static bool Parse(const Json::Value& value, LocationDeal& out, std::string& error);
    // Whether the text may name a deal.
    static bool IsValidId(const std::string& id);
    // Whether another reply's deal describes the same thing (pictures by
    // address).
    bool SameAs(const LocationDeal& other) const;
};

// What one "/deals" reply says: the deals in the inform radius and in the
// trigger radius (at most kMaxDeals each), the status code and the closest
// deal (empty id when none).
struct LocationDealsReply
{
    static constexpr size_t kMaxDeals = 16;

    std::vector<LocationDeal> inform;
    std::vector<LocationDeal> trigger;
    int status = 0;
    LocationDeal closest;
    bool hasClosest = false;

    // Reads a reply; false (with the reason) when it is not one. A single
    // bad deal fails the reply: the peer is not trusted by halves.
    static bool Parse(const Json::Value& body, LocationDealsReply& out, std::string& error);
};

} // namespace Pelvane
