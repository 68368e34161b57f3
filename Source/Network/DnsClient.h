// The engine's DNS client: TXT and other lookups over TCP to one resolver,
// stepped from the frame update so that no call ever waits.
//
// Every query ends in exactly one completion, inside Update (or inside
// Query when its socket could not be made). A reply without answers means
// the lookup failed. Main thread only; a completion must not call Update.
#pragma once

#include "Network/DnsQuery.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{

class DnsClient
{
public:
    using Clock = uint64_t (*)(); // milliseconds, never going back

    // The settings naming the resolver. Without an address the client has no
    // resolver, and every query fails at once.
    static constexpr const char* kResolverAddressSetting = "dns_resolver_address";
    static constexpr const char* kResolverPortSetting = "dns_resolver_port";
    static constexpr uint16_t kDefaultResolverPort = 53; // the DNS protocol's port
    // Each phase (connect and send, the reply's length, the reply) gets this.
    static constexpr uint64_t kDefaultTimeoutMs = 4000;

    // The process-wide client, created on first use with the resolver the
    // settings name.
    static DnsClient& GetInstance();

    DnsClient();
    ~DnsClient();
    DnsClient(const DnsClient&) = delete;
    DnsClient& operator=(const DnsClient&) = delete;

    // The resolver's IPv4 address in dotted form and its TCP port. False,
    // and nothing changed, for an address that is not one.
    bool SetResolver(const char* address, uint16_t port);
    // Takes the resolver from the settings; false (logged) when they name
    // none or a bad one.
    bool ConfigureFromSettings();
    bool HasResolver() const { return hasResolver; }
    void SetTimeout(uint64_t milliseconds) { timeoutMs = milliseconds; }
    // Replaces the monotonic clock; null restores it.
    void SetClock(Clock newClock);

    // Starts a lookup of a copy of message.
    void Query(const DnsMessage& message, const DnsCompletion& completion);
    // Steps every query once and drops the finished ones.
    void Update();
    bool HasPending() const { return !queries.empty(); }

    static uint64_t MonotonicMilliseconds();

private:
    std::vector<std::unique_ptr<DnsQuery>> queries;
    sockaddr_in resolver;
    uint64_t timeoutMs;
    Clock clock;
    bool hasResolver = false;
};

} // namespace Pelvane
