// The UI passes over 5,000 components in 20 screens (plain components as the
// screen roots, each with 10 visual panels holding 239 quads between them):
//
// - the whole update pass, layer lists rebuilt, with the allocations it makes
//   once warm (there must be none);
// - the update walk alone, the manager's iterative one against a recursive
//   walk doing the same work per component;
// - touch candidates at random points, collected with bounds pruning against
//   a scan of the whole tree with the same tests.
#include "AllocationCounter.h"

#include "Core/Math/RandomGenerator.h"
#include "BenchUI.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::UIManager;
using Pelvane::Vector2;

namespace
{

constexpr int kScreens = 20;
constexpr int kPanels = 10;
constexpr int kQuadsPerScreen = 239;
constexpr int kComponents = kScreens * (1 + kPanels + kQuadsPerScreen);
using BenchUI::kHeight;
using BenchUI::kWidth;
constexpr float kDt = 1.0f / 60.0f;

// The manager with the tree, built once for the whole program. Panels lie
// in a 5 x 2 grid over the screen, their quads in a 6 x 4 grid inside them;
// each screen is shifted a little so that no two are alike.
UIManager& Scene()
{
    static bool built = false;
    UIManager& manager = UIManager::GetInstance();
    if (built)
        return manager;
    built = true;

    BenchUI::StartUI(false);
    Component* root = manager.GetRoot();

    const float panelW = kWidth / 5.0f;
    const float panelH = kHeight / 2.0f;
    for (int s = 0; s < kScreens; ++s)
    {
        Component* screen = manager.CreateByType("Component");
        screen->SetLayer(s % 2 == 0 ? 1 : 3);
        screen->SetInputEnabled(true);
        root->AddChild(screen);
        const float shift = static_cast<float>(s);
        int quads = kQuadsPerScreen;
        for (int p = 0; p < kPanels; ++p)
        {
            const float px = static_cast<float>(p % 5) * panelW + shift;
            const float py = static_cast<float>(p / 5) * panelH + shift;
            ComponentVisual* panel =
                BenchUI::AddVisual(screen, "ComponentVisual", px, py, panelW - 24.0f, panelH - 24.0f);
            const int here = p == kPanels - 1 ? quads : quads / (kPanels - p);
            quads -= here;
            for (int q = 0; q < here; ++q)
            {
                const float qx = static_cast<float>(q % 6) * (panelW - 24.0f) / 6.0f;
                const float qy = static_cast<float>(q / 6 % 4) * (panelH - 24.0f) / 4.0f;
                BenchUI::AddVisual(panel, "ComponentQuad", qx, qy, 24.0f, 24.0f);
            }
        }
    }
    // Load, lay out and fill every cache before anything is measured.
    for (int i = 0; i < 3; ++i)
        manager.Update(kDt);
    return manager;
}

void BM_UpdatePass(benchmark::State& state)
{
    UIManager& manager = Scene();
    const uint64_t before = AllocationCount();
    uint64_t passes = 0;
    for (auto _ : state)
    {
        manager.Update(kDt);
        ++passes;
    }
    const uint64_t allocations = AllocationCount() - before;
    state.counters["allocs/pass"] = static_cast<double>(allocations) / static_cast<double>(passes);
    state.counters["components"] = static_cast<double>(BenchUI::CountComponents(manager.GetRoot()) - 1);
    state.counters["listed"] = static_cast<double>(manager.GetLayerList(1)->size() + manager.GetLayerList(3)->size());
    if (allocations != 0)
        state.SkipWithError("the warm update pass allocated");
}
BENCHMARK(BM_UpdatePass)->Unit(benchmark::kMicrosecond);

// The manager's walk over every screen, without the end-of-pass work.
void BM_UpdateWalkIterative(benchmark::State& state)
{
    UIManager& manager = Scene();
    Component* root = manager.GetRoot();
    for (auto _ : state)
    {
        for (Component* screen = root->GetFirstChild(); screen != nullptr; screen = screen->GetNextSibling())
        {
            manager.UpdateSubtree(kDt, screen);
            manager.MergeChildState(root, screen);
        }
    }
}
BENCHMARK(BM_UpdateWalkIterative)->Unit(benchmark::kMicrosecond);

// The same work per component, walked by recursion.
void UpdateRecursive(UIManager& manager, Component* component)
{
    manager.UpdateComponent(component, kDt);
    for (Component* child = component->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        if (manager.IsSkipped(child))
            continue;
        UpdateRecursive(manager, child);
        manager.MergeChildState(component, child);
    }
}

void BM_UpdateWalkRecursive(benchmark::State& state)
{
    UIManager& manager = Scene();
    Component* root = manager.GetRoot();
    for (auto _ : state)
    {
        for (Component* screen = root->GetFirstChild(); screen != nullptr; screen = screen->GetNextSibling())
        {
            UpdateRecursive(manager, screen);
            manager.MergeChildState(root, screen);
        }
    }
}
BENCHMARK(BM_UpdateWalkRecursive)->Unit(benchmark::kMicrosecond);

std::vector<Vector2> RandomPoints()
{
    Pelvane::RandomGenerator random;
    random.Seed(20);
    std::vector<Vector2> points(1024);
    for (Vector2& p : points)
    {
        p.x = static_cast<float>(random.Below(static_cast<uint32_t>(kWidth)));
        p.y = static_cast<float>(random.Below(static_cast<uint32_t>(kHeight)));
    }
    return points;
}

// Every component tested, no subtree passed over by its bounds.
void ScanAll(Component* c, const Vector2& point, std::vector<Component*>& candidates)
{
    if (!c->IsActiveForInput() || !c->IsVisible())
        return;
    if (c->ContainsPoint(point))
        Component::InsertByLayer(candidates, c);
    for (Component* child = c->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        ScanAll(child, point, candidates);
}

void BM_TouchCandidatesPruned(benchmark::State& state)
{
    Component* root = Scene().GetRoot();
    const std::vector<Vector2> points = RandomPoints();
    std::vector<Component*> candidates;
    candidates.reserve(256);
    size_t i = 0;
    uint64_t found = 0;
    for (auto _ : state)
    {
        candidates.clear();
        root->CollectTouchTargets(points[i++ % points.size()], candidates);
        found += candidates.size();
    }
    state.counters["candidates"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TouchCandidatesPruned);

void BM_TouchCandidatesFullScan(benchmark::State& state)
{
    Component* root = Scene().GetRoot();
    const std::vector<Vector2> points = RandomPoints();
    // Both ways must find the same candidates in the same order.
    std::vector<Component*> pruned;
    std::vector<Component*> scanned;
    for (const Vector2& p : points)
    {
        pruned.clear();
        scanned.clear();
        root->CollectTouchTargets(p, pruned);
        ScanAll(root, p, scanned);
        if (pruned != scanned)
        {
            state.SkipWithError("pruned and full scans disagree");
            return;
        }
    }
    std::vector<Component*> candidates;
    candidates.reserve(256);
    size_t i = 0;
    uint64_t found = 0;
    for (auto _ : state)
    {
        candidates.clear();
        ScanAll(root, points[i++ % points.size()], candidates);
        found += candidates.size();
    }
    state.counters["candidates"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TouchCandidatesFullScan);

static_assert(kComponents == 5000);

} // namespace
