// The provider the service manager registers before any other: it holds the
// update check, the only service of "Provider_Default".
#pragma once

#include "Services/Framework/IProvider.h"

namespace Pelvane
{

class ServiceManager;
class UpdateCheckService;

class Provider_Default : public IProvider
{
public:
    explicit Provider_Default(ServiceManagerBackend* backend);
    // Takes the update check out of its aggregate and deletes it.
    ~Provider_Default() override;

    // Creates the update check, adds and enables it; false (and nothing
    // added) when it cannot run.
    bool Initialise() override;
    const char* GetName() const override { return "Provider_Default"; }
    void Update() override {}

    UpdateCheckService* GetUpdateCheckService() const { return service; }

private:
    UpdateCheckService* service = nullptr;
};

namespace ServiceProviders
{

// Registers the static builder of Provider_Default with the manager.
void RegisterProvider_Default(ServiceManager& manager);

} // namespace ServiceProviders

} // namespace Pelvane
