/*
 * Translates the game's ad-space aliases into unit ids and sizes, and passes the calls on to the
 * mediation client or its bridge. Initialise fills the alias table from the provider's
 * configuration, and the calls that name an alias look it up there through Find. Loads of an
 * unknown alias report failure through the bridge, while show, move, hide and opacity calls for
 * one do nothing. Listeners, callbacks and banner textures live on the bridge, so the service
 * itself holds configuration and no ad state.
 */
#include "Providers/Ads/AdvertisingService_AdMediation.h"

#include "Core/Log.h"
#include "Game/App/Commands/OnlineCommands.h"
#include "Providers/Ads/AdMediationBridge.h"
#include "Providers/Ads/AdMediationClient.h"
#include "Providers/Ads/Provider_AdMediation.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"

#include <tinyxml.h>

#include <cstdlib>

namespace Pelvane
{

namespace
{

AdMediationBridge& Bridge()
{
    return AdMediationBridge::GetInstance();
}

// The client is reached through the bridge on each call, so the service keeps no pointer to it.
AdMediationClient& Client()
{
    return AdMediationBridge::GetInstance().GetClient();
}

} // namespace

// The manager is held as a plain pointer and may be null; Initialise then finds no configuration
// and returns false.
AdvertisingService_AdMediation::AdvertisingService_AdMediation(ServiceManager* given) : manager(given) {}

const AsciiString& AdvertisingService_AdMediation::GetProviderName() const
{
    // The name is handed out by reference, so it is a static that outlives the call.
    static const AsciiString name(Provider_AdMediation::kName);
    return name;
}

// Both early returns come before the tables are filled. After a false result on a new service each
// alias is unknown, so a load reports failure at once.
bool AdvertisingService_AdMediation::Initialise()
{
    ServiceManagerConfig* config = manager != nullptr ? manager->GetConfig() : nullptr;
    TiXmlElement* section =
        config != nullptr ? config->GetServiceConfig(Provider_AdMediation::kName, "IAdvertisingService") : nullptr;
    if (section == nullptr)
    {
        PELVANE_LOG_INFO("Ads: off (%s has no IAdvertisingService section)", Provider_AdMediation::kName);
        return false;
    }
    // Without the mediation peer there is nothing to show: the service stays
    // out (the link has said why, in its one line).
    if (!Client().IsOn())
        return false;
    for (TiXmlElement* space = section->FirstChildElement("adSpaceAlias"); space != nullptr;
         space = space->NextSiblingElement("adSpaceAlias"))
    {
        const char* unitId = space->Attribute("value");
        const char* width = space->Attribute("width");
        const char* height = space->Attribute("height");
        const char* alias = space->Attribute("alias");
        AdSpace entry;
        // A missing attribute must not reach the string or atoi as null. A width of "320" gives
        // 320, while a missing one or text such as "wide" gives 0, which stands for a size that
        // was not given.
        entry.unitId = unitId != nullptr ? unitId : "";
        entry.width = width != nullptr ? std::atoi(width) : 0;
        entry.height = height != nullptr ? std::atoi(height) : 0;
        PELVANE_LOG_INFO("%s : %s", alias != nullptr ? alias : "", entry.unitId.CStr());
        // A repeated alias replaces the earlier entry, so the last one in the section wins. An
        // element without an alias is stored under the empty alias.
        adSpaces[AsciiString(alias != nullptr ? alias : "")] = entry;
    }
    for (TiXmlElement* data = section->FirstChildElement("customData"); data != nullptr;
         data = data->NextSiblingElement("customData"))
    {
        const char* id = data->Attribute("id");
        const char* value = data->Attribute("value");
        // As with the spaces, a repeated id keeps its last value.
        customData[AsciiString(id != nullptr ? id : "")] = AsciiString(value != nullptr ? value : "");
    }
    return true;
}

void AdvertisingService_AdMediation::Update()
{
    Bridge().Update();
}

// The pointer leads into the map's own entry. It stays valid when other aliases are added, but a
// repeated Initialise can change what it points to. Two aliases with the same unit id share one
// banner, because the client keeps banners by unit id.
const AdSpace* AdvertisingService_AdMediation::Find(const AsciiString& alias) const
{
    const auto found = adSpaces.find(alias);
    return found != adSpaces.end() ? &found->second : nullptr;
}

// Null means the id was not configured; an id configured without a value gives a pointer to an
// empty text instead.
const AsciiString* AdvertisingService_AdMediation::GetCustomData(const char* id) const
{
    const auto found = customData.find(AsciiString(id));
    return found != customData.end() ? &found->second : nullptr;
}

// On refusal the failed event fires before this call returns, so the caller must have its callback
// set, and be ready for it, before it loads.
void AdvertisingService_AdMediation::LoadFullscreenAd(const AsciiString& alias)
{
    const AdSpace* space = Find(alias);
    if (space == nullptr || AreAdsRemoved())
    {
        Bridge().FireFullscreenFailed();
        return;
    }
    Client().LoadFullscreenAd(space->unitId, alias);
}

// Takes no alias because the client holds a single full-screen ad. The removal of ads is checked
// when loading, not here.
void AdvertisingService_AdMediation::ShowFullscreenAd()
{
    Client().ShowFullscreenAd();
}

void AdvertisingService_AdMediation::DismissFullscreenAd()
{
    Client().DismissFullscreenAd();
}

// An unknown alias gives 0 by 0, the same as a space configured without a size, so the result
// cannot tell the two apart.
void AdvertisingService_AdMediation::GetAdSize(const AsciiString& alias, int& width, int& height)
{
    const AdSpace* space = Find(alias);
    width = space != nullptr ? space->width : 0;
    height = space != nullptr ? space->height : 0;
}

// An unknown alias answers false without asking the client.
bool AdvertisingService_AdMediation::IsBannerAdLoaded(const AsciiString& alias)
{
    const AdSpace* space = Find(alias);
    return space != nullptr && Client().IsBannerAdLoaded(space->unitId);
}

// The size comes from the configuration, not the caller: a space of 320 by 50 asks for a banner of
// just that size. A refused load fires the banner's failed event before returning, as for
// full-screen ads.
void AdvertisingService_AdMediation::LoadBannerAd(const AsciiString& alias)
{
    const AdSpace* space = Find(alias);
    if (space == nullptr || AreAdsRemoved())
    {
        Bridge().FireBannerFailed();
        return;
    }
    AdSize size;
    size.m_width = space->width;
    size.m_height = space->height;
    Client().LoadBannerAd(space->unitId, size);
}

// An unknown alias is ignored without an event, unlike in LoadBannerAd, so a caller learns nothing
// from a mistyped name here.
void AdvertisingService_AdMediation::ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale)
{
    if (const AdSpace* space = Find(alias))
        Client().ShowBannerAd(space->unitId, static_cast<float>(x), static_cast<float>(y), centred, scale);
}

