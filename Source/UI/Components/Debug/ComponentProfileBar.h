// A vertical meter: shows "percentageValue" (clamped to 0..1) as a bar that
// grows from the bottom, with a peak marker that jumps up with the value and
// sinks back by a third of the bar a second, never below the value.
//
// The bar draws through children its definition provides: "@perfBar" (any
// visual) holding the quads "@perfBarFg" (the bar), "@slidingIndicator"
// (the peak marker) and "@maxIndicator" (the full mark). A bar whose screen
// lacks some of them still keeps its peak and moves the ones it has; the
// children are held by references, so one destroyed later is skipped too.
#pragma once

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Visual/ComponentVisual.h"

namespace KestUI
{

class ComponentQuad;

class ComponentProfileBar : public ComponentVisual
{
public:
    // The peak marker sinks by this fraction of the bar a second.
    static constexpr float kPeakFallPerSecond = 0.33333334f;

    ComponentProfileBar();
    ~ComponentProfileBar() override;

    // The visual's update, then the peak and the children's geometry.
    void Update(float dt) override;
    // The visual's, then the children are looked up.
    void OnLoaded() override;

    float GetPercentageValue() const { return percentageValueProperty->GetValue(); }
    void SetPercentageValue(float value) { percentageValueProperty->SetValue(value); }
    float GetPercentageValuePeak() const { return percentageValuePeakProperty->GetValue(); }

    // Null when the screen lacks the child (or it is gone).
    ComponentVisual* GetPerfBar() const;
    ComponentQuad* GetPerfBarFg() const;
    ComponentQuad* GetSlidingIndicator() const;
    ComponentQuad* GetMaxIndicator() const;

private:
    void FindChildren();

    ComponentRef perfBar;
    ComponentRef perfBarFg;
    ComponentRef slidingIndicator;
    ComponentRef maxIndicator;
    FloatProperty* percentageValueProperty = nullptr;
    FloatProperty* percentageValuePeakProperty = nullptr;
};

} // namespace KestUI
