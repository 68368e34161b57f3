// A headless frame of the end-to-end screen: the "tapmenu" test screen (a
// full-screen quad and a button, zooming in over its first half second)
// displayed by the UI test game under the whole shell, headless at the fixed
// step in a 1024 x 768 window, drawn by Mesa's software rasteriser.
//
// One run of 300 frames. Counters, in milliseconds: "game_ms" is the game's
// side of a frame (input, UI update, the draw of every layer, glFinish), as
// the median and the 95th percentile of the frames after the zoom; "loop_ms"
// is the shell's whole frame (events, update, draw, present), from one
// frame's start to the next's, over the same frames.
//
// The benchmarks before this one leave the UI manager up without a batcher;
// the test game starts it again from the project, batcher included, and a
// run whose frames had no batcher to draw with is reported as an error.
#include "support/Runs/UIShellGame.h"

#include "Render/Drawing/Simple2D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{

constexpr int64_t kFrames = 300;
// The zoom lasts 30 frames; the frames after it draw the settled screen.
constexpr size_t kSettledFrom = 32;

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

void BM_HeadlessFrameOfTheEndToEndScreen(benchmark::State& state)
{
    for (auto _ : state)
    {
        UITestSupport::UIShellRun run;
        run.screen = "tapmenu";
        run.frames = kFrames;
        bool batcher = true;
        run.afterUpdate = [&batcher](int64_t) {
            batcher = batcher && Pelvane::Simple2D::GetInstance().GetLayerCount() > 0;
        };
        const auto start = std::chrono::steady_clock::now();
        const int status = UITestSupport::RunUIShell(run);
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (status != 0 || !run.result.screenShown || run.result.frameMilliseconds.size() <= kSettledFrom + 1 ||
            run.result.frameStarts.size() <= kSettledFrom + 1)
        {
            state.SkipWithError("the shell run failed");
            return;
        }
        if (!batcher)
        {
            state.SkipWithError("the UI had no batcher: its draws were dropped");
            return;
        }
        const std::vector<double> settled(run.result.frameMilliseconds.begin() + kSettledFrom,
                                          run.result.frameMilliseconds.end());
        state.SetIterationTime(total / 1000.0);
        state.counters["game_ms"] = Percentile(settled, 0.5);
        state.counters["game_p95_ms"] = Percentile(settled, 0.95);
        const std::vector<double>& starts = run.result.frameStarts;
        state.counters["loop_ms"] =
            (starts.back() - starts[kSettledFrom]) / static_cast<double>(starts.size() - 1 - kSettledFrom);
        state.SetLabel(run.result.renderer);
    }
}
BENCHMARK(BM_HeadlessFrameOfTheEndToEndScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
