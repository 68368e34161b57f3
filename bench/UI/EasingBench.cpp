// Easing curves: EvaluateLerp per curve id over 1,024 progress values,
// beside the same curves written plainly in double through std::pow,
// std::sin and std::exp (the sampled curves read their bytes with
// std::floor in double). The argument is the curve id.
#include "UI/Animation/LerpType.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

// Also the number of curve evaluations in one benchmark iteration, which the per_call counters
// rely on.
constexpr int kSteps = 1024;

const std::vector<float>& Progress()
{
    static const std::vector<float> values = [] {
        std::vector<float> t(kSteps);
        // Dividing by kSteps - 1 makes the first value exactly 0 and the last exactly 1, so the
        // curves' special cases for both ends are exercised.
        for (int i = 0; i < kSteps; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(i) / static_cast<float>(kSteps - 1);
        return t;
    }();
    return values;
}

// The bytes of the sampled curves, read back from the curves themselves.
const std::array<std::array<double, 100>, 5>& SampleBytes()
{
    static const auto bytes = [] {
        // Row id - 4 holds curve id, for ids 4 to 8. Progress i / 99 falls on sample i, and
        // rounding after the scaling by 255 removes the small float error, so a result near
        // 0.50196 becomes 128.
        std::array<std::array<double, 100>, 5> table{};
        for (int id = 4; id <= 8; ++id)
            for (int i = 0; i < 100; ++i)
                table[static_cast<size_t>(id - 4)][static_cast<size_t>(i)] =
                    std::round(KestUI::EvaluateLerp(id, static_cast<float>(i) / 99.0f) * 255.0);
        return table;
    }();
    return bytes;
}

// Four parabolic arcs that meet at height 1. As 7.5625 is 2.75 squared, the first arc reaches 1 at
// t = 1 / 2.75, and the second starts there at 0.25 + 0.75 = 1. The added constants are the low
// points of the later arcs, and the last arc ends at 1 for t = 1.
double Bounce(double t)
{
    if (t < 1 / 2.75)
        return 7.5625 * std::pow(t, 2);
    if (t < 2 / 2.75)
        return 7.5625 * std::pow(t - 1.5 / 2.75, 2) + 0.75;
    if (t < 2.5 / 2.75)
        return 7.5625 * std::pow(t - 2.25 / 2.75, 2) + 0.9375;
    return 7.5625 * std::pow(t - 2.625 / 2.75, 2) + 0.984375;
}

double PlainCurve(int id, double t)
{
    constexpr double pi = 3.14159265358979323846, s = 1.70158, S = s * 1.525;
    // Progress doubled for the curves made of two halves: u < 1 selects the first half, and u - 2
    // runs from -1 to 0 over the second.
    const double u = 2 * t;
    switch (id)
    {
    case 0: return t;
    case 1: return (std::sin(pi * (t + 1.5)) + 1) / 2;
    // This curve does not touch its ends: t = 0 gives 1 / (1 + e^6), about 0.0025.
    case 2: return 1 / (1 + std::exp(6 * (1 - 2 * t)));
    case 3: return 0;
    case 4: case 5: case 6: case 7: case 8:
    {
        const auto& samples = SampleBytes()[static_cast<size_t>(id - 4)];
        // Linear interpolation between neighbouring samples: t = 0.5 gives x = 49.5, halfway
        // between samples 49 and 50.
        const double x = 99 * t;
        const double i = std::floor(x);
        // At t = 1 the index is 99 and has no right neighbour, so the last sample is returned
        // instead of reading past the row.
        if (i + 1 >= 100)
            return samples[99] / 255;
        const double a = samples[static_cast<size_t>(i)] / 255, b = samples[static_cast<size_t>(i) + 1] / 255;
        return a + (x - i) * (b - a);
    }
    case 9: return 1 - std::cos(t * pi / 2);
    case 10: return std::pow(t, 3);
    case 11: return std::pow(t, 5);
    case 12: return -(std::sqrt(1 - std::pow(t, 2)) - 1);
    case 13: return std::pow(t, 2) * ((s + 1) * t - s);
    case 14: return std::pow(t, 2);
    case 15: return std::pow(t, 4);
    // Without the test for 0 the curve would start at 2^-10, about 0.001.
    case 16: return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1));
    // The shift 0.075 is a quarter of the 0.3 period, which puts the sine at an extreme when t =
    // 1. The ends are returned as they are, since the formula does not give exactly 0 at t = 0.
    case 17: return t == 0 || t == 1 ? t : -(std::pow(2.0, 10 * (t - 1)) * std::sin((t - 1.075) * 2 * pi / 0.3));
    // Curve 28 turned about the centre: both time and value are reversed.
    case 18: return 1 - Bounce(1 - t);
    case 19: return std::sin(t * pi / 2);
    case 20: return std::pow(t - 1, 3) + 1;
    case 21: return std::pow(t - 1, 5) + 1;
    case 22: return std::sqrt(1 - std::pow(t - 1, 2));
    case 23: return std::pow(t - 1, 2) * ((s + 1) * (t - 1) + s) + 1;
    case 24: return -t * (t - 2);
    case 25: return -(std::pow(t - 1, 4) - 1);
    case 26: return t == 1 ? 1 : 1 - std::pow(2.0, -10 * t);
    case 27: return t == 0 || t == 1 ? t : std::pow(2.0, -10 * t) * std::sin((t - 0.075) * 2 * pi / 0.3) + 1;
    case 28: return Bounce(t);
    case 29: return -(std::cos(pi * t) - 1) / 2;
    case 30: return u < 1 ? std::pow(u, 3) / 2 : (std::pow(u - 2, 3) + 2) / 2;
    case 31: return u < 1 ? std::pow(u, 5) / 2 : (std::pow(u - 2, 5) + 2) / 2;
    case 32: return u < 1 ? -(std::sqrt(1 - std::pow(u, 2)) - 1) / 2 : (std::sqrt(1 - std::pow(u - 2, 2)) + 1) / 2;
    case 33:
        return u < 1 ? std::pow(u, 2) * ((S + 1) * u - S) / 2
                     : (std::pow(u - 2, 2) * ((S + 1) * (u - 2) + S) + 2) / 2;
    case 34: return u < 1 ? std::pow(u, 2) / 2 : -((u - 1) * (u - 3) - 1) / 2;
    case 35: return u < 1 ? std::pow(u, 4) / 2 : -(std::pow(u - 2, 4) - 2) / 2;
    case 36:
        if (t == 0 || t == 1)
            return t;
        return u < 1 ? std::pow(2.0, 10 * (u - 1)) / 2 : (2 - std::pow(2.0, -10 * (u - 1))) / 2;
    case 37:
    {
        // u == 2 is the same test as t == 1, so both ends are exact.
        if (t == 0 || u == 2)
            return t == 0 ? 0 : 1;
        const double v = u - 1, a = 0.45 / 4;
        return u < 1 ? -(std::pow(2.0, 10 * v) * std::sin((v - a) * 2 * pi / 0.45)) / 2
                     : std::pow(2.0, -10 * v) * std::sin((v - a) * 2 * pi / 0.45) / 2 + 1;
    }
    // The reversed bounce squeezed into the first half, the plain one into the second; both give
    // 0.5 in the middle. At t = 0.25, Bounce(0.5) is 0.765625 and the result about 0.117.
    case 38: return t < 0.5 ? (1 - Bounce(1 - 2 * t)) / 2 : Bounce(2 * t - 1) / 2 + 0.5;
    default: return t;
    }
}

