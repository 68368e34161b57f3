// The provider the service manager registers before any other: it holds the
// update check, the only service of "Provider_Default".
#pragma once

#include "Services/Framework/SingleServiceProvider.h"
#include "Services/Interfaces/UpdateCheckService.h"

namespace Pelvane
{

class ServiceManager;

class Provider_Default : public SingleServiceProvider<UpdateCheckService>
{
public:
    static constexpr const char* kName = "Provider_Default";

    using SingleServiceProvider::SingleServiceProvider;

    const char* GetName() const override { return kName; }
    UpdateCheckService* GetUpdateCheckService() const { return GetService(); }
};

namespace ServiceProviders
{

// Registers the static builder of Provider_Default with the manager.
void RegisterProvider_Default(ServiceManager& manager);

} // namespace ServiceProviders

} // namespace Pelvane
