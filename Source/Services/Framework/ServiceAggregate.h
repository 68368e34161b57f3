// The member bookkeeping every service aggregate shares.
//
// An aggregate is an IService of its interface whose members are the
// registered services of that interface, in registration order (not owned).
// It starts disabled and online and is never enabled: its own flags play no
// part in forwarding. Calls are passed to the enabled members over a snapshot
// of the member list, so a member added or removed during a call (a callback
// that makes a provider drop its service) changes nothing of the walk in
// progress: a removed member is not called any more, an added one not yet.
//
// Interface is the service interface (IAnalyticsService), AggregateInterface
// the aggregate's interface over it (IAnalyticsServiceAggregate, which
// provides the static GetServiceName).
#pragma once

#include "Core/Memory/MicroBuffer.h"
#include "Services/Framework/IService.h"

#include <algorithm>
#include <vector>

namespace Pelvane
{

template <typename Interface, typename AggregateInterface = Interface>
class ServiceAggregate : public AggregateInterface
{
public:
    bool Initialise() override { return true; }
    void Update() override
    {
        ForEachEnabled([](Interface& member) { member.Update(); });
    }
    const AsciiString& GetLogData() const override { return IService::EmptyText(); }
    const AsciiString& GetProviderName() const override { return IService::EmptyText(); }
    const AsciiString& GetCustomName() const override { return IService::EmptyText(); }

    int GetServiceCount() const override { return static_cast<int>(members.size()); }
    IService* GetService(int index) const override
    {
        if (index < 0 || index >= GetServiceCount())
        {
            return nullptr;
        }
        return members[static_cast<size_t>(index)];
    }
    const std::vector<IService*>& GetServices() const override { return members; }

    // Member changes, for ServiceManagerBackend.
    bool HasMember(const IService* service) const
    {
        return std::find(members.begin(), members.end(), service) != members.end();
    }
    void AddMember(IService* service) { members.push_back(service); }
    void RemoveMember(const IService* service)
    {
        const auto found = std::find(members.begin(), members.end(), service);
        if (found != members.end())
        {
            members.erase(found);
        }
    }

protected:
    // Calls f for each member whose IsEnabled answers true, in member order,
    // over a snapshot of the members (see the file comment).
    template <typename F>
    void ForEachEnabled(F&& f) const
    {
        const MicroBuffer<IService*, 16> snapshot(members);
        for (IService* member : snapshot)
        {
            if (HasMember(member) && member->IsEnabled())
            {
                f(*static_cast<Interface*>(member));
            }
        }
    }

    // Calls f for each member, enabled or not, until it answers true; the
    // answer. Queries combine this way.
    template <typename F>
    bool AnyMember(F&& f) const
    {
        const MicroBuffer<IService*, 16> snapshot(members);
        for (IService* member : snapshot)
        {
            if (HasMember(member) && f(*static_cast<Interface*>(member)))
            {
                return true;
            }
        }
        return false;
    }

    std::vector<IService*> members;
};

} // namespace Pelvane
