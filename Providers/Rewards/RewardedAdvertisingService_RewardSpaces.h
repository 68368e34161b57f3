// The reward-spaces network's rewarded videos: the reward spaces of its
// configuration ("rewardedAdSpace", repeated: "spaceId", "rewardName",
// "rewardAmount"; an element lacking one of them is skipped), one of them
// drawn at random at start and after each video. The drawn space is the slot
// a video is asked of, and an earned video pays its reward. With no space no
// video is ever offered.
#pragma once

#include "Providers/Rewards/RewardVideoService.h"

#include <vector>

namespace Pelvane
{

class RewardedAdvertisingService_RewardSpaces : public RewardVideoService
{
public:
    struct Space
    {
        std::string spaceId;
        std::string rewardName;
        int rewardAmount = 0;
    };

    explicit RewardedAdvertisingService_RewardSpaces(HttpClient* client = nullptr,
                                                     std::unique_ptr<TollamerDownloadManager> downloads = nullptr);

    void Configure(const TiXmlElement* section);
    // The first space paying that reward takes the amount (1..reward_max).
    void SetRewardAmount(const AsciiString& rewardName, int amount) override;

    const std::vector<Space>& GetSpaces() const { return spaces; }

protected:
    std::string CurrentSlot() override;
    bool ChooseReward(const Json::Value& reply, std::string& reward, int& amount) override;
    void OnVideoEnded() override { Draw(); }

private:
    void Draw();

    std::vector<Space> spaces;
    int current = -1;
};

} // namespace Pelvane
