// The engine's random numbers: a 64-bit linear congruential generator whose
// output is the high 32 bits of each new state.
//
// Every draw in the engine and the game comes from a RandomGenerator, never
// from the C library, so that a run started from the same states replays
// exactly. A generator is a plain value: copying it forks the sequence, and
// saving its three fields saves the sequence's position. Not thread-safe:
// each generator belongs to one thread (the global one to the main thread).
#pragma once

#include <cstdint>

namespace Pelvane
{

struct RandomGenerator
{
    static constexpr uint64_t InitialState = 0xDEADBEEFull;
    static constexpr uint64_t DefaultMultiplier = 0x5D588B656C078965ull;
    static constexpr uint64_t DefaultIncrement = 2531011;

    uint64_t state = InitialState;
    uint64_t multiplier = DefaultMultiplier;
    uint64_t increment = DefaultIncrement;

    // Back to the initial state 0xDEADBEEF with the default constants.
    void Reset() { Seed(InitialState); }

    // Starts the sequence from the given state with the default constants.
    // The game's start-up seeds the global generator with 0.
    void Seed(uint64_t seed)
    {
        state = seed;
        multiplier = DefaultMultiplier;
        increment = DefaultIncrement;
    }

    uint32_t Next()
    {
        state = state * multiplier + increment;
        return static_cast<uint32_t>(state >> 32);
    }

    // A number below n, scaled from the full output rather than taken
    // modulo. n = 0 and n = 0xFFFFFFFF give the raw output.
    uint32_t Below(uint32_t n)
    {
        uint32_t next = Next();
        if (n == 0 || n == 0xFFFFFFFFu)
            return next;
        return static_cast<uint32_t>((static_cast<uint64_t>(next) * n) >> 32);
    }

    // The engine's global generator, which WeightedPick draws from.
    static RandomGenerator& Global();
};

// One choice of a weighted table: value, weight and the running total of
// the weights up to and including this entry.
struct WeightedEntry
{
    int32_t value;
    uint32_t weight;
    uint32_t threshold;
};

// A weighted table: the entry count and the entries, thresholds ascending.
struct WeightedTable
{
    int32_t count;
    const WeightedEntry* entries;
};

// Draws one value from the global generator, each entry with probability
// weight / total. When every weight is 0 the first entry's value comes back.
// An empty table (no count or no entries) is refused and logged, gives 0 and
// draws nothing.
int32_t WeightedPick(const WeightedTable& table);

} // namespace Pelvane
