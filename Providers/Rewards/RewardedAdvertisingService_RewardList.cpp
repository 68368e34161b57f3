/*
 * Hands the children of the section's "rewards" element to the shared offer reader, which draws
 * the reward to ask for and to pay.
 */
#include "Providers/Rewards/RewardedAdvertisingService_RewardList.h"

#include "Providers/Rewards/RewardNetworkBridge.h"

namespace Pelvane
{

RewardedAdvertisingService_RewardList::RewardedAdvertisingService_RewardList(
    HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : DrawnRewardVideoService("Provider_RewardList", "reward_list", RewardListBridge::Get(), client,
                              std::move(downloads))
{
}

void RewardedAdvertisingService_RewardList::Configure(const TiXmlElement* section)
{
    const TiXmlElement* list = section != nullptr ? section->FirstChildElement("rewards") : nullptr;
    // The null element name accepts children of any tag. Without a list the offers are emptied and
    // no slot is asked.
    ReadOffers(list != nullptr ? list->FirstChildElement() : nullptr, nullptr, {"id", "name", "amount"},
               "a reward without an id, a name or a whole amount is skipped");
}

} // namespace Pelvane
