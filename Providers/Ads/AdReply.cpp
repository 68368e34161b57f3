/*
 * Builds the request path for an ad and checks the JSON answer that comes back. AdTarget encodes
 * the request, AdReply::Read turns the parsed body into bounded fields or a reason for refusal,
 * and ImageUrl then resolves the picture's address. Read stops at the first bad member and may
 * leave its output partly filled, so the result counts only when it returns true.
 */
#include "Providers/Ads/AdReply.h"

#include "Crypto/UrlEncoding.h"

#include <cmath>

namespace Pelvane
{

namespace
{

std::string Encoded(const std::string& text)
{
    std::string out;
    UrlEncode(text.c_str(), out, 1, 0);
    return out;
}

// An absent optional member leaves out untouched, which is empty because Read resets the reply
// first. A member that is present must be text even when optional.
bool ReadText(const Json::Value& body, const char* name, size_t largest, bool needed, std::string& out,
              std::string& why)
{
    const Json::Value& value = body[name];
    if (value.isNull() && !needed)
        return true;
    if (!value.isString() || value.asString().size() > largest || (needed && value.asString().empty()))
    {
        why = std::string("\"") + name + "\" is not a text of 1 to " + std::to_string(largest) + " characters";
        return false;
    }
    out = value.asString();
    return true;
}

} // namespace

// Network is read before image because an empty network is what makes the image required.
bool AdReply::Read(const Json::Value& body, bool fullscreen, AdReply& out, std::string& why)
{
    out = AdReply();
    if (!body.isObject())
    {
        why = "no object";
        return false;
    }
    // A unit handed to a custom network has its picture from there.
    if (!ReadText(body, "id", kMaxId, true, out.id, why) || !ReadText(body, "network", 16, false, out.network, why) ||
        !ReadText(body, "image", kMaxImage, out.network.empty(), out.image, why))
        return false;
    if (!out.network.empty() && out.network != "alpha" && out.network != "beta")
    {
        why = "no such network \"" + out.network + "\"";
        return false;
    }
    const Json::Value& seconds = body["seconds"];
    if ((fullscreen && out.network.empty()) || !seconds.isNull())
    {
        // A missing or non-numeric value becomes 0 and so fails the range check: 120 passes, 0 and
        // 120.5 do not. A banner may omit seconds, but a value it gives is checked too.
        const double value = seconds.isNumeric() ? seconds.asDouble() : 0.0;
        if (!std::isfinite(value) || value <= 0.0 || value > kMaxSeconds)
        {
            why = "\"seconds\" is not within 0 to " + std::to_string(static_cast<int>(kMaxSeconds));
            return false;
        }
        out.seconds = static_cast<float>(value);
    }
    return true;
}

std::string AdReply::ImageUrl(const std::string& baseUrl) const
{
    // The path is joined to the base as it stands, with no separator added.
    if (!image.empty() && image[0] == '/')
        return baseUrl + image;
    return image;
}

std::string AdTarget(const std::string& unit, bool fullscreen, int width, int height, const std::string& app)
{
    std::string target = "/ad?unit=" + Encoded(unit) + "&kind=" + (fullscreen ? "fullscreen" : "banner") +
                         "&w=" + std::to_string(width) + "&h=" + std::to_string(height);
    if (!app.empty())
        target += "&app=" + Encoded(app);
    return target;
}

} // namespace Pelvane
