/*
 * Turns each provider's configuration into running services. Initialise finds the provider's
 * section, makes the service and checks that its link has an address, and only then configures,
 * initialises, adds and enables it. The provider keeps the pointer and owns the service: its
 * destructor takes the service out of the backend before deleting it. A missing section or address
 * makes Initialise return false with nothing left registered.
 */
#include "Providers/Rewards/RewardProviders.h"

#include "Core/Log.h"
#include "Providers/Rewards/AdvertisingService_RewardSpaces.h"
#include "Providers/Rewards/Provider_RewardList.h"
#include "Providers/Rewards/Provider_RewardSpaces.h"
#include "Providers/Rewards/Provider_RewardZones.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardList.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardSpaces.h"
#include "Providers/Rewards/RewardedAdvertisingService_RewardZones.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"

namespace Pelvane
{

namespace
{

const char* const kRewarded = "IRewardedAdvertisingService";

// The section of the provider's file for the interface; null (logged) when
// there is none.
TiXmlElement* Section(ServiceManagerBackend* backend, const char* provider, const char* interfaceName)
{
    ServiceManagerConfig* config = backend->GetConfig();
    TiXmlElement* section = config != nullptr ? config->GetServiceConfig(provider, interfaceName) : nullptr;
    if (section == nullptr)
        PELVANE_LOG_INFO("Rewards: %s is off (no %s section)", provider, interfaceName);
    return section;
}

// Makes, configures and adds a rewarded service of the provider; null when
// the section or the network's address is missing.
template <typename Service>
Service* AddRewardedService(ServiceManagerBackend* backend, const char* provider)
{
    TiXmlElement* section = Section(backend, provider, kRewarded);
    if (section == nullptr)
        return nullptr;
    auto* service = new Service();
    // The constructor has built the link by now, so its address can be checked before the backend
    // knows the service; on failure a plain delete is enough.
    if (!service->IsLinkOn())
    {
        delete service;
        return nullptr;
    }
    // The offers are read before the service is added and enabled, so its first update already has
    // a slot to ask for.
    service->Configure(section);
    service->Initialise();
    backend->AddService(service);
    service->SetEnabled(true);
    return service;
}

template <typename Service>
void RemoveService(ServiceManagerBackend* backend, Service*& service)
{
    if (service == nullptr)
        return;
    backend->RemoveService(service);
    delete service;
    // The pointer is taken by reference and cleared, so a second call does nothing and a later
    // Initialise may make the service anew.
    service = nullptr;
}

} // namespace

// --- The reward list

Provider_RewardList::~Provider_RewardList()
{
    RemoveService(backend, service);
}

bool Provider_RewardList::Initialise()
{
    // A repeated call keeps the service already made and reports success again.
    if (service == nullptr)
        service = AddRewardedService<RewardedAdvertisingService_RewardList>(backend, kName);
    return service != nullptr;
}

// --- The zones

Provider_RewardZones::~Provider_RewardZones()
{
    RemoveService(backend, service);
}

bool Provider_RewardZones::Initialise()
{
    if (service == nullptr)
        service = AddRewardedService<RewardedAdvertisingService_RewardZones>(backend, kName);
    return service != nullptr;
}

// --- The reward spaces

Provider_RewardSpaces::~Provider_RewardSpaces()
{
    RemoveService(backend, service);
    RemoveService(backend, adService);
}

bool Provider_RewardSpaces::Initialise()
{
    // service is set last, so a non-null value means that both services are up.
    if (service != nullptr)
        return true;
    TiXmlElement* ads = Section(backend, kName, "IAdvertisingService");
    // Both sections are required, and both are looked up before anything is made.
    if (ads == nullptr || Section(backend, kName, kRewarded) == nullptr)
        return false;
    auto* made = new AdvertisingService_RewardSpaces();
    if (!made->IsLinkOn())
    {
        delete made;
        return false;
    }
    made->Configure(ads);
    made->Initialise();
    backend->AddService(made);
    made->SetEnabled(true);
    adService = made;
    service = AddRewardedService<RewardedAdvertisingService_RewardSpaces>(backend, kName);
    // The two services stand or fall together: without the rewarded one, the ad service just added
    // is removed again and adService is null.
    if (service == nullptr)
    {
        RemoveService(backend, adService);
        return false;
    }
    return true;
}

namespace ServiceProviders
{

void InstallRewardProviders()
{
    AddProviderRegistrationsOf<Provider_RewardList, Provider_RewardZones, Provider_RewardSpaces>();
}

} // namespace ServiceProviders

} // namespace Pelvane
