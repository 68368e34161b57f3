// Frames per second of the whole headless shell (offscreen window, llvmpipe)
// with the render device behind it, while the game draws 2,000 small
// textured quads one immediate draw call each (DrawHelpers, no batching),
// each frame waited for until the rasteriser has finished it.
// A program of its own: the shell's GL context is the only one in it.
#include "IO/Files/FileSystemRegistry.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "support/Graphics/TestTexture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kQuads = 2000;
constexpr int kTextures = 4;

// Draws the quads spread over the window, the textures taken in turn.
class QuadGame : public PelvaneGame
{
public:
    void SystemInit(int32_t, int32_t) override
    {
        RenderDeviceGLES::GetInstance().Initialise(0, 0, 0);
        for (int t = 0; t < kTextures; ++t)
            textures[t] = SmartPtr<Texture>(new TestTexture(Colour{uint8_t(40 + 50 * t), 128, 200, 255}));
        quads.reserve(kQuads);
        for (int i = 0; i < kQuads; ++i)
        {
            const float x = static_cast<float>((i * 37) % 460), y = static_cast<float>((i * 53) % 300);
            auto v = [&](float px, float py, float u, float w) {
                return MeshVertex{{px, py, 0}, {0, 0, 1}, {255, 255, 255, 255}, {u, w}};
            };
            quads.push_back({v(x, y, 0, 0), v(x + 16, y, 1, 0), v(x + 16, y + 16, 1, 1), v(x, y, 0, 0),
                             v(x + 16, y + 16, 1, 1), v(x, y + 16, 0, 1)});
        }
    }
    void GameInit(int32_t, int32_t) override {}
    void Render(float) override
    {
        Matrix4 projection = Matrix4::Identity();
        projection.m[0] = 2.0f / 480.0f;
        projection.m[5] = -2.0f / 320.0f;
        projection.m[12] = -1.0f;
        projection.m[13] = 1.0f;
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        transforms.ResetAll();
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
        transforms.Apply(false);
        for (int i = 0; i < kQuads; ++i)
            DrawHelpers::DrawTriangles(quads[i].data(), 6, 0, nullptr, textures[i % kTextures]);
    }
    void Shutdown() override
    {
        for (SmartPtr<Texture>& texture : textures)
            texture = SmartPtr<Texture>();
    }

private:
    SmartPtr<Texture> textures[kTextures];
    std::vector<std::array<MeshVertex, 6>> quads;
};

void BM_HeadlessShellImmediateQuads(benchmark::State& state)
{
    ShellOptions options;
    options.headless = true;
    options.fixedStep = true;
    options.dataDir = PELVANE_SOURCE_DIR "/Data";
    options.saveDir = (std::filesystem::temp_directory_path() / ("shell-bench-" + std::to_string(getpid()))).string();
    RenderDeviceFrameRenderer renderer;
    ShellServices services;
    services.renderer = &renderer;
    ApplicationShellSDL shell(options, []() -> PelvaneGame* { return new QuadGame(); }, services);
    if (!shell.Start())
    {
        state.SkipWithError(shell.GetError().c_str());
        return;
    }
    shell.DrawFrame(); // the first frame initialises the game and compiles the programs
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(shell.DrawFrame());
        // The rasteriser runs behind the calls: a frame counts once it is done.
        glFinish();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["quads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
    shell.Terminate();
    std::filesystem::remove_all(options.saveDir);
}
BENCHMARK(BM_HeadlessShellImmediateQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
