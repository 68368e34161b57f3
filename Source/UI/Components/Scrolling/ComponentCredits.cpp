/*
 * Scrolls a row or column of cloned pages by touch, wheel or a steady automatic drive, optionally
 * as an endless loop. Applying the description binds a pages root and a template, from which
 * RebuildPages makes the pages; Layout then strings them along the axis and sizes the space around
 * them. Touch and wheel handlers merely record points, velocity and the motion state. Update turns
 * frame time into fixed steps, and Step computes the movement from that state and writes the
 * scroll position. In a loop each move invalidates the layout, because Layout is where Wrap brings
 * content back that has left the pane.
 */
#include "UI/Components/Scrolling/ComponentCredits.h"

#include "Core/Log.h"
#include "Platform/Input/InputEvent.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KestUI
{

using Pelvane::AsciiString;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

// Root, template and pages are found again by these names when a description already contains
// them. Changing one makes the lookup miss those components and create new ones beside them.
const AsciiString kPagesRootName("SwipiePagesRoot");
const AsciiString kTemplateName("SwipiePageTemplate");
constexpr const char* kPagePrefix = "SwipiePage_";
// Motion smaller than this counts as none.
constexpr double kRestThreshold = 0.0001;
// Content shorter than a period by less than this does not wrap yet.
constexpr double kWrapBias = 0.0001;
// The gap between the content's end and its next start, in pane lengths.
constexpr double kWrapGap = 1.1;
// Share of the pane's length a wheel notch adds to the velocity.
constexpr double kWheelShare = 0.1;

// Index 0 gives "SwipiePage_0". RebuildPages relies on the names being stable to recognise the
// pages it keeps.
AsciiString PageName(int32_t index)
{
    return AsciiString((kPagePrefix + std::to_string(index)).c_str());
}

// Null gives false. A true result is what permits the cast to ComponentGenericScrollingPane in
// FocusIsDraggingScroller, so a type added here must derive from that class.
bool IsScroller(const Component* component)
{
    return component != nullptr && (component->IsOfType(&ComponentTypes::ComponentSwipie) ||
                                     component->IsOfType(&ComponentTypes::ComponentCredits));
}

// Applied to found components as well as to new ones. RebuildPages has to lift the deletable flag
// again before it destroys a page.
void Protect(Component& component)
{
    component.SetDeletable(false);
    component.SetRenamable(false);
}

} // namespace

ComponentCredits::ComponentCredits()
{
    SetComponentType(&ComponentTypes::ComponentCredits);
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    // The property pointers are kept so that the motion code can read current values at each step
    // without a lookup. The values given here are defaults for properties that do not exist yet.
    numPagesProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("numPages", 0);
    autoShowTemplateProperty = bools.GetOrAdd<bool>("autoShowTemplate", true);
    draggedMovementDeltaProperty = floats.GetOrAdd<float>("draggedMovementDelta", 0.95f);
    outOfBoundsDraggedDeltaProperty = floats.GetOrAdd<float>("outOfBoundsMovementDraggedDelta", 0.8f);
    outOfBoundsDriftDeltaProperty = floats.GetOrAdd<float>("outOfBoundsMovementDriftDelta", 0.4f);
    driftDeltaProperty = floats.GetOrAdd<float>("driftDelta", 0.65f);
    autoScrollEnabledProperty = bools.GetOrAdd<bool>("autoScrollEnabled", false);
    autoScrollSpeedProperty = floats.GetOrAdd<float>("autoScrollSpeed", 10.0f);
    contentIsLoopedProperty = bools.GetOrAdd<bool>("contentIsLooped", true);
    orientationProperty = GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("orientation", AsciiString("horizontal"));
    childrenCodeGeneratedProperty = bools.GetOrAdd<bool>("childrenCodeGenerated", false);

    // A touch on a page's child, such as a button, obscures the pane. These flags let the pane
    // follow such a touch too, so a drag can begin on top of a child.
    SetHandlesTouchDownWhenObscured(true);
    SetHandlesTouchMovedWhenObscured(true);

    onTouchDownEvent.Register({this, &ComponentCredits::HandleTouchDown});
    onTouchDownObscuredEvent.Register({this, &ComponentCredits::HandleTouchDownObscured});
    onTouchUpEvent.Register({this, &ComponentCredits::HandleTouchUp});
    onTouchUpHeldOutsideEvent.Register({this, &ComponentCredits::HandleTouchUpOutside});
    onTouchMovedEvent.Register({this, &ComponentCredits::HandleTouchMoved});
    onTouchMovedOutsideEvent.Register({this, &ComponentCredits::HandleTouchMovedOutside});
    onFinishedLoadingEvent.Register({this, &ComponentCredits::HandleLoaded});
    onPropertyChangedEvent.Register({this, &ComponentCredits::HandlePropertyChanged});
    onInputEventEvent.Register({this, &ComponentCredits::HandleInput});
}

