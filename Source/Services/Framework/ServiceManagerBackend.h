// The service manager as providers see it: the object a provider is created
// with, through which it registers and removes its services.
//
// AddService and RemoveService are templates over the concrete service class,
// which names its aggregate as BaseAggregateType; their bodies are in
// ServiceManager.h, which a provider includes to use them.
#pragma once

namespace Pelvane
{

class ServiceManager;
class ServiceManagerConfig;

class ServiceManagerBackend
{
public:
    explicit ServiceManagerBackend(ServiceManager* manager) : manager(manager) {}

    ServiceManagerBackend(const ServiceManagerBackend&) = delete;
    ServiceManagerBackend& operator=(const ServiceManagerBackend&) = delete;

    // Makes the service a member of its interface's aggregate (creating the
    // aggregate on the first service of the interface) and enters it in the
    // manager's service map under "provider/interface[/custom]". A service
    // already a member, or a second one under the same key, is ignored.
    template <typename T>
    void AddService(T* service);

    // Takes the service out of its aggregate's members. The aggregate stays,
    // and so does the service's key, so that a later service under the same
    // key is refused.
    template <typename T>
    void RemoveService(T* service);

    ServiceManager* GetManager() const { return manager; }
    // The manager's configuration (null before ServiceManager::Initialise).
    ServiceManagerConfig* GetConfig() const;

private:
    ServiceManager* manager;
};

} // namespace Pelvane
