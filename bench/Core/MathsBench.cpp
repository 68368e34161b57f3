/*
 * Times the engine's sine, vector-to-angle, matrix and random routines, with std::sin and
 * std::atan2 as baselines for the first two. The sine and angle benchmarks step their input on
 * every iteration, so a result cannot be computed once and reused. Setup stays outside the timed
 * loops, and results go to DoNotOptimize so that the work is not dropped.
 */
#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/RandomGenerator.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Pelvane;

static void BM_AngleSin(benchmark::State& state)
{
    BinaryAngle angle = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(AngleSin(angle));
        angle += 977;
    }
}
BENCHMARK(BM_AngleSin);

// The library call the table replaces, for comparison.
static void BM_StdSin(benchmark::State& state)
{
    float radians = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::sin(radians));
        // About 977/65536 of a turn, the counterpart of the step in BM_AngleSin.
        radians += 0.0937f;
    }
}
BENCHMARK(BM_StdSin);

static void BM_VectorToAngle(benchmark::State& state)
{
    float x = -3.1f, y = 2.2f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(VectorToAngle(x, y));
        x += 0.37f;
        // x sweeps from -5 to 4.99 in 28 values and starts again, while y stays at 2.2, so the
        // vector takes both signs of x and is never zero.
        if (x > 5)
            x = -5;
    }
}
BENCHMARK(BM_VectorToAngle);

static void BM_StdAtan2(benchmark::State& state)
{
    float x = -3.1f, y = 2.2f;
    for (auto _ : state)
    {
        // x goes first, in the same order as VectorToAngle, which measures the angle from the y
        // axis.
        benchmark::DoNotOptimize(std::atan2(x, y));
        x += 0.37f;
        if (x > 5)
            x = -5;
    }
}
BENCHMARK(BM_StdAtan2);

static void BM_Matrix4Multiply(benchmark::State& state)
{
    Matrix4 a = Matrix4::Identity(), b = Matrix4::Identity();
    // 0.36 + 0.64 = 1, so b is a pure rotation and the repeated products neither grow nor shrink
    // beyond rounding.
    Matrix4::RotateZ(b, 0.6f, 0.8f);
    for (auto _ : state)
    {
        // a is both an operand and the result, so each multiply has to wait for the one before.
        Matrix4::Multiply(a, b, a);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_Matrix4Multiply);

static void BM_RandomBelow(benchmark::State& state)
{
    RandomGenerator generator;
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.Below(100));
}
BENCHMARK(BM_RandomBelow);

static void BM_WeightedPick(benchmark::State& state)
{
    WeightedEntry entries[16];
    uint32_t total = 0;
    for (int i = 0; i < 16; ++i)
    {
        // Added before the entry is stored, so each running total includes its own weight: 10, 21,
        // 33 and so on up to 280.
        total += 10 + i;
        entries[i] = WeightedEntry{i, static_cast<uint32_t>(10 + i), total};
    }
    const WeightedTable table{16, entries};
    for (auto _ : state)
        benchmark::DoNotOptimize(WeightedPick(table));
}
BENCHMARK(BM_WeightedPick);
