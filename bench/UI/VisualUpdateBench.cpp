// The update pass over a still tree of 5,000 visuals (one top panel, 50
// groups, 4,949 leaves), walked the way the manager does it, against:
//
// - the same tree with its top panel moving every frame (every absolute
//   transform below it must follow);
// - a walk that recomputes every transform each frame without the caches
//   (local transform built from the properties, times the parent's
//   absolute transform, and the bounds through it).
//
// Each reports the matrix calls it makes per frame (Build, Multiply,
// Invert), counted by UITransform.
#include "Core/Math/Vector3.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UITransform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::UIRect;
using KestUI::UITransform;
using Pelvane::Vector3;

namespace
{

constexpr int kVisuals = 5000;
constexpr int kGroups = 50;
constexpr float kDt = 1.0f / 60.0f;

struct StillTree
{
    std::unique_ptr<Component> root = std::make_unique<Component>();
    ComponentVisual* top = nullptr;

    StillTree()
    {
        KestUI::UIManager::GetInstance().SetProjection(1024, 768);
        // As under the manager's root: stamps that have started counting.
        root->SetTransformStamp(2);
        root->SetClipStamp(2);
        top = Add(root.get(), {4, 4, 0}, 1000, 760);
        std::vector<ComponentVisual*> groups;
        for (int g = 0; g < kGroups; ++g)
            groups.push_back(Add(top, {float(g % 10) * 100, float(g / 10) * 150, 0}, 100, 150));
        for (int i = 0; i < kVisuals - 1 - kGroups; ++i)
            Add(groups[i % kGroups], {float(i % 3) * 30, float((i / kGroups) % 25) * 6, 0}, 28, 5);
        Walk(root.get()); // loads everything and settles the caches
    }

    static ComponentVisual* Add(Component* parent, Vector3 position, float width, float height)
    {
        auto* visual = new ComponentVisual();
        visual->SetPosition(position);
        visual->SetSize(width, height);
        parent->AddChild(visual);
        return visual;
    }

    static void Walk(Component* component)
    {
        component->PrepareUpdate();
        component->RunPendingUpdates();
        component->Update(kDt);
        for (Component* child : component->GetChildren())
            Walk(child);
    }
};

void ReportCalls(benchmark::State& state)
{
    const UITransform::CallCounts& calls = UITransform::GetCallCounts();
    const double frames = static_cast<double>(state.iterations());
    state.counters["builds/frame"] = static_cast<double>(calls.build) / frames;
    state.counters["multiplies/frame"] = static_cast<double>(calls.multiply) / frames;
    state.counters["inverts/frame"] = static_cast<double>(calls.invert) / frames;
    state.counters["visuals"] = kVisuals;
}

void BM_VisualUpdate_StillTree(benchmark::State& state)
{
    StillTree tree;
    UITransform::ResetCallCounts();
    for (auto _ : state)
        StillTree::Walk(tree.root.get());
    ReportCalls(state);
}
BENCHMARK(BM_VisualUpdate_StillTree)->Unit(benchmark::kMicrosecond);

void BM_VisualUpdate_TopMovingEachFrame(benchmark::State& state)
{
    StillTree tree;
    UITransform::ResetCallCounts();
    float x = 4.0f;
    for (auto _ : state)
    {
        x = x == 4.0f ? 5.0f : 4.0f;
        tree.top->SetPosition({x, 4, 0});
        StillTree::Walk(tree.root.get());
    }
    ReportCalls(state);
}
BENCHMARK(BM_VisualUpdate_TopMovingEachFrame)->Unit(benchmark::kMicrosecond);

// Every transform from scratch: what the update would cost without caches.
void RecomputeSubtree(Component* component, const UITransform& parentAbsolute, float& sink)
{
    for (Component* child : component->GetChildren())
    {
        auto* visual = static_cast<ComponentVisual*>(child);
        UITransform local, absolute;
        const Vector3 scale = visual->GetLocalScale();
        UITransform::Build(local, visual->GetPosition(), -visual->GetLocalRotation(), Vector3{scale.x, scale.y, 1});
        UITransform::Multiply(absolute, local, parentAbsolute);
        UIRect rect;
        visual->GetLocalRect(rect);
        const UIRect bounds = UITransform::TransformRectBounds(absolute, rect);
        sink += bounds.left;
        RecomputeSubtree(child, absolute, sink);
    }
}

void BM_VisualUpdate_RecomputeEveryTransform(benchmark::State& state)
{
    StillTree tree;
    UITransform::ResetCallCounts();
    float sink = 0.0f;
    for (auto _ : state)
    {
        RecomputeSubtree(tree.root.get(), UITransform::GetIdentity(), sink);
        benchmark::DoNotOptimize(sink);
    }
    ReportCalls(state);
}
BENCHMARK(BM_VisualUpdate_RecomputeEveryTransform)->Unit(benchmark::kMicrosecond);

} // namespace
