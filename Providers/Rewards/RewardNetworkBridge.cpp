/*
 * Routes the close of a rewarded video to the service its network's bridge remembers at that
 * moment.
 */
#include "Providers/Rewards/RewardNetworkBridge.h"

#include "Providers/Rewards/RewardVideoService.h"

namespace Pelvane
{

void RewardNetworkBridge::Forget(const RewardVideoService* service)
{
    // A service that goes after another has started must not clear the newer one.
    if (current == service)
        current = nullptr;
}

AdScreen::Closed RewardNetworkBridge::MakeClosedHandler(uint64_t play)
{
    // Looks the service up at the close, not now; the play number goes along so the service can
    // match it.
    return [this, play](const AdScreen::Outcome& outcome) {
        if (current != nullptr)
            current->OnVideoClosed(play, outcome.watched, outcome.secondsShown);
    };
}

RewardListBridge& RewardListBridge::Get()
{
    static RewardListBridge bridge;
    return bridge;
}

RewardZonesBridge& RewardZonesBridge::Get()
{
    static RewardZonesBridge bridge;
    return bridge;
}

RewardSpacesBridge& RewardSpacesBridge::Get()
{
    static RewardSpacesBridge bridge;
    return bridge;
}

} // namespace Pelvane
