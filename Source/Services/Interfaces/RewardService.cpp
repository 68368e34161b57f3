/*
 * Passes reward calls on to the enabled member services, which answer later through the callbacks
 * handed to them here. The aggregate stores nothing, so a member that is disabled when a callback
 * is set does not get it from that call. RedeemReward alone folds the members' answers into one
 * result.
 */
#include "Services/Interfaces/RewardService.h"

namespace Pelvane
{

const AsciiString& IRewardServiceAggregate::GetServiceName()
{
    static const AsciiString name("IRewardService");
    return name;
}

void RewardServiceAggregate::SetRewardAvailableCallback(const RewardCallback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const RewardCallback copy = callback;
        member.SetRewardAvailableCallback(copy);
    });
}

void RewardServiceAggregate::RefreshDeals()
{
    ForEachEnabled([](IRewardService& member) { member.RefreshDeals(); });
}

void RewardServiceAggregate::SetRedeemAnsweredCallback(const RedeemCallback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const RedeemCallback copy = callback;
        member.SetRedeemAnsweredCallback(copy);
    });
}

void RewardServiceAggregate::SetDealNearbyCallback(const RewardCallback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const RewardCallback copy = callback;
        member.SetDealNearbyCallback(copy);
    });
}

bool RewardServiceAggregate::RedeemReward()
{
    bool redeemed = false;
    // The call stands left of the || so that it runs even when redeemed is already true; the other
    // way round, the first success would keep later members from redeeming. With no enabled member
    // the result stays false.
    ForEachEnabled([&](IRewardService& member) { redeemed = member.RedeemReward() || redeemed; });
    return redeemed;
}

void RewardServiceAggregate::RedeemOffer()
{
    ForEachEnabled([](IRewardService& member) { member.RedeemOffer(); });
}

void RewardServiceAggregate::ReportDealPresented(const AsciiString& memo)
{
    ForEachEnabled([&](IRewardService& member) { member.ReportDealPresented(memo); });
}

} // namespace Pelvane
