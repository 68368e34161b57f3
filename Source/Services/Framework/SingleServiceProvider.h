// A provider that owns one service: Initialise makes it (the service's
// constructor takes the manager) and initialises it; when it runs, the
// service is added to its aggregate and enabled, otherwise deleted and
// Initialise answers false. The destructor takes it out of its aggregate and
// deletes it. The provider's name is Derived::kName; ProviderBuilderOf makes
// the builder the manager registers (RegisterProviderOf).
#pragma once

#include "Services/Framework/IProvider.h"
#include "Services/Framework/ProviderRegistrations.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerBackend.h"

namespace Pelvane
{

template <typename Service>
class SingleServiceProvider : public IProvider
{
public:
    explicit SingleServiceProvider(ServiceManagerBackend* backendOfManager) : IProvider(backendOfManager) {}
    ~SingleServiceProvider() override
    {
        if (service != nullptr)
        {
            backend->RemoveService(service);
            delete service;
        }
    }

    bool Initialise() override
    {
        if (service != nullptr)
            return true;
        auto* created = new Service(backend->GetManager());
        if (!created->Initialise())
        {
            delete created;
            return false;
        }
        service = created;
        backend->AddService(service);
        service->SetEnabled(true);
        return true;
    }
    void Update() override {}

    // The service once Initialise made it, else null.
    Service* GetService() const { return service; }

private:
    Service* service = nullptr;
};

// The builder of a provider type that is made from the manager's backend
// and named Provider::kName.
template <typename Provider>
class ProviderBuilderOf final : public IProviderBuilder
{
public:
    IProvider* CreateProvider(ServiceManagerBackend* backend) override { return new Provider(backend); }
    const char* GetName() const override { return Provider::kName; }
};

// Registers the builder of Provider (one static object a type) with the
// manager.
template <typename Provider>
void RegisterProviderOf(ServiceManager& manager)
{
    static ProviderBuilderOf<Provider> builder;
    manager.RegisterProvider(&builder);
}

// Makes each provider type known to the start-up's provider registration by
// its name (ProviderRegistrations.h).
template <typename... Providers>
void AddProviderRegistrationsOf()
{
    (ServiceProviders::AddProviderRegistration(Providers::kName, &RegisterProviderOf<Providers>), ...);
}

} // namespace Pelvane
