// The answer of an ad peer to "GET /ad?unit=U&kind=K&w=W&h=H": a JSON
// object {"id", "image", "seconds", "network"}, or 204 for no ad. Read
// here with its bounds before anything of it is used.
#pragma once

#include <json/value.h>

#include <string>

namespace Pelvane
{

struct AdReply
{
    static constexpr size_t kMaxId = 64;
    static constexpr size_t kMaxImage = 2048;
    static constexpr double kMaxSeconds = 120.0;

    std::string id;
    // The picture's address: absolute, or a path below the peer's address.
    std::string image;
    // Full-screen ads: how long the ad stays up, in (0, kMaxSeconds].
    float seconds = 0.0f;
    // Empty, or the custom network ("alpha", "beta") that fills the unit.
    std::string network;

    // False, with why, for anything but an object of these members within
    // their bounds; "image" is needed unless a network is named, "seconds"
    // for full-screen ads only (and then from the network that fills it).
    static bool Read(const Json::Value& body, bool fullscreen, AdReply& out, std::string& why);
    // The picture's address given the peer's own.
    std::string ImageUrl(const std::string& baseUrl) const;
};

// "/ad?unit=U&kind=fullscreen|banner&w=W&h=H", with "&app=ID" when an id is
// given; every value URL-encoded.
std::string AdTarget(const std::string& unit, bool fullscreen, int width, int height, const std::string& app);

} // namespace Pelvane
