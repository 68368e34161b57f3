// The paged scroller's touch handling, the choice of the target page on
// release, taps on pages and the mouse wheel.
#include "UI/Components/Scrolling/ComponentSwipie.h"

#include "Platform/Input/InputEvent.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIPolygon.h"

#include <algorithm>
#include <cmath>

namespace KestUI
{

namespace
{

// A release slower than this without a drag is a tap.
constexpr float kTapSpeed = 3.0f;
// The share of the pane's length a wheel notch adds to the velocity when
// the scroller does not snap.
constexpr float kWheelShare = 0.1f;

// The focused component when it is another scroller that a finger drags.
bool FocusIsDraggingScroller(const Component* self)
{
    Component* focused = UIManager::GetInstance().GetFocusedComponent();
    if (focused == nullptr || focused == self)
        return false;
    if (!focused->IsOfType(&ComponentTypes::ComponentSwipie) && !focused->IsOfType(&ComponentTypes::ComponentCredits))
        return false;
    return static_cast<ComponentGenericScrollingPane*>(focused)->IsDraggedByTouch();
}

// Unlike the check above, this ignores whether the scroller is being dragged and does not exclude
// the caller, so OnTouchMoved tests HasFocus() first.
bool FocusIsScroller()
{
    Component* focused = UIManager::GetInstance().GetFocusedComponent();
    return focused != nullptr &&
           (focused->IsOfType(&ComponentTypes::ComponentSwipie) || focused->IsOfType(&ComponentTypes::ComponentCredits));
}

} // namespace

// The touch handlers run the base class first and then ask this, so a refusal overwrites whatever
// the base wrote to handled.
bool ComponentSwipie::TakesTouches() const
{
    return IsEnabled() && GetEnabledValue() && IsInputEnabled();
}

void ComponentSwipie::OnTouchDown(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchDown(local, handled);
    if (!TakesTouches())
    {
        handled = false;
        return;
    }
    RequestFocus();
    BeginTouch(local);
    handled = true;
}

// Starts the touch without taking the focus. OnTouchMoved requests it later, once the finger has
// travelled far enough to count as a drag.
void ComponentSwipie::OnTouchDownObscured(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchDownObscured(local, handled);
    if (!TakesTouches())
    {
        handled = false;
        return;
    }
    BeginTouch(local);
    handled = true;
}

void ComponentSwipie::BeginTouch(const Pelvane::Vector2& local)
{
    touchDownPoint = local;
    lastTouchPoint = local;
    dragStartScroll = GetScrollPosition();
    // With deferred scrolling the state stays as it is until OnTouchMoved sees the finger pass the
    // start threshold.
    if (!deferScrollingProperty->GetValue())
        SetState(State::Dragged);

    // The page under the finger, for a tap.
    tappedPage = -1;
    if (pagesRoot != nullptr)
    {
        Pelvane::Vector2 screenPoint{0, 0};
        LocalToScreen(screenPoint, local);
        Component* child = nullptr;
        // The type test must come before the cast. A touch that hits no page leaves tappedPage at
        // -1, and OnTouchUp then reports no tap.
        if (pagesRoot->FindLastHitChild(screenPoint, &child) && child != nullptr &&
            child->IsOfType(&ComponentTypes::ComponentSwipiePage))
            tappedPage = static_cast<ComponentSwipiePage*>(child)->GetPageIndex();
    }
}

void ComponentSwipie::OnTouchMoved(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchMoved(local, handled);
    if (!ContainsFocus())
        return;
    const bool touchHeld = UIManager::GetInstance().IsTouchHeld();
    if (touchHeld && !(HasFocus() && IsDraggedByTouch()))
    {
        // Measured before touchDownPoint is moved below, so both threshold tests see the full
        // distance. With a threshold of 10, a touch at 100 and a finger now at 112, both compare
        // 12, although the anchor is 112 by then.
        const float travelledBefore = std::fabs(Axis(local) - Axis(touchDownPoint));
        if (deferScrollingProperty->GetValue() && state != State::Dragged)
        {
            if (travelledBefore < std::max(startMovementThresholdProperty->GetValue(), 0.0f))
                return;
            SetState(State::Dragged);
            // The drag is anchored again at the present finger and scroll positions, which leaves
            // the distance spent reaching the threshold out of it.
            touchDownPoint = local;
            dragStartScroll = GetScrollPosition();
        }
        // Another scroller that a finger already drags keeps the focus, so nested scrollers do not
        // take one drag from each other.
        if (travelledBefore >= startMovementThresholdProperty->GetValue() && !FocusIsDraggingScroller(this))
        {
            SetDraggedByTouch(true);
            RequestFocus();
        }
    }
    // While another scroller holds the focus, lastTouchPoint stays put and this one does not
    // record the finger's movement.
    if (!HasFocus() && FocusIsScroller())
        return;
    lastTouchPoint = local;
}

void ComponentSwipie::OnTouchMovedOutside(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchMovedOutside(local, handled);
    if (HasFocus())
        lastTouchPoint = local;
}

void ComponentSwipie::OnTouchUp(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchUp(local, handled);
    if (!TakesTouches())
    {
        handled = false;
        return;
    }
    const float speed = std::fabs(Axis(velocity));
    // A tap needs both: no drag was recognised and the pane was nearly still. A quick flick below
    // the drag threshold therefore goes to the other branch.
    if (!IsDraggedByTouch() && speed < kTapSpeed)
    {
        bool tapTaken = false;
        if (tappedPage >= 0)
        {
            // With scrollToTappedPage on, PageTapped chooses the target for another page, and
            // ChooseTargetPage must not replace it with the page nearest the current position.
            tapTaken = scrollToTappedPageProperty->GetValue();
            PageTapped(tappedPage);
            tappedPage = -1;
        }
        if (!tapTaken)
            ChooseTargetPage();
    }
    else
    {
        ChooseTargetPage();
    }
    // Cleared after the tap test above, which still needs to know whether this touch was a drag.
    SetDraggedByTouch(false);
    ReleaseFocus();
    handled = true;
}

// A release outside is not treated as a tap. It settles on a page and gives up the focus even if
// touches have been disabled meanwhile.
void ComponentSwipie::OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled)
{
    ComponentGenericScrollingPane::OnTouchUpHeldOutside(local, handled);
    ChooseTargetPage();
    SetDraggedByTouch(false);
    ReleaseFocus();
}

