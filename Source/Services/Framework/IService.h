// The base of every service: one implementation of a named service interface
// ("IAnalyticsService", "IPushService", ...) made by a provider.
//
// Game code never calls a provider's service directly: it asks the service
// manager for the aggregate of the interface, which is itself an IService of
// that interface and passes each call on to its enabled members.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Services/Framework/DebugCommandHost.h"

#include <vector>

namespace Pelvane
{

class IService : public DebugCommandHost
{
public:
    ~IService() override = default;

    // True when the service can run.
    virtual bool Initialise() = 0;
    // Per-frame work, called by the aggregate while the service is enabled.
    virtual void Update() = 0;
    virtual const AsciiString& GetLogData() const = 0;
    // The name of the provider that made the service ("Provider_Default").
    virtual const AsciiString& GetProviderName() const = 0;
    // Distinguishes two services of one provider and interface; normally
    // empty.
    virtual const AsciiString& GetCustomName() const = 0;

    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    // Only a change is stored; it is followed by OnEnabled or OnDisabled.
    virtual void SetEnabled(bool value);
    virtual bool IsEnabled() const { return enabled; }
    // Stores the online flag; nothing is notified.
    virtual void SetOnline(bool value) { online = value; }
    // Enabled and online.
    virtual bool IsOnline() const { return enabled && online; }

    // The members of an aggregate; a plain service has none.
    virtual int GetServiceCount() const { return 0; }
    virtual IService* GetService(int index) const;
    virtual const std::vector<IService*>& GetServices() const = 0;

protected:
    // The empty text and member list plain services answer with.
    static const AsciiString& EmptyText();
    static const std::vector<IService*>& NoServices();
};

} // namespace Pelvane
