/*
 * Hands the section's reward spaces to the shared offer reader, which draws the space to ask for
 * and the reward it pays.
 */
#include "Providers/Rewards/RewardedAdvertisingService_RewardSpaces.h"

#include "Providers/Rewards/RewardNetworkBridge.h"

namespace Pelvane
{

RewardedAdvertisingService_RewardSpaces::RewardedAdvertisingService_RewardSpaces(
    HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : DrawnRewardVideoService("Provider_RewardSpaces", "reward_spaces", RewardSpacesBridge::Get(), client,
                              std::move(downloads))
{
}

void RewardedAdvertisingService_RewardSpaces::Configure(const TiXmlElement* section)
{
    // Naming the element here and for the siblings passes over other children of the section; a
    // null section empties the offers.
    ReadOffers(section != nullptr ? section->FirstChildElement("rewardedAdSpace") : nullptr, "rewardedAdSpace",
               {"spaceId", "rewardName", "rewardAmount"}, "a reward space lacking its id, reward or amount is skipped");
}

} // namespace Pelvane
