/*
 * Turns a value into a fill height and a slowly falling peak, and writes both into child quads on
 * every update. The constructor creates the two float properties and keeps pointers to them, so
 * they can be used before anything is loaded. Loading resolves the children into references, and
 * Update reads those references afresh each frame. Until then the references are empty and only
 * the peak advances.
 */
#include "UI/Components/Debug/ComponentProfileBar.h"

#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>

namespace KestUI
{

namespace
{

// The component at the path when it is of the type, else null.
Component* FindTyped(Component* under, const char* path, const ComponentType& type)
{
    // The type check is what makes the unchecked casts in the getters valid.
    Component* found = under->FindComponent(Pelvane::AsciiString(path));
    return found != nullptr && found->IsOfType(&type) ? found : nullptr;
}

// The result is used unchecked by Update, so the name must be a float property the component has.
FloatProperty* FloatOf(Component* component, const char* name)
{
    return static_cast<FloatProperty*>(component->GetPropertyList(UIPT_float).Find(name));
}

} // namespace

ComponentProfileBar::ComponentProfileBar()
{
    SetComponentType(&ComponentTypes::ComponentProfileBar);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    percentageValueProperty = floats.GetOrAdd<float>("percentageValue", 0.0f);
    percentageValuePeakProperty = floats.GetOrAdd<float>("percentageValuePeak", 0.0f);
}

ComponentProfileBar::~ComponentProfileBar() = default;

void ComponentProfileBar::OnLoaded()
{
    ComponentVisual::OnLoaded();
    FindChildren();
}

ComponentVisual* ComponentProfileBar::GetPerfBar() const
{
    return static_cast<ComponentVisual*>(perfBar.Get());
}

ComponentQuad* ComponentProfileBar::GetPerfBarFg() const
{
    return static_cast<ComponentQuad*>(perfBarFg.Get());
}

ComponentQuad* ComponentProfileBar::GetSlidingIndicator() const
{
    return static_cast<ComponentQuad*>(slidingIndicator.Get());
}

ComponentQuad* ComponentProfileBar::GetMaxIndicator() const
{
    return static_cast<ComponentQuad*>(maxIndicator.Get());
}

void ComponentProfileBar::FindChildren()
{
    // Cleared first, so that the early return below leaves no reference from an earlier lookup.
    perfBarFg = slidingIndicator = maxIndicator = nullptr;
    perfBar = FindTyped(this, "@perfBar", ComponentTypes::ComponentVisual);
    if (!perfBar)
        return;
    perfBarFg = FindTyped(perfBar.Get(), "@perfBarFg", ComponentTypes::ComponentQuad);
    slidingIndicator = FindTyped(perfBar.Get(), "@slidingIndicator", ComponentTypes::ComponentQuad);
    maxIndicator = FindTyped(perfBar.Get(), "@maxIndicator", ComponentTypes::ComponentQuad);
}

void ComponentProfileBar::Update(float dt)
{
    ComponentVisual::Update(dt);

    const float value = GetPercentageValue();
    // The peak works on this clamped value: 1.4 counts as 1, and -0.2 as 0.
    const float v = value <= 0.0f ? 0.0f : std::min(value, 1.0f);
    float peak = GetPercentageValuePeak();
    // With v 0.2, peak 0.8 and dt 0.5 the peak falls by about 0.167 to 0.633. With dt 3 the fall
    // exceeds the gap of 0.6, and max stops it at 0.2.
    if (v > peak)
        peak = v;
    else
        peak = v + std::max(0.0f, peak - v - dt * kPeakFallPerSecond);
    percentageValuePeakProperty->SetValue(peak);

    // A bar whose screen lacks some of the children moves the ones it has.
    ComponentVisual* bar = GetPerfBar();
    if (bar == nullptr)
        return;
    // Two units less than the bar, which leaves a border of one on each side of the width.
    const float h2 = bar->GetHeight() - 2.0f;
    const float w2 = bar->GetWidth() - 2.0f;
    if (ComponentQuad* fg = GetPerfBarFg())
    {
        // The bar's bottom edge stays at y = h2 and it grows upwards.
        FloatOf(fg, "height")->SetValue(h2 * v);
        // For a bar 102 high h2 is 100, so v 0.25 gives height 25 and origin y 25. Height and
        // origin must change together, or the bottom edge would move.
        FloatOf(fg, "width")->SetValue(w2);
        auto* origin = static_cast<Vector3Property*>(fg->GetPropertyList(UIPT_vector3).Find("origin"));
        const Pelvane::Vector3 was = origin->GetValue();
        origin->SetValue(Pelvane::Vector3{was.x, h2 * v, was.z});
        fg->SetPosition(Pelvane::Vector3{1.0f, h2, fg->GetPosition().z});
    }
    if (ComponentQuad* marker = GetSlidingIndicator())
    {
        // Runs from y = h2 at peak 0 up to y = 2 at peak 1: with h2 100, a peak of 0.5 gives 51.
        marker->SetPosition(Pelvane::Vector3{1.0f, h2 + (2.0f - h2) * peak, marker->GetPosition().z});
        FloatOf(marker, "width")->SetValue(w2);
    }
    if (ComponentQuad* top = GetMaxIndicator())
        FloatOf(top, "width")->SetValue(bar->GetWidth());
}

} // namespace KestUI