ComponentCredits::~ComponentCredits() = default;

// ---- Geometry along the axis ---------------------------------------------------

ComponentVisual* ComponentCredits::GetPage(int32_t index) const
{
    // Besides an index out of range, an empty reference gives null. The cast holds because
    // RebuildPages stores nothing but components of type ComponentVisual and clones of the
    // template.
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return static_cast<ComponentVisual*>(pages[static_cast<size_t>(index)].Get());
}

ComponentVisual* ComponentCredits::GetPageTemplate() const
{
    return static_cast<ComponentVisual*>(pageTemplate.Get());
}

// Orientation::Neither falls into the vertical branch, here as in the other axis helpers and in
// Layout.
float ComponentCredits::GetPaneLength() const
{
    return orientation == Orientation::Horizontal ? GetWidth() : GetHeight();
}

float ComponentCredits::GetSpaceLength() const
{
    const ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return 0.0f;
    return orientation == Orientation::Horizontal ? space->GetWidth() : space->GetHeight();
}

// In a loop the far limit puts the start of the content at the far edge of the pane: with a pane
// of 400 that is 400. Without a loop the start rests at the near edge, 0.
float ComponentCredits::GetMaxScroll() const
{
    return contentIsLoopedProperty->GetValue() ? GetPaneLength() : 0.0f;
}

// A loop ends where the content has just left by the near edge. Otherwise a pane of 400 over a
// space of 1000 gives -600, and over a space of 300 the 100 left over is cut to 0.
float ComponentCredits::GetMinScroll() const
{
    if (contentIsLoopedProperty->GetValue())
        return -GetSpaceLength();
    // Content shorter than the pane rests at the start: both limits are
    // the maximum.
    return std::min(GetPaneLength() - GetSpaceLength(), 0.0f);
}

float ComponentCredits::GetAxisScroll() const
{
    return AxisOf(GetScrollPosition());
}

float ComponentCredits::GetAxisVelocity() const
{
    return static_cast<float>(axisVelocity);
}

// Keeps the position as a double and passes a rounded float on to the pane, so tiny steps add up
// without loss. The other axis is set to 0.
void ComponentCredits::SetAxisScroll(double value)
{
    axisScroll = value;
    const auto axis = static_cast<float>(value);
    if (orientation == Orientation::Horizontal)
        SetScrollPosition(axis, 0.0f);
    else
        SetScrollPosition(0.0f, axis);
    // Read back after the write, so that ReadAxisScroll compares against what the space really
    // holds.
    if (GetScrollableSpace() != nullptr)
        writtenSpacePosition = GetScrollableSpace()->GetPosition();
}

// Also called for its side effect alone, to adopt a foreign move before new motion starts.
double ComponentCredits::ReadAxisScroll()
{
    // The exact position is ours while the space stays where it was put;
    // a space moved by anyone else is taken as it stands.
    const ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return 0.0;
    // The exact comparison is intended: the remembered value was copied from the space, so an
    // untouched space matches it in every component.
    const Vector3 at = space->GetPosition();
    if (!(at.x == writtenSpacePosition.x && at.y == writtenSpacePosition.y && at.z == writtenSpacePosition.z))
    {
        axisScroll = GetAxisScroll();
        writtenSpacePosition = at;
    }
    return axisScroll;
}

