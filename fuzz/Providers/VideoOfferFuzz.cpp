// A rewarded-video network's offer comes from the network: whatever JSON
// arrives, an offer taken has a view id of bounded length made of letters,
// digits and "._:-", an image address of bounded length, and seconds within
// the ad screen's longest; a refused one says why.
#include "IO/Documents/JsonParse.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Rewards/RewardVideoService.h"

#include <json/value.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value body;
    std::string errors;
    // As the partner link reads a body.
    if (!ParseJsonBounded(text, PartnerLink::kMaxJsonDepth, body, errors))
        return 0;
    RewardVideoService::Video offer;
    std::string why;
    if (!RewardVideoService::ReadOffer(body, offer, why))
    {
        if (why.empty())
            __builtin_trap();
        return 0;
    }
    if (offer.view.empty() || offer.view.size() > RewardVideoService::kMaxViewLength)
        __builtin_trap();
    for (const char c : offer.view)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == ':' || c == '-';
        if (!plain)
            __builtin_trap();
    }
    if (offer.image.empty() || offer.image.size() > RewardVideoService::kMaxImageLength)
        __builtin_trap();
    if (!std::isfinite(offer.seconds) || offer.seconds <= 0.0f || offer.seconds > AdScreen::kMaxSeconds)
        __builtin_trap();
    return 0;
}
