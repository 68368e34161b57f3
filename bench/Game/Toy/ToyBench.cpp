// The toy recogniser's costs. Its worst frame: eleven touches, none of them
// the toy, so all 165 triples are compared with every pattern; beside it a
// naive matcher that tries all six corner correspondences of each triple at
// forty rotations, and the ratio of the two. Then the tracker's frame
// update while the toy moves, with its heap allocations counted (there must
// be none).
#include "AllocationCounter.h"
#include "Game/Toy/MiD.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{

constexpr float kU = 36.378f;

std::vector<MiDTouchPattern> Patterns(int count)
{
    std::vector<MiDTouchPattern> patterns;
    for (int i = 0; i < count; ++i)
    {
        // The game's toy, then variants of other proportions.
        const float s = 1.0f + 0.25f * static_cast<float>(i);
        const SGPoint feet[3] = {{2 * kU * s, 3 * kU}, {0.0f, 3 * kU * s}, {3 * kU, 0.0f}};
        patterns.emplace_back(i, feet, 3, nullptr, 0);
        patterns.back().MiDPatSetCenterPos(SGPoint{1.5f * kU, kU});
    }
    return patterns;
}

// Eleven touches spread over the screen, far too far apart to be a toy.
std::vector<MiDTouchEvent> StrayTouches()
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> x(0.0f, 1024.0f), y(0.0f, 768.0f);
    std::vector<MiDTouchEvent> touches(11);
    for (MiDTouchEvent& touch : touches)
    {
        touch.point = SGPoint{x(random), y(random)};
        touch.began = true;
    }
    return touches;
}

// The naive matcher: every triple against every pattern, all six
// correspondences, forty rotations around each one's reference angle; the
// smallest misfit of all.
uint32_t NaiveWorstFrame(const std::vector<MiDTouchEvent>& touches, const std::vector<MiDTouchPattern>& patterns)
{
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {2, 1, 0}, {0, 2, 1}};
    uint32_t best = UINT32_MAX;
    const int n = static_cast<int>(touches.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
                for (const MiDTouchPattern& pattern : patterns)
                {
                    float tx[3], ty[3], px[3], py[3];
                    const int idx[3] = {i, j, k};
                    float tcx = 0, tcy = 0, pcx = 0, pcy = 0;
                    for (int v = 0; v < 3; ++v)
                    {
                        tx[v] = touches[static_cast<size_t>(idx[v])].point.x;
                        ty[v] = touches[static_cast<size_t>(idx[v])].point.y;
                        px[v] = pattern.nonFeaturePoint(v).x;
                        py[v] = pattern.nonFeaturePoint(v).y;
                        tcx += tx[v] / 3;
                        tcy += ty[v] / 3;
                        pcx += px[v] / 3;
                        pcy += py[v] / 3;
                    }
                    for (int v = 0; v < 3; ++v)
                    {
                        tx[v] -= tcx;
                        ty[v] -= tcy;
                        px[v] -= pcx;
                        py[v] -= pcy;
                    }
                    for (const auto& order : kOrders)
                    {
                        const double base = std::atan2(ty[order[0]], tx[order[0]]) - std::atan2(py[0], px[0]);
                        for (int step = 0; step < 40; ++step)
                        {
                            const double angle = base - 0.2 + 0.01 * step;
                            const double c = std::cos(-angle), s = std::sin(-angle);
                            double sum = 0.0;
                            for (int v = 0; v < 3; ++v)
                            {
                                const double rx = tx[order[v]] * c - ty[order[v]] * s;
                                const double ry = tx[order[v]] * s + ty[order[v]] * c;
                                sum += (rx - px[v]) * (rx - px[v]) + (ry - py[v]) * (ry - py[v]);
                            }
                            if (sum < best)
                                best = static_cast<uint32_t>(sum < 4.0e9 ? sum : 4.0e9);
                        }
                    }
                }
    return best;
}

template <typename Fn>
double NanosecondsOf(Fn fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecogniserWorstFrame(benchmark::State& state)
{
    const std::vector<MiDTouchPattern> patterns = Patterns(static_cast<int>(state.range(0)));
    const std::vector<MiDTouchEvent> touches = StrayTouches();
    MiD recogniser(patterns);
    recogniser.cache(touches.data(), static_cast<int32_t>(touches.size()), 1.0);

    double ours = 0.0;
    double naive = 0.0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        const uint64_t before = AllocationCount();
        ours += NanosecondsOf([&] { benchmark::DoNotOptimize(recogniser.updateState27()); });
        allocations += AllocationCount() - before;
        naive += NanosecondsOf([&] { benchmark::DoNotOptimize(NaiveWorstFrame(touches, patterns)); });
    }
    if (recogniser.numIdsPresent() != 0)
        state.SkipWithError("the stray touches were taken for a toy");
    const double n = static_cast<double>(state.iterations());
    state.counters["recogniser_us"] = ours / n / 1000.0;
    state.counters["naive_us"] = naive / n / 1000.0;
    state.counters["naive_over_recogniser"] = naive / ours;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_RecogniserWorstFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// The toy's three feet at the pose, in the order the touches come.
void ToyTouches(MiDTouchEvent* touches, float x, float y, float angle, bool began)
{
    const SGPoint offsets[3] = {{0.5f * kU, 2 * kU}, {-1.5f * kU, 2 * kU}, {1.5f * kU, -kU}};
    for (int i = 0; i < 3; ++i)
    {
        touches[i].point = SGPoint{x + offsets[i].x * std::cos(angle) - offsets[i].y * std::sin(angle),
                                   y + offsets[i].x * std::sin(angle) + offsets[i].y * std::cos(angle)};
        touches[i].began = began;
        touches[i].ended = false;
    }
}

// One tracked frame: the moved toy cached and the recogniser stepped, as
// the game does once a frame. With range(0) = 1 every frame also brings a
// stray finger that began, so the touches are reassigned each time.
void BM_TrackerFrameUpdate(benchmark::State& state)
{
    const bool reassign = state.range(0) == 1;
    MiD recogniser(Patterns(1));
    MiDTouchEvent touches[4];
    double time = 1.0;
    int64_t frame = 0;
    auto step = [&](bool began) {
        const float s = static_cast<float>(frame++) / 60.0f;
        ToyTouches(touches, 500.0f + 150.0f * std::sin(s), 380.0f + 100.0f * std::cos(0.7f * s),
                   0.5f * std::sin(0.4f * s), began);
        touches[3].point = SGPoint{40.0f, 720.0f};
        touches[3].began = true;
        time += 1.0 / 60;
        recogniser.cache(touches, reassign ? 4 : 3, time);
        return recogniser.updateState30(time, began || reassign ? 1 : 0);
    };
    step(true);
    while (recogniser.State() != MiD::kTracking && frame < 10)
        step(false);
    if (recogniser.State() != MiD::kTracking)
    {
        state.SkipWithError("the toy was not tracked");
        return;
    }

    uint64_t allocations = 0;
    for (auto _ : state)
    {
        const uint64_t before = AllocationCount();
        benchmark::DoNotOptimize(step(false));
        allocations += AllocationCount() - before;
    }
    if (recogniser.State() != MiD::kTracking)
        state.SkipWithError("tracking was lost");
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TrackerFrameUpdate)->Arg(0)->Arg(1);

} // namespace
