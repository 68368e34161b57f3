// The provider of deep links that arrive as addresses: it owns the one
// DeepLinkService_URL, registered under "IDeepLinkService".
#pragma once

#include "Services/Framework/SingleServiceProvider.h"
#include "Services/Interfaces/DeepLinkService_URL.h"

namespace Pelvane
{

class ServiceManager;

class Provider_URL : public SingleServiceProvider<DeepLinkService_URL>
{
public:
    static constexpr const char* kName = "Provider_URL";

    using SingleServiceProvider::SingleServiceProvider;

    const char* GetName() const override { return kName; }
};

namespace ServiceProviders
{

// Registers the static builder of Provider_URL with the manager.
void RegisterProvider_URL(ServiceManager& manager);

} // namespace ServiceProviders

} // namespace Pelvane