void ComponentSwipie::PageTapped(int32_t index)
{
    if (!TakesTouches())
        return;
    if (index != GetCurrentPage())
    {
        bool result = false;
        onPageTappedEvent.Raise(this, index, result);
        if (scrollToTappedPageProperty->GetValue())
            targetPageProperty->SetValue(index);
    }
    else
    {
        RaiseResultEvent(onHighlightedPageTappedEvent);
    }
}

// ----- Target page -----

void ComponentSwipie::ChooseTargetPage()
{
    const int32_t count = GetNumPages();
    // Without snapping or without pages there is no target to choose, and the pane keeps its
    // velocity.
    if (!GetSnapToPages() || count <= 0)
        return;
    const int32_t last = count - 1;
    const float pos = GetAxisScroll();
    const float min = GetMinScroll();
    const float max = GetMaxScroll();
    const auto zeroAxisVelocity = [this] {
        if (orientation == Orientation::Horizontal)
            velocity.x = 0.0f;
        else
            velocity.y = 0.0f;
    };
    // Scroll positions fall as page indices rise: below the minimum lies beyond the last page,
    // above the maximum before page 0. The velocity is cleared so that it cannot carry the pane
    // further out.
    if (pos < min)
    {
        zeroAxisVelocity();
        targetPageProperty->SetValue(last);
        return;
    }
    if (pos > max)
    {
        zeroAxisVelocity();
        targetPageProperty->SetValue(0);
        return;
    }

    float v = Axis(velocity);
    int32_t index = 0;
    float rest = 0.0f;
    if (!IsBelowStopThreshold(v))
    {
        // Where the drift would come to rest: the sanitised factor is below
        // 1, and the walk is bounded all the same.
        float predicted = pos;
        const float drift = GetDriftDelta();
        for (int step = 0; step < kMaxPredictionSteps && !IsBelowStopThreshold(v); ++step)
        {
            // The velocity shrinks before it is added. From 8 with a factor of 0.5 the steps add
            // 4, 2, 1 and so on, so predicted approaches pos plus 8.
            v *= drift;
            predicted += v;
        }
        if (predicted < min)
        {
            targetPageProperty->SetValue(last);
            return;
        }
        if (predicted > max)
        {
            targetPageProperty->SetValue(0);
            return;
        }
        // A NaN fails both range comparisons above and would reach the page search, so it is
        // caught here and the target stays unchanged.
        if (std::isnan(predicted))
            return;
        if (allowFlickProperty->GetValue())
            predicted = AdjustForFlick(predicted, pos);
        if (FindNearestPage(predicted, index, rest))
            targetPageProperty->SetValue(std::clamp(index, 0, last));
        return;
    }
    if (FindNearestPage(pos, index, rest))
        targetPageProperty->SetValue(std::clamp(index, 0, last));
}

