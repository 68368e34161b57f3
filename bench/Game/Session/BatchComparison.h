// One batched draw against one draw an item, frame by frame in one run:
// each benchmark iteration draws a frame each way and tallies its time,
// draw calls and general-heap allocations. Reports the per-frame figures
// and the ratio of the two times.
#pragma once

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

template <typename Scene>
struct FrameTally
{
    double microseconds = 0.0;
    uint64_t draws = 0;
    uint64_t allocations = 0;

    // frame(scene) draws a frame and answers its draw calls.
    template <typename Frame>
    void Add(Scene& scene, Frame frame)
    {
        const uint64_t before = AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        draws += frame(scene);
        microseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        allocations += AllocationCount() - before;
    }
};

template <typename Scene, typename BatchFrame, typename EachFrame>
void CompareBatchWithOneDrawEach(benchmark::State& state, Scene& scene, BatchFrame batchFrame, EachFrame eachFrame)
{
    // A frame of each first: the stream buffers and the texture's upload.
    batchFrame(scene);
    eachFrame(scene);
    FrameTally<Scene> batch;
    FrameTally<Scene> each;
    for (auto _ : state)
    {
        batch.Add(scene, batchFrame);
        each.Add(scene, eachFrame);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["batch_us"] = batch.microseconds / frames;
    state.counters["each_us"] = each.microseconds / frames;
    state.counters["ratio"] = each.microseconds / batch.microseconds;
    state.counters["batch_draws"] = static_cast<double>(batch.draws) / frames;
    state.counters["each_draws"] = static_cast<double>(each.draws) / frames;
    state.counters["batch_allocs"] = static_cast<double>(batch.allocations) / frames;
    state.counters["each_allocs"] = static_cast<double>(each.allocations) / frames;
}
