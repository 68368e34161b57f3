// The provider of deep links that arrive as addresses: it owns the one
// DeepLinkService_URL, registered under "IDeepLinkService".
#pragma once

#include "Services/Framework/IProvider.h"

namespace Pelvane
{

class DeepLinkService_URL;
class ServiceManager;

class Provider_URL : public IProvider
{
public:
    explicit Provider_URL(ServiceManagerBackend* backend);
    // Takes the service out of its aggregate and deletes it.
    ~Provider_URL() override;

    // Creates the service and initialises it; when it runs, adds and enables
    // it and answers true, otherwise deletes it and answers false.
    bool Initialise() override;
    const char* GetName() const override { return "Provider_URL"; }
    void Update() override {}

    DeepLinkService_URL* GetService() const { return service; }

private:
    DeepLinkService_URL* service = nullptr;
};

namespace ServiceProviders
{

// Registers the static builder of Provider_URL with the manager.
void RegisterProvider_URL(ServiceManager& manager);

} // namespace ServiceProviders

} // namespace Pelvane