void BM_EvaluateLerp(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    const std::vector<float>& progress = Progress();
    state.SetLabel(KestUI::GetLerpTypeName(id));
    for (auto _ : state)
    {
        float sum = 0.0f;
        // Summing makes every result count, so one DoNotOptimize after the loop keeps all the
        // calls alive.
        for (float t : progress)
            sum += KestUI::EvaluateLerp(id, t);
        benchmark::DoNotOptimize(sum);
    }
    // An inverted rate is elapsed time divided by the count, so this reads as seconds per single
    // evaluation: 1,024 calls in 2.048 microseconds show as 2 ns.
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// DenseRange includes both ends, so ids 0 to 38 each get a run.
BENCHMARK(BM_EvaluateLerp)->DenseRange(0, 38);

void BM_PlainDoubleFormula(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    const std::vector<float>& progress = Progress();
    // Fills the static table now, so that building it cannot fall inside the timed loop.
    SampleBytes();
    state.SetLabel(KestUI::GetLerpTypeName(id));
    // How far the single-precision curve strays from this one.
    double largest = 0.0;
    // For ids 4 to 8 the plain curve uses samples taken from EvaluateLerp itself, so there the
    // difference only shows how the two read and interpolate them, not whether the samples are
    // right.
    for (float t : Progress())
        largest = std::max(largest, std::fabs(KestUI::EvaluateLerp(id, t) - PlainCurve(id, static_cast<double>(t))));
    state.counters["max_diff"] = largest;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (float t : progress)
        {
            // The id is hidden from the optimiser as the table's is.
            int curve = id;
            benchmark::DoNotOptimize(curve);
            sum += PlainCurve(curve, static_cast<double>(t));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainDoubleFormula)->DenseRange(0, 38);

} // namespace
