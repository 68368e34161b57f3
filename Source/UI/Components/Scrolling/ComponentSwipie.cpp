/*
 * Scrolls a line of pages by drag, drift or request, and with snapping on settles them on a page.
 * Update gathers frame time and runs MotionStep in fixed steps; a step picks a move from the
 * state, adds a pull back inside the limits and writes the scroll position. That raises the pane's
 * move count, from which Update refreshes the highlighted page and "currentPage". The other way
 * round, a changed page property goes through OnPropertyChanged to GoToPage or ScrollToPage, which
 * set the target and the state. lastPageMovedTo keeps a page reached by scrolling from starting a
 * new scroll.
 */
#include "UI/Components/Scrolling/ComponentSwipie.h"

#include "Core/Log.h"
#include "Core/Strings/StringUtils.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace KestUI
{

using Pelvane::AsciiString;

namespace
{

// Clamps without requiring lo <= hi (then lo wins).
float Clamp(float value, float lo, float hi)
{
    // std::clamp is undefined when lo > hi; this order is not. Clamp(5, 10, 0) takes min(0, 5) =
    // 0, then max(10, 0) = 10.
    return std::max(lo, std::min(hi, value));
}

// A factor in [0, 1]; NaN counts as 0.
float UnitFactor(float value)
{
    // The comparison has to come first: NaN fails it, while std::min(NaN, 1) would hand the NaN
    // back.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

constexpr float kDefaultStopThreshold = 0.0001f;
constexpr float kMaxDriftDelta = 0.99f;

} // namespace

// ----- Construction -----

ComponentSwipie::ComponentSwipie()
{
    SetComponentType(&ComponentTypes::ComponentSwipie);
    ComponentPropertyList& ints = GetPropertyList(UIPT_int);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& colours = GetPropertyList(UIPT_colour);
    // The pointers are kept because OnPropertyChanged recognises a property by comparing
    // addresses, not names.
    numPagesProperty = ints.GetOrAdd<int32_t>("numPages", 0);
    autoShowTemplateProperty = bools.GetOrAdd<bool>("autoShowTemplate", true);
    childrenCodeGeneratedProperty = bools.GetOrAdd<bool>("childrenCodeGenerated", false);
    draggedMovementDeltaProperty = floats.GetOrAdd<float>("draggedMovementDelta", 0.95f);
    outOfBoundsDraggedDeltaProperty = floats.GetOrAdd<float>("outOfBoundsMovementDraggedDelta", 0.8f);
    outOfBoundsDriftDeltaProperty = floats.GetOrAdd<float>("outOfBoundsMovementDriftDelta", 0.4f);
    driftDeltaProperty = floats.GetOrAdd<float>("driftDelta", 0.65f);
    scrollToDeltaProperty = floats.GetOrAdd<float>("scrollToDelta", 0.25f);
    snapToPagesDeltaProperty = floats.GetOrAdd<float>("snapToPagesDelta", 0.4f);
    startMovementThresholdProperty = floats.GetOrAdd<float>("startMovementThreshold", 3.5f);
    stopMovementThresholdProperty = floats.GetOrAdd<float>("stopMovementThreshold", kDefaultStopThreshold);
    deferScrollingProperty = bools.GetOrAdd<bool>("deferScrollingTillDragged", false);
    // The two notches are fractions of the pane's and of a page's length that meet when a page is
    // at rest: 0.5 and 0.5 centre the page, 0 and 0 line up the near edges.
    detentNotchParentProperty = floats.GetOrAdd<float>("detentNotchParent", 0.5f);
    detentNotchContentProperty = floats.GetOrAdd<float>("detentNotchContent", 0.5f);
    currentPageProperty = ints.GetOrAdd<int32_t>("currentPage", 0);
    // -1 means no target. ScrollToPage writes it back once it has taken a page, so that asking for
    // the same page again is a change.
    targetPageProperty = ints.GetOrAdd<int32_t>("targetPage", -1);
    snapToPagesProperty = bools.GetOrAdd<bool>("snapToPages", true);
    clampAllRowsVisibleProperty = bools.GetOrAdd<bool>("clampAllRowsVisible", false);
    orientationProperty = strings.GetOrAdd<AsciiString>("orientation", AsciiString("horizontal"));
    pageDimmingEnabledProperty = bools.GetOrAdd<bool>("pageDimmingEnabled", false);
    pageDimmingRangeProperty = ints.GetOrAdd<int32_t>("pageDimmingRange", 5);
    // Opaque white scaled by 0.25 and 0.75 per channel, truncated.
    minDimmedColourProperty = colours.GetOrAdd<Pelvane::Colour>("minDimmedColour", Pelvane::Colour{63, 63, 63, 255});
    maxDimmedColourProperty =
        colours.GetOrAdd<Pelvane::Colour>("maxDimmedColour", Pelvane::Colour{191, 191, 191, 255});
    highlightedColourProperty =
        colours.GetOrAdd<Pelvane::Colour>("highlightedColour", Pelvane::Colour{255, 255, 255, 255});
    pageDimmingRateProperty = floats.GetOrAdd<float>("pageDimmingRate", 0.15f);
    pageHighlightingRateProperty = floats.GetOrAdd<float>("pageHighlightingRate", 0.55f);
    scrollToTappedPageProperty = bools.GetOrAdd<bool>("scrollToTappedPage", false);
    scrollbarFadeInRateProperty = floats.GetOrAdd<float>("scrollbarFadeInRate", 2.0f);
    scrollbarFadeOutRateProperty = floats.GetOrAdd<float>("scrollbarFadeOutRate", 2.0f);
    scrollbarFadeOutWaitProperty = floats.GetOrAdd<float>("scrollbarFadeOutWait", 0.5f);
    scrollbarBaseAlphaProperty = floats.GetOrAdd<float>("scrollbarBaseAlpha", 255.0f);
    minScrollbarSizeProperty = floats.GetOrAdd<float>("minScrollbarPercentageSize", 0.05f);
    sortPagesOnInitProperty = bools.GetOrAdd<bool>("sortPagesOnInit", true);
    allowFlickProperty = bools.GetOrAdd<bool>("allowSwipieFlick", true);
    highlightedPagePaddingProperty = ints.GetOrAdd<int32_t>("highlightedPagePadding", 5);
    marginsTopProperty = ints.GetOrAdd<int32_t>("scrollableSpaceMarginsTop", 0);
    marginsBottomProperty = ints.GetOrAdd<int32_t>("scrollableSpaceMarginsBottom", 0);

    AddEvent(AsciiString("OnCurrentPageChangedEvent"), &onCurrentPageChangedEvent);
    AddEvent(AsciiString("OnCurrentPageChangedEventEx"), &onCurrentPageChangedEventEx);
    AddEvent(AsciiString("OnTargetPageChangedEvent"), &onTargetPageChangedEvent);
    AddEvent(AsciiString("OnPageTappedEvent"), &onPageTappedEvent);
    AddEvent(AsciiString("OnHighlightedPageTappedEvent"), &onHighlightedPageTappedEvent);
    AddEvent(AsciiString("OnPageArrayChangedEvent"), &onPageArrayChangedEvent);

    // Touch-downs under components above the scroller, and moves while a
    // page or another component holds the focus, still reach it.
    SetHandlesTouchDownWhenObscured(true);
    SetHandlesTouchMovedWhenObscured(true);
}

// The pages are children and outlive this body; a property change during the base's teardown must
// not call into a scroller that is already gone.
ComponentSwipie::~ComponentSwipie()
{
    for (ComponentSwipiePage* page : pages)
        page->onPropertyChangedEvent.UnRegister({this, &ComponentSwipie::OnPageSizeChanged});
}

// ----- Properties -----

int32_t ComponentSwipie::GetNumPages() const
{
    return std::max(0, numPagesProperty->GetValue());
}

float ComponentSwipie::Factor(const FloatProperty* property) const
{
    return UnitFactor(property->GetValue());
}

float ComponentSwipie::GetDriftDelta() const
{
    // Below 1, so that a drift always dies down in a time a player sees
    // (a hundredth off per step at the most).
    return std::min(UnitFactor(driftDeltaProperty->GetValue()), kMaxDriftDelta);
}

// Zero, negative and NaN settings fall back to the default. IsBelowStopThreshold compares with a
// strict "<", so with a threshold of 0 even a delta of exactly 0 would not count as rest and the
// motion could not end.
float ComponentSwipie::GetStopThreshold() const
{
    const float threshold = stopMovementThresholdProperty->GetValue();
    return threshold > 0.0f ? threshold : kDefaultStopThreshold;
}

const char* ComponentSwipie::GetStateName(State value)
{
    switch (value)
    {
    case State::Idle:
        return "Idle";
    case State::Dragged:
        return "Dragged";
    case State::Drifting:
        return "Drifting";
    case State::SnapToPage:
        return "SnapToPage";
    case State::ScrollTo:
        break;
    }
    return "";
}

// The code is stored before the word is written: if the write comes back through OnPropertyChanged
// and ParseOrientation, the code already matches and the early return ends the round trip.
void ComponentSwipie::SetOrientation(Orientation code)
{
    if (code == orientation)
        return;
    orientation = code;
    const char* word = code == Orientation::Horizontal ? "Horizontal"
                       : code == Orientation::Vertical ? "Vertical"
                                                       : "unknown";
    orientationProperty->SetValue(AsciiString(word));
    InvalidateLayout();
}

// Case is ignored, which also lets the capitalised words that SetOrientation writes parse to the
// same code. Any other word gives Neither, which the geometry below measures along the vertical
// axis.
void ComponentSwipie::ParseOrientation()
{
    const char* word = orientationProperty->GetValue().CStr();
    Orientation code = Orientation::Neither;
    if (Pelvane::StrCompareNoCase(word, "horizontal") == 0)
        code = Orientation::Horizontal;
    else if (Pelvane::StrCompareNoCase(word, "vertical") == 0)
        code = Orientation::Vertical;
    SetOrientation(code);
    // A word of neither orientation reads "unknown" even when the code
    // stayed the same.
    if (code == Orientation::Neither && Pelvane::StrCompareNoCase(word, "unknown") != 0)
        orientationProperty->SetValue(AsciiString("unknown"));
}

void ComponentSwipie::SetNumPages(int32_t count)
{
    numPagesProperty->SetValue(count);
}

// ----- Scroll geometry -----

float ComponentSwipie::GetAxisScroll() const
{
    return Axis(GetScrollPosition());
}

float ComponentSwipie::GetPaneLength() const
{
    return orientation == Orientation::Horizontal ? GetWidth() : GetHeight();
}

// The bottom margin is part of the length, so the limits must not add it again where they use this
// value; the top margin is not included.
float ComponentSwipie::GetContentLength() const
{
    const ComponentScrollableSpace* space = GetScrollableSpace();
    const float length =
        space == nullptr ? 0.0f : (orientation == Orientation::Horizontal ? space->GetWidth() : space->GetHeight());
    return length + static_cast<float>(marginsBottomProperty->GetValue());
}

float ComponentSwipie::GetPaneDetent() const
{
    return GetPaneLength() * detentNotchParentProperty->GetValue();
}

// Start, end and detent are in the space's coordinates. A horizontal page at 400 with origin 100,
// width 200 and scale 1 runs from 300 to 500 and, with a notch of 0.5, has its detent at 400.
void ComponentSwipie::GetPageExtent(const ComponentSwipiePage* page, float& start, float& end, float& detent) const
{
    const Pelvane::Vector3 position = page->GetPosition();
    const Pelvane::Vector3 origin = page->GetOrigin();
    const Pelvane::Vector3 scale = page->GetLocalScale();
    float length = 0.0f;
    if (orientation == Orientation::Horizontal)
    {
        start = position.x - origin.x;
        length = page->GetWidth() * scale.x;
    }
    else
    {
        start = position.y - origin.y;
        length = page->GetHeight() * scale.y;
    }
    end = start + length;
    detent = start + length * detentNotchContentProperty->GetValue();
}

// The scroll position at which the page's detent lies on the pane's. For a pane of 600 with its
// detent at 300 and a page detent at 400 the answer is -100. An index out of range counts as the
// nearest page; no pages give 0.
float ComponentSwipie::GetPageScrollOffset(int32_t index) const
{
    if (pages.empty())
        return 0.0f;
    const int32_t clamped = std::clamp(index, 0, static_cast<int32_t>(pages.size()) - 1);
    float start = 0, end = 0, detent = 0;
    GetPageExtent(pages[static_cast<size_t>(clamped)], start, end, detent);
    return GetPaneDetent() - detent;
}

// The far limit, the smaller number. When snapping, it is the rest position of the last page:
// three pages of 600 in a pane of 600, with notches of 0.5 and no margin, give 300 - 1500 = -1200.
// Otherwise content of 1000 in that pane gives -400, and content shorter than the pane gives 0.
float ComponentSwipie::GetMinScroll() const
{
    const float bottom = static_cast<float>(marginsBottomProperty->GetValue());
    if (GetSnapToPages() && !clampAllRowsVisibleProperty->GetValue() && !pages.empty())
    {
        float start = 0, end = 0, detent = 0;
        GetPageExtent(pages.back(), start, end, detent);
        return GetPaneDetent() - detent - bottom;
    }
    // The content length already holds the bottom margin once.
    return std::min(0.0f, GetPaneLength() - GetContentLength());
}

// The near limit. When snapping, the first page's rest position plus the top margin, so that this
// page can reach the detent too.
float ComponentSwipie::GetMaxScroll() const
{
    const float top = static_cast<float>(marginsTopProperty->GetValue());
    if (GetSnapToPages() && !clampAllRowsVisibleProperty->GetValue() && !pages.empty())
    {
        float start = 0, end = 0, detent = 0;
        GetPageExtent(pages.front(), start, end, detent);
        return top + GetPaneDetent() - detent;
    }
    return top;
}

// 0 at the near limit and 1 at the far one: limits of 0 and -400 with a scroll of -100 give 0.25.
// The value is not clamped, so content pulled past a limit reads below 0 or above 1. Equal limits
// would divide by zero and give the middle instead.
float ComponentSwipie::GetScrollFraction() const
{
    const float min = GetMinScroll();
    const float max = GetMaxScroll();
    if (min == max)
        return 0.5f;
    return (GetAxisScroll() - max) / (min - max);
}

bool ComponentSwipie::IsBelowStopThreshold(float v) const
{
    return std::fabs(v) < GetStopThreshold();
}

// Compares the content point now under the pane's detent with each page's detent. On a tie the
// earlier page wins. With no pages the outputs are left untouched, so callers must test the
// result.
bool ComponentSwipie::FindNearestPage(float s, int32_t& index, float& rest) const
{
    if (pages.empty())
        return false;
    const float detentPoint = GetPaneDetent() - s;
    float best = 0.0f;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        float start = 0, end = 0, detent = 0;
        GetPageExtent(pages[i], start, end, detent);
        const float distance = std::fabs(detentPoint - detent);
        if (i == 0 || distance < best)
        {
            best = distance;
            index = static_cast<int32_t>(i);
            rest = GetPaneDetent() - detent;
        }
    }
    return true;
}

void ComponentSwipie::SetAxisScroll(float value)
{
    if (orientation == Orientation::Horizontal)
        SetScrollPosition(value, 0.0f);
    else
        SetScrollPosition(0.0f, value);
}

// ----- Motion -----

void ComponentSwipie::SetState(State next)
{
    // The scroll events mark only the way out of and into Idle. That is why MotionStep may assign
    // the state directly when it passes between two moving states, but has to come through here to
    // stop.
    const State previous = state;
    state = next;
    if (previous == State::Idle && next != State::Idle)
        RaiseScrollStarted();
    else if (previous != State::Idle && next == State::Idle)
        RaiseScrollStopped();
}

void ComponentSwipie::Update(float dt)
{
    ComponentGenericScrollingPane::Update(dt);
    if (!IsLoaded())
        return;
    if (pendingJump)
    {
        // Forgetting the last page gets GoToPage past its check for a page already moved to, so
        // that it computes snapTarget afresh. Writing that position at once makes the first page
        // appear in place instead of sliding in.
        lastPageMovedTo = -1;
        GoToPage(GetCurrentPage());
        SetAxisScroll(snapTarget);
        pendingJump = false;
    }

    if (dt > 0.0f && std::isfinite(dt))
        stepTime += dt;
    // A step is due once a whole 1/60 s has gathered; the tolerance keeps a
    // frame of exactly 1/60 s at exactly one step.
    int steps = 0;
    // A frame of 0.05 s runs three steps; one of 0.04 s runs two and carries about 0.0067 s into
    // the next frame.
    while (stepTime >= kStepSeconds * 0.999f && steps < kMaxStepsPerFrame)
    {
        MotionStep();
        stepTime = std::max(0.0f, stepTime - kStepSeconds);
        ++steps;
    }
    // A long stall is not caught up on.
    if (stepTime >= kStepSeconds)
        stepTime = 0.0f;

    // The count is read once, before the refresh, and that value is stored at the end, so a move
    // made by a handler during the refresh is still noticed in the next frame.
    const uint32_t moves = GetSpaceMoveCount();
    if (moves != lastSeenMoveCount)
    {
        UpdateHighlightedPage();
        // Must be set before "currentPage" is written: when that change reaches GoToPage, the page
        // equals lastPageMovedTo and only the events are raised. In the other order the pane would
        // start scrolling to a page the user is just passing.
        lastPageMovedTo = highlightedPage;
        currentPageProperty->SetValue(highlightedPage);
        UpdatePageVisibility();
        lastSeenMoveCount = moves;
    }
    UpdatePageDimFactors();
    UpdateScrollbar(dt);
}

void ComponentSwipie::MotionStep()
{
    const float pos = GetAxisScroll();
    const float min = GetMinScroll();
    const float max = GetMaxScroll();
    const bool touchHeld = UIManager::GetInstance().IsTouchHeld();

    // The touch is polled, so a drag ends even when no touch-up reached this component. The
    // velocity of the last dragged step carries over as the fling, except outside the limits,
    // where only the pull back should act.
    if (state == State::Dragged && !touchHeld)
    {
        state = State::Drifting;
        if (pos < min || pos > max)
            velocity = Pelvane::Vector2{0, 0};
    }
    const float v = Axis(velocity);
    const bool wasSnapping = state == State::SnapToPage;
    bool dragging = false;
    float delta = 0.0f;
    switch (state)
    {
    case State::Dragged:
        // The content goes after the finger by a share of the gap that is left. With the default
        // 0.95 and a finger 100 units ahead, the first step moves 95 and the next 4.75.
        delta = Factor(draggedMovementDeltaProperty) *
                ((Axis(dragStartScroll) + (Axis(lastTouchPoint) - Axis(touchDownPoint))) - pos);
        dragging = true;
        break;
    case State::Drifting:
    case State::SnapToPage:
        // Each step keeps a share of the last move: with 0.65, a velocity of 20 gives moves of 13,
        // 8.45 and so on.
        delta = GetDriftDelta() * v;
        break;
    case State::ScrollTo:
        delta = Factor(scrollToDeltaProperty) * (Clamp(scrollToTarget, min, max) - pos);
        break;
    case State::Idle:
        break;
    }

    // The overshoot is judged on where the move would end, and a share of it is taken back. With a
    // maximum of 0, a drag to 50 and a factor of 0.8, the bounce is -40 and the content stops at
    // 10. This runs in Idle too, so content left outside its limits still returns.
    const float next = pos + delta;
    const float k = Factor(dragging ? outOfBoundsDraggedDeltaProperty : outOfBoundsDriftDeltaProperty);
    float bounce = 0.0f;
    if (next < min)
        bounce = k * (min - next);
    else if (next > max)
        bounce = k * (max - next);

    if (state == State::ScrollTo)
    {
        // Almost arrived: with snapping on, the nearest page takes over and the stop event waits
        // until it is reached. A pull from a limit ends the request below, whichever way this
        // went.
        if (IsBelowStopThreshold(delta))
        {
            int32_t index = 0;
            float rest = 0.0f;
            if (GetSnapToPages() && FindNearestPage(pos, index, rest))
            {
                snapTarget = rest;
                state = State::SnapToPage;
            }
            else
            {
                delta = 0.0f;
                SetState(State::Idle);
            }
        }
        if (bounce != 0.0f)
        {
            delta = 0.0f;
            SetState(State::Idle);
        }
    }

    if (GetSnapToPages() && !dragging && wasSnapping)
    {
        const float target = Clamp(snapTarget, min, max);
        // Replaces the drift move with a share of the way left. With 0.4, a page 200 units away is
        // approached by 80, then 48, so the steps shrink until one falls below the threshold.
        delta = Factor(snapToPagesDeltaProperty) * (target - pos);
        if (IsBelowStopThreshold(delta))
        {
            // Lands exactly on the target. Both moves are then cleared, because the write at the
            // end starts from the old position and would undo the landing.
            SetAxisScroll(target);
            delta = 0.0f;
            bounce = 0.0f;
            SetState(State::Idle);
        }
    }

    // Both parts must be small: content still being pulled back inside its limits goes on
    // drifting. With snapping on, the drift hands over to the snap instead of stopping.
    if (state == State::Drifting && IsBelowStopThreshold(delta) && IsBelowStopThreshold(bounce))
    {
        int32_t index = 0;
        float rest = 0.0f;
        if (GetSnapToPages() && FindNearestPage(pos, index, rest))
        {
            snapTarget = rest;
            state = State::SnapToPage;
        }
        else
        {
            delta = 0.0f;
            SetState(State::Idle);
        }
    }

    // The bounce is left out of the velocity; otherwise the pull back would feed the next step's
    // drift.
    if (orientation == Orientation::Horizontal)
        velocity.x = delta;
    else
        velocity.y = delta;
    // Without a move nothing is written, so a resting pane does not raise the move count and
    // Update skips the page refresh.
    if (delta + bounce != 0.0f)
        SetAxisScroll(pos + delta + bounce);
}

// ----- Pages: current and target -----

void ComponentSwipie::SetCurrentPage(int32_t page, bool jump)
{
    bool scrolled = false;
    if (GetCurrentPage() != page)
    {
        currentPageProperty->SetValue(page);
        scrolled = true;
    }
    else
    {
        lastPageMovedTo = page;
    }
    if (!jump)
        return;
    // A changed page has gone through GoToPage, which left its rest position in snapTarget; an
    // unchanged one raises no change, so the position is computed here. Idle is set last, to end
    // the scroll that GoToPage began.
    const float rest = scrolled && !pages.empty() ? snapTarget : GetPageScrollOffset(std::max(page, 0));
    SetAxisScroll(rest);
    SetState(State::Idle);
}

// Scrolls only to a page not yet moved to, but raises the plain event on each call. The Ex event
// needs a real change of page; the first page scrolled to becomes its own predecessor and so
// raises none.
void ComponentSwipie::GoToPage(int32_t page)
{
    if (!pages.empty() && page != lastPageMovedTo)
    {
        lastPageMovedTo = page;
        if (previousCurrentPage < 0)
            previousCurrentPage = page;
        ScrollToPage(page);
    }
    RaiseResultEvent(onCurrentPageChangedEvent);
    if (page != previousCurrentPage)
        onCurrentPageChangedEventEx.Raise(this, previousCurrentPage, page);
    previousCurrentPage = page;
}

void ComponentSwipie::ScrollToPage(int32_t index)
{
    if (pages.empty() || index < 0)
        return;
    snapTarget = GetPageScrollOffset(index);
    if (GetSnapToPages())
    {
        SetState(State::SnapToPage);
    }
    else
    {
        scrollToTarget = snapTarget;
        SetState(State::ScrollTo);
    }
    // If this write comes back through OnPropertyChanged, it does so as a target of -1, which
    // raises no event and stops at the index check above.
    targetPageProperty->SetValue(-1);
}

// ----- Lifecycle -----

void ComponentSwipie::OnDescriptionApplied()
{
    ComponentGenericScrollingPane::OnDescriptionApplied();
    BindScrollableSpace();
    if (GetScrollableSpace() != nullptr)
        GetScrollableSpace()->SetPosition(Pelvane::Vector3{0, 0, 0});
    RebuildPages();
    if (sortPagesOnInitProperty->GetValue())
        SortPagesForDrawing();
    InvalidateLayout();
}

// OnPropertyChanged ignores changes made before loading, so the page count and the orientation are
// brought up to date here.
void ComponentSwipie::OnLoaded()
{
    ComponentGenericScrollingPane::OnLoaded();
    if (GetPageCount() != GetNumPages())
        RebuildPages();
    ParseOrientation();
    if (GetSnapToPages())
        pendingJump = true;
    // One off the current count makes the first Update refresh the pages even if nothing has
    // moved. At a count of 0 the subtraction wraps to the largest unsigned value, which differs as
    // well.
    lastSeenMoveCount = GetSpaceMoveCount() - 1;
}

void ComponentSwipie::OnPropertyChanged(ComponentProperty* property)
{
    ComponentGenericScrollingPane::OnPropertyChanged(property);
    if (!IsLoaded())
        return;
    if (property == numPagesProperty)
    {
        RebuildPages();
    }
    else if (property == currentPageProperty)
    {
        GoToPage(GetCurrentPage());
    }
    else if (property == targetPageProperty)
    {
        const int32_t target = GetTargetPage();
        if (target >= 0)
        {
            // Raised with the target taken, before it reads -1 again.
            onTargetPageChangedEvent.Raise(this, previousTargetPage, target);
            previousTargetPage = target;
        }
        ScrollToPage(target);
    }
    else if (property == orientationProperty)
    {
        ParseOrientation();
    }
    else if (property == childrenCodeGeneratedProperty)
    {
        // Pages made by code are left out of saving, hence the negation.
        for (ComponentSwipiePage* page : pages)
            page->SetSerialisable(!childrenCodeGeneratedProperty->GetValue());
    }
    else if (property == pageDimmingEnabledProperty)
    {
        for (ComponentSwipiePage* page : pages)
            page->ResetProperty(AsciiString("colour"));
    }
}

// In ScrollTo the state prints as an empty name. The last three values are the scroll position,
// the last step's move without the bounce, and snapTarget.
void ComponentSwipie::DumpState(AsciiString& out)
{
    ComponentGenericScrollingPane::DumpState(out);
    char line[96];
    out.Append("\nswipieState = ");
    out.Append(GetStateName(state));
    std::snprintf(line, sizeof(line), "\nscrolledPos = %f", static_cast<double>(GetAxisScroll()));
    out.Append(line);
    std::snprintf(line, sizeof(line), "\nscrollDiff = %f", static_cast<double>(Axis(velocity)));
    out.Append(line);
    std::snprintf(line, sizeof(line), "\nsnPDesScroll = %f", static_cast<double>(snapTarget));
    out.Append(line);
}

} // namespace KestUI
