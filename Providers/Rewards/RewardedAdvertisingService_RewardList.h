// The reward-list network's rewarded videos: the rewards of its
// configuration ("rewards", each child with "id", "name", "amount"), drawn
// as DrawnRewardVideoService draws its offers: the id is the slot, the name
// and amount what an earned video pays.
#pragma once

#include "Providers/Rewards/RewardVideoService.h"

namespace Pelvane
{

class RewardedAdvertisingService_RewardList : public DrawnRewardVideoService
{
public:
    explicit RewardedAdvertisingService_RewardList(HttpClient* client = nullptr,
                                                   std::unique_ptr<TollamerDownloadManager> downloads = nullptr);

    // Reads the section's rewards (an entry without an id, a name or a whole
    // amount is skipped, logged) and draws one.
    void Configure(const TiXmlElement* section);
};

} // namespace Pelvane
