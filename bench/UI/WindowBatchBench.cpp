// Nine-patch windows through the 2-D batcher: 500 static windows a frame,
// each queued as one run of its nine merged pieces, against the same pieces
// queued as nine separate textured quads per window (what nine textured
// rectangles would cost the batcher). A third case moves every window each
// frame, so each one re-cuts and re-clips its pieces before it is queued.
// Only the queueing is measured: the batch is begun, filled and discarded,
// with no GL context.
#include "Render/Drawing/Simple2D.h"
#include "Render/Models/MeshData.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using KestUI::Component;
using KestUI::ComponentWindow;
using Pelvane::MeshVertex;
using Pelvane::Simple2D;

namespace
{

constexpr int kWindows = 500;

// A texture the batcher only holds references to; never bound here.
class PlainTexture : public Pelvane::Texture
{
public:
    bool Upload() override { return false; }
};

void UpdateSubtree(Component* component)
{
    component->PrepareUpdate();
    component->RunPendingUpdates();
    component->Update(1.0f / 60.0f);
    for (Component* child : component->GetChildren())
        UpdateSubtree(child);
}

// 500 windows of 40 x 30 in a 25 x 20 grid over the 1024 x 768 screen.
struct WindowScene
{
    WindowScene()
    {
        KestUI::UIManager::GetInstance().SetProjection(1024, 768);
        for (int i = 0; i < kWindows; ++i)
        {
            auto* window = new ComponentWindow();
            window->SetPosition({static_cast<float>(i % 25) * 40.0f, static_cast<float>(i / 25) * 38.0f, 0});
            window->SetSize(40, 30);
            window->SetTexture(frame);
            root->AddChild(window);
            windows.push_back(window);
        }
        UpdateSubtree(root.get());
        // The same pieces as separate fans, nine a window.
        for (ComponentWindow* window : windows)
            for (uint32_t piece = KestUI::NinePatchTopLeft; piece < KestUI::NinePatchTableSize; ++piece)
                quads.push_back(window->GetPieceVertices(static_cast<KestUI::NinePatchPiece>(piece)));
        const uint32_t capacity = kWindows * 10;
        Simple2D::GetInstance().Initialise(1, &capacity);
    }

    ~WindowScene() { Simple2D::GetInstance().Shutdown(); }

    Pelvane::SmartPtr<Pelvane::Texture> frame{new PlainTexture};
    std::unique_ptr<Component> root = std::make_unique<Component>();
    std::vector<ComponentWindow*> windows;
    std::vector<std::vector<MeshVertex>> quads;
};

uint32_t QueuedDraws()
{
    const Pelvane::Simple2DLayer& layer = *Simple2D::GetInstance().GetLayer(0);
    return layer.blendedCount + layer.opaqueCount;
}

// One frame's batch: begun, filled by queue, counted and left unflushed.
template <typename Queue>
uint32_t QueueFrame(Queue&& queue)
{
    Simple2D& batcher = Simple2D::GetInstance();
    batcher.Begin();
    batcher.SetCurrentLayer(0);
    queue();
    return QueuedDraws();
}

void DrawWindows(const WindowScene& scene)
{
    for (ComponentWindow* window : scene.windows)
        window->Draw(KestUI::UIDrawBatch{});
}

void Report(benchmark::State& state, uint32_t draws)
{
    state.counters["draws"] = draws;
    state.counters["windows/s"] = benchmark::Counter(double(kWindows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_WindowsOneRunEach(benchmark::State& state)
{
    WindowScene scene;
    uint32_t draws = 0;
    for (auto _ : state)
    {
        draws = QueueFrame([&] { DrawWindows(scene); });
        benchmark::DoNotOptimize(draws);
    }
    Report(state, draws);
}
BENCHMARK(BM_WindowsOneRunEach)->Unit(benchmark::kMicrosecond);

void BM_WindowsAsNineQuads(benchmark::State& state)
{
    WindowScene scene;
    uint32_t draws = 0;
    for (auto _ : state)
    {
        draws = QueueFrame([&] {
            for (const std::vector<MeshVertex>& quad : scene.quads)
                Simple2D::GetInstance().AddDraw(scene.frame, quad.data(), static_cast<uint32_t>(quad.size()),
                                                Pelvane::PrimitiveTriangleFan, 0);
        });
        benchmark::DoNotOptimize(draws);
    }
    Report(state, draws);
}
BENCHMARK(BM_WindowsAsNineQuads)->Unit(benchmark::kMicrosecond);

void BM_WindowsMovingOneRunEach(benchmark::State& state)
{
    WindowScene scene;
    uint32_t draws = 0;
    float step = 1.0f;
    for (auto _ : state)
    {
        for (ComponentWindow* window : scene.windows)
        {
            Pelvane::Vector3 position = window->GetPosition();
            position.x += step;
            window->SetPosition(position);
        }
        step = -step;
        UpdateSubtree(scene.root.get());
        draws = QueueFrame([&] { DrawWindows(scene); });
        benchmark::DoNotOptimize(draws);
    }
    Report(state, draws);
}
BENCHMARK(BM_WindowsMovingOneRunEach)->Unit(benchmark::kMicrosecond);

} // namespace
