/*
 * Rotates through configured zones and lets the network set the amount, provided that it names the
 * zone's own reward. CurrentSlot records the zone it hands out, and ChooseReward later matches the
 * reply against that same zone.
 */
#include "Providers/Rewards/RewardedAdvertisingService_RewardZones.h"

#include "Core/Log.h"
#include "Providers/Rewards/RewardNetworkBridge.h"

namespace Pelvane
{

RewardedAdvertisingService_RewardZones::RewardedAdvertisingService_RewardZones(
    HttpClient* client, std::unique_ptr<TollamerDownloadManager> downloads)
    : RewardVideoService("Provider_RewardZones", "reward_zones", RewardZonesBridge::Get(), client,
                         std::move(downloads))
{
}

void RewardedAdvertisingService_RewardZones::Configure(const TiXmlElement* section)
{
    zones.clear();
    for (const TiXmlElement* child = section != nullptr ? section->FirstChildElement("zoneId") : nullptr;
         child != nullptr; child = child->NextSiblingElement("zoneId"))
    {
        Zone zone{ReadText(child, "value"), ReadText(child, "reward")};
        if (zone.id.empty() || zone.reward.empty())
        {
            PELVANE_LOG_WARNING("Rewards (%s): a zone without a value or a reward is skipped", GetRole().c_str());
            continue;
        }
        zones.push_back(zone);
    }
}

std::string RewardedAdvertisingService_RewardZones::CurrentSlot()
{
    if (zones.empty())
        return std::string();
    // With three zones the turns 0, 1, 2, 3 ask zones 0, 1, 2 and 0 again.
    asked = turn++ % zones.size();
    return zones[asked].id;
}

bool RewardedAdvertisingService_RewardZones::ChooseReward(const Json::Value& reply, std::string& reward, int& amount)
{
    // The empty check protects the index, and the type checks protect the conversions. The
    // amount's range is left to the caller, which refuses anything outside 1..reward_max.
    if (zones.empty() || !reply["reward"].isString() || reply["reward"].asString() != zones[asked].reward ||
        !reply["amount"].isInt() || reply["amount"].isBool())
        return false;
    reward = zones[asked].reward;
    amount = reply["amount"].asInt();
    return true;
}

} // namespace Pelvane
