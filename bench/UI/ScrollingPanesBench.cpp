// Looped credits of 200 pages, which lay their pages out again on every
// frame they move, against the same credits not looped (laid out once),
// both auto-scrolling through the manager's update pass; and one rebuild of
// a clipper's clip polygon cut to an ellipse of 32 or 64 vertices against
// the visual base's rectangle clip.
#include "BenchUI.h"

#include "UI/Components/Scrolling/ComponentCredits.h"
#include "UI/Components/Visual/ComponentClipper.h"
#include "UI/Components/Visual/ComponentClippingBounds.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using KestUI::Component;
using KestUI::ComponentVisual;
using KestUI::UIManager;

namespace
{

constexpr float kDt = 1.0f / 60.0f;
constexpr int kPages = 200;

// A holder under the root that is the only enabled child while it lives.
class OnlyHolder
{
public:
    OnlyHolder()
    {
        UIManager& manager = BenchUI::StartUI(false);
        holder = manager.CreateByType("Component");
        for (Component* other = manager.GetRoot()->GetFirstChild(); other != nullptr; other = other->GetNextSibling())
            if (other->IsEnabled())
            {
                other->SetEnabled(false);
                disabled.push_back(other);
            }
        manager.GetRoot()->AddChild(holder);
    }
    ~OnlyHolder()
    {
        UIManager::GetInstance().DestroyComponent(holder);
        for (Component* other : disabled)
            other->SetEnabled(true);
    }
    OnlyHolder(const OnlyHolder&) = delete;
    OnlyHolder& operator=(const OnlyHolder&) = delete;

    Component* holder = nullptr;

private:
    std::vector<Component*> disabled;
};

void SetProperty(Component* component, const char* name, const char* value)
{
    component->FindProperty(Pelvane::AsciiString(name))->FromString(value);
}

void BM_CreditsFrame(benchmark::State& state)
{
    const bool looped = state.range(0) != 0;
    OnlyHolder only;
    UIManager& manager = UIManager::GetInstance();
    auto* credits = static_cast<KestUI::ComponentCredits*>(manager.CreateByType("ComponentCredits"));
    credits->SetPosition({40, 40, 0});
    credits->SetSize(300, 600);
    ComponentVisual* page = BenchUI::AddVisual(credits, "ComponentVisual", 0, 0, 300, 64);
    page->SetName("SwipiePageTemplate");
    BenchUI::AddVisual(page, "ComponentQuad", 10, 10, 280, 44);
    SetProperty(credits, "orientation", "vertical");
    SetProperty(credits, "numPages", std::to_string(kPages).c_str());
    SetProperty(credits, "contentIsLooped", looped ? "true" : "false");
    SetProperty(credits, "autoScrollEnabled", "true");
    // Slow enough that the content that is not looped does not reach its
    // end while the benchmark runs.
    SetProperty(credits, "autoScrollSpeed", "-0.5");
    credits->OnDescriptionApplied();
    only.holder->AddChild(credits);
    only.holder->FinishLoading();
    for (int i = 0; i < 10; ++i)
        manager.Update(kDt);

    for (auto _ : state)
        manager.Update(kDt);
    state.counters["pages"] = credits->GetPageCount();
    state.counters["moving"] = credits->GetMotionState() == KestUI::ComponentCredits::MotionState::AutoScrolling;
}
BENCHMARK(BM_CreditsFrame)->ArgName("looped")->Arg(1)->Arg(0);

// One rebuild of the clip polygon: vertices 0 is a plain visual clipping to
// its own rectangle; 32 and 64 a clipper cut to an ellipse of that many.
void BM_ClipPolygonRebuild(benchmark::State& state)
{
    const auto vertices = state.range(0);
    OnlyHolder only;
    UIManager& manager = UIManager::GetInstance();
    ComponentVisual* clipping = nullptr;
    if (vertices == 0)
        clipping = BenchUI::AddVisual(only.holder, "ComponentVisual", 100, 100, 128, 128);
    else
    {
        clipping = BenchUI::AddVisual(only.holder, "ComponentClipper", 100, 100, 128, 128);
        ComponentVisual* bounds = BenchUI::AddVisual(clipping, "ComponentClippingBounds", 0, 0, 128, 128);
        SetProperty(bounds, "clippingHullShape", "ellipse");
        SetProperty(bounds, "clippingHullVertexCount", std::to_string(vertices).c_str());
    }
    only.holder->FinishLoading();
    for (int i = 0; i < 3; ++i)
        manager.Update(kDt);

    for (auto _ : state)
    {
        clipping->UpdateClipPolygon();
        benchmark::DoNotOptimize(clipping->GetOwnClipPolygon().GetVertexCount());
    }
    state.counters["clip vertices"] = static_cast<double>(clipping->GetOwnClipPolygon().GetVertexCount());
}
BENCHMARK(BM_ClipPolygonRebuild)->ArgName("ellipse")->Arg(0)->Arg(32)->Arg(64);

} // namespace
