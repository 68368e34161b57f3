/*
 * Derives the network status from the kernel's IPv4 route table. SystemFlags reads the table and
 * FlagsFromRouteTable reduces it to flags, which the two status functions map to a result. A
 * netlink socket serves purely as a signal: when PollNotifier finds a notice waiting, the flags
 * are read again and the cached status is replaced. The source of the flags and the path of the
 * table can both be exchanged.
 */
#include "Network/Reachability.h"

#include "Core/Log.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Pelvane
{

namespace
{

constexpr uint32_t kRouteUp = 0x1;
constexpr uint32_t kRouteGateway = 0x2;

// A static inside a function exists from its first use, whatever the order of initialisation
// elsewhere; the reference lets SetRouteTablePath replace it.
std::string& RouteTablePath()
{
    static std::string path = "/proc/net/route";
    return path;
}

bool InterfaceIsUp(const char* name)
{
    // The socket carries no traffic; the ioctl merely needs one to address the interface by name.
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
    {
        return false;
    }
    ifreq request = {};
    // One byte short of the field, which was zeroed above, so the name stays terminated even when
    // it is cut.
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    // IFF_UP says the interface is switched on, IFF_RUNNING that it is operational; an enabled
    // port with its cable out has the first without the second.
    const bool up = ioctl(probe, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0 &&
                    (request.ifr_flags & IFF_RUNNING) != 0;
    close(probe);
    return up;
}

uint32_t SystemFlags(bool localWiFi)
{
    std::ifstream file(RouteTablePath());
    if (!file)
    {
        PELVANE_LOG_WARNING("Reachability: cannot read %s", RouteTablePath().c_str());
        // No flags, which both mappings turn into NotReachable.
        return 0;
    }
    std::stringstream text;
    text << file.rdbuf();
    return Reachability::FlagsFromRouteTable(text.str(), localWiFi, &InterfaceIsUp);
}

Reachability::FlagsSource& CurrentFlagsSource()
{
    static Reachability::FlagsSource source = &SystemFlags;
    return source;
}

bool ParseHex(const std::string& text, uint32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, 16);
    // The whole text has to be a number that fits 32 bits: "0003" gives 3, while "00g1" stops
    // early and is refused.
    return result.ec == std::errc() && result.ptr == end;
}

// A letter stands for a set flag and a dash for a clear one, so a status with only kFlagReachable
// shows as "-R -------".
void LogFlags(uint32_t flags, const char* mapping)
{
    auto bit = [flags](uint32_t mask, char letter) { return (flags & mask) != 0 ? letter : '-'; };
    PELVANE_LOG_INFO("Reachability Flag Status: %c%c %c%c%c%c%c%c%c %s", bit(Reachability::kFlagIsWWAN, 'W'),
                     bit(Reachability::kFlagReachable, 'R'), bit(Reachability::kFlagTransientConnection, 't'),
                     bit(Reachability::kFlagConnectionRequired, 'c'), bit(Reachability::kFlagConnectionOnTraffic, 'C'),
                     bit(Reachability::kFlagInterventionRequired, 'i'), bit(Reachability::kFlagConnectionOnDemand, 'D'),
                     bit(Reachability::kFlagIsLocalAddress, 'l'), bit(Reachability::kFlagIsDirect, 'd'), mapping);
}

} // namespace

// The first call creates the one object, which is kept for the life of the process. Nothing here
// locks, so the calls have to come from one thread.
int GetNetworkStatus()
{
    static Reachability* internet = nullptr;
    if (internet == nullptr)
    {
        internet = Reachability::ReachabilityForInternetConnection();
        // Subscribing comes before the first read, so a change that falls between the two still
        // waits in the socket for the next poll.
        internet->StartNotifier();
        internet->ReachabilityChanged();
    }
    else
    {
        internet->PollNotifier();
    }
    return internet->CurrentCachedReachabilityStatus();
}

void Reachability::SetFlagsSource(FlagsSource source)
{
    CurrentFlagsSource() = source != nullptr ? source : &SystemFlags;
}

void Reachability::SetRouteTablePath(const char* path)
{
    RouteTablePath() = path != nullptr ? path : "/proc/net/route";
}

Reachability* Reachability::ReachabilityForInternetConnection()
{
    // The caller owns the new object; deleting it closes its socket.
    return new Reachability(false);
}

Reachability* Reachability::ReachabilityForLocalWiFi()
{
    return new Reachability(true);
}

// The status is NotReachable until ReachabilityChanged first runs, and a notifier of -1 means no
// socket is open.
Reachability::Reachability(bool localWiFi) : localWiFiRef(localWiFi), currentStatus(NotReachable), notifier(-1)
{
}

Reachability::~Reachability()
{
    StopNotifier();
}

bool Reachability::StartNotifier()
{
    if (notifier >= 0)
    {
        return true;
    }
    // Non-blocking, because PollNotifier reads until nothing is left and would otherwise stall its
    // caller.
    notifier = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (notifier < 0)
    {
        PELVANE_LOG_WARNING("Reachability: no change notices (%s)", std::strerror(errno));
        return false;
    }
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    // Links, IPv4 routes and IPv4 addresses: changes that can alter the route table or the state
    // of an interface.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_IFADDR;
    if (bind(notifier, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        PELVANE_LOG_WARNING("Reachability: no change notices (%s)", std::strerror(errno));
        // Called after the log line, since closing the socket could change errno.
        StopNotifier();
        return false;
    }
    return true;
}

void Reachability::StopNotifier()
{
    if (notifier >= 0)
    {
        close(notifier);
        notifier = -1;
    }
}

// Empties the socket without looking at what the notices say, so a burst of them costs a single
// new read of the flags. Without a socket the cached status stays as it is.
void Reachability::PollNotifier()
{
    if (notifier < 0)
    {
        return;
    }
    bool changed = false;
    char buffer[8192];
    for (;;)
    {
        const ssize_t n = recv(notifier, buffer, sizeof(buffer), 0);
        if (n > 0 || (n < 0 && errno == ENOBUFS))
        {
            changed = true; // an overflow means notices were lost: read again
            continue;
        }
        // Usually reached when the queue is empty; other errors end the loop too.
        break;
    }
    if (changed)
    {
        ReachabilityChanged();
    }
}

uint32_t Reachability::ReadFlags() const
{
    return CurrentFlagsSource()(localWiFiRef);
}

// Reads the flags anew on each call and leaves the cached status alone; ReachabilityChanged is
// what stores the result.
int Reachability::CurrentReachabilityStatus() const
{
    const uint32_t flags = ReadFlags();
    return localWiFiRef ? LocalWiFiStatusForFlags(flags) : NetworkStatusForFlags(flags);
}

bool Reachability::ConnectionRequired() const
{
    return (ReadFlags() & kFlagConnectionRequired) != 0;
}

void Reachability::ReachabilityChanged()
{
    currentStatus = CurrentReachabilityStatus();
}

int Reachability::NetworkStatusForFlags(uint32_t flags)
{
    LogFlags(flags, "networkStatusForFlags");
    if ((flags & kFlagReachable) == 0)
    {
        return NotReachable;
    }
    // Tested before the connection flags, so a reachable mobile link counts even when a connection
    // is still required.
    if ((flags & kFlagIsWWAN) != 0)
    {
        return ReachableViaWWAN;
    }
    if ((flags & kFlagConnectionRequired) == 0)
    {
        return ReachableViaWiFi;
    }
    // A connection still to be made counts if it comes up by itself: reachable, required and on
    // demand gives ReachableViaWiFi, but with intervention required as well it gives NotReachable.
    if ((flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) != 0 &&
        (flags & kFlagInterventionRequired) == 0)
    {
        return ReachableViaWiFi;
    }
    return NotReachable;
}

int Reachability::LocalWiFiStatusForFlags(uint32_t flags)
{
    LogFlags(flags, "localWiFiStatusForFlags");
    const uint32_t wanted = kFlagReachable | kFlagIsDirect;
    return (flags & wanted) == wanted ? ReachableViaWiFi : NotReachable;
}

// The first row that qualifies decides. For the internet that is a default route, with destination
// and mask 00000000, such as one with flags 0003 (up, through a gateway). For local WiFi the same
// row fails on its gateway bit, while flags 0001 pass.
uint32_t Reachability::FlagsFromRouteTable(const std::string& table, bool localWiFi, bool (*isUp)(const char*))
{
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // column titles
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string name, destination, gateway, flagsText, refCount, use, metric, mask;
        // The columns are read in order to reach the mask. Rows with fewer than eight are skipped.
        if (!(fields >> name >> destination >> gateway >> flagsText >> refCount >> use >> metric >> mask))
        {
            continue;
        }
        uint32_t routeFlags = 0;
        uint32_t destinationValue = 0;
        uint32_t maskValue = 0;
        // Loopback is left out because it would otherwise pass for a directly attached network.
        if (!ParseHex(flagsText, routeFlags) || !ParseHex(destination, destinationValue) ||
            !ParseHex(mask, maskValue) || (routeFlags & kRouteUp) == 0 || name == "lo")
        {
            continue;
        }
        if (localWiFi)
        {
            // A directly attached network (no gateway) on a live interface.
            if ((routeFlags & kRouteGateway) == 0 && isUp(name.c_str()))
            {
                return kFlagReachable | kFlagIsDirect;
            }
        }
        else if (destinationValue == 0 && maskValue == 0 && isUp(name.c_str()))
        {
            // A zero destination alone is not enough, since a route with a non-zero mask covers
            // just part of the address space. The interface is checked last, so the ioctl is spent
            // only on rows that otherwise fit.
            return kFlagReachable;
        }
    }
    return 0;
}

} // namespace Pelvane