void ComponentCredits::SetOrientation(Orientation code)
{
    if (code == orientation)
        return;
    // Set before the property is written. If that write comes back through HandlePropertyChanged,
    // the same code is parsed again and the test above ends the round trip; "unknown" parses to
    // Neither and ends it too.
    orientation = code;
    // The exact position follows the axis.
    axisScroll = GetAxisScroll();
    const char* name = code == Orientation::Horizontal ? "Horizontal" : (code == Orientation::Vertical ? "Vertical" : "unknown");
    orientationProperty->SetValue(AsciiString(name));
    InvalidateLayout();
}

// Case is ignored, so both the default "horizontal" and the "Horizontal" that SetOrientation
// writes are understood. Any other text selects Neither, and a change to it replaces the text with
// "unknown".
void ComponentCredits::ApplyOrientationProperty()
{
    static const AsciiString kHorizontal("horizontal");
    static const AsciiString kVertical("vertical");
    const AsciiString& text = orientationProperty->GetValue();
    if (AsciiString::CompareNoCase(text, kHorizontal) == 0)
        SetOrientation(Orientation::Horizontal);
    else if (AsciiString::CompareNoCase(text, kVertical) == 0)
        SetOrientation(Orientation::Vertical);
    else
        SetOrientation(Orientation::Neither);
}

// ---- Pages ---------------------------------------------------------------------

void ComponentCredits::OnDescriptionApplied()
{
    ComponentGenericScrollingPane::OnDescriptionApplied();
    // Must precede RebuildPages, which makes no pages without a root and clones the template for
    // missing ones.
    BindPagesRoot();
    RebuildPages();
    InvalidateLayout();
}

// Can be called repeatedly, since a reference that is already bound is left alone. The root lives
// inside the space and scrolls with it; the template is a child of the pane itself. Without a
// space the root stays unbound, but the template is still prepared.
void ComponentCredits::BindPagesRoot()
{
    ComponentScrollableSpace* space = GetScrollableSpace();
    UIManager& manager = UIManager::GetInstance();
    if (pagesRoot.Get() == nullptr && space != nullptr)
    {
        Component* root = space->FindComponent(kPagesRootName);
        if (root == nullptr)
            root = manager.CreateComponent(space, ComponentTypes::Component, kPagesRootName.CStr());
        if (root != nullptr)
        {
            Protect(*root);
            root->SetEnabled(true);
            pagesRoot.Set(root);
        }
    }
    if (pageTemplate.Get() == nullptr)
    {
        Component* found = FindComponent(kTemplateName);
        if (found == nullptr || !found->IsOfType(&ComponentTypes::ComponentVisual))
            found = manager.CreateComponent(this, ComponentTypes::ComponentVisual, kTemplateName.CStr());
        if (found != nullptr)
        {
            Protect(*found);
            // The template is a pattern and not a page, so it stays disabled; its clones are
            // enabled one by one in RebuildPages.
            found->SetEnabled(false);
            pageTemplate.Set(found);
        }
    }
}

