// The UI's debug outlines over 2,000 components on one layer (quads of 20 x
// 12 in a grid, drawn through the 2-D batcher on the offscreen GL context):
// the draw pass gathering every outline and origin cross into one list drawn
// with one line draw, against the same layer drawn without outlines and then
// each component's outline and cross drawn with a line draw of its own.
// Each frame is waited for; "ratio" is the per-component frame's time over
// the per-layer frame's. Both report draw calls and heap allocations a frame.
#include "BatchComparison.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/MeshData.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"
#include "support/Graphics/GLTestContext.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <vector>

using KestUI::Component;
using KestUI::UIManager;

namespace
{

constexpr int kColumns = 50;
constexpr int kRows = 40;

struct OutlineScene
{
    Pelvane::NativeFileSystem* sources = nullptr;
    Pelvane::NativeFileSystem* data = nullptr;
    std::vector<Pelvane::MeshVertex> lines;
};

// The UI with 2,000 quads under a holder of layer 1, updated twice; false
// without a GL context.
bool BuildScene(OutlineScene& scene)
{
    GLTestContext* gl = GLTestContext::Get();
    if (gl == nullptr)
        return false;
    scene.sources = new Pelvane::NativeFileSystem;
    scene.sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    Pelvane::FileSystemRegistry::GetInstance().Mount(scene.sources, 0, 0);
    scene.data = new Pelvane::NativeFileSystem;
    scene.data->SetRoot(PELVANE_BINARY_DIR "/data", false);
    Pelvane::FileSystemRegistry::GetInstance().Mount(scene.data, 0, 1);
    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.Initialise(0, 0, 0);
    device.SetSize(1024, 768);
    UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
    UIManager& manager = UIManager::GetInstance();
    manager.Shutdown();
    KestUI::UIProjectConfig config;
    config.workspaceWidth = 1024;
    config.workspaceHeight = 768;
    config.createsSimple2D = true;
    manager.Init(config, "~iPad");
    Component* holder = manager.CreateByType("Component");
    holder->SetLayer(1);
    manager.GetRoot()->AddChild(holder);
    for (int row = 0; row < kRows; ++row)
    {
        for (int column = 0; column < kColumns; ++column)
        {
            auto* quad = static_cast<KestUI::ComponentVisual*>(manager.CreateByType("ComponentQuad"));
            quad->SetPosition(Pelvane::Vector3{column * 20.0f + 2, row * 19.0f + 2, 0});
            quad->SetSize(16, 12);
            holder->AddChild(quad);
        }
    }
    manager.GetRoot()->FinishLoading();
    manager.Update(1.0f / 60.0f);
    manager.Update(1.0f / 60.0f);
    const std::vector<Component*>* list = manager.GetLayerList(1);
    return list != nullptr && list->size() >= static_cast<size_t>(kRows * kColumns);
}

// The UI shut down and the data folders unmounted, for the benchmarks after.
void TearDownScene(OutlineScene& scene)
{
    UIManager::GetInstance().Shutdown();
    Pelvane::FileSystemRegistry& files = Pelvane::FileSystemRegistry::GetInstance();
    if (scene.data != nullptr)
        files.Unmount(scene.data);
    if (scene.sources != nullptr)
        files.Unmount(scene.sources);
}

// The transforms the draw pass sets: the UI's view and projection.
void ApplyUITransforms()
{
    Pelvane::Matrix4 view;
    Pelvane::Matrix4 projection;
    UIManager::GetInstance().GetMatrices(view, projection);
    Pelvane::Matrix4 combined;
    Pelvane::Matrix4::Multiply(view, projection, combined);
    Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
    transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, combined);
    transforms.LoadIdentity(Pelvane::RenderTransforms::ViewSlot);
    transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
    transforms.Apply(false);
}

uint32_t DrawsSince(uint64_t before)
{
    return static_cast<uint32_t>(Pelvane::RenderDevice::GetInstance().GetDrawCallCount() - before);
}

// The draw pass with the outlines on: one line draw for the layer.
uint32_t LayerFrame(OutlineScene&)
{
    UIManager& manager = UIManager::GetInstance();
    const uint64_t before = Pelvane::RenderDevice::GetInstance().GetDrawCallCount();
    manager.SetOutlinesEnabled(true);
    manager.DrawLayer(1, 0, true, false);
    manager.SetOutlinesEnabled(false);
    glFinish();
    return DrawsSince(before);
}

// The layer without outlines, then each component's lines drawn by
// themselves in the UI's transforms.
uint32_t EachFrame(OutlineScene& scene)
{
    UIManager& manager = UIManager::GetInstance();
    const uint64_t before = Pelvane::RenderDevice::GetInstance().GetDrawCallCount();
    manager.DrawLayer(1, 0, true, false);
    ApplyUITransforms();
    Pelvane::SmartPtr<Pelvane::Texture> white;
    manager.GetDefaultTexture(white, KestUI::UIDefaultTextureBlank);
    manager.SetOutlinesEnabled(true);
    for (Component* component : *manager.GetLayerList(1))
    {
        scene.lines.clear();
        component->DrawBounds(UIManager::GetOutlineColour(), scene.lines);
        component->DrawOrigin(UIManager::GetOutlineColour(), scene.lines);
        Pelvane::DrawHelpers::DrawPrimitives(scene.lines.data(), static_cast<uint32_t>(scene.lines.size()),
                                             Pelvane::PrimitiveLines, 0, nullptr, white);
    }
    manager.SetOutlinesEnabled(false);
    glFinish();
    return DrawsSince(before);
}

void BM_OutlinesOneDrawPerLayerAgainstOnePerComponent(benchmark::State& state)
{
    OutlineScene scene;
    if (!BuildScene(scene))
    {
        TearDownScene(scene);
        state.SkipWithError("no GL context or no layer");
        return;
    }
    state.counters["components"] = kRows * kColumns;
    CompareBatchWithOneDrawEach(state, scene, LayerFrame, EachFrame);
    TearDownScene(scene);
}
BENCHMARK(BM_OutlinesOneDrawPerLayerAgainstOnePerComponent)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
