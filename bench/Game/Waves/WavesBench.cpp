// The waves at the game's pace, and two of their inner pieces against the
// standard library's way of doing them:
// - an hour of classic play (216,000 steps of 1/60 s) through the wave
//   simulation: steps a second, the share of a 16.7 ms frame one step takes,
//   and the general heap's allocations per step after a minute of warm-up;
// - a throw's start and velocity with the engine's sine table against
//   std::sin and std::cos, both timed in the same run ("ratio" is the
//   standard version's time over the table's);
// - wave-generator draws (a whole number below n) against std::mt19937_64
//   with std::uniform_int_distribution, likewise.
#include "AllocationCounter.h"
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/RandomGenerator.h"
#include "Game/Waves/WaveSimulation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int64_t kHourSteps = 216000;
constexpr int64_t kWarmUpSteps = 3600;
constexpr double kFrameSeconds = 1.0 / 60.0;

void BM_ClassicHour(benchmark::State& state)
{
    double seconds = 0.0;
    uint64_t allocations = 0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        WaveSimulation simulation;
        std::string error;
        if (!simulation.Start(0, 20261214, KIVASTOREL_DATA_DIR, nullptr, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        simulation.Run(kWarmUpSteps);
        const uint64_t allocationsBefore = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();

        simulation.Run(kHourSteps);

        state.PauseTiming();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += AllocationCount() - allocationsBefore;
        steps += kHourSteps;
        simulation.Stop();
        state.ResumeTiming();
    }
    const double perStep = seconds / static_cast<double>(steps);
    state.counters["steps_per_s"] = static_cast<double>(steps) / seconds;
    state.counters["frame_share_pct"] = 100.0 * perStep / kFrameSeconds;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
}

// One throw's start and velocity, as the wave manager makes it: the start
// across the bottom edge, the lean toward the centre with its spread, the
// speed, and the velocity from the angle.
struct ThrowInput
{
    uint32_t horizontal; // a raw draw: where along the range the start lies
    float spread;     // a fraction: the angle's spread
    float speed;      // a fraction: the speed's
};

struct ThrowResult
{
    float x, y, vx, vy;
};

template <typename Trig>
ThrowResult MakeThrow(const ThrowInput& in, Trig trig)
{
    constexpr float kBase = 20.0f;
    const float lo = -150.0f;
    const float hi = 150.0f;
    const uint64_t range = static_cast<uint32_t>(static_cast<int32_t>(hi - lo));
    const float x = static_cast<float>(
        static_cast<int32_t>(lo + static_cast<float>((static_cast<uint64_t>(in.horizontal) * range) >> 32)));
    const float y = static_cast<float>(static_cast<int32_t>(-320.0f / 2.0f));
    const float u = in.spread - 0.5f;
    const float tilt = static_cast<float>(static_cast<int32_t>((x / -150.0f) * kBase * 0.5f));
    const float edge = 0.5f - std::fabs(u);
    float curve = 0.5f - 2.0f * edge * edge;
    if (u < 0.0f)
        curve = -curve;
    const int32_t degrees = static_cast<int32_t>(tilt + kBase * curve);
    float sine = 0.0f;
    float cosine = 0.0f;
    trig(degrees, sine, cosine);
    const float speed = 9.5f + 1.5f * in.speed;
    return ThrowResult{x, y, sine * speed, cosine * speed * 1.075f};
}

void TableTrig(int32_t degrees, float& sine, float& cosine)
{
    const Pelvane::BinaryAngle angle = static_cast<uint32_t>(degrees * 182) & 0xFFFFu;
    sine = Pelvane::AngleSin(angle);
    cosine = Pelvane::AngleCos(angle);
}

void StdTrig(int32_t degrees, float& sine, float& cosine)
{
    const float radians = static_cast<float>(degrees) * 3.14159265f / 180.0f;
    sine = std::sin(radians);
    cosine = std::cos(radians);
}

// Times fn over the inputs, in nanoseconds per call.
template <typename Fn>
double TimeEach(size_t count, Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < count; ++i)
        fn(i);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(count);
}

void BM_ThrowStartAndVelocity(benchmark::State& state)
{
    constexpr size_t kThrows = 4096;
    Pelvane::RandomGenerator random;
    random.Seed(99);
    auto fraction = [&random] { return static_cast<float>(random.Next() >> 8) / 16777216.0f; };
    std::vector<ThrowInput> inputs(kThrows);
    for (ThrowInput& in : inputs)
        in = ThrowInput{random.Next(), fraction(), fraction()};

    double table = 0.0;
    double standard = 0.0;
    double largestGap = 0.0;
    for (auto _ : state)
    {
        table += TimeEach(kThrows, [&](size_t i) { benchmark::DoNotOptimize(MakeThrow(inputs[i], TableTrig)); });
        standard += TimeEach(kThrows, [&](size_t i) { benchmark::DoNotOptimize(MakeThrow(inputs[i], StdTrig)); });
    }
    for (const ThrowInput& in : inputs)
    {
        const ThrowResult a = MakeThrow(in, TableTrig);
        const ThrowResult b = MakeThrow(in, StdTrig);
        largestGap = std::max({largestGap, static_cast<double>(std::fabs(a.vx - b.vx)),
                               static_cast<double>(std::fabs(a.vy - b.vy))});
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["table_ns"] = table / n;
    state.counters["std_ns"] = standard / n;
    state.counters["ratio"] = standard / table;
    // The table's resolution: how far its velocities are from the exact ones.
    state.counters["max_velocity_gap"] = largestGap;
}

void BM_GeneratorDraws(benchmark::State& state)
{
    constexpr size_t kDraws = 4096;
    std::vector<uint32_t> bounds(kDraws);
    Pelvane::RandomGenerator setup;
    setup.Seed(7);
    for (uint32_t& n : bounds)
        n = 1 + setup.Below(400);

    Pelvane::RandomGenerator wave;
    wave.Seed(12345);
    std::mt19937_64 standard(12345);
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state)
    {
        ours += TimeEach(kDraws, [&](size_t i) { benchmark::DoNotOptimize(wave.Below(bounds[i])); });
        theirs += TimeEach(kDraws, [&](size_t i) {
            std::uniform_int_distribution<uint32_t> below(0, bounds[i] - 1);
            benchmark::DoNotOptimize(below(standard));
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wave_ns"] = ours / n;
    state.counters["mt19937_64_ns"] = theirs / n;
    state.counters["ratio"] = theirs / ours;
}

} // namespace

BENCHMARK(BM_ClassicHour)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThrowStartAndVelocity);
BENCHMARK(BM_GeneratorDraws);
