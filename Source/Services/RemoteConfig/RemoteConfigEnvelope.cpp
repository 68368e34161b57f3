/*
 * Turns text from outside into the bytes of a signature and its data, testing the bounds before
 * the costly steps. Read parses through ParseBoundedJson, checks the types and the lifetime, then
 * hands both texts to Decode, which callers with bare texts use directly. When either fails, both
 * vectors are empty, so half an envelope is never seen. Only the size of the signature is tested
 * here; the requests pass both vectors on to Verify.
 */
#include "Services/RemoteConfig/RemoteConfigEnvelope.h"

#include "Core/Log.h"
#include "Crypto/Base64.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

#include <json/reader.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Pelvane
{

namespace
{

// Whether the nesting of arrays and objects stays within limit; strings are
// skipped, escapes included. Malformed text is left for the parser.
bool DepthWithin(const char* text, size_t size, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Without this, brackets inside strings would be counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            // With a limit of 2, "[[1]]" passes and "[[[1]]]" stops at its third bracket.
            if (++depth > limit)
                return false;
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return true;
}

// Decodes base64 text into out; false when it is not base64.
bool DecodeBase64(const char* text, size_t textLength, std::vector<uint8_t>& out)
{
    // Four characters give three bytes, and the extra three cover a remainder. A signature of 128
    // bytes is 172 characters, which makes room for 43 * 3 + 3 = 132.
    out.assign(textLength / 4 * 3 + 3, 0);
    const int decoded = Base64Decode(text, out.data(), out.size());
    if (decoded < 0)
    {
        out.clear();
        return false;
    }
    // Cuts the spare room off, so that the size tests in Decode see the true number of bytes.
    out.resize(static_cast<size_t>(decoded));
    return true;
}

} // namespace

bool ParseBoundedJson(const char* text, size_t size, Json::Value& out, const char* what)
{
    if (text == nullptr || size == 0)
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is empty", what);
        return false;
    }
    if (size > RemoteConfigLimits::kMaxTextSize)
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is %zu bytes, more than %zu", what, size,
                          RemoteConfigLimits::kMaxTextSize);
        return false;
    }
    // This scan uses no recursion, so deep nesting is refused before the parser, which recurses
    // for each level, sees it.
    if (!DepthWithin(text, size, RemoteConfigLimits::kMaxDepth))
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is nested deeper than %d levels", what,
                          RemoteConfigLimits::kMaxDepth);
        return false;
    }
    Json::Value parsed;
    std::string errors;
    bool ok = false;
    try
    {
        Json::CharReaderBuilder builder;
        // The parser also counts the value inside the deepest array or object: 64 levels around a
        // number need 65.
        builder["stackLimit"] = RemoteConfigLimits::kMaxDepth + 1;
        builder["rejectDupKeys"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        ok = reader->parse(text, text + size, &parsed, &errors);
    }
    catch (const std::exception&)
    {
        // JsonCpp throws when its stack limit is passed; that ends as the same false as a syntax
        // error.
        ok = false;
    }
    if (!ok)
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is not JSON", what);
        return false;
    }
    // Swapped only after success, which is what leaves out untouched on each failure above.
    out.swap(parsed);
    return true;
}

bool RemoteConfigEnvelope::Decode(const char* signatureBase64, const char* dataBase64, const char* what)
{
    const size_t signatureLength = std::char_traits<char>::length(signatureBase64);
    const size_t dataLength = std::char_traits<char>::length(dataBase64);
    if (!DecodeBase64(signatureBase64, signatureLength, signature) ||
        signature.size() != RemoteConfigSettings::kSignatureSize)
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s's signature is not base64 of %zu bytes", what,
                          RemoteConfigSettings::kSignatureSize);
        // Both are cleared, as data may still hold the bytes of an earlier call.
        signature.clear();
        data.clear();
        return false;
    }
    if (!DecodeBase64(dataBase64, dataLength, data) || data.empty())
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s's data is not base64 of at least one byte", what);
        signature.clear();
        data.clear();
        return false;
    }
    return true;
}

bool RemoteConfigEnvelope::Read(const char* text, size_t size, bool withExpire, const char* what)
{
    // Cleared at once, because the failures below return before Decode is reached.
    signature.clear();
    data.clear();
    lifetime = 0;
    Json::Value root;
    if (!ParseBoundedJson(text, size, root, what))
        return false;
    // Tested before the lookups, since JsonCpp does not allow a key lookup on an array, a text or
    // a number.
    if (!root.isObject())
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s is not a JSON object", what);
        return false;
    }
    // A missing key is added as null and then fails the type test. The references stay valid while
    // later lookups add keys.
    const Json::Value& signatureText = root["signature"];
    const Json::Value& dataText = root["data"];
    const Json::Value& expire = root["expire"];
    if (!signatureText.isString() || !dataText.isString() || (withExpire && !expire.isNumeric()))
    {
        PELVANE_LOG_ERROR("Remote configuration: the %s lacks \"signature\", \"data\"%s of the right types", what,
                          withExpire ? " or \"expire\"" : "");
        return false;
    }
    if (withExpire)
    {
        const double seconds = expire.asDouble();
        // Clamped before the cast, as casting a double beyond the integer's range is undefined. 5
        // gives 60, 900.7 gives 900 and 1e300 gives 3600; a value that is not finite counts as 0
        // and so gives 60.
        lifetime = static_cast<int64_t>(std::clamp(std::isfinite(seconds) ? seconds : 0.0,
                                                   double(RemoteConfigLimits::kMinimumLifetime),
                                                   double(RemoteConfigLimits::kMaximumLifetime)));
    }
    return Decode(signatureText.asCString(), dataText.asCString(), what);
}

} // namespace Pelvane
