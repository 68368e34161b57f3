// The rewarded-video service interface and its aggregate.
//
// Each rewarded-video network is one member service. The aggregate answers
// whether a video can be shown by drawing one network at random in
// proportion to its weight, falling back to the others in weight order, and
// keeps the network it chose until that network's video has been shown.
#pragma once

#include "Core/Delegate.h"
#include "Services/Framework/ServiceAggregate.h"
#include "Services/Interfaces/RewardData.h"

#include <string>
#include <vector>

namespace Pelvane
{

struct RandomGenerator;
class RewardedAdvertisingServiceAggregate;

// The record a rewarded video pays with: the reward's name, the amount in
// decimal in the description (empty below 1) and the view's id under
// kRewardViewValue; every other field at its default.
constexpr const char* kRewardViewValue = "view";
RewardData MakeVideoReward(const std::string& name, int amount, const std::string& view);
// The record's amount: its description as a whole decimal number (digits
// only, at most nine); false for anything else.
bool ReadVideoRewardAmount(const RewardData& reward, int& amount);
// The record's view id; empty when it has none.
std::string GetVideoRewardView(const RewardData& reward);

class IRewardedAdvertisingService : public IService
{
public:
    using BaseAggregateType = RewardedAdvertisingServiceAggregate;
    // Told whether the network has a video to offer, when that changes.
    using AvailabilityCallback = Delegate1<void, bool>;
    // Told, when a video ends, whether its reward was earned and the reward
    // record: the reward's name, its amount in decimal in the description
    // and, in values["view"], the network's id of the view it pays for.
    using VideoEndedCallback = Delegate2<void, bool, const RewardData&>;

    // The aggregate's weight of the network of that provider name; members
    // ignore it.
    virtual void SetProviderWeight(const AsciiString& providerName, int weight) = 0;
    virtual void SetRewardAmount(const AsciiString& rewardName, int amount) = 0;
    virtual void SetAvailabilityCallback(const AvailabilityCallback& callback) = 0;
    virtual void SetVideoEndedCallback(const VideoEndedCallback& callback) = 0;
    // Whether a video can be played now; fills the record of the reward it
    // would pay (as the callback receives it).
    virtual bool IsRewardedVideoAvailable(RewardData& reward) = 0;
    virtual int ShowRewardedVideo() = 0;
};

class IRewardedAdvertisingServiceAggregate : public IRewardedAdvertisingService
{
public:
    // "IRewardedAdvertisingService".
    static const AsciiString& GetServiceName();
};

class RewardedAdvertisingServiceAggregate
    : public ServiceAggregate<IRewardedAdvertisingService, IRewardedAdvertisingServiceAggregate>
{
public:
    struct WeightEntry
    {
        AsciiString providerName;
        int weight = 0;
        bool tried = false;
    };

    // The heaviest weight the list keeps: a network set above it drops out.
    static constexpr int kMaxWeight = 100;

    RewardedAdvertisingServiceAggregate();

    // A negative weight counts as 0. Replaces the weight of the name (exact
    // comparison) or appends an entry, then orders the list by descending
    // weight, later entries first among equal weights; entries above
    // kMaxWeight leave the list.
    void SetProviderWeight(const AsciiString& providerName, int weight) override;
    void SetRewardAmount(const AsciiString& rewardName, int amount) override;
    void SetAvailabilityCallback(const AvailabilityCallback& callback) override;
    void SetVideoEndedCallback(const VideoEndedCallback& callback) override;
    // The chosen network's answer while a choice lasts (no event). Otherwise
    // draws a network by weight and, when it cannot play, walks the others of
    // weight 1 or more in list order; a network is chosen when its member is
    // enabled and has a video. A new choice sends "rewardedVideoAvailable".
    // With a total weight of 0 nothing is drawn and the answer is false.
    bool IsRewardedVideoAvailable(RewardData& reward) override;
    // Plays the chosen network's video and forgets the choice; 0.
    int ShowRewardedVideo() override;

    // The generator the draw takes its numbers from (the engine's global
    // one until set); not owned, null restores the global one.
    void SetRandomGenerator(RandomGenerator* generator);

    const std::vector<WeightEntry>& GetWeights() const { return weights; }
    // The member whose video is ready, or null.
    IRewardedAdvertisingService* GetChosen() const { return chosen; }

    // Member changes, for ServiceManagerBackend: a removed member is no
    // longer the chosen one.
    void RemoveMember(const IService* service);

private:
    // Makes the entry's network the chosen one when it can play; marks the
    // entry tried either way.
    bool TryEntry(WeightEntry& entry, RewardData& reward);

    std::vector<WeightEntry> weights;
    IRewardedAdvertisingService* chosen = nullptr;
    RandomGenerator* random;
};

} // namespace Pelvane
