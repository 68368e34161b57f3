// A frame of the empty game session (its update and its render of the
// background, with nothing thrown, no HUD control showing and no menus) in
// the headless shell on
// llvmpipe, each frame waited for until the rasteriser has finished it.
// The splash runs first, so the measured frames are the playfield's.
// A program of its own: the shell's GL context is the only one in it.
#include "Game/App/GameApplication.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

using namespace Pelvane;

namespace
{

// The splash falls by twice the frame time (0.95/60 s at the fixed step)
// from 1.5: it is over after 48 frames.
constexpr int kSplashFrames = 60;

void BM_EmptySessionFrame(benchmark::State& state)
{
    ShellOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.dataDir = KIVASTOREL_BUILD_DATA_DIR;
    options.saveDir =
        (std::filesystem::temp_directory_path() / ("session-bench-" + std::to_string(getpid()))).string();
    RenderDeviceFrameRenderer renderer;
    ShellServices services;
    services.renderer = &renderer;
    ApplicationShellSDL shell(options, &GameApplication::Create, services);
    if (!shell.Start())
    {
        state.SkipWithError(shell.GetError().c_str());
        return;
    }
    for (int i = 0; i < kSplashFrames; ++i)
        shell.DrawFrame();
    glFinish();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(shell.DrawFrame());
        glFinish();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    shell.Terminate();
    std::filesystem::remove_all(options.saveDir);
}
// One run with a fixed count: a second shell made in the same process draws
// nothing, so the library must not call the function again to size the run.
BENCHMARK(BM_EmptySessionFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

} // namespace
