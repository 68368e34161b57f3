/*
 * Holds the lookups in flight and steps them. Query gives a copy of the message to a
 * heap-allocated DnsQuery and keeps that only if Start succeeded; Update then steps each one, with
 * a single clock reading per pass, until it is done. The resolver must be set before Query is
 * called, since a query connects as it starts.
 */
#include "Network/DnsClient.h"

#include "Core/Log.h"
#include "IO/Documents/Settings.h"

#include <arpa/inet.h>

#include <cstring>
#include <ctime>

namespace Pelvane
{

DnsClient& DnsClient::GetInstance()
{
    static DnsClient instance;
    // This initialiser runs once, so the settings are read on the first call only; after a
    // failure, SetResolver or ConfigureFromSettings can still supply a resolver.
    static const bool configured = instance.ConfigureFromSettings();
    (void)configured;
    return instance;
}

DnsClient::DnsClient() : timeoutMs(kDefaultTimeoutMs), clock(&MonotonicMilliseconds)
{
    std::memset(&resolver, 0, sizeof(resolver));
}

bool DnsClient::ConfigureFromSettings()
{
    const Settings& settings = Settings::GetInstance();
    const AsciiString address = settings.GetString(kResolverAddressSetting);
    if (address.IsEmpty())
    {
        PELVANE_LOG_ERROR("DNS: no resolver is set (%s)", kResolverAddressSetting);
        return false;
    }
    const int64_t port = settings.GetInt(kResolverPortSetting, kDefaultResolverPort);
    // Checked in 64 bits, before the narrowing cast below would turn 70000 into port 4464.
    if (port <= 0 || port > 0xFFFF)
    {
        PELVANE_LOG_ERROR("DNS: the setting %s is not a port", kResolverPortSetting);
        return false;
    }
    return SetResolver(address.CStr(), static_cast<uint16_t>(port));
}

DnsClient::~DnsClient() = default;

uint64_t DnsClient::MonotonicMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

bool DnsClient::SetResolver(const char* address, uint16_t port)
{
    in_addr parsed = {};
    if (address == nullptr || inet_pton(AF_INET, address, &parsed) != 1)
    {
        PELVANE_LOG_ERROR("DNS: resolver address \"%s\" is not an IPv4 address", address != nullptr ? address : "");
        return false;
    }
    resolver.sin_family = AF_INET;
    resolver.sin_addr = parsed;
    resolver.sin_port = htons(port);
    hasResolver = true;
    return true;
}

void DnsClient::SetClock(Clock newClock)
{
    clock = newClock != nullptr ? newClock : &MonotonicMilliseconds;
}

void DnsClient::Query(const DnsMessage& message, const DnsCompletion& completion)
{
    if (!hasResolver)
    {
        PELVANE_LOG_WARNING("DNS: query %u not sent: no resolver is set", static_cast<unsigned>(message.id));
        DnsMessage none(message);
        none.Clear();
        completion.Call(&none);
        return;
    }
    std::unique_ptr<DnsQuery> query = std::make_unique<DnsQuery>(message, completion);
    // On false the completion has already run inside Start, and the query is destroyed on return.
    if (query->Start(resolver, clock(), timeoutMs))
    {
        queries.push_back(std::move(query));
    }
}

void DnsClient::Update()
{
    const uint64_t now = clock();
    size_t i = 0;
    while (i < queries.size())
    {
        // A completion run by Step may call Query and make the vector grow; the DnsQuery itself
        // stays put on the heap, and queries[i] is looked up afresh below.
        queries[i]->Step(now);
        if (queries[i]->GetState() == DnsQuery::StateDone)
        {
            // The last query takes the finished one's place and is stepped
            // in this same pass.
            queries[i] = std::move(queries.back());
            // When i is the last index, the move above is a self-move, which leaves the pointer as
            // it was, and this destroys the finished query.
            queries.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

} // namespace Pelvane
