/*
 * Wires the store to its two address settings: Initialise checks each one once and hands the store
 * either an allowed URL or an empty text, which the store reads as that part being switched off.
 */
#include "Providers/Merch/MerchService_Parvelle.h"

#include "Core/Log.h"
#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "Providers/Merch/Provider_Parvelle.h"
#include "Services/RemoteConfig/RemoteConfigSettings.h"

namespace Pelvane
{

namespace
{

// The setting's address when it is usable; empty, with one log line, when
// it is not.
std::string UsableUrl(const char* setting, const char* what)
{
    const std::string url = Settings::GetInstance().GetString(setting).CStr();
    if (url.empty())
    {
        PELVANE_LOG_INFO("Merchandise: %s is off (%s is empty)", what, setting);
        return {};
    }
    if (!RemoteConfigSettings::IsAllowedServerUrl(url))
    {
        PELVANE_LOG_WARNING("Merchandise: %s is off (%s must be https, or http to this machine)", what, setting);
        return {};
    }
    return url;
}

} // namespace

MerchService_Parvelle::MerchService_Parvelle(ServiceManager*) : store(HashString("save", 4))
{
}

bool MerchService_Parvelle::Initialise()
{
    store.SetBaseUrl(UsableUrl(kCatalogueUrlSetting, "the merchandise catalogue"));
    store.SetCartUrl(UsableUrl(kCartUrlSetting, "the merchandise web cart"));
    // The web cart has no say in the result: with a catalogue server and no cart address,
    // Initialise still returns true.
    return !store.GetBaseUrl().empty();
}

const AsciiString& MerchService_Parvelle::GetProviderName() const
{
    // Static because the caller gets a reference.
    static const AsciiString name(Provider_Parvelle::kName);
    return name;
}

} // namespace Pelvane
