// A list of 1,000 rows (400 x 40, three quads a row) in a vertical paged
// scroller 400 x 600, flung up and down for 600 frames: the update pass and
// the draw pass (llvmpipe through an offscreen GL context, finished before
// the clock stops) timed frame by frame, reported as median and 99th
// percentile, with the heap allocations after the first 60 frames.
//
// Against the same list with page culling off: a scroller that keeps every
// row enabled, so that each frame updates and draws all 1,000.
#include "AllocationCounter.h"

#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "Platform/InputEvent.h"
#include "Render/RenderDeviceGLES.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentSwipie.h"
#include "UI/Components/ComponentSwipiePage.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/UIManager.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using KestUI::Component;
using KestUI::ComponentSwipie;
using KestUI::UIManager;

namespace
{

constexpr int kRows = 1000;
constexpr int kFrames = 600;
constexpr int kWarmUp = 60;
constexpr float kDt = 1.0f / 60.0f;

// The scroller with culling off: every row stays enabled.
class UnculledSwipie final : public ComponentSwipie
{
public:
    void UpdatePageVisibility() override
    {
        for (KestUI::ComponentSwipiePage* page : GetPages())
            page->SetEnabled(true);
    }
};

// The UI on an offscreen context with the default textures and the 2-D
// batcher, as the game draws.
bool StartDrawingUI()
{
    GLTestContext* gl = GLTestContext::Get();
    if (gl == nullptr)
        return false;
    static bool mounted = false;
    if (!mounted)
    {
        mounted = true;
        auto* sources = new Pelvane::NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        Pelvane::FileSystemRegistry::GetInstance().Mount(sources, 0, 0);
        auto* data = new Pelvane::NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(data, 0, 1);
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        device.SetSize(1024, 768);
        static KestUI::ComponentCreatorOf<UnculledSwipie> unculled("BenchUnculledSwipie");
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar([](UIManager& manager) {
            manager.RegisterComponentType(unculled.GetTypeName().CStr(), &unculled);
        });
    }
    UIManager& manager = UIManager::GetInstance();
    manager.Shutdown();
    KestUI::UIProjectConfig config;
    config.workspaceWidth = 1024;
    config.workspaceHeight = 768;
    manager.Init(config, "~iPad");
    manager.GetRoot()->SetInputEnabled(true);
    return true;
}

// The list under a screen of layer 1, rows cloned and laid out.
ComponentSwipie* BuildList(const char* type)
{
    UIManager& manager = UIManager::GetInstance();
    Component* screen = manager.CreateByType("ComponentVisual");
    screen->SetLayer(1);
    screen->SetInputEnabled(true);
    manager.GetRoot()->AddChild(screen);
    auto* list = static_cast<ComponentSwipie*>(manager.CreateByType(type));
    list->SetPosition(Pelvane::Vector3{100, 50, 0});
    list->SetSize(400, 600);
    list->SetInputEnabled(true);
    list->FindProperty(Pelvane::AsciiString("orientation"))->FromString("vertical");
    list->FindProperty(Pelvane::AsciiString("snapToPages"))->FromString("False");
    list->FindProperty(Pelvane::AsciiString("clipsChildren"))->FromString("True");
    screen->AddChild(list);
    auto* row = static_cast<KestUI::ComponentVisual*>(
        manager.CreateComponent(list, KestUI::ComponentTypes::ComponentSwipiePage, "SwipiePageTemplate"));
    row->SetSize(400, 40);
    const float cells[3][2] = {{4, 240}, {252, 32}, {292, 104}};
    for (const auto& cell : cells)
    {
        auto* quad = static_cast<KestUI::ComponentVisual*>(manager.CreateByType("ComponentQuad"));
        quad->SetPosition(Pelvane::Vector3{cell[0], 4, 0});
        quad->SetSize(cell[1], 32);
        row->AddChild(quad);
    }
    list->OnDescriptionApplied();
    manager.GetRoot()->FinishLoading();
    manager.Update(kDt);
    list->SetNumPages(kRows);
    for (int i = 0; i < 10; ++i)
        manager.Update(kDt);
    return list;
}

Pelvane::InputEvent Pointer(uint32_t state, float x, float y, bool button)
{
    Pelvane::InputEvent event;
    if (button)
    {
        event.eventType = Pelvane::InputEvent::BUTTON | state;
        event.body.button.code = Pelvane::InputControl::MouseButton1;
    }
    else
    {
        event.eventType = Pelvane::InputEvent::AXIS | state;
        event.body.axis.code = static_cast<uint16_t>(Pelvane::InputControl::MouseAxisY);
        event.body.axis.value = y / 768.0f;
    }
    UIManager::GetInstance().SetTouchPosition(x, y);
    return event;
}

// The frame's part of the fling: a three-frame flick every 40 frames, down
// the list for two thirds of the run, then back.
void Fling(int frame)
{
    UIManager& manager = UIManager::GetInstance();
    const int phase = frame % 40;
    const float direction = frame < kFrames * 2 / 3 ? -1.0f : 1.0f;
    const float y = 400.0f + direction * 100.0f * static_cast<float>(std::min(phase, 3));
    manager.BeginInputFrame();
    if (phase == 0)
        manager.HandleInputEvent(Pointer(Pelvane::InputEvent::PRESSED, 300, y, true));
    else if (phase <= 3)
        manager.HandleInputEvent(Pointer(Pelvane::InputEvent::MOVED, 300, y, false));
    else if (phase == 4)
        manager.HandleInputEvent(Pointer(Pelvane::InputEvent::RELEASED, 300, y, true));
    manager.EndInputFrame();
}

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[index];
}

void RunList(benchmark::State& state, const char* type)
{
    if (!StartDrawingUI())
    {
        state.SkipWithError("no GL context");
        return;
    }
    ComponentSwipie* list = BuildList(type);
    UIManager& manager = UIManager::GetInstance();
    std::vector<double> update, draw;
    uint64_t allocations = 0;
    int64_t enabledRows = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        update.clear();
        draw.clear();
        list->SetCurrentPage(0, true);
        uint64_t warm = 0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            if (frame == kWarmUp)
                warm = AllocationCount();
            Fling(frame);
            const Clock::time_point a = Clock::now();
            manager.Update(kDt);
            const Clock::time_point b = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT);
            manager.DrawLayer(1, 0, true, false);
            glFinish();
            const Clock::time_point c = Clock::now();
            update.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            draw.push_back(std::chrono::duration<double, std::micro>(c - b).count());
        }
        allocations = AllocationCount() - warm;
        enabledRows = 0;
        for (KestUI::ComponentSwipiePage* page : list->GetPages())
            enabledRows += page->GetEnabledValue() ? 1 : 0;
    }
    state.counters["update_median_us"] = Percentile(update, 0.5);
    state.counters["update_p99_us"] = Percentile(update, 0.99);
    state.counters["draw_median_us"] = Percentile(draw, 0.5);
    state.counters["draw_p99_us"] = Percentile(draw, 0.99);
    state.counters["allocs_after_warmup"] = static_cast<double>(allocations);
    state.counters["rows_enabled"] = static_cast<double>(enabledRows);
    manager.Shutdown();
}

void BM_LongListFlung(benchmark::State& state)
{
    RunList(state, "ComponentSwipie");
}

void BM_LongListFlungCullingOff(benchmark::State& state)
{
    RunList(state, "BenchUnculledSwipie");
}

} // namespace

BENCHMARK(BM_LongListFlung)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongListFlungCullingOff)->Iterations(2)->Unit(benchmark::kMillisecond);
