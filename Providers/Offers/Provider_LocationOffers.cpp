/*
 * Builds the offers client and the two services, registers the services with the backend and ties
 * them together through the bridge. Initialise goes from the link's address to the services and
 * then to the bridge, and stops at the first part that is not ready. Once started, Update runs the
 * client each time it is called, and the destructor takes things down in the reverse direction.
 */
#include "Providers/Offers/Provider_LocationOffers.h"

#include "Core/Log.h"
#include "Providers/Offers/LocationOffersBridge.h"
#include "Providers/Offers/LocationOffersClient.h"
#include "Providers/Offers/MapService_LocationOffers.h"
#include "Providers/Offers/RewardService_LocationOffers.h"
#include "Providers/Partners/PartnerLink.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"

namespace Pelvane
{

Provider_LocationOffers::Provider_LocationOffers(ServiceManagerBackend* backendOfManager)
    : Provider_LocationOffers(backendOfManager, LocationOffersBridge::GetInstance())
{
}

Provider_LocationOffers::Provider_LocationOffers(ServiceManagerBackend* backendOfManager,
                                                 LocationOffersBridge& bridgeToGame)
    : IProvider(backendOfManager), bridge(bridgeToGame)
{
}

Provider_LocationOffers::~Provider_LocationOffers()
{
    // The bridge was given the reward service and the client, so it has to let go before either is
    // destroyed. The client, a member, goes after this body has run.
    if (started)
        bridge.Stop();
    if (mapService != nullptr)
    {
        // The backend was handed this raw pointer, so it is taken out before the delete.
        backend->RemoveService(mapService);
        delete mapService;
    }
    if (rewardService != nullptr)
    {
        backend->RemoveService(rewardService);
        delete rewardService;
    }
}

bool Provider_LocationOffers::Initialise()
{
    // A repeated call after success does nothing, so the services are not registered twice.
    if (started)
        return true;
    // The address first: without one the link has said so in its one line.
    if (!client)
        client = std::make_unique<LocationOffersClient>();
    if (!client->GetLink().IsOn())
        return false;

    ServiceManager& manager = *backend->GetManager();
    if (mapService == nullptr)
    {
        auto* map = new MapService_LocationOffers(manager, bridge);
        // The member is set only after the service has initialised, so GetMapService does not
        // return one that refused to run.
        if (!map->Initialise())
        {
            delete map;
            return false;
        }
        mapService = map;
    }
    if (rewardService == nullptr)
    {
        auto* reward = new RewardService_LocationOffers(manager, bridge);
        if (!reward->Initialise())
        {
            delete reward;
            return false;
        }
        rewardService = reward;
    }
    // Registration waits until both services are ready: a missing reward section keeps the map
    // service out as well.
    backend->AddService(mapService);
    mapService->SetEnabled(true);
    backend->AddService(rewardService);
    rewardService->SetEnabled(true);
    started = bridge.Start(rewardService, client.get(), MapService_LocationOffers::kKeyItem);
    return started;
}

void Provider_LocationOffers::Update()
{
    if (started && client)
        client->Update();
}

namespace ServiceProviders
{

void InstallOfferProviders()
{
    AddProviderRegistrationsOf<Provider_LocationOffers>();
}

} // namespace ServiceProviders

} // namespace Pelvane
