// The reward-list network's rewarded videos: the rewards of its
// configuration ("rewards", each child with "id", "name", "amount"), one of
// them drawn at random at start and after each video. The drawn reward's id
// is the slot a video is asked of, and an earned video pays its name and
// amount. Without a reward nothing is drawn and no video is ever offered.
#pragma once

#include "Providers/Rewards/RewardVideoService.h"

#include <vector>

namespace Pelvane
{

class RewardedAdvertisingService_RewardList : public RewardVideoService
{
public:
    struct Reward
    {
        std::string id;
        std::string name;
        int amount = 0;
    };

    explicit RewardedAdvertisingService_RewardList(HttpClient* client = nullptr,
                                                   std::unique_ptr<TollamerDownloadManager> downloads = nullptr);

    // Reads the section's rewards (an entry without an id, a name or a whole
    // amount is skipped, logged) and draws one.
    void Configure(const TiXmlElement* section);
    // The first reward of that name takes the amount (within 1..reward_max).
    void SetRewardAmount(const AsciiString& rewardName, int amount) override;

    const std::vector<Reward>& GetRewards() const { return rewards; }
    // The drawn reward's index; -1 without rewards.
    int GetCurrentIndex() const { return current; }

protected:
    std::string CurrentSlot() override;
    bool ChooseReward(const Json::Value& reply, std::string& reward, int& amount) override;
    void OnVideoEnded() override { Draw(); }

private:
    void Draw();

    std::vector<Reward> rewards;
    int current = -1;
};

} // namespace Pelvane
