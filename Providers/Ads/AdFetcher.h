// Where the mediation client's creatives come from: one request per ad (a
// full-screen ad or a banner of a unit), answered once with the creative's
// picture or with none. The program's fetcher asks the ad peers
// (PartnerAdFetcher); tests hand in scripted ones.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Image/Texture2D.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pelvane
{

struct AdCreative
{
    std::string id;
    // How long a full-screen creative stays up; 0 for banners.
    float seconds = 0.0f;
    SmartPtr<Texture2D> texture;
    int width = 0;
    int height = 0;
    // The picture's pixels, RGBA8, width x height x 4 bytes.
    std::vector<uint8_t> rgba;
};

class AdFetcher
{
public:
    enum class Kind
    {
        Fullscreen,
        Banner
    };
    // The creative, or null when the peer has none or the request failed.
    using Handler = std::function<void(const AdCreative* creative)>;

    virtual ~AdFetcher() = default;
    // Asks for a creative of the unit; the handler runs once, later, from
    // Update. False, with nothing asked and the handler never run, when
    // nothing can be asked now (no peer, or backing off after failures).
    virtual bool Fetch(const std::string& unit, Kind kind, int width, int height, Handler handler) = 0;
    // Hands the store's application id along with the requests (the peer
    // counts the application's opens by it).
    virtual void SetApplicationId(const std::string&) {}
    // Whether it can ever fetch (its peer has an address).
    virtual bool IsOn() const { return true; }
    // Every frame.
    virtual void Update() {}
};

} // namespace Pelvane
