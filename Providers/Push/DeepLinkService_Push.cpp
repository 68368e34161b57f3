/*
 * Translates a push notification's numbered options into named ones and hands them to the game's
 * action callback. Initialise extends the built-in key mapping and whitelist from the
 * configuration and sets aside a launch notification, which SetDeepLinkActionCallback delivers
 * later. Both that one and the live ones pass through PushReceivedCallback, where BuildOptions
 * does the filtering.
 */
#include "Providers/Push/DeepLinkService_Push.h"

#include "Core/Log.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Interfaces/DeepLinkOptions.h"

#include <algorithm>
#include <cstdlib>

namespace Pelvane
{

namespace
{

constexpr const char* kProviderName = "Provider_Push";

} // namespace

DeepLinkService_Push::DeepLinkService_Push(ServiceManager* manager) : manager(manager)
{
}

const AsciiString& DeepLinkService_Push::GetProviderName() const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const AsciiString name(kProviderName);
    return name;
}

bool DeepLinkService_Push::Initialise()
{
    ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    TiXmlElement* section = config != nullptr ? config->GetServiceConfig(kProviderName, "IDeepLinkService") : nullptr;
    if (section != nullptr)
    {
        for (TiXmlElement* mapping = section->FirstChildElement("keyMapping"); mapping != nullptr;
             mapping = mapping->NextSiblingElement("keyMapping"))
        {
            const char* key = mapping->Attribute("key");
            const char* value = mapping->Attribute("value");
            if (key == nullptr || value == nullptr)
                continue;
            // A configured number replaces a built-in one: key "3" with value "openShop" makes
            // option 3 arrive as openShop instead of giveCurrency. The new name also goes on the
            // whitelist, as BuildOptions would drop it otherwise.
            keyMapping[std::atoi(key)] = value;
            whitelist.emplace_back(value);
        }
        for (TiXmlElement* item = section->FirstChildElement("whitelistItem"); item != nullptr;
             item = item->NextSiblingElement("whitelistItem"))
        {
            if (const char* value = item->Attribute("value"))
                whitelist.emplace_back(value);
        }
    }
    if (const PushNotificationData* launch = GetLaunchPushNotification())
    {
        pendingNotification = *launch;
        pending = true;
    }
    return true;
}

void DeepLinkService_Push::SetDeepLinkActionCallback(const ActionCallback& callback)
{
    action = callback;
    if (pending && !action.IsEmpty())
    {
        // Cleared before delivery, so that a game callback which sets another callback does not
        // receive the launch notification twice.
        pending = false;
        PushReceivedCallback(pendingNotification);
    }
}

bool DeepLinkService_Push::IsWhitelisted(const std::string& name) const
{
    return std::find(whitelist.begin(), whitelist.end(), name) != whitelist.end();
}

void DeepLinkService_Push::BuildOptions(const PushNotificationData& notification, DeepLinkOptions& options) const
{
    options = DeepLinkOptions();
    for (const auto& [number, text] : notification.options)
    {
        // The range is tested before the cast to int, which could otherwise wrap a large number
        // onto a mapped key: 4294967297 would become 1, openScreen.
        if (number < INT32_MIN || number > INT32_MAX)
            continue;
        const auto mapped = keyMapping.find(static_cast<int>(number));
        if (mapped == keyMapping.end() || !IsWhitelisted(mapped->second))
            continue;
        options.Set(mapped->second, std::string(text.CStr(), text.Length()));
    }
    // The id is added only to options that already hold something. With the id alone they would no
    // longer be empty, and PushReceivedCallback would call the game without any link to follow.
    if (options.IsEmpty())
        return;
    const auto id = notification.namedValues.find(AsciiString("id"));
    if (id != notification.namedValues.end() && !id->second.IsEmpty())
        options.Set(kDeepLinkNotificationIdOption, std::string(id->second.CStr(), id->second.Length()));
}

bool DeepLinkService_Push::PushReceivedCallback(const PushNotificationData& notification)
{
    DeepLinkOptions options;
    BuildOptions(notification, options);
    if (options.IsEmpty() || action.IsEmpty())
        return false;
    // Options 1 and 3 give openScreen and giveCurrency, so the result is true and Provider_Push
    // leaves the acknowledgement to the game; option 1 alone gives false.
    const bool gift = options.Find("giveCurrency") != nullptr || options.Find("giveItem") != nullptr;
    action.Call(options);
    return gift;
}

} // namespace Pelvane
