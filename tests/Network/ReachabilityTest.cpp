/*
 * Tests how network state becomes a status in three steps: a route table is turned into flags,
 * flags are mapped to a status, and the status is cached until a change is announced. The first
 * two are checked as plain functions on literal input. The caching test replaces the flags source
 * with one it controls. That source and the route table path are static settings, so each test
 * that changes one sets it back at its end.
 */
#include "Network/Reachability.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Pelvane
{
namespace
{

TEST(Reachability, FlagsMapToStatus)
{
    const struct
    {
        uint32_t flags;
        int internet;
    } cases[] = {
        {0x2, ReachableViaWiFi},
        {0x40002, ReachableViaWWAN},
        {0x6, NotReachable},
        {0x2E, ReachableViaWiFi}, // connection required, but made on traffic or demand
        {0x3E, NotReachable},     // ... unless someone must intervene
        {0x0, NotReachable},
        {0x7FFFD, NotReachable}, // everything but the reachable bit
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Reachability::NetworkStatusForFlags(c.flags), c.internet) << std::hex << c.flags;
    }
    // The local question needs both bits; neither 0x2 nor 0x20000 is enough alone.
    EXPECT_EQ(Reachability::LocalWiFiStatusForFlags(0x20002), ReachableViaWiFi);
    EXPECT_EQ(Reachability::LocalWiFiStatusForFlags(0x2), NotReachable);
    EXPECT_EQ(Reachability::LocalWiFiStatusForFlags(0x20000), NotReachable);
}

bool OnlyEth0IsUp(const char* name)
{
    return std::string(name) == "eth0";
}

TEST(Reachability, RouteTableGivesFlags)
{
    const std::string title = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Rows follow the Linux route table, with numbers in hex. A destination and mask of zero make
    // a default route, and bit 1 of the flags says the route is up, which 0002 in defaultDown
    // lacks.
    const std::string defaultViaEth0 = "eth0\t00000000\t010011AC\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string subnetOnEth0 = "eth0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n";
    const std::string defaultViaWlan = "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string defaultDown = "eth0\t00000000\t010011AC\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";

    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + defaultViaEth0, false, &OnlyEth0IsUp), Reachability::kFlagReachable);
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + subnetOnEth0, false, &OnlyEth0IsUp), 0u);
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + defaultViaWlan, false, &OnlyEth0IsUp), 0u); // interface down
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + defaultDown, false, &OnlyEth0IsUp), 0u);
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title, false, &OnlyEth0IsUp), 0u);
    // A line that cannot be parsed is skipped, and the rows after it still count.
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + "garbage line\n" + defaultViaEth0, false, &OnlyEth0IsUp),
              Reachability::kFlagReachable);
    // The same row gave 0 above: a subnet route answers the local question, asked with true, but
    // does not lead to the internet.
    EXPECT_EQ(Reachability::FlagsFromRouteTable(title + subnetOnEth0, true, &OnlyEth0IsUp),
              Reachability::kFlagReachable | Reachability::kFlagIsDirect);
}

uint32_t testFlags = 0;
uint32_t TestFlags(bool)
{
    return testFlags;
}

TEST(Reachability, StatusIsCachedUntilAChangeNotice)
{
    Reachability::SetFlagsSource(&TestFlags);
    testFlags = Reachability::kFlagReachable;
    const int first = GetNetworkStatus();
    EXPECT_EQ(first, ReachableViaWiFi);

    testFlags = 0;
    // The source already says 0, so the old answer can come only from the cache.
    EXPECT_EQ(GetNetworkStatus(), ReachableViaWiFi); // no change notice yet

    std::unique_ptr<Reachability> watcher(Reachability::ReachabilityForInternetConnection());
    EXPECT_EQ(watcher->CurrentReachabilityStatus(), NotReachable); // a fresh reading
    EXPECT_EQ(watcher->CurrentCachedReachabilityStatus(), NotReachable);
    testFlags = Reachability::kFlagReachable | Reachability::kFlagIsWWAN;
    EXPECT_EQ(watcher->CurrentCachedReachabilityStatus(), NotReachable);
    // Stands for the change notice: the cached status moves to WWAN here, although the flags
    // changed earlier.
    watcher->ReachabilityChanged();
    EXPECT_EQ(watcher->CurrentCachedReachabilityStatus(), ReachableViaWWAN);

    testFlags = Reachability::kFlagReachable | Reachability::kFlagConnectionRequired;
    // Sees the new flags without a notice, so it asks the source and not the cache.
    EXPECT_TRUE(watcher->ConnectionRequired());
    Reachability::SetFlagsSource(nullptr);
}

TEST(Reachability, SystemSourceReadsTheConfiguredRouteTable)
{
    Reachability::SetRouteTablePath("/nonexistent/route");
    std::unique_ptr<Reachability> internet(Reachability::ReachabilityForInternetConnection());
    // A route table that cannot be opened counts as no network, not as an error.
    EXPECT_EQ(internet->CurrentReachabilityStatus(), NotReachable);
    Reachability::SetRouteTablePath(nullptr);
}

} // namespace
} // namespace Pelvane
