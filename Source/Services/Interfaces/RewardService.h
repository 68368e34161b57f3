// The reward service interface and its aggregate: networks that grant
// rewards for sponsored offers (the location offers). Every call goes to the
// enabled members in member order.
//
// A network hands the game a deal's reward through the reward-available
// callback and tells of a deal near the player through the deal-nearby
// callback, each with the deal's RewardData. Redeeming asks the network: its
// word comes back later, through the redeem-answered callback, and only a
// confirmed redeem may be paid.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"
#include "Services/Interfaces/RewardData.h"

#include <string>

namespace Pelvane
{

class RewardServiceAggregate;

class IRewardService : public IService
{
public:
    using BaseAggregateType = RewardServiceAggregate;
    using RewardCallback = Delegate1<void, RewardData>;
    // (the current deal's reward, confirmed): the network's word on a redeem.
    using RedeemCallback = Delegate2<void, RewardData, bool>;

    // Told when a deal's reward is in reach (the deal becomes current).
    virtual void SetRewardAvailableCallback(const RewardCallback& callback) = 0;
    // Asks the network for its deals now rather than at its next poll.
    virtual void RefreshDeals() = 0;
    // Told of the network's answer to RedeemReward.
    virtual void SetRedeemAnsweredCallback(const RedeemCallback& callback) = 0;
    // Told when a deal is near the player.
    virtual void SetDealNearbyCallback(const RewardCallback& callback) = 0;
    // Asks the network to redeem the reward of the current deal; true when
    // the request went out (the answer comes through the redeem-answered
    // callback), false when there is no deal or no network to ask.
    virtual bool RedeemReward() = 0;
    // Redeems the offer of the current deal.
    virtual void RedeemOffer() = 0;
    // Tells the network that the player was shown the current deal.
    virtual void ReportDealPresented(const AsciiString& memo) = 0;

    // Members only (the aggregate does not carry them): the configured
    // reward of that id, all empty with amount 0 when there is none; the
    // numeric look-up formats the id in decimal.
    virtual RewardDefinition GetRewardDefinition(const std::string&) { return RewardDefinition(); }
    virtual RewardDefinition GetRewardDefinition(int id) { return GetRewardDefinition(std::to_string(id)); }
    // Sets the amount of that reward; nothing when there is none.
    virtual void SetRewardAmount(const std::string&, int) {}
};

class IRewardServiceAggregate : public IRewardService
{
public:
    // "IRewardService".
    static const AsciiString& GetServiceName();
};

class RewardServiceAggregate : public ServiceAggregate<IRewardService, IRewardServiceAggregate>
{
public:
    void SetRewardAvailableCallback(const RewardCallback& callback) override;
    void RefreshDeals() override;
    void SetRedeemAnsweredCallback(const RedeemCallback& callback) override;
    void SetDealNearbyCallback(const RewardCallback& callback) override;
    // Every enabled member redeems; true when at least one sent its request.
    bool RedeemReward() override;
    void RedeemOffer() override;
    void ReportDealPresented(const AsciiString& memo) override;
};

} // namespace Pelvane
