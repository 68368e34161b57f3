// Whether the internet can be reached, and over which kind of link.
//
// This platform has no reachability service, so the flags are worked out
// from the routing table: a default route through an interface that is up
// counts as reachable over Wi-Fi or another non-cellular link. Changes are
// noticed through a routing-socket subscription that is drained, without
// waiting, whenever the cached status is asked for. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Pelvane
{

enum NetworkStatus
{
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

// The cached status of the process-wide internet reachability object,
// created on first use; it changes only when the link changes.
int GetNetworkStatus();

class Reachability
{
public:
    static constexpr uint32_t kFlagTransientConnection = 0x1;
    static constexpr uint32_t kFlagReachable = 0x2;
    static constexpr uint32_t kFlagConnectionRequired = 0x4;
    static constexpr uint32_t kFlagConnectionOnTraffic = 0x8;
    static constexpr uint32_t kFlagInterventionRequired = 0x10;
    static constexpr uint32_t kFlagConnectionOnDemand = 0x20;
    static constexpr uint32_t kFlagIsLocalAddress = 0x10000;
    static constexpr uint32_t kFlagIsDirect = 0x20000;
    static constexpr uint32_t kFlagIsWWAN = 0x40000;

    // Reads the current flags of the internet (false) or local-link (true)
    // object. Tests install their own; null restores the system's.
    using FlagsSource = uint32_t (*)(bool localWiFi);
    static void SetFlagsSource(FlagsSource source);
    // The routing table read by the system's flags source.
    static void SetRouteTablePath(const char* path);

    static Reachability* ReachabilityForInternetConnection();
    static Reachability* ReachabilityForLocalWiFi();

    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Subscribes to link and route changes; false when that is not possible.
    bool StartNotifier();
    void StopNotifier();
    // Drains pending change notices without waiting; on any, the cached
    // status is read again.
    void PollNotifier();

    int CurrentReachabilityStatus() const;
    bool ConnectionRequired() const;
    int CurrentCachedReachabilityStatus() const { return currentStatus; }
    // The change notification: caches the current status.
    void ReachabilityChanged();

    static int NetworkStatusForFlags(uint32_t flags);
    static int LocalWiFiStatusForFlags(uint32_t flags);

    // The flags the routing table (the text of the route file) gives;
    // isUp answers whether an interface is up.
    static uint32_t FlagsFromRouteTable(const std::string& table, bool localWiFi, bool (*isUp)(const char* name));

private:
    explicit Reachability(bool localWiFi);
    uint32_t ReadFlags() const;

    bool localWiFiRef;
    int currentStatus;
    int notifier;
};

} // namespace Pelvane
