// The glue between a rewarded-video network's service and the ad screen its
// videos play in: one static bridge per network remembers the service that
// last started, and hands the screen's close to it, so that a video closed
// after its service went (a provider removed while the video was up) reaches
// nobody. Main thread only.
#pragma once

#include "Providers/Ads/AdScreen.h"

#include <cstdint>

namespace Pelvane
{

class RewardVideoService;

class RewardNetworkBridge
{
public:
    RewardNetworkBridge() = default;
    RewardNetworkBridge(const RewardNetworkBridge&) = delete;
    RewardNetworkBridge& operator=(const RewardNetworkBridge&) = delete;
    virtual ~RewardNetworkBridge() = default;

    // Remembers the service the screen's closes go to.
    void Start(RewardVideoService* service) { current = service; }
    // Forgets the service when it is the remembered one.
    void Forget(const RewardVideoService* service);
    RewardVideoService* GetService() const { return current; }

    // The ad screen's handler for play number play of the remembered service.
    AdScreen::Closed MakeClosedHandler(uint64_t play);

private:
    RewardVideoService* current = nullptr;
};

// The bridges of the three networks.
class RewardListBridge final : public RewardNetworkBridge
{
public:
    static RewardListBridge& Get();
};

class RewardZonesBridge final : public RewardNetworkBridge
{
public:
    static RewardZonesBridge& Get();
};

class RewardSpacesBridge final : public RewardNetworkBridge
{
public:
    static RewardSpacesBridge& Get();
};

} // namespace Pelvane
