/*
 * Turns opened URLs into deep-link options for the game. Construction subscribes to the relay,
 * Initialise extends the built-in whitelist from the configuration, and each URL then runs through
 * OnUrlOpened and ParseUrl to the action callback. The gift keys are barred while the whitelist is
 * built, so parsing only has to consult the whitelist.
 */
#include "Services/Interfaces/DeepLinkService_URL.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/DeepLinkOptions.h"
#include "Services/Interfaces/OpenedUrlRelay.h"

#include <algorithm>
#include <cstring>

namespace Pelvane
{

namespace
{

constexpr const char* kProviderName = "Provider_URL";
constexpr const char* kMarker = "DeepLink?";

bool HasControlByte(const std::string& text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as below 0x20.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

DeepLinkService_URL::DeepLinkService_URL(ServiceManager* manager) : manager(manager)
{
    AddOpenedUrlListener({this, &DeepLinkService_URL::OnUrlOpened});
}

DeepLinkService_URL::~DeepLinkService_URL()
{
    // The delegate must equal the one added in the constructor, since removal goes by equality; a
    // leftover entry would call into a destroyed object.
    OpenedUrlRelay::GetInstance().RemoveOpenedUrlListener({this, &DeepLinkService_URL::OnUrlOpened});
}

const AsciiString& DeepLinkService_URL::GetProviderName() const
{
    static const AsciiString name(kProviderName);
    return name;
}

bool DeepLinkService_URL::IsKeyAllowedByUrl(const std::string& key)
{
    return key != "giveCurrency" && key != "giveItem";
}

bool DeepLinkService_URL::Initialise()
{
    ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    TiXmlElement* section = config != nullptr ? config->GetServiceConfig(kProviderName, "IDeepLinkService") : nullptr;
    // A missing manager, configuration or section is no failure: the two built-in keys still work.
    if (section == nullptr)
    {
        return true;
    }
    for (TiXmlElement* item = section->FirstChildElement("whitelistItem"); item != nullptr;
         item = item->NextSiblingElement("whitelistItem"))
    {
        const char* value = item->Attribute("value");
        if (value == nullptr)
        {
            continue;
        }
        if (!IsKeyAllowedByUrl(value))
        {
            PELVANE_LOG_WARNING("DeepLinkService_URL: \"%s\" grants gifts and is never taken from an address; "
                                "whitelist item skipped",
                                value);
            continue;
        }
        whitelist.emplace_back(value);
    }
    return true;
}

bool DeepLinkService_URL::IsWhitelisted(const std::string& key) const
{
    return std::find(whitelist.begin(), whitelist.end(), key) != whitelist.end();
}

bool DeepLinkService_URL::ParseUrl(const char* url, DeepLinkOptions& options) const
{
    // Cleared first and filled only at the end, so every refusal leaves the caller with empty
    // options.
    options = DeepLinkOptions();
    if (url == nullptr)
    {
        return false;
    }
    // Scanning stops one byte past the limit: 2048 bytes pass, while 2049 or more all read as 2049
    // and are refused.
    const size_t length = strnlen(url, kMaxUrlLength + 1);
    if (length > kMaxUrlLength)
    {
        PELVANE_LOG_WARNING("DeepLinkService_URL: an opened URL longer than %zu bytes is ignored", kMaxUrlLength);
        return false;
    }
    const std::string text(url, length);
    size_t position = text.find(kMarker);
    if (position == std::string::npos)
    {
        return false;
    }
    position += std::strlen(kMarker);

    DeepLinkOptions found;
    std::string key;
    std::string value;
    for (;;)
    {
        const size_t equals = text.find('=', position);
        if (equals == std::string::npos)
        {
            break;
        }
        const size_t ampersand = text.find('&', equals + 1);
        // An empty value before another pair ends the parsing but keeps the earlier pairs:
        // "DeepLink?openScreen=shop&highlightItem=&a=1" gives only openScreen. An empty value at
        // the very end is stored.
        if (ampersand == equals + 1)
        {
            break;
        }
        const size_t valueEnd = ampersand == std::string::npos ? text.size() : ampersand;
        UrlDecode(text.substr(position, equals - position).c_str(), key);
        UrlDecode(text.substr(equals + 1, valueEnd - equals - 1).c_str(), value);
        // Checked after decoding, so an escaped "%0A" is caught too, and before the whitelist, so
        // an unlisted key can also refuse the URL.
        if (HasControlByte(key) || HasControlByte(value))
        {
            PELVANE_LOG_WARNING("DeepLinkService_URL: an opened URL decodes to a control character; ignored");
            return false;
        }
        if (IsWhitelisted(key))
        {
            found.Set(key, value);
        }
        if (ampersand == std::string::npos)
        {
            break;
        }
        position = ampersand + 1;
    }
    options = std::move(found);
    return true;
}

void DeepLinkService_URL::OnUrlOpened(const char* url)
{
    DeepLinkOptions options;
    // ParseUrl also succeeds when no key was whitelisted, hence the second test.
    if (ParseUrl(url, options) && !options.IsEmpty())
    {
        action.Call(options);
    }
}

} // namespace Pelvane
