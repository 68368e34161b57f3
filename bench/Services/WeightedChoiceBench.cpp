// Choosing a rewarded-video network by weight: the aggregate's draw (one
// number of the engine's generator, a walk over the cumulative weights of
// its list, then the chosen member asked, the event sent and the video shown)
// against std::discrete_distribution on std::mt19937 picking among the same
// members and doing the same calls around the pick. The ratio is the price
// of the aggregate's list walk and bookkeeping against the library's
// precomputed table.
#include "Core/Math/RandomGenerator.h"
#include "Services/Framework/Event.h"
#include "Services/Interfaces/RewardedAdvertisingService.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr std::array<int, 4> kWeights = {40, 30, 20, 10};
constexpr const char* kNames[] = {"Provider_A", "Provider_B", "Provider_C", "Provider_D"};

class BenchNetwork : public IRewardedAdvertisingService
{
public:
    explicit BenchNetwork(const char* provider) : provider(provider) { SetEnabled(true); }

    bool Initialise() override { return true; }
    void Update() override {}
    const AsciiString& GetLogData() const override { return EmptyText(); }
    const AsciiString& GetProviderName() const override { return provider; }
    const AsciiString& GetCustomName() const override { return EmptyText(); }
    const std::vector<IService*>& GetServices() const override { return NoServices(); }
    void SetProviderWeight(const AsciiString&, int) override {}
    void SetRewardAmount(const AsciiString&, int) override {}
    void SetAvailabilityCallback(const AvailabilityCallback&) override {}
    void SetVideoEndedCallback(const VideoEndedCallback&) override {}
    bool IsRewardedVideoAvailable(RewardData& reward) override
    {
        reward.description = "5";
        return true;
    }
    int ShowRewardedVideo() override
    {
        ++shown;
        return 0;
    }

    AsciiString provider;
    int64_t shown = 0;
};

struct Networks
{
    Networks()
    {
        for (const char* name : kNames)
            list.push_back(std::make_unique<BenchNetwork>(name));
    }
    int64_t Shown() const
    {
        int64_t total = 0;
        for (const auto& network : list)
            total += network->shown;
        return total;
    }
    std::vector<std::unique_ptr<BenchNetwork>> list;
};

void WeightedChoice_Aggregate(benchmark::State& state)
{
    Networks networks;
    RewardedAdvertisingServiceAggregate aggregate;
    RandomGenerator random;
    random.Seed(1);
    aggregate.SetRandomGenerator(&random);
    for (size_t i = 0; i < networks.list.size(); ++i)
    {
        aggregate.AddMember(networks.list[i].get());
        aggregate.SetProviderWeight(networks.list[i]->provider, kWeights[i]);
    }
    RewardData reward;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(aggregate.IsRewardedVideoAvailable(reward));
        aggregate.ShowRewardedVideo();
    }
    state.SetItemsProcessed(networks.Shown());
    state.counters["share_A"] = static_cast<double>(networks.list[0]->shown) / static_cast<double>(networks.Shown());
}

void WeightedChoice_DiscreteDistribution(benchmark::State& state)
{
    Networks networks;
    std::mt19937 engine(1);
    std::discrete_distribution<int> distribution(kWeights.begin(), kWeights.end());
    RewardData reward;
    for (auto _ : state)
    {
        BenchNetwork& network = *networks.list[static_cast<size_t>(distribution(engine))];
        if (network.IsEnabled() && network.IsRewardedVideoAvailable(reward))
        {
            Event("rewardedVideoAvailable").Send();
            network.ShowRewardedVideo();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(networks.Shown());
    state.counters["share_A"] = static_cast<double>(networks.list[0]->shown) / static_cast<double>(networks.Shown());
}

} // namespace

BENCHMARK(WeightedChoice_Aggregate);
BENCHMARK(WeightedChoice_DiscreteDistribution);
