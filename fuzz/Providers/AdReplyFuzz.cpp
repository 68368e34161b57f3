// The ad peers' replies come from the network: whatever JSON arrives, a
// reply taken keeps every member within its bounds (an id and a picture
// address of bounded length, seconds within the ad screen's longest, only
// the known networks) and a refused one says why.
#include "IO/Documents/JsonParse.h"
#include "Providers/Ads/AdReply.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Partners/PartnerLink.h"

#include <json/value.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pelvane;
    if (size == 0)
        return 0;
    // The first byte picks the kind; the rest is the reply's body.
    const bool fullscreen = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Json::Value body;
    std::string errors;
    // As the partner link reads a body.
    if (!ParseJsonBounded(text, PartnerLink::kMaxJsonDepth, body, errors))
        return 0;
    AdReply reply;
    std::string why;
    if (!AdReply::Read(body, fullscreen, reply, why))
    {
        if (why.empty())
            __builtin_trap();
        return 0;
    }
    if (reply.id.empty() || reply.id.size() > AdReply::kMaxId || reply.image.size() > AdReply::kMaxImage)
        __builtin_trap();
    if (!reply.network.empty() && reply.network != "alpha" && reply.network != "beta")
        __builtin_trap();
    if (reply.network.empty() && reply.image.empty())
        __builtin_trap();
    if (!std::isfinite(reply.seconds) || reply.seconds < 0.0f || reply.seconds > AdScreen::kMaxSeconds)
        __builtin_trap();
    if (fullscreen && reply.network.empty() && reply.seconds <= 0.0f)
        __builtin_trap();
    return 0;
}
