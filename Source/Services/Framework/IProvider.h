// A provider plugs one outside network or internal facility into the service
// manager. Its builder creates it when it is registered; the manager then
// initialises it once (the result becomes its enabled flag) and updates it
// every frame while it is enabled. A provider creates its services in
// Initialise, adds each to the backend and enables it, and removes and
// deletes them in its destructor.
#pragma once

#include "Services/Framework/DebugCommandHost.h"

namespace Pelvane
{

class ServiceManagerBackend;
class User;

class IProvider : public DebugCommandHost
{
public:
    explicit IProvider(ServiceManagerBackend* backend) : backend(backend) {}
    ~IProvider() override = default;

    // Creates and registers the provider's services; true when the provider
    // can run.
    virtual bool Initialise() = 0;
    // "Provider_" followed by the network ("Provider_Default").
    virtual const char* GetName() const = 0;
    virtual void OnUserCreated(User* /*user*/) {}
    virtual void OnUserDestroyed(User* /*user*/) {}
    virtual void Update() = 0;
    virtual void Connect() {}
    virtual bool IsConnecting() const { return false; }
    virtual bool IsConnected() const { return false; }
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    // Only a change is stored; it is followed by OnEnabled or OnDisabled.
    virtual void SetEnabled(bool value);
    virtual bool IsEnabled() const { return enabled; }
    virtual void SetOnline(bool value) { online = value; }
    virtual bool IsOnline() const { return enabled && online; }

    ServiceManagerBackend* GetBackend() const { return backend; }

protected:
    ServiceManagerBackend* backend;
};

// Creates one kind of provider. Builders are static objects of the function
// that registers them and are never deleted.
class IProviderBuilder
{
public:
    virtual ~IProviderBuilder() = default;
    // A new provider, which the caller owns.
    virtual IProvider* CreateProvider(ServiceManagerBackend* backend) = 0;
    // The name the created provider reports.
    virtual const char* GetName() const = 0;
};

} // namespace Pelvane
