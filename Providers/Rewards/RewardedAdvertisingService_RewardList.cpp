#include "Providers/Rewards/RewardedAdvertisingService_RewardList.h"

#include "Core/Log.h"
#include "Core/RandomGenerator.h"
#include "Providers/Rewards/RewardNetworkBridge.h"

namespace Pelvane
{

RewardedAdvertisingService_RewardList::RewardedAdvertisingService_RewardList(
    HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : RewardVideoService("Provider_RewardList", "reward_list", RewardListBridge::Get(), client, std::move(downloads))
{
}

void RewardedAdvertisingService_RewardList::Configure(const TiXmlElement* section)
{
    rewards.clear();
    const TiXmlElement* list = section != nullptr ? section->FirstChildElement("rewards") : nullptr;
    for (const TiXmlElement* child = list != nullptr ? list->FirstChildElement() : nullptr; child != nullptr;
         child = child->NextSiblingElement())
    {
        Reward reward;
        reward.id = ReadText(child, "id");
        reward.name = ReadText(child, "name");
        if (reward.id.empty() || reward.name.empty() || !ReadWhole(child, "amount", reward.amount))
        {
            PELVANE_LOG_WARNING("Rewards (%s): a reward without an id, a name or a whole amount is skipped",
                                GetRole().c_str());
            continue;
        }
        rewards.push_back(reward);
    }
    Draw();
}

void RewardedAdvertisingService_RewardList::Draw()
{
    // No reward, nothing to draw from.
    current = rewards.empty() ? -1 : static_cast<int>(RandomGenerator::Global().Next() % rewards.size());
}

void RewardedAdvertisingService_RewardList::SetRewardAmount(const AsciiString& rewardName, int amount)
{
    for (Reward& reward : rewards)
    {
        if (reward.name == rewardName.CStr())
        {
            if (IsAllowedAmount(rewardName, amount))
                reward.amount = amount;
            return;
        }
    }
}

std::string RewardedAdvertisingService_RewardList::CurrentSlot()
{
    return current >= 0 ? rewards[static_cast<size_t>(current)].id : std::string();
}

bool RewardedAdvertisingService_RewardList::ChooseReward(const Json::Value&, std::string& reward, int& amount)
{
    if (current < 0)
        return false;
    reward = rewards[static_cast<size_t>(current)].name;
    amount = rewards[static_cast<size_t>(current)].amount;
    return true;
}

} // namespace Pelvane