// Makes a short flick advance a page. With pages resting at 0, -100 and -200, a release at -10
// predicted to stop at -30 is nearest page 0 both times. Page 0 lies behind the movement, so the
// result is -100, the rest of page 1.
float ComponentSwipie::AdjustForFlick(float predicted, float pos) const
{
    int32_t predictedIndex = 0, posIndex = 0;
    float predictedRest = 0.0f, posRest = 0.0f;
    if (!FindNearestPage(predicted, predictedIndex, predictedRest) || !FindNearestPage(pos, posIndex, posRest))
        return predicted;
    if (predictedIndex != posIndex)
        return predictedRest;
    const float r = predictedRest;
    // The nearest page already lies in the direction of travel, so going there follows the flick.
    if ((predicted < pos && r < pos) || (predicted >= pos && r >= pos))
        return r;
    // A rising scroll position leads to a lower index. At either end there is no such page and the
    // nearest one is kept.
    const int32_t step = predicted > pos ? predictedIndex - 1 : predictedIndex + 1;
    if (step < 0 || step >= GetPageCount())
        return r;
    return GetPageScrollOffset(step);
}

// ----- The wheel -----

void ComponentSwipie::OnInputEvent(const Pelvane::InputEvent& event, bool& handled)
{
    ComponentGenericScrollingPane::OnInputEvent(event, handled);
    if (!WantsInputEvent(event) || !TakesTouches())
        return;
    const float notches = event.body.axis.delta;
    if (notches == 0.0f || !std::isfinite(notches))
        return;
    // A notch away from the user goes back, towards the start.
    const int32_t count = GetNumPages();
    if (GetSnapToPages() && count > 0)
    {
        // Clamped before the cast, because converting a float outside the integer's range is
        // undefined. The cast truncates, so half a notch gives 0 and targets the current page.
        const int32_t whole = static_cast<int32_t>(std::clamp(notches, -1000.0f, 1000.0f));
        const int32_t target = std::clamp(GetCurrentPage() - whole, 0, count - 1);
        targetPageProperty->SetValue(target);
    }
    else
    {
        // One notch on a pane 500 long adds 50 to the velocity. Notches add up while the pane is
        // still drifting.
        const float kick = notches * kWheelShare * GetPaneLength();
        if (orientation == Orientation::Horizontal)
            velocity.x += kick;
        else
            velocity.y += kick;
        if (state != State::Drifting)
            SetState(State::Drifting);
    }
    handled = true;
}

} // namespace KestUI
