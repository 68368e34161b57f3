// The location-offer provider: MapService_LocationOffers under "IMapService"
// and RewardService_LocationOffers under "IRewardService", over our client
// of the offers peer (LocationOffersClient) and the bridge that hands its
// deals to the game.
//
// The peer's address is the setting "offers_url" (https, or http to this
// machine; empty: off, one log line). The API key is the key-store item
// "offers_api_key"; it signs every request. Without the provider's file
// section, the address or the key the provider stays off: no client runs
// and neither interface has a member.
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/SingleServiceProvider.h"

#include <memory>

namespace Pelvane
{

class LocationOffersBridge;
class LocationOffersClient;
class MapService_LocationOffers;
class RewardService_LocationOffers;
class ServiceManager;

class Provider_LocationOffers : public IProvider
{
public:
    static constexpr const char* kName = "Provider_LocationOffers";

    // The provider of the program uses the bridge's single instance.
    explicit Provider_LocationOffers(ServiceManagerBackend* backend);
    // Tests: a bridge of their own (not owned).
    Provider_LocationOffers(ServiceManagerBackend* backend, LocationOffersBridge& bridge);
    ~Provider_LocationOffers() override;

    bool Initialise() override;
    const char* GetName() const override { return kName; }
    // Runs the client: polls, answers and pictures.
    void Update() override;

    MapService_LocationOffers* GetMapService() const { return mapService; }
    RewardService_LocationOffers* GetRewardService() const { return rewardService; }
    LocationOffersClient* GetClient() const { return client.get(); }
    LocationOffersBridge& GetBridge() const { return bridge; }

private:
    LocationOffersBridge& bridge;
    std::unique_ptr<LocationOffersClient> client;
    MapService_LocationOffers* mapService = nullptr;
    RewardService_LocationOffers* rewardService = nullptr;
    bool started = false;
};

namespace ServiceProviders
{

// Makes "Provider_LocationOffers" known to the start-up's provider
// registration by name. The program calls it once before the start-up.
void InstallOfferProviders();

} // namespace ServiceProviders

} // namespace Pelvane
