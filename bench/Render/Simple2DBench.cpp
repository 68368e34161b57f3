// Sprites per second through the layered batcher (merging its records into
// few draw calls, and one call per record for comparison) against the same
// scene drawn one immediate draw call per quad, on the offscreen GL context;
// RenderVertexArrayBench draws it through SFML as the reference. And
// collision tests per second for a frame's blade segments against fruit.
#include "SteadyHeap.h"
#include "support/Graphics/GLTestContext.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionSphere.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"
#include "support/Graphics/TestTexture.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kQuads = 10000;
constexpr int kLayers = 3;

// The scene: kQuads small textured quads over the window, one texture per
// layer, as two triangles each.
struct Scene
{
    Scene()
    {
        for (int t = 0; t < kLayers; ++t)
            textures[t] = SmartPtr<Texture>(new TestTexture(Colour{uint8_t(60 * t), 128, 200, 255}));
        quads.reserve(kQuads);
        for (int i = 0; i < kQuads; ++i)
        {
            const float x = static_cast<float>((i * 7) % 60), y = static_cast<float>((i * 13) % 60);
            auto v = [&](float px, float py, float u, float w) {
                return MeshVertex{{px, py, 0}, {0, 0, 1}, {255, 255, 255, 255}, {u, w}};
            };
            quads.push_back({v(x, y, 0, 0), v(x + 4, y, 1, 0), v(x + 4, y + 4, 1, 1), v(x, y, 0, 0),
                             v(x + 4, y + 4, 1, 1), v(x, y + 4, 0, 1)});
        }
    }

    SmartPtr<Texture> textures[kLayers];
    std::vector<std::array<MeshVertex, 6>> quads;
};

Matrix4 PixelProjection()
{
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 2.0f / GLTestContext::DefaultWidth;
    m.m[5] = 2.0f / GLTestContext::DefaultHeight;
    m.m[12] = -1.0f;
    m.m[13] = -1.0f;
    return m;
}

bool Ready()
{
    static bool ready = false;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        GLTestContext* gl = GLTestContext::Get();
        if (gl == nullptr)
            return false;
        auto* data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        // The device has just set the game's heap limits: back to the ones
        // the reference program runs under.
        ApplySteadyHeap();
        const uint32_t capacities[2] = {2000, 2000};
        Simple2D::GetInstance().Initialise(2, capacities);
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        transforms.ResetAll();
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, PixelProjection());
        transforms.Apply(false);
        ready = true;
    }
    return ready;
}

// The batcher's frame: queue every sprite, then flush. merge 0 draws each
// record with its own call, as the batcher can for comparison.
void BM_SpritesThroughTheBatcher(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError(GLTestContext::LastError().c_str());
        return;
    }
    Scene scene;
    Simple2D& batcher = Simple2D::GetInstance();
    RenderDevice& device = RenderDevice::GetInstance();
    batcher.SetMergeDraws(state.range(0) != 0);
    const float range[2] = {0.4f, 0.3f};
    auto frame = [&] {
        batcher.Begin();
        for (int layer = 0; layer < kLayers; ++layer)
        {
            batcher.SetCurrentLayer(layer);
            batcher.GetLayer(layer)->matrix = PixelProjection();
            for (int i = layer; i < kQuads; i += kLayers)
                batcher.AddDraw(scene.textures[layer], scene.quads[i].data(), 6, 3, 0);
        }
        batcher.Flush(0, range);
        glFinish();
    };
    // The first frame has the driver compile its shader variants: on a busy
    // machine that alone can outlast the minimum time and be the figure.
    frame();
    const uint64_t callsBefore = device.GetDrawCallCount();
    for (auto _ : state)
        frame();
    batcher.SetMergeDraws(true);
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["calls_per_frame"] =
        static_cast<double>(device.GetDrawCallCount() - callsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpritesThroughTheBatcher)->ArgName("merge")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The naive path: every quad is its own immediate draw, with its texture
// bound for it and its vertices streamed for it.
void BM_SpritesOneDrawCallEach(benchmark::State& state)
{
    if (!Ready())
    {
        state.SkipWithError(GLTestContext::LastError().c_str());
        return;
    }
    Scene scene;
    for (auto _ : state)
    {
        for (int layer = 0; layer < kLayers; ++layer)
        {
            for (int i = layer; i < kQuads; i += kLayers)
                DrawHelpers::DrawTriangles(scene.quads[i].data(), 6, 0, nullptr, scene.textures[layer]);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_SpritesOneDrawCallEach)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame's worth of blade tests: 16 segments against 40 spheres.
void BM_BladeAgainstFruit(benchmark::State& state)
{
    std::vector<CollisionSegment> blades(16);
    std::vector<CollisionSphere> fruit(40);
    for (size_t i = 0; i < blades.size(); ++i)
    {
        const float f = static_cast<float>(i);
        blades[i].position = Vector3{-240.0f + 30.0f * f, -160.0f + 5.0f * f, 0.0f};
        blades[i].second = Vector3{-200.0f + 30.0f * f, -120.0f + 7.0f * f, 0.0f};
    }
    for (size_t i = 0; i < fruit.size(); ++i)
    {
        const float f = static_cast<float>(i);
        fruit[i].position = Vector3{-240.0f + 12.0f * f, -160.0f + 8.0f * f, 0.0f};
        fruit[i].radius = 20.0f;
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (CollisionSegment& blade : blades)
        {
            for (CollisionSphere& sphere : fruit)
            {
                Vector3 push;
                hits += blade.Collide(&sphere, &push) ? 1 : 0;
                benchmark::DoNotOptimize(push);
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blades.size() * fruit.size()));
}
BENCHMARK(BM_BladeAgainstFruit);

} // namespace