// Brings the pages to the asked count while keeping those that exist. Going from 2 to 4 finds
// pages 0 and 1 by name and clones 2 and 3; going from 4 to 2 destroys 3, then 2. A negative count
// means none, and a count above the limit changes nothing.
void ComponentCredits::RebuildPages()
{
    const int32_t asked = numPagesProperty->GetValue();
    if (asked > kMaxPages)
    {
        // Each page is a clone: a count from a screen or a script is not
        // allowed to exhaust the memory.
        PELVANE_LOG_WARNING("ComponentCredits: \"%s\" refuses %d pages (at most %d); its %u pages stay",
                            GetName().CStr(), asked, kMaxPages, static_cast<unsigned>(pages.size()));
        return;
    }
    const auto wanted = static_cast<size_t>(std::max(0, asked));
    if (pages.size() == wanted)
        return;
    UIManager& manager = UIManager::GetInstance();
    // Surplus pages go from the end, so the remaining ones keep the unbroken indices 0 to wanted -
    // 1 that the lookup by name below expects.
    while (pages.size() > wanted)
    {
        Component* surplus = pages.back().Get();
        pages.pop_back();
        if (surplus != nullptr)
        {
            // Ours to remove, though no script may.
            surplus->SetDeletable(true);
            manager.DestroyComponent(surplus);
        }
    }
    // Only the references are dropped. The surviving pages are still under the root and are
    // collected again in order.
    pages.clear();
    Component* root = pagesRoot.Get();
    ComponentVisual* pageTemplateVisual = GetPageTemplate();
    if (root == nullptr)
        return;
    pages.reserve(wanted);
    for (size_t i = 0; i < wanted; ++i)
    {
        const AsciiString name = PageName(static_cast<int32_t>(i));
        Component* page = root->FindComponent(name);
        // A page marked destroyed may still turn up by name, for instance after a shrink followed
        // by a growth; it must not be reused.
        if (page == nullptr || page->IsDestroyed() || !page->IsOfType(&ComponentTypes::ComponentVisual))
        {
            // Without a template or when cloning fails the list ends early. HandleLoaded compares
            // the counts again and gives it another try.
            page = pageTemplateVisual != nullptr ? pageTemplateVisual->Clone() : nullptr;
            if (page == nullptr)
                break;
            page->SetName(name);
            page->SetEnabled(true);
            root->AddChild(page);
            page->FinishLoading();
            if (childrenCodeGeneratedProperty->GetValue())
                page->SetSerialisable(false);
        }
        Protect(*page);
        pages.emplace_back(page);
    }
    InvalidateLayout();
}

// ---- Layout and the wrap ---------------------------------------------------------

void ComponentCredits::Layout()
{
    // Pages of widths 300, 300 and 200 land at 0, 300 and 600 and give a space 800 long. Across
    // the axis the space is as large as the pane or the largest page, whichever is more. An empty
    // reference leaves no gap.
    ComponentScrollableSpace* space = GetScrollableSpace();
    if (space == nullptr)
        return;
    const bool horizontal = orientation == Orientation::Horizontal;
    float along = 0.0f;
    float across = horizontal ? GetHeight() : GetWidth();
    for (const ComponentRef& ref : pages)
    {
        auto* page = static_cast<ComponentVisual*>(ref.Get());
        if (page == nullptr)
            continue;
        // The page's origin is added on both axes, so that pages meet edge to edge even when their
        // origin is not at the corner.
        const Vector3 origin = page->GetOrigin();
        if (horizontal)
        {
            page->SetPosition(Vector3{along + origin.x, origin.y, origin.z});
            along += page->GetWidth();
            across = std::max(across, page->GetHeight());
        }
        else
        {
            page->SetPosition(Vector3{origin.x, along + origin.y, origin.z});
            along += page->GetHeight();
            across = std::max(across, page->GetWidth());
        }
    }
    if (horizontal)
        space->SetSize(along, across);
    else
        space->SetSize(across, along);
    // Comes after the resize, because Wrap measures the space's bounds and its size enters the
    // period.
    if (contentIsLoopedProperty->GetValue())
        Wrap();
}

// Returns the shift that brings content back by whole periods, or 0 while it overlaps the pane or
// is not yet a period away. With a pane 0..400, content 1000 long and period 1440, content at
// 450..1450 gives d = 1450 and a shift of -1440, to -990..10. At -1050..-50, d = -1450 and the
// shift is +1440, to 390..1390. At 401..1401 d is below a period, so nothing moves.
double ComponentCredits::WrapShift(double paneNear, double paneFar, double spaceNear, double spaceFar, double period)
{
    // Written as a negation so that NaN is refused along with zero and negative periods, before
    // the division.
    if (!(period > 0.0))
        return 0.0;
    double d = 0.0;
    if (spaceNear > paneFar)
        d = spaceFar - paneNear;
    else if (spaceFar < paneNear)
        d = spaceNear - paneFar;
    else
        return 0.0;
    return -std::trunc(d / period + kWrapBias) * period;
}

