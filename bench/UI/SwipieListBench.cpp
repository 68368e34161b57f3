// A list of 1,000 rows (400 x 40, three quads a row) in a vertical paged
// scroller 400 x 600, flung up and down for 600 frames: the update pass and
// the draw pass (llvmpipe through an offscreen GL context, finished before
// the clock stops) timed frame by frame, reported as median and 99th
// percentile, with the heap allocations after the first 60 frames.
//
// Against the same list with page culling off: a scroller that keeps every
// row enabled, so that each frame updates and draws all 1,000; and against
// the same 1,000 rows as one ComponentTableLayout of table rows in a plain
// scrolling pane, moved frame by frame to the scroll positions the list's
// fling took (the plain pane has no motion of its own), with nothing culled.
#include "AllocationCounter.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Platform/Input/InputEvent.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Scrolling/ComponentTableLayout.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "support/Graphics/GLTestContext.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using KestUI::Component;
using KestUI::ComponentGenericScrollingPane;
using KestUI::ComponentSwipie;
using KestUI::UIManager;

namespace
{

constexpr int kRows = 1000;
constexpr int kFrames = 600;
constexpr int kWarmUp = 60;
constexpr float kDt = 1.0f / 60.0f;
// A row's three cells: left edge and width; each 32 high, 4 down.
constexpr float kCells[3][2] = {{4, 240}, {252, 32}, {292, 104}};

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

// The table, counting its layouts.
class CountingTable final : public KestUI::ComponentTableLayout
{
public:
    void Layout() override
    {
        ++layouts;
        ComponentTableLayout::Layout();
    }
    int64_t layouts = 0;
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
        static KestUI::ComponentCreatorOf<UnculledSwipie> unculled("BenchUnculledSwipie");
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        KestUI::UIManager::AddComponentRegistrar([](UIManager& manager) {
            manager.RegisterComponentType(unculled.GetTypeName().CStr(), &unculled);
        });
    }
    // Every time: a shell run by another benchmark of this program since
    // drew into its own context and shut the device down with it.
    Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.Initialise(0, 0, 0);
    device.SetSize(1024, 768);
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
    auto* screen = static_cast<KestUI::ComponentVisual*>(manager.CreateByType("ComponentVisual"));
    // The whole view, as a screen: a touch outside a visual's rectangle
    // does not reach its children.
    screen->SetSize(1024, 768);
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
    for (const auto& cell : kCells)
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

// The same rows as one table in a plain pane under a screen of layer 1:
// rows of 40, each of the three quads (the table sets them side by side
// at the row's height), the table laid out once.
ComponentGenericScrollingPane* BuildTable(CountingTable*& table)
{
    UIManager& manager = UIManager::GetInstance();
    Component* screen = manager.CreateByType("ComponentVisual");
    screen->SetLayer(1);
    manager.GetRoot()->AddChild(screen);
    auto* pane =
        static_cast<ComponentGenericScrollingPane*>(manager.CreateByType("ComponentGenericScrollingPane"));
    pane->SetPosition(Pelvane::Vector3{100, 50, 0});
    pane->SetSize(400, 600);
    pane->FindProperty(Pelvane::AsciiString("clipsChildren"))->FromString("True");
    screen->AddChild(pane);
    pane->BindScrollableSpace();
    KestUI::ComponentScrollableSpace* space = pane->GetScrollableSpace();
    space->SetSize(400, 40.0f * kRows);
    table = new CountingTable;
    table->SetSize(400, 40.0f * kRows);
    space->AddChild(table);
    for (int i = 0; i < kRows; ++i)
    {
        auto* row = static_cast<KestUI::ComponentVisual*>(manager.CreateByType("ComponentTableRow"));
        row->SetSize(400, 40);
        for (const auto& cell : kCells)
        {
            auto* quad = static_cast<KestUI::ComponentVisual*>(manager.CreateByType("ComponentQuad"));
            quad->SetSize(cell[1], 32);
            row->AddChild(quad);
        }
        table->AddChild(row);
    }
    manager.GetRoot()->FinishLoading();
    for (int i = 0; i < 10; ++i)
        manager.Update(kDt);
    return pane;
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

// The list's scroll position after each frame of the fling, flung once
// untimed.
std::vector<float> FlingTrace()
{
    ComponentSwipie* list = BuildList("ComponentSwipie");
    list->SetCurrentPage(0, true);
    std::vector<float> trace;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        Fling(frame);
        UIManager::GetInstance().Update(kDt);
        trace.push_back(list->GetAxisScroll());
    }
    return trace;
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
    // Filled within the counted frames: grown beforehand.
    update.reserve(kFrames);
    draw.reserve(kFrames);
    uint64_t allocations = 0;
    int64_t enabledRows = 0;
    float lowest = 0.0f;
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
            lowest = std::min(lowest, list->GetAxisScroll());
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
    // How far down the fling took the list.
    state.counters["lowest_scroll"] = static_cast<double>(lowest);
    manager.Shutdown();
}

void BM_TableFlungInPlainPane(benchmark::State& state)
{
    if (!StartDrawingUI())
    {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<float> trace = FlingTrace();
    // A fresh UI for the table alone.
    StartDrawingUI();
    CountingTable* table = nullptr;
    ComponentGenericScrollingPane* pane = BuildTable(table);
    const int64_t builtLayouts = table->layouts;
    UIManager& manager = UIManager::GetInstance();
    std::vector<double> update, draw;
    // Filled within the counted frames: grown beforehand.
    update.reserve(kFrames);
    draw.reserve(kFrames);
    uint64_t allocations = 0;
    float lowest = 0.0f;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state)
    {
        update.clear();
        draw.clear();
        uint64_t warm = 0;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            if (frame == kWarmUp)
                warm = AllocationCount();
            const Clock::time_point a = Clock::now();
            pane->SetScrollPosition(0.0f, trace[static_cast<size_t>(frame)]);
            manager.Update(kDt);
            const Clock::time_point b = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT);
            manager.DrawLayer(1, 0, true, false);
            glFinish();
            const Clock::time_point c = Clock::now();
            update.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            draw.push_back(std::chrono::duration<double, std::micro>(c - b).count());
            lowest = std::min(lowest, pane->GetScrollPosition().y);
        }
        allocations = AllocationCount() - warm;
    }
    state.counters["update_median_us"] = Percentile(update, 0.5);
    state.counters["update_p99_us"] = Percentile(update, 0.99);
    state.counters["draw_median_us"] = Percentile(draw, 0.5);
    state.counters["draw_p99_us"] = Percentile(draw, 0.99);
    state.counters["allocs_after_warmup"] = static_cast<double>(allocations);
    // How far down the fling took the table (the list's own figure).
    state.counters["lowest_scroll"] = static_cast<double>(lowest);
    // Layouts of the table while it was flung (none: moving the pane's
    // space changes nothing inside the table).
    state.counters["table_layouts"] = static_cast<double>(table->layouts - builtLayouts);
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
BENCHMARK(BM_TableFlungInPlainPane)->Iterations(2)->Unit(benchmark::kMillisecond);
