// The hub of the online services: reads the service configuration, creates
// providers through their builders and owns them, owns the aggregate of every
// service interface and the user store, and updates all of them once a frame.
//
// Start-up: GetInstance, Initialise (which registers Provider_Default before
// anything else), the defines, RegisterProvider for each further provider,
// InitialiseProviders. A provider registered after InitialiseProviders is
// never initialised or enabled. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Framework/IProvider.h"
#include "Services/Framework/IService.h"
#include "Services/Framework/ServiceManagerBackend.h"

#include <map>
#include <memory>
#include <vector>

namespace Pelvane
{

class ServiceManagerConfig;
class User;
class UserStore;

class ServiceManager
{
public:
    using Defines = std::map<AsciiString, AsciiString>;

    // The game's manager, created on first use (empty, no configuration, no
    // user store); it lives until the program ends.
    static ServiceManager& GetInstance();

    // A manager of its own (tests); the game uses GetInstance.
    ServiceManager();
    // Deletes the providers (newest first), then the aggregates, the user
    // store and the configuration.
    ~ServiceManager();

    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Stores the version text, creates the configuration of the folder ("/"
    // appended when missing) with the defines and the user store
    // ("UserStore/"), and registers Provider_Default. A manager set up before
    // starts over: its providers, aggregates, user store and configuration
    // go first.
    void Initialise(const char* folder, const char* version, const Defines* defines = nullptr);
    // Creates the builder's provider and adds it, unless a "disableProvider"
    // of the manager document names the builder exactly.
    void RegisterProvider(IProviderBuilder* builder);
    // Adds a created provider under its name; a different provider of the
    // same name is removed and deleted first. Null is ignored.
    void AddProvider(IProvider* provider);
    // Removes the provider of that name and deletes it.
    void RemoveProvider(const char* name);
    // Initialises every provider once, in registration order, and enables it
    // with the result; then initialises the user store.
    void InitialiseProviders();
    // The configuration's remote work, the user store, the enabled providers
    // and, through the aggregates, the enabled services.
    void Update(float frameTime);

    bool HasProvider(const char* name) const;
    // The provider of that name, or null.
    IProvider* GetProvider(const char* name) const;
    // The providers in registration order.
    const std::vector<IProvider*>& GetProviders() const { return providerList; }

    // OnUserCreated / OnUserDestroyed of every provider, enabled or not.
    void NotifyUserCreated(User* user);
    void NotifyUserDestroyed(User* user);

    // The aggregate of T's interface (T a service interface, a service class
    // or an aggregate), or null when no service of it was ever added.
    template <typename T>
    typename T::BaseAggregateType* GetServiceAggregate() const;

    // Aggregates by interface name (owned) and services by key (not owned).
    const std::map<AsciiString, IService*>& GetAggregates() const { return aggregates; }
    const std::map<AsciiString, IService*>& GetServices() const { return services; }

    ServiceManagerConfig* GetConfig() const { return config.get(); }
    UserStore* GetUserStore() const { return userStore.get(); }
    const AsciiString& GetVersion() const { return version; }
    // The time step of the running Update; -1 outside it.
    float GetFrameTime() const { return frameTime; }
    ServiceManagerBackend* GetBackend() { return &backend; }
    // Whether InitialiseProviders has run.
    bool AreProvidersInitialised() const { return providersInitialised; }

private:
    friend class ServiceManagerBackend;

    // Deletes the providers (newest first), the aggregates, the user store
    // and the configuration.
    void Clear();

    ServiceManagerBackend backend;
    std::map<AsciiString, IProvider*> providers;
    std::vector<IProvider*> providerList;
    std::map<AsciiString, IService*> aggregates;
    std::map<AsciiString, IService*> services;
    std::unique_ptr<ServiceManagerConfig> config;
    std::unique_ptr<UserStore> userStore;
    AsciiString version;
    float frameTime = -1.0f;
    bool providersInitialised = false;
};

// --- Templates

template <typename T>
typename T::BaseAggregateType* ServiceManager::GetServiceAggregate() const
{
    using Aggregate = typename T::BaseAggregateType;
    const auto found = aggregates.find(Aggregate::GetServiceName());
    if (found == aggregates.end())
    {
        return nullptr;
    }
    return static_cast<Aggregate*>(found->second);
}

template <typename T>
void ServiceManagerBackend::AddService(T* service)
{
    using Aggregate = typename T::BaseAggregateType;
    if (service == nullptr)
    {
        return;
    }
    Aggregate* aggregate = manager->GetServiceAggregate<T>();
    if (aggregate == nullptr)
    {
        aggregate = new Aggregate;
        manager->aggregates.emplace(Aggregate::GetServiceName(), aggregate);
    }
    IService* asService = service;
    if (aggregate->HasMember(asService))
    {
        return;
    }
    AsciiString key = service->GetProviderName();
    key.AppendChar('/');
    key.Append(Aggregate::GetServiceName());
    if (!service->GetCustomName().IsEmpty())
    {
        key.AppendChar('/');
        key.Append(service->GetCustomName());
    }
    if (manager->services.contains(key))
    {
        return;
    }
    aggregate->AddMember(asService);
    manager->services.emplace(key, asService);
}

template <typename T>
void ServiceManagerBackend::RemoveService(T* service)
{
    using Aggregate = typename T::BaseAggregateType;
    Aggregate* aggregate = manager->GetServiceAggregate<T>();
    if (aggregate != nullptr && service != nullptr)
    {
        aggregate->RemoveMember(static_cast<IService*>(service));
    }
}

} // namespace Pelvane
