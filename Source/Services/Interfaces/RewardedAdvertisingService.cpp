/*
 * Picks the member network that plays the next rewarded video, and writes and reads the reward
 * record such a video pays with. SetProviderWeight keeps the ordered weight list,
 * IsRewardedVideoAvailable draws from it and stores the winner in chosen, and ShowRewardedVideo
 * plays that network and clears it, so a successful query has to come before a show. Entries and
 * members are matched by provider name only when a network is tried, so a weight may be set before
 * its member exists.
 */
#include "Services/Interfaces/RewardedAdvertisingService.h"

#include "Core/Math/RandomGenerator.h"
#include "Services/Framework/Event.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Pelvane
{

RewardData MakeVideoReward(const std::string& name, int amount, const std::string& view)
{
    RewardData reward;
    reward.name = name;
    // An amount of 25 becomes "25"; 0 or less becomes an empty text, which ReadVideoRewardAmount
    // refuses.
    reward.description = amount >= 1 ? std::to_string(amount) : std::string();
    if (!view.empty())
        reward.values[kRewardViewValue] = view;
    return reward;
}

bool ReadVideoRewardAmount(const RewardData& reward, int& amount)
{
    const std::string& text = reward.description;
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the parse below cannot
    // overflow. The empty check also makes reading text[0] valid.
    if (text.empty() || text.size() > 9)
        return false;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, as in "25x". from_chars accepts a leading minus,
    // hence the sign test. The caller's amount is written only after every check has passed.
    if (error != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return false;
    amount = value;
    return true;
}

std::string GetVideoRewardView(const RewardData& reward)
{
    const auto found = reward.values.find(kRewardViewValue);
    return found != reward.values.end() ? found->second : std::string();
}

const AsciiString& IRewardedAdvertisingServiceAggregate::GetServiceName()
{
    static const AsciiString name("IRewardedAdvertisingService");
    return name;
}

RewardedAdvertisingServiceAggregate::RewardedAdvertisingServiceAggregate() : random(&RandomGenerator::Global()) {}

void RewardedAdvertisingServiceAggregate::SetRandomGenerator(RandomGenerator* generator)
{
    // The pointer is kept without ownership, so the generator must outlive this aggregate or be
    // replaced first.
    random = generator != nullptr ? generator : &RandomGenerator::Global();
}

void RewardedAdvertisingServiceAggregate::SetProviderWeight(const AsciiString& providerName, int weight)
{
    weight = std::max(weight, 0);
    const auto found = std::find_if(weights.begin(), weights.end(),
                                    [&](const WeightEntry& entry) { return entry.providerName == providerName; });
    if (found != weights.end())
    {
        found->weight = weight;
    }
    else
    {
        weights.push_back({providerName, weight, false});
    }

    // Repeated selection under a falling ceiling: each pass takes the
    // heaviest entry not above it, the later one among equals.
    std::vector<WeightEntry> ordered;
    // Needed because equal weights pass the ceiling again: without the marks the same entry would
    // be picked in every pass.
    std::vector<bool> taken(weights.size(), false);
    int ceiling = kMaxWeight;
    for (size_t pass = 0; pass < weights.size(); ++pass)
    {
        size_t best = weights.size();
        for (size_t i = 0; i < weights.size(); ++i)
        {
            // The >= lets a later entry win a tie. With A 50, B 30 and a newly appended C 50, the
            // passes pick C, then A, then B.
            const bool heaviest = best == weights.size() || weights[i].weight >= weights[best].weight;
            if (!taken[i] && weights[i].weight <= ceiling && heaviest)
            {
                best = i;
            }
        }
        // Whatever is left lies above kMaxWeight, such as a weight of 101, and is dropped when the
        // ordered list replaces the old one.
        if (best == weights.size())
        {
            break;
        }
        taken[best] = true;
        ceiling = weights[best].weight;
        ordered.push_back(weights[best]);
    }
    weights = std::move(ordered);
}

void RewardedAdvertisingServiceAggregate::SetRewardAmount(const AsciiString& rewardName, int amount)
{
    ForEachEnabled([&](IRewardedAdvertisingService& member) { member.SetRewardAmount(rewardName, amount); });
}

void RewardedAdvertisingServiceAggregate::SetAvailabilityCallback(const AvailabilityCallback& callback)
{
    ForEachEnabled([&](IRewardedAdvertisingService& member) {
        const AvailabilityCallback copy = callback;
        member.SetAvailabilityCallback(copy);
    });
}

void RewardedAdvertisingServiceAggregate::SetVideoEndedCallback(const VideoEndedCallback& callback)
{
    ForEachEnabled([&](IRewardedAdvertisingService& member) {
        const VideoEndedCallback copy = callback;
        member.SetVideoEndedCallback(copy);
    });
}

bool RewardedAdvertisingServiceAggregate::TryEntry(WeightEntry& entry, RewardData& reward)
{
    // Marked before the outcome is known, so that the fall-back walk does not ask a drawn network
    // that refused a second time.
    entry.tried = true;
    for (IService* member : members)
    {
        if (member->GetProviderName() == entry.providerName)
        {
            // The cast is unchecked and relies on the members being rewarded-video services. The
            // first member with the name decides: if it cannot play, no other member of that name
            // is asked.
            auto* network = static_cast<IRewardedAdvertisingService*>(member);
            if (network->IsEnabled() && network->IsRewardedVideoAvailable(reward))
            {
                chosen = network;
                return true;
            }
            return false;
        }
    }
    return false;
}

bool RewardedAdvertisingServiceAggregate::IsRewardedVideoAvailable(RewardData& reward)
{
    // An existing choice is kept even if its network now answers false; only a show or the
    // member's removal clears it.
    if (chosen != nullptr)
    {
        return chosen->IsRewardedVideoAvailable(reward);
    }

    uint64_t total = 0;
    for (WeightEntry& entry : weights)
    {
        entry.tried = false;
        total += static_cast<uint64_t>(entry.weight);
    }
    // With no weight there is no range to draw from: only the fall-back walk
    // runs, and it tries no entry of weight 0.
    if (total > 0)
    {
        // Drawn lies between 1 and total, and the running sum picks the entry. With weights 50, 30
        // and 20, a draw of 65 passes 50 and stops at 80, the second entry. An entry of weight 0
        // never raises the sum, so it cannot be drawn.
        const uint64_t drawn = random->Next() % total + 1;
        uint64_t upTo = 0;
        for (WeightEntry& entry : weights)
        {
            upTo += static_cast<uint64_t>(entry.weight);
            if (drawn <= upTo)
            {
                TryEntry(entry, reward);
                break;
            }
        }
    }
    // Runs only when the draw gave no network, and stops at the first that can play; the list
    // order makes that the heaviest one left.
    for (size_t i = 0; chosen == nullptr && i < weights.size(); ++i)
    {
        if (!weights[i].tried && weights[i].weight >= 1)
        {
            TryEntry(weights[i], reward);
        }
    }
    if (chosen == nullptr)
    {
        return false;
    }
    Event("rewardedVideoAvailable").Send();
    return true;
}

int RewardedAdvertisingServiceAggregate::ShowRewardedVideo()
{
    if (chosen != nullptr)
    {
        IRewardedAdvertisingService* network = chosen;
        // Cleared before the call, so that a choice made while the network is starting its video
        // is not wiped afterwards.
        chosen = nullptr;
        network->ShowRewardedVideo();
    }
    return 0;
}

void RewardedAdvertisingServiceAggregate::RemoveMember(const IService* service)
{
    // Without this, chosen would still point to a member that has left and may be destroyed. The
    // null test keeps a null argument from matching an empty choice.
    if (service != nullptr && service == static_cast<const IService*>(chosen))
    {
        chosen = nullptr;
    }
    ServiceAggregate::RemoveMember(service);
}

} // namespace Pelvane
