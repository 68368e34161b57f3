/*
 * Colours one page by its distance from the owner's current page and turns a press on it into a
 * tap report. The owner supplies the dimming settings and, through Adopt and SetDimFactor, the
 * index and the factor; GetDimTarget combines them into a target colour, which Update approaches
 * step by step and the first enabled update takes at once. When the page holds input, touch down
 * takes the focus and touch up may call PageTapped before giving it back. Without an owner it
 * neither dims nor reports.
 */
#include "UI/Components/Scrolling/ComponentSwipiePage.h"

#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIFunctions.h"

#include <cmath>

namespace KestUI
{

namespace
{

// A released page press slower than this is a tap.
constexpr float kTapSpeed = 3.0f;

// Factor 0 gives the maximum dimmed channel and factor 1 the minimum one: with 200 and 100, a
// factor of 0.25 gives 175. The clamp comes before the cast because a float outside the range of
// uint8_t has no defined conversion.
uint8_t Channel(uint8_t maxDimmed, uint8_t minDimmed, float factor)
{
    const float value = static_cast<float>(maxDimmed) + (static_cast<float>(minDimmed) - maxDimmed) * factor;
    return static_cast<uint8_t>(value <= 0.0f ? 0.0f : (value >= 255.0f ? 255.0f : value));
}

} // namespace

ComponentSwipiePage::ComponentSwipiePage()
{
    SetComponentType(&ComponentTypes::ComponentSwipiePage);
    dataSourceIndexProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("dataSourceIndex", -1);
}

ComponentSwipiePage::~ComponentSwipiePage() = default;

bool ComponentSwipiePage::DimmingOn() const
{
    return owner != nullptr && owner->GetPageDimmingEnabled();
}

Pelvane::Colour ComponentSwipiePage::GetDimTarget(float& rate) const
{
    if (owner == nullptr)
    {
        rate = 0.0f;
        return GetColour();
    }
    if (pageIndex == owner->GetCurrentPage())
    {
        rate = owner->GetPageHighlightingRate();
        return owner->GetHighlightedColour();
    }
    rate = owner->GetPageDimmingRate();
    const Pelvane::Colour lo = owner->GetMinDimmedColour();
    const Pelvane::Colour hi = owner->GetMaxDimmedColour();
    Pelvane::Colour target;
    target.r = Channel(hi.r, lo.r, dimFactor);
    target.g = Channel(hi.g, lo.g, dimFactor);
    target.b = Channel(hi.b, lo.b, dimFactor);
    target.a = Channel(hi.a, lo.a, dimFactor);
    return target;
}

void ComponentSwipiePage::Update(float dt)
{
    ComponentVisual::Update(dt);
    if (!DimmingOn())
        return;
    float rate = 0.0f;
    const Pelvane::Colour target = GetDimTarget(rate);
    Pelvane::Colour colour = GetColour();
    LerpColourPerFrame(colour, GetColour(), target, rate, dt);
    SetColour(colour);
}

void ComponentSwipiePage::OnLoaded()
{
    ComponentVisual::OnLoaded();
}

void ComponentSwipiePage::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
}

void ComponentSwipiePage::OnEnabledFirstUpdate()
{
    ComponentVisual::OnEnabledFirstUpdate();
    if (!DimmingOn())
        return;
    float rate = 0.0f;
    SetColour(GetDimTarget(rate));
}

void ComponentSwipiePage::OnTouchDown(const Pelvane::Vector2& local, bool& handled)
{
    ComponentVisual::OnTouchDown(local, handled);
    if (!GetHoldsInput())
        return;
    RequestFocus();
    handled = true;
}

void ComponentSwipiePage::OnTouchUp(const Pelvane::Vector2& local, bool& handled)
{
    ComponentVisual::OnTouchUp(local, handled);
    if (!GetHoldsInput())
        return;
    // Focus shows that the press was taken by this page. The index is checked again because
    // "numPages" can have dropped since the page was adopted. The focus is given back below
    // whether or not a tap was reported.
    if (HasFocus() && owner != nullptr && std::fabs(owner->GetAxisVelocity()) < kTapSpeed && !owner->IsDragged() &&
        pageIndex >= 0 && pageIndex < owner->GetNumPages())
        owner->PageTapped(pageIndex);
    ReleaseFocus();
    handled = true;
}

} // namespace KestUI
