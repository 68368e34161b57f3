// The UI input pass on one screen of 500 components (20 panels of 24
// buttons, on a full-screen background), one touch (press and release at a
// random point) per iteration, against a hit test that tries every
// component of the screen.
//
// Counters: "visited" is how many components the pass's candidate
// collection looks at per touch on average (its bounds pruning stops at
// every subtree that misses the point); the full test visits all of them.
//
// The screen shares the UI manager with the other UI benchmarks: while this
// one runs, every other screen is disabled, and afterwards this one is.
#include "Core/Math/RandomGenerator.h"
#include "Platform/Input/InputEvent.h"
#include "BenchUI.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <vector>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::UIManager;
using Pelvane::InputEvent;
using Pelvane::Vector2;

namespace
{

constexpr int kPanels = 20;
constexpr int kButtonsPerPanel = 24;
using BenchUI::kHeight;
using BenchUI::kWidth;
constexpr float kDt = 1.0f / 60.0f;

// Brings the manager up (as the other UI benchmarks do) and builds the
// screen once: a background quad, 20 panels in a 5 x 4 grid, 24 buttons in
// each.
Component* InputScreen()
{
    static Component* screen = nullptr;
    if (screen != nullptr)
        return screen;
    UIManager& manager = BenchUI::StartUI(false);

    screen = manager.CreateByType("Component");
    screen->SetName("inputbench");
    screen->SetInputEnabled(true);
    manager.GetRoot()->AddChild(screen);
    BenchUI::AddVisual(screen, "ComponentQuad", 0, 0, kWidth, kHeight);
    const float panelW = kWidth / 5.0f;
    const float panelH = kHeight / 4.0f;
    for (int p = 0; p < kPanels; ++p)
    {
        ComponentVisual* panel = BenchUI::AddVisual(screen, "ComponentVisual", static_cast<float>(p % 5) * panelW,
            static_cast<float>(p / 5) * panelH, panelW - 8.0f, panelH - 8.0f);
        for (int b = 0; b < kButtonsPerPanel; ++b)
        {
            const float bw = (panelW - 8.0f) / 6.0f;
            const float bh = (panelH - 8.0f) / 4.0f;
            BenchUI::AddVisual(panel, "ComponentButton", static_cast<float>(b % 6) * bw,
                               static_cast<float>(b / 6) * bh, bw - 2.0f, bh - 2.0f);
        }
    }
    return screen;
}

// Only the input screen is enabled while a benchmark of this file runs.
class OnlyInputScreen
{
public:
    OnlyInputScreen()
    {
        Component* screen = InputScreen();
        for (Component* other = screen->GetParent()->GetFirstChild(); other != nullptr;
             other = other->GetNextSibling())
        {
            if (other != screen && other->IsEnabled())
            {
                other->SetEnabled(false);
                disabled.push_back(other);
            }
        }
        screen->SetEnabled(true);
        for (int i = 0; i < 3; ++i)
            UIManager::GetInstance().Update(kDt);
    }
    ~OnlyInputScreen()
    {
        InputScreen()->SetEnabled(false);
        for (Component* other : disabled)
            other->SetEnabled(true);
        UIManager::GetInstance().Update(kDt);
    }

private:
    std::vector<Component*> disabled;
};

std::vector<Vector2> RandomPoints()
{
    Pelvane::RandomGenerator random;
    random.Seed(22);
    std::vector<Vector2> points(1024);
    for (Vector2& p : points)
    {
        p.x = static_cast<float>(random.Below(static_cast<uint32_t>(kWidth)));
        p.y = static_cast<float>(random.Below(static_cast<uint32_t>(kHeight)));
    }
    return points;
}

InputEvent MouseButton(uint32_t state)
{
    InputEvent event;
    event.eventType = InputEvent::BUTTON | state;
    event.body.button.code = Pelvane::InputControl::MouseButton1;
    return event;
}

// What the candidate collection looks at for one point.
uint32_t Visited(Component* c, const Vector2& point)
{
    uint32_t count = 1;
    if (!c->IsActiveForInput() || !c->IsVisible() || !c->BoundsContain(point))
        return count;
    for (Component* child = c->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        count += Visited(child, point);
    return count;
}

void BM_InputPassPerTouch(benchmark::State& state)
{
    OnlyInputScreen only;
    UIManager& manager = UIManager::GetInstance();
    const std::vector<Vector2> points = RandomPoints();
    const InputEvent press = MouseButton(InputEvent::PRESSED);
    const InputEvent release = MouseButton(InputEvent::RELEASED);
    uint64_t visited = 0;
    for (const Vector2& p : points)
        visited += Visited(InputScreen(), p);
    size_t i = 0;
    uint64_t consumed = 0;
    for (auto _ : state)
    {
        const Vector2& p = points[i++ & 1023];
        manager.SetTouchPosition(p.x, p.y);
        manager.BeginInputFrame();
        consumed += manager.HandleInputEvent(press) ? 1 : 0;
        manager.HandleInputEvent(release);
        manager.EndInputFrame();
    }
    state.counters["visited"] = static_cast<double>(visited) / static_cast<double>(points.size());
    state.counters["components"] = static_cast<double>(BenchUI::CountComponents(InputScreen()));
    state.counters["consumed"] = static_cast<double>(consumed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InputPassPerTouch)->Unit(benchmark::kMicrosecond);

// Every component of the screen tried with the point test, topmost last.
bool HitAll(Component* c, const Vector2& point, Component*& hit)
{
    bool any = false;
    if (c->IsActiveForInput() && c->IsVisible() && c->ContainsPoint(point))
    {
        hit = c;
        any = true;
    }
    for (Component* child = c->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        any = HitAll(child, point, hit) || any;
    return any;
}

void BM_FullTreeHitTestPerTouch(benchmark::State& state)
{
    OnlyInputScreen only;
    const std::vector<Vector2> points = RandomPoints();
    size_t i = 0;
    for (auto _ : state)
    {
        Component* hit = nullptr;
        benchmark::DoNotOptimize(HitAll(InputScreen(), points[i++ & 1023], hit));
        benchmark::DoNotOptimize(hit);
    }
    state.counters["visited"] = static_cast<double>(BenchUI::CountComponents(InputScreen()));
}
BENCHMARK(BM_FullTreeHitTestPerTouch)->Unit(benchmark::kMicrosecond);

} // namespace
