// One animation update over 10,000 property tracks: 1,000 components, each
// playing one looping animation with five float and five colour tracks
// (three keyframes apiece). The tracks keep the property they found on
// their first application; beside them, a naive apply that looks every
// property up by name on every frame and otherwise does the same work
// (clock, keyframe choice, easing, interpolation, the property's SetValue).
// The real update reports its heap allocations per update, which must be 0.
#include "AllocationCounter.h"

#include "Core/Math/Colour.h"
#include "UI/Animation/LerpType.h"
#include "UI/Animation/UIAnimation.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using KestUI::Component;
using KestUI::UIAnimation;
using KestUI::UITypedAnimationTrack;
using Pelvane::AsciiString;
using Pelvane::Colour;

namespace
{

constexpr int kComponents = 1000;
constexpr int kTracksOfEachType = 5;
constexpr float kDt = 1.0f / 60.0f;
// Milliseconds, in rising order with no two equal. NaiveApply depends on this: the leading 0 puts
// a keyframe at or before every time it is given, and distinct times keep its division away from
// zero.
constexpr uint32_t kTimes[3] = {0, 400, 1000};
constexpr float kFloats[3] = {0.0f, 1.0f, 0.25f};
constexpr Colour kColours[3] = {Colour{0, 0, 0, 255}, Colour{255, 128, 0, 255}, Colour{10, 20, 30, 40}};
// Each entry eases the segment that starts at its keyframe: in NaiveApply the first serves 0 to
// 400 ms and the second 400 to 1000 ms. The third is not evaluated there, as the last value is
// simply held.
constexpr KestUI::LerpType kLerps[3] = {14, 4, 0}; // EaseInQuad, EaseOutEaseIn, Linear

// Tracks reach their properties by name, so MakeComponent and both scenes take their names from
// this function and ColourName.
std::string FloatName(int i)
{
    return "alpha" + std::to_string(i);
}

std::string ColourName(int i)
{
    return "tint" + std::to_string(i);
}

std::unique_ptr<Component> MakeComponent()
{
    auto component = std::make_unique<Component>();
    for (int i = 0; i < kTracksOfEachType; ++i)
    {
        component->GetPropertyList(KestUI::UIPT_float).GetOrAdd<float>(FloatName(i).c_str(), 0.0f);
        component->GetPropertyList(KestUI::UIPT_colour).GetOrAdd<Colour>(ColourName(i).c_str(), Colour::White);
    }
    return component;
}

// Kept until exit: components must not outlive the program's UI statics in
// the static teardown.
std::vector<std::unique_ptr<Component>>& AnimatedScene()
{
    static auto* scene = new std::vector<std::unique_ptr<Component>>();
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; later calls reuse this scene, with the animations where the last run left
    // them.
    if (!scene->empty())
        return *scene;
    for (int c = 0; c < kComponents; ++c)
    {
        auto component = MakeComponent();
        UIAnimation* animation = component->AddAnimation(AsciiString("Pulse"), -1, AsciiString());
        for (int i = 0; i < kTracksOfEachType; ++i)
        {
            auto& floats = UITypedAnimationTrack<float>::GetOrAdd(*animation, AsciiString(FloatName(i).c_str()));
            auto& colours = UITypedAnimationTrack<Colour>::GetOrAdd(*animation, AsciiString(ColourName(i).c_str()));
            for (int k = 0; k < 3; ++k)
            {
                floats.AddKeyframe(kTimes[k], kLerps[k], kFloats[k]);
                colours.AddKeyframe(kTimes[k], kLerps[k], kColours[k]);
            }
        }
        animation->ExtendDuration(kTimes[2]);
        // Spread over the loop so that every segment is in use.
        animation->Play(0);
        // Component 0 stays at 0 s, component 30 moves to 0.5 s and component 59 to about 0.98 s;
        // component 60 starts the pattern again.
        animation->Update(static_cast<float>(c % 60) * kDt);
        scene->push_back(std::move(component));
    }
    return *scene;
}

void BM_TrackUpdate(benchmark::State& state)
{
    auto& components = AnimatedScene();
    for (auto& component : components) // warm: every track has found its property
        component->UpdateAnimations(kDt);
    // Read after the warm-up pass, so whatever the tracks allocate on their first application is
    // not counted.
    const uint64_t before = AllocationCount();
    uint64_t updates = 0;
    for (auto _ : state)
    {
        for (auto& component : components)
            component->UpdateAnimations(kDt);
        ++updates;
    }
    const uint64_t allocations = AllocationCount() - before;
    state.counters["tracks"] = static_cast<double>(kComponents * kTracksOfEachType * 2);
    state.counters["allocs/update"] = static_cast<double>(allocations) / static_cast<double>(updates);
    // Tests the total, not the average, so one allocation in the whole run is enough to report an
    // error.
    if (allocations != 0)
        state.SkipWithError("the animation update allocated");
}
BENCHMARK(BM_TrackUpdate)->Unit(benchmark::kMicrosecond);

// ---- The naive apply ------------------------------------------------------------

template <typename T>
T Mix(const T& a, const T& b, float w);

template <>
float Mix(const float& a, const float& b, float w)
{
    return a + (b - a) * w;
}

template <>
Colour Mix(const Colour& a, const Colour& b, float w)
{
    Colour out{};
    // The weight goes in reversed: w = 0.25 is passed as 0.75, where the float version multiplies
    // by w itself.
    Colour::Lerp(out, a, b, 1.0f - w);
    return out;
}

struct NaiveTrack
{
    std::string property;
    uint32_t type;
};

struct NaiveAnimation
{
    // Not owned; NaiveScene keeps the component alive.
    Component* component;
    float clock;
    std::vector<NaiveTrack> tracks;
};

// T is deduced from the values array and decides the unchecked cast of the property, so the caller
// must pass the array that matches track.type.
template <typename T>
void NaiveApply(Component& component, const NaiveTrack& track, uint32_t now, const T (&values)[3])
{
    KestUI::ComponentPropertyList& list = component.GetPropertyList(track.type);
    uint32_t index = 0;
    // A missing property is passed over silently, so a wrong name would make the benchmark look
    // faster rather than fail.
    if (!list.FindIndex(track.property.c_str(), index))
        return;
    int next = 0;
    // Finds the first keyframe later than now. At 700 ms next is 2, so t = (700 - 400) / 600 = 0.5
    // between the second and third values; at exactly 400 ms next is also 2 and t is 0. From 1000
    // ms on next is 3 and the last value is set.
    while (next < 3 && kTimes[next] <= now)
        ++next;
    auto* property = static_cast<KestUI::TypedComponentProperty<T>*>(list.At(index));
    if (next == 3)
    {
        property->SetValue(values[2]);
        return;
    }
    const float t = static_cast<float>(now - kTimes[next - 1]) / static_cast<float>(kTimes[next] - kTimes[next - 1]);
    property->SetValue(Mix(values[next - 1], values[next], KestUI::EvaluateLerp(kLerps[next - 1], t)));
}

std::vector<NaiveAnimation>& NaiveScene()
{
    static auto* animations = new std::vector<NaiveAnimation>();
    // The animations hold raw pointers to these components. Growing the vector moves only the
    // unique_ptrs, so the pointers stay valid, and neither vector is ever deleted.
    static auto* components = new std::vector<std::unique_ptr<Component>>();
    if (!animations->empty())
        return *animations;
    for (int c = 0; c < kComponents; ++c)
    {
        components->push_back(MakeComponent());
        // Starts at the same offsets as AnimatedScene, so both benchmarks begin with the same
        // spread over the segments.
        NaiveAnimation animation{components->back().get(), static_cast<float>(c % 60) * kDt, {}};
        for (int i = 0; i < kTracksOfEachType; ++i)
        {
            animation.tracks.push_back({FloatName(i), KestUI::UIPT_float});
            animation.tracks.push_back({ColourName(i), KestUI::UIPT_colour});
        }
        animations->push_back(std::move(animation));
    }
    return *animations;
}

void BM_NaiveApplyByName(benchmark::State& state)
{
    auto& animations = NaiveScene();
    for (auto _ : state)
    {
        for (NaiveAnimation& animation : animations)
        {
            animation.clock += kDt;
            // The overshoot is dropped, not carried into the next loop. A clock just short of the
            // end can still round to 1000 ms below, which NaiveApply handles as the last keyframe.
            if (animation.clock * 1000.0f > static_cast<float>(kTimes[2]))
                animation.clock = 0.0f;
            const auto now = static_cast<uint32_t>(animation.clock * 1000.0f + 0.5f);
            for (const NaiveTrack& track : animation.tracks)
            {
                // Picks the value array by type, which also fixes T; anything but a float track is
                // treated as a colour.
                if (track.type == KestUI::UIPT_float)
                    NaiveApply(*animation.component, track, now, kFloats);
                else
                    NaiveApply(*animation.component, track, now, kColours);
            }
        }
    }
    state.counters["tracks"] = static_cast<double>(kComponents * kTracksOfEachType * 2);
}
BENCHMARK(BM_NaiveApplyByName)->Unit(benchmark::kMicrosecond);

} // namespace
