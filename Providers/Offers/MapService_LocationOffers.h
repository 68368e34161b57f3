// The location offers' map service ("IMapService"): the nearby deal's map
// picture on the offers screen's map board, through the bridge.
//
// It runs only with an API key: the key-store item kKeyItem, which also
// signs every request to the offers peer (the key itself is never sent,
// shown or logged). The provider's file needs an "IMapService" section (it
// holds no key).
#pragma once

#include "Services/Interfaces/MapService.h"

#include <string>

namespace Pelvane
{

class LocationOffersBridge;
class ServiceManager;

class MapService_LocationOffers : public IMapService
{
public:
    static constexpr const char* kKeyItem = "offers_api_key";

    MapService_LocationOffers(ServiceManager& manager, LocationOffersBridge& bridge);

    // True with the provider's section and a key in the key store.
    bool Initialise() override;
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    // The memo handed to the client for a map shown without one.
    static constexpr const char* kDefaultMemo = "map";
    void ShowMap() override;
    void HideMap() override;
    void InitMapDimensions(int left, int top, int right, int bottom) override;
    void ShowNearbyDealOnMap() override;
    void ShowMapWithMemo(const AsciiString& memo) override;

    bool HasApiKey() const { return hasKey; }

private:
    ServiceManager& manager;
    LocationOffersBridge& bridge;
    bool hasKey = false;
};

} // namespace Pelvane
