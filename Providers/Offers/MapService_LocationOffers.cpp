/*
 * Offers the map half of the location offers as a service: Initialise decides whether it may run,
 * and the map calls go straight to the bridge, which does the work. The service keeps no map state
 * of its own, only whether a key was found.
 */
#include "Providers/Offers/MapService_LocationOffers.h"

#include "Core/Log.h"
#include "Providers/Offers/LocationOffersBridge.h"
#include "Providers/Offers/Provider_LocationOffers.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"
#include "Services/Users/KeyStore.h"

namespace Pelvane
{

MapService_LocationOffers::MapService_LocationOffers(ServiceManager& serviceManager, LocationOffersBridge& offersBridge)
    : manager(serviceManager), bridge(offersBridge)
{
}

const AsciiString& MapService_LocationOffers::GetProviderName() const
{
    // A local static, so the returned reference stays valid after the call.
    static const AsciiString name(Provider_LocationOffers::kName);
    return name;
}

bool MapService_LocationOffers::Initialise()
{
    ServiceManagerConfig* config = manager.GetConfig();
    if (config == nullptr || config->GetServiceConfig(Provider_LocationOffers::kName, "IMapService") == nullptr)
    {
        PELVANE_LOG_INFO("Offers: off (no IMapService section for %s)", Provider_LocationOffers::kName);
        return false;
    }
    AsciiString key;
    // The key is read only to see that there is one, and the local copy is dropped. An empty item
    // counts as missing.
    hasKey = KeyStore::GetInstance().Read(kKeyItem, key) && !key.IsEmpty();
    if (!hasKey)
        PELVANE_LOG_INFO("Offers: off (the key-store item %s is empty)", kKeyItem);
    return hasKey;
}

void MapService_LocationOffers::ShowMap()
{
    bridge.ShowMap(kDefaultMemo);
}

void MapService_LocationOffers::ShowMapWithMemo(const AsciiString& memo)
{
    // The pointer is good only while memo lives.
    bridge.ShowMap(memo.CStr());
}

void MapService_LocationOffers::HideMap()
{
    bridge.HideMap();
}

void MapService_LocationOffers::InitMapDimensions(int left, int top, int right, int bottom)
{
    bridge.InitMapDimensions(left, top, right, bottom);
}

void MapService_LocationOffers::ShowNearbyDealOnMap()
{
    bridge.ShowNearbyDealOnMap();
}

} // namespace Pelvane
