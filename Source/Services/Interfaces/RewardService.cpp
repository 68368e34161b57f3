#include "Services/Interfaces/RewardService.h"

namespace Pelvane
{

const AsciiString& IRewardServiceAggregate::GetServiceName()
{
    static const AsciiString name("IRewardService");
    return name;
}

void RewardServiceAggregate::SetDealAvailableCallback(const Callback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const Callback copy = callback;
        member.SetDealAvailableCallback(copy);
    });
}

void RewardServiceAggregate::RefreshDeal()
{
    ForEachEnabled([](IRewardService& member) { member.RefreshDeal(); });
}

void RewardServiceAggregate::SetRewardRedeemedCallback(const Callback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const Callback copy = callback;
        member.SetRewardRedeemedCallback(copy);
    });
}

void RewardServiceAggregate::SetOfferRedeemedCallback(const Callback& callback)
{
    ForEachEnabled([&](IRewardService& member) {
        const Callback copy = callback;
        member.SetOfferRedeemedCallback(copy);
    });
}

bool RewardServiceAggregate::RedeemReward()
{
    bool redeemed = false;
    ForEachEnabled([&](IRewardService& member) { redeemed = member.RedeemReward() || redeemed; });
    return redeemed;
}

void RewardServiceAggregate::RedeemOffer()
{
    ForEachEnabled([](IRewardService& member) { member.RedeemOffer(); });
}

void RewardServiceAggregate::MarkUserInformed(const AsciiString& memo)
{
    ForEachEnabled([&](IRewardService& member) { member.MarkUserInformed(memo); });
}

} // namespace Pelvane
