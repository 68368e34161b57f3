#include "Providers/Rewards/RewardedAdvertisingService_RewardSpaces.h"

#include "Core/Log.h"
#include "Core/RandomGenerator.h"
#include "Providers/Rewards/RewardNetworkBridge.h"

namespace Pelvane
{

RewardedAdvertisingService_RewardSpaces::RewardedAdvertisingService_RewardSpaces(
    HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : RewardVideoService("Provider_RewardSpaces", "reward_spaces", RewardSpacesBridge::Get(), client,
                         std::move(downloads))
{
}

void RewardedAdvertisingService_RewardSpaces::Configure(const TiXmlElement* section)
{
    spaces.clear();
    for (const TiXmlElement* child = section != nullptr ? section->FirstChildElement("rewardedAdSpace") : nullptr;
         child != nullptr; child = child->NextSiblingElement("rewardedAdSpace"))
    {
        Space space{ReadText(child, "spaceId"), ReadText(child, "rewardName"), 0};
        if (space.spaceId.empty() || space.rewardName.empty() || !ReadWhole(child, "rewardAmount", space.rewardAmount))
        {
            PELVANE_LOG_WARNING("Rewards (%s): a reward space lacking its id, reward or amount is skipped",
                                GetRole().c_str());
            continue;
        }
        spaces.push_back(space);
    }
    Draw();
}

void RewardedAdvertisingService_RewardSpaces::Draw()
{
    current = spaces.empty() ? -1 : static_cast<int>(RandomGenerator::Global().Next() % spaces.size());
}

void RewardedAdvertisingService_RewardSpaces::SetRewardAmount(const AsciiString& rewardName, int amount)
{
    for (Space& space : spaces)
    {
        if (space.rewardName == rewardName.CStr())
        {
            if (IsAllowedAmount(rewardName, amount))
                space.rewardAmount = amount;
            return;
        }
    }
}

std::string RewardedAdvertisingService_RewardSpaces::CurrentSlot()
{
    return current >= 0 ? spaces[static_cast<size_t>(current)].spaceId : std::string();
}

bool RewardedAdvertisingService_RewardSpaces::ChooseReward(const Json::Value&, std::string& reward, int& amount)
{
    if (current < 0)
        return false;
    reward = spaces[static_cast<size_t>(current)].rewardName;
    amount = spaces[static_cast<size_t>(current)].rewardAmount;
    return true;
}

} // namespace Pelvane
