#include "Services/Interfaces/Provider_URL.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/DeepLinkService_URL.h"

namespace Pelvane
{

namespace
{

class Provider_URLBuilder : public IProviderBuilder
{
public:
    IProvider* CreateProvider(ServiceManagerBackend* backend) override { return new Provider_URL(backend); }
    const char* GetName() const override { return "Provider_URL"; }
};

} // namespace

Provider_URL::Provider_URL(ServiceManagerBackend* backendOfManager) : IProvider(backendOfManager) {}

Provider_URL::~Provider_URL()
{
    if (service != nullptr)
    {
        backend->RemoveService(service);
        delete service;
    }
}

bool Provider_URL::Initialise()
{
    if (service != nullptr)
    {
        return true;
    }
    auto* created = new DeepLinkService_URL(backend->GetManager());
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

namespace ServiceProviders
{

void RegisterProvider_URL(ServiceManager& manager)
{
    static Provider_URLBuilder builder;
    manager.RegisterProvider(&builder);
}

} // namespace ServiceProviders

} // namespace Pelvane
