// A rewarded-video network's offer comes from the network: whatever JSON
// arrives, an offer taken has a view id of bounded length made of letters,
// digits and "._:-", an image address of bounded length, and seconds within
// the ad screen's longest; a refused one says why.
#include "Providers/Ads/AdScreen.h"
#include "Providers/Rewards/RewardVideoService.h"

#include <json/reader.h>
#include <json/value.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 16;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value body;
    std::string errors;
    // The link reads a body this way (too deep a nesting throws).
    try
    {
        if (!reader->parse(text.data(), text.data() + text.size(), &body, &errors))
            return 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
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