// Expects a space, which Layout has checked. Both rectangles are in the pane's coordinates, and
// each axis is tested on its own.
void ComponentCredits::Wrap()
{
    ComponentScrollableSpace* space = GetScrollableSpace();
    UIRect pane;
    GetLocalRect(pane);
    UIRect content;
    space->GetTransformedBounds(content);
    const double periodX = kWrapGap * GetWidth() + space->GetWidth();
    const double periodY = kWrapGap * GetHeight() + space->GetHeight();
    const double shiftX = WrapShift(pane.left, pane.right, content.left, content.right, periodX);
    const double shiftY = WrapShift(pane.top, pane.bottom, content.top, content.bottom, periodY);
    if (shiftX == 0.0 && shiftY == 0.0)
        return;
    // The content comes back by whole periods. The space moves rather than
    // the pages, so the scroll position never runs away from the pane.
    const bool horizontal = orientation == Orientation::Horizontal;
    const double axisShift = horizontal ? shiftX : shiftY;
    const double crossShift = horizontal ? shiftY : shiftX;
    const double axis = ReadAxisScroll() + axisShift;
    const Vector2 scroll = GetScrollPosition();
    const auto cross = static_cast<float>((horizontal ? scroll.y : scroll.x) + crossShift);
    // Written out here instead of calling SetAxisScroll, which would reset the cross axis to 0 and
    // lose its shift.
    axisScroll = axis;
    if (horizontal)
        SetScrollPosition(static_cast<float>(axis), cross);
    else
        SetScrollPosition(cross, static_cast<float>(axis));
    writtenSpacePosition = space->GetPosition();
    // A drag aims at its start scroll plus the finger's travel. Unless the start moves by the same
    // shift, the next dragged step would pull the content back by the whole period.
    dragStartScroll.x += static_cast<float>(shiftX);
    dragStartScroll.y += static_cast<float>(shiftY);
}

// ---- Motion ----------------------------------------------------------------------

void ComponentCredits::Update(float dt)
{
    // Motion runs in fixed steps because its factors are shares per step, which would otherwise
    // act differently at each frame rate. A frame of 1/30 s makes two steps. Zero, negative and
    // non-finite times add nothing.
    ComponentGenericScrollingPane::Update(dt);
    if (dt > 0.0f && std::isfinite(dt))
        pendingTime += dt;
    // A step is due once a whole 1/60 s has gathered; the tolerance keeps a
    // frame of exactly 1/60 s at exactly one step.
    int steps = 0;
    while (pendingTime >= kStepTime * 0.999f && steps < kMaxStepsPerFrame)
    {
        Step();
        // The tolerance can admit a step slightly early; the clamp keeps that from leaving a
        // negative remainder.
        pendingTime = std::max(0.0f, pendingTime - kStepTime);
        ++steps;
    }
    // A long stall is not caught up on.
    if (pendingTime >= kStepTime)
        pendingTime = 0.0f;
}

