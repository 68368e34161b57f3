#include "Services/Framework/Provider_Default.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/UpdateCheckService.h"

namespace Pelvane
{

namespace
{

class Provider_DefaultBuilder : public IProviderBuilder
{
public:
    IProvider* CreateProvider(ServiceManagerBackend* backend) override { return new Provider_Default(backend); }
    const char* GetName() const override { return "Provider_Default"; }
};

} // namespace

Provider_Default::Provider_Default(ServiceManagerBackend* backendOfManager) : IProvider(backendOfManager) {}

Provider_Default::~Provider_Default()
{
    if (service != nullptr)
    {
        backend->RemoveService(service);
        delete service;
    }
}

bool Provider_Default::Initialise()
{
    if (service != nullptr)
    {
        return true;
    }
    auto* created = new UpdateCheckService(backend->GetManager());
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

void RegisterProvider_Default(ServiceManager& manager)
{
    static Provider_DefaultBuilder builder;
    manager.RegisterProvider(&builder);
}

} // namespace ServiceProviders

} // namespace Pelvane
