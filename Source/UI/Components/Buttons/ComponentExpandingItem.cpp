/*
 * Animates an item between two heights when it is tapped, and moves a drop arrow and a hidden
 * component in step with it. A touch down sets pressed, and HandleTouchUp turns that into an event
 * and a call to ToggleExpand, which only picks the start and end heights and restarts the clock.
 * The visible change happens in Update, which eases height, arrow angle and alpha from that one
 * clock. The multiplier holds the state: exactly 1 is collapsed, any other value is expanded. Both
 * helper visuals are found by path once loading ends and again when their path properties change,
 * and either may be absent.
 */
#include "UI/Components/Buttons/ComponentExpandingItem.h"

#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UIValue.h"

#include <algorithm>

namespace KestUI
{

namespace
{

const Pelvane::AsciiString kPressedAnimation("ButtonPressed");
const Pelvane::AsciiString kReleasedAnimation("ButtonReleased");
constexpr float kTurnedDegrees = -90.0f;

void SetAlpha(ComponentVisual& visual, uint8_t alpha)
{
    // The whole colour is read and written back so that red, green and blue keep their values.
    Pelvane::Colour colour = visual.GetColour();
    colour.a = alpha;
    visual.SetColour(colour);
}

// Eases out from 0 at t = 0 to 1 at the end of the animation. A last step
// that takes the clock past the end lands exactly on it: the curve goes on
// rising beyond, and a long frame would leave the item taller than asked.
float EaseOut(float t)
{
    // s runs from -1 to 0, and its fifth power makes the change fast at first and slow at the end.
    // Half way, at 0.15 s, s is -0.5 and the result is 1 - 0.03125 = 0.96875.
    const float s = std::min(t, ComponentExpandingItem::kAnimationTime) / ComponentExpandingItem::kAnimationTime - 1.0f;
    return s * s * s * s * s + 1.0f;
}

} // namespace

ComponentExpandingItem::ComponentExpandingItem()
{
    SetComponentType(&ComponentTypes::ComponentExpandingItem);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    expandMultProperty = floats.GetOrAdd<float>("expandMult", 2.0f);
    dropArrowProperty = strings.GetOrAdd<Pelvane::AsciiString>("dropArrowComp", Pelvane::AsciiString());
    hiddenComponentProperty = strings.GetOrAdd<Pelvane::AsciiString>("hiddenComponent", Pelvane::AsciiString());
    regularHeightProperty = floats.GetOrAdd<float>("regularHeight", 100.0f);
    AddEvent(Pelvane::AsciiString("OnButtonPressed"), &onButtonPressedEvent);

    onPropertyChangedEvent.Register({this, &ComponentExpandingItem::HandlePropertyChanged});
    onFinishedLoadingEvent.Register({this, &ComponentExpandingItem::HandleLoaded});
    onTouchDownEvent.Register({this, &ComponentExpandingItem::HandleTouchDown});
    onTouchUpEvent.Register({this, &ComponentExpandingItem::HandleTouchUp});
    onTouchUpHeldOutsideEvent.Register({this, &ComponentExpandingItem::HandleReleaseOutside});
    onTouchMovedOutsideEvent.Register({this, &ComponentExpandingItem::HandleMovedOutside});
}

ComponentExpandingItem::~ComponentExpandingItem() = default;

ComponentVisual* ComponentExpandingItem::GetDropArrow() const
{
    // The cast holds because ResolveDropArrow stores only what Resolve returns, and that has
    // passed the visual type check.
    return static_cast<ComponentVisual*>(dropArrow.Get());
}

ComponentVisual* ComponentExpandingItem::GetHiddenComponent() const
{
    return static_cast<ComponentVisual*>(hiddenComponent.Get());
}

// ---- The toggle and its animation ---------------------------------------------

void ComponentExpandingItem::ToggleExpand()
{
    // A clock below kAnimationTime is what makes Update animate; the field starts at
    // kAnimationTime, so nothing moves before the first toggle.
    clock = 0.0f;
    const float regular = regularHeightProperty->GetValue();
    // The start height must be taken before the multiplier changes. With a regular height of 100
    // and expandMult 2, the first toggle goes from 100 to 200 and the second from 200 back to 100.
    startHeight = regular * multiplier;
    // The exact comparison works because the collapsed state is always assigned the literal 1.
    // expandMult is read only here, so a new value counts from the next expansion.
    multiplier = multiplier == 1.0f ? expandMultProperty->GetValue() : 1.0f;
    endHeight = regular * multiplier;
}

void ComponentExpandingItem::Update(float dt)
{
    if (clock < kAnimationTime)
    {
        // The step that reaches or passes kAnimationTime still runs the block, which sets the end
        // values; later updates skip it.
        clock += dt;
        const float e = EaseOut(clock);
        SetSize(GetWidth(), startHeight + (endHeight - startHeight) * e);
        // ToggleExpand has already switched the multiplier, so this tells which state the
        // animation is heading for.
        const bool expanding = multiplier != 1.0f;
        if (ComponentVisual* arrow = GetDropArrow())
        {
            const float from = expanding ? 0.0f : kTurnedDegrees;
            const float to = expanding ? kTurnedDegrees : 0.0f;
            auto* rotation = static_cast<RotationProperty*>(arrow->GetPropertyList(UIPT_rotation).Find("rotation"));
            if (rotation != nullptr)
            {
                // Only z is replaced, so a rotation about the other axes survives. Half way
                // through expanding, z is -90 x 0.96875 = -87.1875.
                UIRotation turned = rotation->GetValue();
                turned.z = from + (to - from) * e;
                rotation->SetValue(turned);
            }
        }
        if (ComponentVisual* hidden = GetHiddenComponent())
        {
            const float from = expanding ? 0.0f : 255.0f;
            const float to = expanding ? 255.0f : 0.0f;
            // The cast drops the fraction: half way through expanding, 247.03 becomes 247. The
            // eased value has to stay within 0 to 1 for the result to fit in a byte.
            SetAlpha(*hidden, static_cast<uint8_t>(from + (to - from) * e));
        }
    }
    ComponentWindow::Update(dt);
}

// ---- Loading and property changes ---------------------------------------------

ComponentVisual* ComponentExpandingItem::Resolve(const Pelvane::AsciiString& path)
{
    if (path.Length() == 0)
        return nullptr;
    Component* found = FindComponent(path);
    // This type check is what allows the static casts to ComponentVisual here and in the two
    // getters.
    if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentVisual))
        return nullptr;
    return static_cast<ComponentVisual*>(found);
}