void AdvertisingService_AdMediation::ShowBannerAd(const AsciiString& alias, int x, int y, bool centred, int width,
                                                  int height)
{
    if (const AdSpace* space = Find(alias))
        Client().ShowBannerAd(space->unitId, static_cast<float>(x), static_cast<float>(y), centred, width, height);
}

void AdvertisingService_AdMediation::HideBannerAd(const AsciiString& alias)
{
    if (const AdSpace* space = Find(alias))
        Client().HideBannerAd(space->unitId);
}

void AdvertisingService_AdMediation::MoveBannerAd(const AsciiString& alias, int x, int y, bool centred)
{
    if (const AdSpace* space = Find(alias))
        Client().MoveBannerAd(space->unitId, static_cast<float>(x), static_cast<float>(y), centred);
}

void AdvertisingService_AdMediation::MoveBannerAd(const AsciiString& alias, int x, int y, bool centred, float scale)
{
    if (const AdSpace* space = Find(alias))
        Client().MoveBannerAd(space->unitId, static_cast<float>(x), static_cast<float>(y), centred, scale);
}

// The opacity is passed on as given; no range is applied at this level.
void AdvertisingService_AdMediation::SetBannerAdOpacity(const AsciiString& alias, float opacity)
{
    if (const AdSpace* space = Find(alias))
        Client().SetBannerAdOpacity(space->unitId, opacity);
}

// Dismissal is registered on an event, while the loaded and failed callbacks below are single
// slots. The listener sits on the bridge, not in this service, so its owner has to remove it with
// RemoveFullscreenAdDismissedListener once it should no longer be called.
void AdvertisingService_AdMediation::AddFullscreenAdDismissedListener(const Callback& listener)
{
    Bridge().fullscreenDismissed.Register(listener);
}

void AdvertisingService_AdMediation::RemoveFullscreenAdDismissedListener(const Callback& listener)
{
    Bridge().fullscreenDismissed.UnRegister(listener);
}

// Assignment replaces the previous callback, so two users of the service cannot both listen this
// way. The same holds for the three setters that follow.
void AdvertisingService_AdMediation::SetFullscreenAdLoadedCallback(const Callback& callback)
{
    Bridge().fullscreenLoaded = callback;
}

void AdvertisingService_AdMediation::SetFullscreenAdFailedCallback(const Callback& callback)
{
    Bridge().fullscreenFailed = callback;
}

void AdvertisingService_AdMediation::SetBannerAdLoadedCallback(const Callback& callback)
{
    Bridge().bannerLoaded = callback;
}

void AdvertisingService_AdMediation::SetBannerAdFailedCallback(const Callback& callback)
{
    Bridge().bannerFailed = callback;
}

// The edges are passed on unsorted, since the client's placement follows the way the viewport is
// turned. Swapping them into ascending order here would lose that.
void AdvertisingService_AdMediation::SetViewportBounds(int left, int top, int right, int bottom)
{
    AdViewportBounds bounds;
    bounds.m_left = left;
    bounds.m_top = top;
    bounds.m_right = right;
    bounds.m_bottom = bottom;
    Client().SetViewportBounds(bounds);
}

// An unknown alias gives a null texture. For a known one the bridge looks it up by unit id, so
// aliases that share a unit also share the picture.
SmartPtr<Texture> AdvertisingService_AdMediation::GetBannerTexture(const AsciiString& alias)
{
    const AdSpace* space = Find(alias);
    if (space == nullptr)
        return SmartPtr<Texture>();
    return Bridge().GetBannerTexture(space->unitId);
}

} // namespace Pelvane
