/*
 * Turns an opened URL or a push notification's numbered options into one ordered list of text
 * pairs, which can then be searched, changed or written as JSON. Both parsers start from an empty
 * list and grow it through Append, which does not look for duplicates. What a repeated key means
 * therefore depends on the reader: Get and Set use its first pair, ToJson its last.
 */
#include "Game/Session/Core/LaunchParams.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"

#include <json/json.h>

#include <cstring>

using Pelvane::AsciiString;

namespace
{

struct GiftAnimation
{
    const char* id;
    const char* animation;
};

constexpr GiftAnimation kGiftAnimations[] = {
    {"40001", "awardBombs"},   {"50001", "awardBombs"},   {"50101", "awardBombs"},
    {"50102", "awardBombs"},   {"50103", "awardBombs"},   {"40002", "awardPeaches"},
    {"50002", "awardPeaches"}, {"50201", "awardPeaches"}, {"50202", "awardPeaches"},
    {"50203", "awardPeaches"}, {"40003", "awardBerries"}, {"50003", "awardBerries"},
    {"50301", "awardBerries"}, {"50302", "awardBerries"}, {"50303", "awardBerries"},
};

} // namespace

LaunchParams LaunchParams::ParseUrl(const char* url, bool raw)
{
    LaunchParams params;
    if (url == nullptr)
        return params;
    params.Append("method", "url");

    // Scans at most 2049 bytes: one past the limit is enough to tell a URL of exactly 2048 bytes,
    // which is read, from a longer one.
    const size_t length = strnlen(url, kMaxUrlLength + 1);
    if (length > kMaxUrlLength)
    {
        PELVANE_LOG_WARNING("LaunchParams: an opened URL longer than %zu bytes is not read", kMaxUrlLength);
        return params;
    }
    std::string text(url, length);
    // Decoding comes before the split, so an escaped '?', '=' or '&' acts like a plain one. The
    // length limit was applied to the text as received.
    if (!raw)
    {
        std::string decoded;
        Pelvane::UrlDecode(text.c_str(), decoded);
        text = std::move(decoded);
    }

    const size_t mark = text.find('?');
    const size_t start = mark == std::string::npos ? 0 : mark + 1;
    // One pass with two states, key and value. "x?a=1=2&b=&c=3" gives ("a", "1=2"), ("b", "") and
    // ("c", "3"): a later '=' belongs to the value, and a value may be empty when '&' follows.
    std::string key;
    std::string value;
    bool readingValue = false;
    for (size_t i = start; i < text.size(); ++i)
    {
        const char c = text[i];
        const bool last = i + 1 == text.size();
        if (!readingValue)
        {
            // An '=' as the very last character, like any last character of a
            // key, leaves a key without a value: dropped.
            if (c == '=' && !last)
                readingValue = true;
            else
                key.push_back(c);
            continue;
        }
        if (c == '&')
        {
            params.Append(key.c_str(), value.c_str());
            key.clear();
            value.clear();
            readingValue = false;
            continue;
        }
        value.push_back(c);
        // No '&' follows the last character, so the open pair is stored here; a text ending in '&'
        // has stored its pair above.
        if (last)
            params.Append(key.c_str(), value.c_str());
    }
    return params;
}

LaunchParams LaunchParams::ParsePush(const std::map<long, AsciiString>& options)
{
    LaunchParams params;
    params.Append("method", "push");
    // std::map runs through the numbers in ascending order. With options 1 and 3 both present the
    // list holds two "type" pairs: Get answers option 1's, ToJson keeps "currencyGift".
    for (const auto& [number, text] : options)
    {
        switch (number)
        {
        case 1:
            if (text == "gClassic" || text == "gArcade" || text == "gZen")
            {
                params.Append("type", "startGame");
                params.Append("gameMode", text == "gClassic" ? "classic" : text == "gArcade" ? "arcade" : "zen");
            }
            else
            {
                params.Append("type", "openScreen");
                params.Append("targetScreen", text.CStr());
            }
            break;
        case 2:
            params.Append("targetItem", text.CStr());
            break;
        case 3:
            params.Append("type", "currencyGift");
            params.Append("value", text.CStr());
            params.Append("animation", "awardCurrency");
            break;
        case 4:
            params.Append("type", "inventoryGift");
            params.Append("value", text.CStr());
            params.Append("animation", GetGiftAnimation(text.CStr()));
            break;
        default:
            break;
        }
    }
    return params;
}

const AsciiString& LaunchParams::Get(const AsciiString& key) const
{
    // Static, so the returned reference outlives the call. A reference to a stored value holds
    // only until the list changes.
    static const AsciiString empty;
    for (const Pair& pair : pairs)
    {
        if (pair.first == key)
            return pair.second;
    }
    return empty;
}

void LaunchParams::Set(const AsciiString& key, const AsciiString& value)
{
    for (Pair& pair : pairs)
    {
        if (pair.first == key)
        {
            pair.second = value;
            return;
        }
    }
    pairs.emplace_back(key, value);
}

void LaunchParams::ToJson(std::string& out) const
{
    // An explicit object, so an empty list is written as {} and not null.
    Json::Value root(Json::objectValue);
    for (const Pair& pair : pairs)
        root[pair.first.CStr()] = pair.second.CStr();
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    out = Json::writeString(writer, root);
    out.push_back('\n');
}

const char* LaunchParams::GetGiftAnimation(const char* itemId)
{
    if (itemId != nullptr)
    {
        for (const GiftAnimation& entry : kGiftAnimations)
        {
            if (std::strcmp(entry.id, itemId) == 0)
                return entry.animation;
        }
    }
    // Empty text and not null, so ParsePush can hand the result straight to Append.
    return "";
}

void LaunchParams::Append(const char* key, const char* value)
{
    pairs.emplace_back(AsciiString(key), AsciiString(value));
}
