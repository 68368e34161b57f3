// The location offers' reward service ("IRewardService"): the reward
// definitions of the provider's file, the callbacks that hand a deal's
// reward to the game, and redeeming through the bridge.
//
// The file's "IRewardService" section holds "reward" children with "id",
// "type", "typeId" and "defaultAmount"; a child without "id" is skipped and
// a later id replaces an earlier one. The game may change amounts later
// (SetRewardAmount); what it may pay is its own rule.
#pragma once

#include "Services/Interfaces/RewardService.h"

#include <map>
#include <string>

namespace Pelvane
{

class LocationOffersBridge;
class ServiceManager;

class RewardService_LocationOffers : public IRewardService
{
public:
    RewardService_LocationOffers(ServiceManager& manager, LocationOffersBridge& bridge);

    // Reads the definitions; false without the provider's section.
    bool Initialise() override;
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override;
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }

    void SetRewardAvailableCallback(const RewardCallback& callback) override { rewardAvailable = callback; }
    void RefreshDeals() override;
    void SetRedeemAnsweredCallback(const RedeemCallback& callback) override { redeemAnswered = callback; }
    void SetDealNearbyCallback(const RewardCallback& callback) override { dealNearby = callback; }
    bool RedeemReward() override;
    void RedeemOffer() override;
    void ReportDealPresented(const AsciiString& memo) override;

    RewardDefinition GetRewardDefinition(const std::string& id) override;
    RewardDefinition GetRewardDefinition(int id) override;
    void SetRewardAmount(const std::string& id, int amount) override;

    // The bridge's calls: an empty callback is not called.
    void CallRewardAvailable(const RewardData& record) const;
    void CallDealNearby(const RewardData& record) const;
    void CallRedeemAnswered(const RewardData& record, bool confirmed) const;

    const std::map<std::string, RewardDefinition>& GetDefinitions() const { return definitions; }

private:
    ServiceManager& manager;
    LocationOffersBridge& bridge;
    std::map<std::string, RewardDefinition> definitions;
    RewardCallback rewardAvailable;
    RedeemCallback redeemAnswered;
    RewardCallback dealNearby;
};

} // namespace Pelvane
