// Statistics counting as the game does it: a counter changed by name and
// read back, on the save data's maps keyed by the name's hash, against a
// hashed map keyed by the standard string.
#include "Core/Strings/StringHash.h"
#include "Game/Session/Progress/SaveData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

// The statistic names the game counts, a typical working set.
const char* const kNames[] = {
    "all", "analytic_games_played", "arcade_bonus", "arcade_without_bombs", "berry_blast_games",
    "berry_blast_uses", "berry_blast_uses_this_game", "best_blitz", "best_combo", "blueWins", "bomb",
    "bomb_deflect_games", "bomb_deflect_uses", "bombs_hit", "combo_bonus", "crit", "crits_total", "dropped",
    "facts", "first_fruit", "games", "games_at_grave_yard_time", "last_arcade_bonus", "last_fruit", "mpWins",
    "redWins", "retries_in_a_row", "score", "score_without_double", "sessions", "starfruitAvg",
    "starfruit_currency_earned", "starfruit_sliced", "starfruit_spawned", "strawberry_combo_total",
    "time_peach_games", "time_peach_uses", "total_fruit", "totalscore", "unrated_games", "CLASSIC_days",
    "ARCADE_combos", "apple_facts", "banana_facts", "peach_chance", "40001",
};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

std::vector<uint32_t> Hashes()
{
    std::vector<uint32_t> hashes;
    for (const char* name : kNames)
        hashes.push_back(Pelvane::HashString(name, unsigned(std::strlen(name))));
    return hashes;
}

// The caller holds the name's hash (as the game's call sites do).
void BM_SaveDataAddGet(benchmark::State& state)
{
    const std::vector<uint32_t> hashes = Hashes();
    SaveData data;
    size_t i = 0;
    for (auto _ : state)
    {
        data.AddValue(kNames[i], hashes[i], 1, false, false);
        benchmark::DoNotOptimize(data.GetValueByHash(hashes[i]));
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The hash is formed from the name text at every change.
void BM_SaveDataAddGetHashingTheName(benchmark::State& state)
{
    SaveData data;
    size_t i = 0;
    for (auto _ : state)
    {
        const char* name = kNames[i];
        const uint32_t hash = Pelvane::HashString(name, unsigned(std::strlen(name)));
        data.AddValue(name, hash, 1, false, false);
        benchmark::DoNotOptimize(data.GetValueByHash(hash));
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The standard map given the name text: a key string is made per call.
void BM_UnorderedMapAddGet(benchmark::State& state)
{
    std::unordered_map<std::string, int> counters;
    size_t i = 0;
    for (auto _ : state)
    {
        counters[kNames[i]] += 1;
        benchmark::DoNotOptimize(counters.find(kNames[i])->second);
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The standard map with its key strings made in advance (its best case).
void BM_UnorderedMapAddGetPrebuiltKeys(benchmark::State& state)
{
    const std::vector<std::string> keys(std::begin(kNames), std::end(kNames));
    std::unordered_map<std::string, int> counters;
    size_t i = 0;
    for (auto _ : state)
    {
        counters[keys[i]] += 1;
        benchmark::DoNotOptimize(counters.find(keys[i])->second);
        i = i + 1 == kNameCount ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_SaveDataAddGet);
BENCHMARK(BM_SaveDataAddGetHashingTheName);
BENCHMARK(BM_UnorderedMapAddGet);
BENCHMARK(BM_UnorderedMapAddGetPrebuiltKeys);
