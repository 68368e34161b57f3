/*
 * Keeps the reward definitions read from the provider's configuration and stands between the game
 * and the bridge. Game calls to refresh, redeem or report pass down to the bridge, while the Call
 * methods carry deals and answers up to the callbacks the game has set. Initialise fills the
 * definitions, and until then each lookup gives an empty one.
 */
#include "Providers/Offers/RewardService_LocationOffers.h"

#include "Core/Log.h"
#include "Providers/Offers/LocationOffersBridge.h"
#include "Providers/Offers/Provider_LocationOffers.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Framework/ServiceManagerConfig.h"

#include <cstdlib>

namespace Pelvane
{

RewardService_LocationOffers::RewardService_LocationOffers(ServiceManager& serviceManager,
                                                           LocationOffersBridge& offersBridge)
    : manager(serviceManager), bridge(offersBridge)
{
}

const AsciiString& RewardService_LocationOffers::GetProviderName() const
{
    static const AsciiString name(Provider_LocationOffers::kName);
    return name;
}

bool RewardService_LocationOffers::Initialise()
{
    ServiceManagerConfig* config = manager.GetConfig();
    TiXmlElement* section =
        config != nullptr ? config->GetServiceConfig(Provider_LocationOffers::kName, "IRewardService") : nullptr;
    if (section == nullptr)
    {
        PELVANE_LOG_INFO("Offers: off (no IRewardService section for %s)", Provider_LocationOffers::kName);
        return false;
    }
    // Cleared only once the section is found, so a failed call keeps the earlier definitions. A
    // successful repeat reads the file afresh and loses amounts set through SetRewardAmount.
    definitions.clear();
    for (TiXmlElement* reward = section->FirstChildElement("reward"); reward != nullptr;
         reward = reward->NextSiblingElement("reward"))
    {
        const char* id = reward->Attribute("id");
        // Without an id there is no key to store the reward under. Other missing attributes are
        // tolerated and become empty text or 0.
        if (id == nullptr)
            continue;
        const char* type = reward->Attribute("type");
        const char* typeId = reward->Attribute("typeId");
        const char* amount = reward->Attribute("defaultAmount");
        RewardDefinition definition;
        definition.id = id;
        definition.type = type != nullptr ? type : "";
        definition.typeId = typeId != nullptr ? typeId : "";
        // atoi reads leading digits only: "50" gives 50, "12x" gives 12 and "abc" gives 0, with no
        // error told.
        definition.amount = amount != nullptr ? std::atoi(amount) : 0;
        definitions[definition.id] = definition;
    }
    return true;
}

void RewardService_LocationOffers::RefreshDeals()
{
    bridge.RefreshDeals();
}

bool RewardService_LocationOffers::RedeemReward()
{
    return bridge.RedeemReward();
}

void RewardService_LocationOffers::RedeemOffer()
{
    bridge.RedeemOffer();
}

void RewardService_LocationOffers::ReportDealPresented(const AsciiString& memo)
{
    bridge.ReportDealPresented(memo.CStr());
}

RewardDefinition RewardService_LocationOffers::GetRewardDefinition(const std::string& id)
{
    const auto found = definitions.find(id);
    // The caller gets a copy, so changing it does not touch the stored definition. An unknown id
    // gives a default one and is not added to the map.
    return found != definitions.end() ? found->second : RewardDefinition();
}

RewardDefinition RewardService_LocationOffers::GetRewardDefinition(int id)
{
    // Ids are compared as text: 7 finds "7" but not "07".
    return GetRewardDefinition(std::to_string(id));
}

void RewardService_LocationOffers::SetRewardAmount(const std::string& id, int amount)
{
    const auto found = definitions.find(id);
    // An unknown id is ignored and creates no definition. The amount is stored as given, with no
    // range check.
    if (found != definitions.end())
        found->second.amount = amount;
}

void RewardService_LocationOffers::CallRewardAvailable(const RewardData& record) const
{
    // The game may not have set this callback, and an empty one must not be called.
    if (!rewardAvailable.IsEmpty())
        rewardAvailable.Call(record);
}

void RewardService_LocationOffers::CallDealNearby(const RewardData& record) const
{
    if (!dealNearby.IsEmpty())
        dealNearby.Call(record);
}

void RewardService_LocationOffers::CallRedeemAnswered(const RewardData& record, bool confirmed) const
{
    if (!redeemAnswered.IsEmpty())
        redeemAnswered.Call(record, confirmed);
}

} // namespace Pelvane