// Settles the state first, then works out the movement, the pull back from the limits and the next
// state, and writes the position last. Velocity is in units per step, not per second.
void ComponentCredits::Step()
{
    UIManager& manager = UIManager::GetInstance();
    const bool autoScroll = autoScrollEnabledProperty->GetValue();
    // The touch-up handlers leave the state alone, so a release is noticed here, wherever the
    // touch ended. The last drag movement is still in axisVelocity and becomes the drift.
    if (state == MotionState::Dragged && !manager.IsTouchHeld())
        state = MotionState::Drifting;
    if (state == MotionState::AutoScrolling && !autoScroll)
        state = MotionState::Drifting;

    const double pos = ReadAxisScroll();
    const double v = axisVelocity;
    double delta = 0.0;
    switch (state)
    {
    case MotionState::Dragged:
    {
        // Closes a share of the distance to the finger. At the default 0.95, a finger 100 ahead
        // moves the content by 95 and then by 4.75.
        const double target = AxisOf(dragStartScroll) + (AxisOf(lastTouchPoint) - AxisOf(touchDownPoint));
        delta = draggedMovementDeltaProperty->GetValue() * (target - pos);
        break;
    }
    case MotionState::Drifting:
        // At the default 0.65 a velocity of 10 moves the content by 6.5, then about 4.2, and so on
        // down to rest.
        delta = driftDeltaProperty->GetValue() * v;
        break;
    case MotionState::AutoScrolling:
        // Eases towards a constant speed. At speed 10 the first step from rest moves about 0.008,
        // and the steps approach 10/60, about 0.167, which makes 10 units a second. A velocity
        // left from drifting fades into it.
        delta = static_cast<double>(autoScrollSpeedProperty->GetValue()) * kStepTime * 0.05 + v * 0.95;
        break;
    case MotionState::Idle:
        break;
    }

    // Gives back a share of the overshoot instead of clamping. With the maximum at 0, a drag to 50
    // at 0.8 lands at 10; with the minimum at -600, a drift to -650 at 0.4 lands at -630 and then
    // creeps back.
    double bounce = 0.0;
    if (!contentIsLoopedProperty->GetValue())
    {
        const double next = pos + delta;
        const double k = state == MotionState::Dragged ? outOfBoundsDraggedDeltaProperty->GetValue()
                                                       : outOfBoundsDriftDeltaProperty->GetValue();
        const double minimum = GetMinScroll();
        const double maximum = GetMaxScroll();
        if (next < minimum)
            bounce = k * (minimum - next);
        else if (next > maximum)
            bounce = k * (maximum - next);
    }

    // Both parts must be small, or a pane still returning from beyond a limit would report that it
    // had stopped. The event is raised on leaving Drifting, so a resting pane does not repeat it.
    if (state == MotionState::Drifting && std::fabs(delta) < kRestThreshold && std::fabs(bounce) < kRestThreshold)
    {
        state = MotionState::Idle;
        RaiseScrollStopped();
        delta = 0.0;
    }
    // A drift in the drive's own direction passes to it at once and keeps its velocity. A drift
    // against it runs out first, until Idle lets the drive start. A drag is never taken over.
    if (autoScroll)
    {
        const bool drivesForward = delta >= kRestThreshold;
        const bool scrollsForward = autoScrollSpeedProperty->GetValue() >= kRestThreshold;
        if ((state == MotionState::Drifting && drivesForward == scrollsForward) || state == MotionState::Idle)
            state = MotionState::AutoScrolling;
    }

    // The bounce is left out, so the return to a limit builds up no momentum of its own.
    axisVelocity = delta;
    if (delta + bounce != 0.0)
    {
        SetAxisScroll(pos + delta + bounce);
        if (contentIsLoopedProperty->GetValue())
            InvalidateLayout();
    }
}

// ---- Touches and the wheel -----------------------------------------------------------

bool ComponentCredits::IsUsable() const
{
    // Asked when a touch starts, when it ends over the pane and for the wheel, but not for moves
    // in between.
    return IsEnabled() && GetEnabledValue() && IsInputEnabled();
}

bool ComponentCredits::FocusIsDraggingScroller()
{
    const Component* focused = UIManager::GetInstance().GetFocusedComponent();
    return IsScroller(focused) && static_cast<const ComponentGenericScrollingPane*>(focused)->IsDraggedByTouch();
}

// Grabbing stops any motion: the target starts at the current position, so the next step has no
// distance to cover. A direct touch takes the focus, while an obscured one leaves it to the child
// above until the move proves to be a drag. An unusable pane reports the touch as unhandled.
void ComponentCredits::StartTouch(const Vector2& local, bool& handled, bool direct)
{
    if (!IsUsable())
    {
        handled = false;
        return;
    }
    if (direct)
        RequestFocus();
    touchDownPoint = local;
    lastTouchPoint = local;
    dragStartScroll = GetScrollPosition();
    ReadAxisScroll();
    state = MotionState::Dragged;
    RaiseScrollStarted();
    handled = true;
}

void ComponentCredits::HandleTouchDown(Component*, const Vector2& local, bool& handled)
{
    StartTouch(local, handled, true);
}

void ComponentCredits::HandleTouchDownObscured(Component*, const Vector2& local, bool& handled)
{
    StartTouch(local, handled, false);
}

