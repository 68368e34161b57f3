// The reward service interface and its aggregate: networks that grant
// rewards for sponsored offers (the location offers). Every call goes to the
// enabled members in member order.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"

namespace Pelvane
{

class RewardServiceAggregate;

class IRewardService : public IService
{
public:
    using BaseAggregateType = RewardServiceAggregate;
    using Callback = Delegate0<void>;

    // Told when the network has a deal for the player.
    virtual void SetDealAvailableCallback(const Callback& callback) = 0;
    // Asks the network for its current deal.
    virtual void RefreshDeal() = 0;
    // Told when a reward, and when an offer, was redeemed.
    virtual void SetRewardRedeemedCallback(const Callback& callback) = 0;
    virtual void SetOfferRedeemedCallback(const Callback& callback) = 0;
    // Redeems the reward of the current deal; true when it was.
    virtual bool RedeemReward() = 0;
    // Redeems the offer of the current deal.
    virtual void RedeemOffer() = 0;
    // Tells the network that the player was shown the current deal.
    virtual void MarkUserInformed(const AsciiString& memo) = 0;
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
    void SetDealAvailableCallback(const Callback& callback) override;
    void RefreshDeal() override;
    void SetRewardRedeemedCallback(const Callback& callback) override;
    void SetOfferRedeemedCallback(const Callback& callback) override;
    // Every enabled member redeems; true when at least one did.
    bool RedeemReward() override;
    void RedeemOffer() override;
    void MarkUserInformed(const AsciiString& memo) override;
};

} // namespace Pelvane
