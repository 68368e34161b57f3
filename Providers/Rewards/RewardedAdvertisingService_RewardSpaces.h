// The reward-spaces network's rewarded videos: the reward spaces of its
// configuration ("rewardedAdSpace", repeated: "spaceId", "rewardName",
// "rewardAmount"; an element lacking one of them is skipped), drawn as
// DrawnRewardVideoService draws its offers: the space is the slot, and an
// earned video pays its reward.
#pragma once

#include "Providers/Rewards/RewardVideoService.h"

namespace Pelvane
{

class RewardedAdvertisingService_RewardSpaces : public DrawnRewardVideoService
{
public:
    explicit RewardedAdvertisingService_RewardSpaces(HttpClient* client = nullptr,
                                                     std::unique_ptr<TollamerDownloadManager> downloads = nullptr);

    void Configure(const TiXmlElement* section);
};

} // namespace Pelvane
