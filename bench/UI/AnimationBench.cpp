// The per-update advance of component animations: 1,000 components with 16
// animations each (a float and a colour track, two keyframes apiece), one of
// them playing and looping. The component's own advance walks only its
// playing list; beside it, the same work done by scanning every animation
// of the component for the playing ones.
#include "Core/Math/Colour.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIAnimation;
using KestUI::UITypedAnimationTrack;
using Pelvane::AsciiString;

namespace
{

constexpr int kComponents = 1000;
constexpr int kAnimationsEach = 16;
constexpr float kDt = 1.0f / 60.0f;

std::vector<std::unique_ptr<Component>>& Scene()
{
    // Kept until exit and never freed: the components must not outlive the
    // manager in the program's static teardown.
    static auto* scene = new std::vector<std::unique_ptr<Component>>();
    auto& components = *scene;
    if (!components.empty())
        return components;
    KestUI::UIProjectConfig config;
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    KestUI::UIManager::GetInstance().Init(config, "~default");
    for (int c = 0; c < kComponents; ++c)
    {
        auto component = std::make_unique<Component>();
        component->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>("alpha", 0.0f);
        component->GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Pelvane::Colour>("colour", Pelvane::Colour::White);
        for (int a = 0; a < kAnimationsEach; ++a)
        {
            const std::string name = "anim" + std::to_string(a);
            UIAnimation* animation = component->AddAnimation(AsciiString(name.c_str()), -1, AsciiString());
            auto& alpha = UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString("alpha"));
            alpha.AddKeyframe(0, 0, 0.0f);
            alpha.AddKeyframe(1000, 4, 1.0f);
            auto& colour = UITypedAnimationTrack<Pelvane::Colour>::GetOrAdd(*animation, AsciiString("colour"));
            colour.AddKeyframe(0, 0, Pelvane::Colour::Black);
            colour.AddKeyframe(1000, 0, Pelvane::Colour::White);
            animation->ExtendDuration(1000);
        }
        component->PlayAnimation(AsciiString("anim7"), false);
        components.push_back(std::move(component));
    }
    return components;
}

void BM_AnimationAdvancePlayingList(benchmark::State& state)
{
    auto& components = Scene();
    for (auto _ : state)
    {
        for (auto& component : components)
            component->UpdateAnimations(kDt);
    }
    state.counters["per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kComponents,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationAdvancePlayingList);

void BM_AnimationAdvanceScanningAll(benchmark::State& state)
{
    auto& components = Scene();
    for (auto _ : state)
    {
        for (auto& component : components)
        {
            for (uint32_t i = 0; i < component->GetAnimationCount(); ++i)
            {
                UIAnimation* animation = component->GetAnimationAt(i);
                if (!animation->IsPlaying())
                    continue;
                animation->Update(kDt);
                animation->ApplyTracks();
            }
        }
    }
    state.counters["per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kComponents,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationAdvanceScanningAll);

} // namespace
