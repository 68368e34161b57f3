// The combo checker's reading of a hand against the plain way of reading
// it: the same rules written with a std::map of counts, the kinds in a
// vector, the runs and the alternation read off the hand afresh. Both read
// the same 1,000,000 seeded hands of 0 to 11 fruit of the game's fruit list
// (most hands drawn from a few kinds, so that pairs, houses and patterns
// come up), in the same run; every answer, code and most frequent fruit, is
// compared, and "mismatches" must be 0. "ratio" is the plain version's time
// over the checker's.
#include "Core/Math/RandomGenerator.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Waves/ComboChecker.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace
{

// Puts the same seeded hands through the checker and the plain reading, first untimed to compare
// answers, then in separate timed passes. The data folder is mounted and the fruit list loaded
// before anything else, because the hands are drawn from its count and the one-kind table from its
// names. All hands lie end to end in one vector, and both readings get a pointer and a size into
// it. The table is built once and passed in, so its cost stays out of the plain reading's time.
constexpr size_t kHands = 1000000;

struct Hands
{
    std::vector<int32_t> types;
    std::vector<uint32_t> starts; // kHands + 1 offsets into types
    // Hand i ends where hand i + 1 starts: the extra last offset gives the final hand its size,
    // and an empty hand is two equal offsets.
    int32_t Size(size_t i) const { return static_cast<int32_t>(starts[i + 1] - starts[i]); }
    const int32_t* At(size_t i) const { return types.data() + starts[i]; }
};

Hands MakeHands(int32_t typeCount)
{
    Pelvane::RandomGenerator random;
    random.Seed(20261216);
    Hands hands;
    hands.types.reserve(kHands * 6);
    hands.starts.reserve(kHands + 1);
    hands.starts.push_back(0);
    for (size_t i = 0; i < kHands; ++i)
    {
        const uint32_t n = random.Below(12);
        // The pool is redrawn for each hand: with a pool of 2 only types 0 and 1 can come, so a
        // longer hand must repeat them.
        const uint32_t pool = 1 + random.Below(static_cast<uint32_t>(typeCount));
        for (uint32_t j = 0; j < n; ++j)
            hands.types.push_back(static_cast<int32_t>(random.Below(pool)));
        hands.starts.push_back(static_cast<uint32_t>(hands.types.size()));
    }
    return hands;
}

// The fallback when no pattern matches: sizes 3 to 6 become codes 0 to 3, so five fruit give 2.
int32_t CodeBySize(int32_t n)
{
    if (n >= 7)
        return ComboChecker::k7FruitPlus;
    return n >= 3 ? n - 3 : ComboChecker::kNoCombo;
}

// The plain reading. oneKind maps a fruit type to its one-kind code.
int32_t NaiveEvaluate(const int32_t* hand, int32_t n, const std::map<int32_t, int32_t>& oneKind,
                      int32_t& mostFrequent)
{
    std::map<int32_t, int32_t> counts;
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i)
    {
        if (counts[hand[i]]++ == 0)
            order.push_back(hand[i]);
    }
    int32_t top = 0;
    for (const auto& [type, count] : counts)
        top = std::max(top, count);
    mostFrequent = 0;
    std::map<int32_t, int32_t> running;
    for (int32_t i = 0; i < n && top > 0; ++i)
    {
        // On a tie the fruit that first reaches the top count wins, not the first seen: in 2, 5,
        // 5, 2 it is 5, at the third place. An empty hand keeps 0.
        if (++running[hand[i]] == top)
        {
            mostFrequent = hand[i];
            break;
        }
    }
    // Kinds past the tenth are not tracked.
    if (order.size() > static_cast<size_t>(ComboChecker::kMaxKinds))
        order.resize(ComboChecker::kMaxKinds);
    // counts keeps every kind despite the cut, so eleven different fruit give ten kinds, miss the
    // all-different test and get the size code.
    const int32_t kinds = static_cast<int32_t>(order.size());
    int32_t blocks = 0;
    // Blocks equal kinds only when no kind returns after a break: 1, 1, 2 has two blocks, but 1,
    // 2, 1 has three for two kinds.
    for (int32_t i = 0; i < n; ++i)
        blocks += (i == 0 || hand[i] != hand[i - 1]) ? 1 : 0;
    const bool runs = blocks == static_cast<int32_t>(counts.size());

    // Five fruit of three kinds split 2-2-1 or 3-1-1. A 2-2-1 hand has a pair among its first two
    // kinds, so the third needs no look.
    if (kinds == 3 && n == 5 && (counts[order[0]] == 2 || counts[order[1]] == 2))
        return ComboChecker::kTwoPair;
    if (kinds == 2)
    {
        bool alternates = true;
        for (int32_t i = 0; i < n; ++i)
            alternates = alternates && hand[i] == order[static_cast<size_t>(i % 2)];
        // Two different fruit alternate too, but runs keeps them out. This must precede the full
        // house, as 1, 2, 1, 2, 1 is also a 3-2 split.
        if (!runs && alternates)
            return ComboChecker::kPattern;
        if (n == 5 && (counts[order[0]] == 2 || counts[order[1]] == 2))
            return ComboChecker::kFullHouse;
    }
    else if (kinds == 1)
    {
        const auto found = oneKind.find(order[0]);
        return found != oneKind.end() ? found->second : CodeBySize(n);
    }
    else if (kinds == n && n > 4)
    {
        return ComboChecker::kAllDifferent;
    }
    if (kinds >= 2)
    {
        // Counts must match exactly, so five of a kind beside one other fruit falls through to the
        // size code. Four goes before three, which decides a 4-3 hand.
        bool four = false;
        bool three = false;
        for (int32_t type : order)
        {
            four = four || counts[type] == 4;
            three = three || counts[type] == 3;
        }
        if (four)
            return ComboChecker::kFourOfAKind;
        if (three)
            return ComboChecker::kThreeOfAKind;
    }
    return CodeBySize(n);
}