// Moves count only while the pane or something inside it has the focus. Once the finger has gone
// kDragThreshold along the axis, the pane takes the focus from the child, unless another scroller
// is already being dragged. Travel across the axis does not count, which leaves it to a nested
// pane of the other orientation.
void ComponentCredits::HandleTouchMoved(Component*, const Vector2& local, bool&)
{
    if (!ContainsFocus())
        return;
    UIManager& manager = UIManager::GetInstance();
    if (manager.IsTouchHeld() && !(HasFocus() && IsDragged()) &&
        std::fabs(AxisOf(local) - AxisOf(touchDownPoint)) >= kDragThreshold && !FocusIsDraggingScroller())
    {
        SetDraggedByTouch(true);
        RequestFocus();
    }
    // When another scroller holds the focus the move is its own, and recording it would scroll
    // both. A focused child that is no scroller does not stop the content from following the
    // finger.
    if (!HasFocus() && IsScroller(manager.GetFocusedComponent()))
        return;
    lastTouchPoint = local;
}

void ComponentCredits::HandleTouchMovedOutside(Component*, const Vector2& local, bool&)
{
    // Outside its bounds the pane follows the finger only if it has the focus itself, not through
    // a child.
    if (HasFocus())
        lastTouchPoint = local;
}

void ComponentCredits::HandleTouchUp(Component*, const Vector2&, bool& handled)
{
    if (!IsUsable())
    {
        handled = false;
        return;
    }
    // Ends the claim on the touch only; Step changes the motion state once no touch is held.
    SetDraggedByTouch(false);
    ReleaseFocus();
    handled = true;
}

void ComponentCredits::HandleTouchUpOutside(Component*, const Vector2&, bool&)
{
    SetDraggedByTouch(false);
    ReleaseFocus();
}

void ComponentCredits::HandleInput(Component*, const Pelvane::InputEvent& event, bool& handled)
{
    const float notches = event.body.axis.delta;
    if (!WantsInputEvent(event) || !IsUsable() || notches == 0.0f || !std::isfinite(notches))
        return;
    // Away from the user scrolls back, towards the start of the content.
    axisVelocity += static_cast<double>(notches) * kWheelShare * GetPaneLength();
    // One notch over a pane of 400 adds 40 to the velocity, so the next drift step moves by 26 at
    // the default 0.65. During a drag the state stays, and the next step overwrites the added
    // velocity.
    if (state != MotionState::Dragged)
        state = MotionState::Drifting;
    ReadAxisScroll();
    handled = true;
}

// ---- Loading and property changes --------------------------------------------------

void ComponentCredits::HandleLoaded(Component*, bool&)
{
    // Count changes made before loading were ignored by HandlePropertyChanged, so they are caught
    // up on here.
    if (static_cast<int32_t>(pages.size()) != numPagesProperty->GetValue())
        RebuildPages();
    if (ComponentScrollableSpace* space = GetScrollableSpace())
    {
        // The scroll limits take position 0 to mean that the content starts at the pane's near
        // edge, which needs the space's origin at its corner and not its centre.
        if (auto* fromCenter = static_cast<BoolProperty*>(space->GetPropertyList(UIPT_bool).Find("originFromCenter")))
            fromCenter->SetValue(false);
        space->SetOrigin(Vector3{0, 0, 0});
    }
    // Must come before the first scroll position is set, since that picks its axis and the pane
    // length by the orientation.
    ApplyOrientationProperty();
    // Looped content enters from the far edge of the pane.
    SetAxisScroll(contentIsLoopedProperty->GetValue() ? GetMaxScroll() : GetAxisScroll());
}

// Does nothing before loading is done, as HandleLoaded then reads the count and the orientation
// itself. Speeds, factors and the loop switch need no branch, because the motion and layout code
// reads them afresh.
void ComponentCredits::HandlePropertyChanged(Component*, ComponentProperty* property, bool& handled)
{
    if (!IsLoaded())
        return;
    if (property == numPagesProperty)
    {
        RebuildPages();
        handled = true;
    }
    else if (property == orientationProperty)
        ApplyOrientationProperty();
    else if (property == childrenCodeGeneratedProperty)
    {
        for (const ComponentRef& page : pages)
            if (page.Get() != nullptr)
                page.Get()->SetSerialisable(false);
    }
}

} // namespace KestUI