void ComponentExpandingItem::ResolveDropArrow()
{
    dropArrow.Set(Resolve(dropArrowProperty->GetValue()));
}

void ComponentExpandingItem::ResolveHiddenComponent()
{
    ComponentVisual* hidden = Resolve(hiddenComponentProperty->GetValue());
    // A null result is stored too, so a path that no longer leads to a visual drops the earlier
    // component and Update skips it.
    hiddenComponent.Set(hidden);
    if (hidden != nullptr)
        SetAlpha(*hidden, 0);
}

void ComponentExpandingItem::HandleLoaded(Component*, bool&)
{
    if (dropArrowProperty->GetValue().Length() != 0)
        ResolveDropArrow();
    if (hiddenComponentProperty->GetValue().Length() != 0)
        ResolveHiddenComponent();
    const float regular = regularHeightProperty->GetValue();
    SetSize(GetWidth(), regular);
    // Both heights match the size just set, so they agree with the resting item until ToggleExpand
    // replaces them.
    startHeight = regular;
    endHeight = regular;
}

void ComponentExpandingItem::HandlePropertyChanged(Component*, ComponentProperty* property, bool&)
{
    // Paths set before loading ends are left to HandleLoaded, which resolves them.
    if (!IsLoaded())
        return;
    if (property == dropArrowProperty)
        ResolveDropArrow();
    else if (property == hiddenComponentProperty)
        ResolveHiddenComponent();
}

// ---- Touches ------------------------------------------------------------------

bool ComponentExpandingItem::IsUsable() const
{
    return IsEnabled() && GetEnabledValue() && IsInputEnabled();
}

void ComponentExpandingItem::HandleTouchDown(Component*, const Pelvane::Vector2&, bool& handled)
{
    if (HasAnimation(kPressedAnimation))
        PlayAnimation(kPressedAnimation, true);
    pressed = true;
    if (GetHoldsInput())
        RequestFocus();
    handled = true;
}

void ComponentExpandingItem::HandleTouchUp(Component*, const Pelvane::Vector2&, bool& handled)
{
    if (IsUsable())
    {
        if (pressed)
        {
            // Cleared before the event, so a handler that asks IsPressed gets false.
            pressed = false;
            bool result = false;
            // Handlers run before the toggle, so IsExpanded still gives them the old state. The
            // result they leave is not used.
            onButtonPressedEvent.Raise(this, result);
            ToggleExpand();
        }
        pressed = false;
    }
    ReleaseFocus();
    handled = true;
}

void ComponentExpandingItem::HandleReleaseOutside(Component*, const Pelvane::Vector2&, bool&)
{
    if (IsUsable())
        pressed = false;
    ReleaseFocus();
}

void ComponentExpandingItem::HandleMovedOutside(Component*, const Pelvane::Vector2&, bool&)
{
    // The press is kept here; only the look changes, so a later HandleTouchUp on a usable item
    // still toggles it.
    if (IsUsable() && HasAnimation(kReleasedAnimation))
        PlayAnimation(kReleasedAnimation, true);
}

} // namespace KestUI