std::map<int32_t, int32_t> OneKindTable()
{
    const std::pair<const char*, int32_t> names[] = {
        {"apple", 6},  {"apple_red", 6}, {"orange", 7}, {"pineapple", 8}, {"watermelon", 9},
        {"kiwi", 10},  {"mango", 11},    {"strawberry", 12}, {"pear", 13}, {"banana", 14},
        {"lime", 15},  {"lemon", 16},    {"coconut", 17},    {"peach", 18}, {"passionfruit", 19},
    };
    std::map<int32_t, int32_t> table;
    for (const auto& [name, code] : names)
    {
        // A name with a negative index is left out of the table, so a hand of that kind is coded
        // by size.
        const int32_t type = Fruit::FindInfoIndex(name, 0);
        if (type >= 0)
            table.emplace(type, code);
    }
    return table;
}

template <typename Fn>
double TimePerHand(Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < kHands; ++i)
        fn(i);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(kHands);
}

void BM_ComboCheckerEvaluate(benchmark::State& state)
{
    auto* data = new Pelvane::NativeFileSystem;
    data->SetRoot(KIVASTOREL_DATA_DIR, true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 0);
    if (!Fruit::LoadInfo())
    {
        Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
        state.SkipWithError("the fruit list cannot be read");
        return;
    }
    const Hands hands = MakeHands(Fruit::GetInfoCount());
    const std::map<int32_t, int32_t> oneKind = OneKindTable();
    ComboChecker checker;
    checker.Load();

    // Every answer compared once, outside the timing.
    int64_t mismatches = 0;
    for (size_t i = 0; i < kHands; ++i)
    {
        // The plain reading writes 0 or a type from the hand, so a checker that left -1 here would
        // count as a mismatch.
        int32_t ours = -1;
        int32_t plain = -1;
        const int32_t code = checker.Evaluate(hands.At(i), hands.Size(i), &ours);
        mismatches += (code != NaiveEvaluate(hands.At(i), hands.Size(i), oneKind, plain) || ours != plain) ? 1 : 0;
    }

    double checkerNs = 0.0;
    double naiveNs = 0.0;
    for (auto _ : state)
    {
        checkerNs += TimePerHand([&](size_t i) {
            int32_t most = 0;
            benchmark::DoNotOptimize(checker.Evaluate(hands.At(i), hands.Size(i), &most));
            benchmark::DoNotOptimize(most);
        });
        naiveNs += TimePerHand([&](size_t i) {
            int32_t most = 0;
            benchmark::DoNotOptimize(NaiveEvaluate(hands.At(i), hands.Size(i), oneKind, most));
            benchmark::DoNotOptimize(most);
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["checker_ns"] = checkerNs / n;
    state.counters["map_ns"] = naiveNs / n;
    state.counters["ratio"] = naiveNs / checkerNs;
    state.counters["mismatches"] = static_cast<double>(mismatches);
    Fruit::UnloadInfo();
    Pelvane::FileSystemRegistry::GetInstance().Unmount(data);
    if (mismatches != 0)
        state.SkipWithError("the checker and the plain reading disagree");
}

} // namespace

BENCHMARK(BM_ComboCheckerEvaluate)->Iterations(1)->Unit(benchmark::kMillisecond);
