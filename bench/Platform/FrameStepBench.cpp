// The cost of an empty frame: the loop's own work (clock, event raising,
// present bookkeeping) around a game and renderer that do nothing, in a
// headless window. The present is the offscreen driver's swap.
#include "Core/Shell/ApplicationEvents.h"
#include "Platform/Shell/ApplicationShellSDL.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace
{

class EmptyGame : public Pelvane::PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override {}
    void GameInit(int32_t, int32_t) override {}
};

struct Listener
{
    int heard = 0;
    void OnUpdate(float) { ++heard; }
    void OnRender() { ++heard; }
};

void BM_EmptyFrameStep(benchmark::State& state)
{
    Pelvane::ShellOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.saveDir = (std::filesystem::temp_directory_path() / ("frame-bench-" + std::to_string(getpid()))).string();
    Pelvane::ApplicationShellSDL shell(options, [] () -> Pelvane::PelvaneGame* { return new EmptyGame(); },
                                       Pelvane::ShellServices());
    if (!shell.Start())
    {
        state.SkipWithError(shell.GetError().c_str());
        return;
    }
    Listener listener;
    Pelvane::ApplicationEvents& hub = Pelvane::ApplicationEvents::GetInstance();
    if (state.range(0) != 0)
    {
        hub.PreUpdateEvent.Register({&listener, &Listener::OnUpdate});
        hub.PostUpdateEvent.Register({&listener, &Listener::OnUpdate});
        hub.PreRenderEvent.Register({&listener, &Listener::OnRender});
        hub.PostRenderEvent.Register({&listener, &Listener::OnRender});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(shell.DrawFrame());
    if (state.range(0) != 0)
    {
        hub.PreUpdateEvent.UnRegister({&listener, &Listener::OnUpdate});
        hub.PostUpdateEvent.UnRegister({&listener, &Listener::OnUpdate});
        hub.PreRenderEvent.UnRegister({&listener, &Listener::OnRender});
        hub.PostRenderEvent.UnRegister({&listener, &Listener::OnRender});
    }
    shell.Terminate();
    std::filesystem::remove_all(options.saveDir);
}
// Argument: whether four hub handlers listen.
BENCHMARK(BM_EmptyFrameStep)->Arg(0)->Arg(1);

} // namespace
