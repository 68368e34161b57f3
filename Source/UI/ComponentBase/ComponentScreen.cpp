/*
 * Fits a screen to the viewport, lays out its docked children and runs its timed zoom or sweep
 * transitions; a small trigger component shares the file. Property changes arrive in
 * OnPropertyChanged, which turns names into cached enumeration values for later use. Update then
 * works in a fixed order: rebuild the scale, lay out, advance the transition, whose motion is
 * multiplied onto the freshly built screen transform. Loading or enabling leads through
 * RunEnableSequence to TransitionIn, while a finished TransitionOut disables the screen. Both
 * directions share one clock and the current position and scale, which is how one can take over
 * from the other midway.
 */
#include "UI/ComponentBase/ComponentScreen.h"

#include "Core/Strings/StringUtils.h"
#include "UI/Animation/LerpType.h"
#include "UI/ComponentBase/DockLayout.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <algorithm>

namespace KestUI
{

namespace
{

using Pelvane::AsciiString;
using Pelvane::Vector3;

// The names of each enumeration in value order, "Invalid" (-1) first.
const AsciiString kScaleModeNames[] = {"Invalid", "None", "KeepAspect", "ScaleX", "ScaleY", "Scale"};
const AsciiString kTransitionNames[] = {"Invalid", "None", "Zoom", "SweepLeft"};

// Turns a table position into its enumeration value by subtracting one, since the table starts
// with "Invalid" at -1: "Zoom" sits at index 2 and gives 1. Null, an unknown name and "Invalid"
// itself all give -1. The tables must therefore stay in the order of their enumerations.
template <size_t N>
int32_t FindName(const AsciiString (&names)[N], const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 1; i < N; ++i)
    {
        if (Pelvane::StrCompareNoCase(names[i].CStr(), name) == 0)
            return static_cast<int32_t>(i) - 1;
    }
    return -1;
}

// Scale components are kept above zero so the transform stays invertible.
constexpr float kMinimumScale = 0.0001f;

// A weight of 0 gives a and 1 gives b; w is not clamped here, so a weight outside that range goes
// past the ends.
Vector3 Lerp(const Vector3& a, const Vector3& b, float w)
{
    return Vector3{a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)};
}

} // namespace

int32_t GetScaleToViewportModeFromName(const char* name)
{
    return FindName(kScaleModeNames, name);
}

int32_t GetScreenTransitionFromName(const char* name)
{
    return FindName(kTransitionNames, name);
}

const ScreenTransitionCallback& ScreenTransitionCallback::Empty()
{
    static const ScreenTransitionCallback empty;
    return empty;
}

void ScreenTransitionCallback::Invoke(ComponentScreen* screen) const
{
    if (!delegate.IsEmpty())
        delegate.Call(screen, arguments);
}

// Answers null for a null component or one of another type; the type test is what makes the
// static_cast valid.
ComponentScreen* AsScreen(Component* component)
{
    return component != nullptr && component->IsOfType(&ComponentTypes::ComponentScreen)
               ? static_cast<ComponentScreen*>(component)
               : nullptr;
}

ComponentTrigger* AsTrigger(Component* component)
{
    return component != nullptr && component->IsOfType(&ComponentTypes::ComponentTrigger)
               ? static_cast<ComponentTrigger*>(component)
               : nullptr;
}

// ----- Screen -----

ComponentScreen::ComponentScreen()
{
    SetComponentType(&ComponentTypes::ComponentScreen);
    AddEvent("OnScreenLoaded", &onScreenLoaded);
    AddEvent("OnScreenDisplayed", &onScreenDisplayed);
    AddEvent("OnScreenRemoved", &onScreenRemoved);
    AddEvent("OnScreenEnabled", &onScreenEnabled);
    AddEvent("OnScreenDisabled", &onScreenDisabled);
    AddEvent("OnScreenTransitionInComplete", &onScreenTransitionInComplete);

    // GetOrAdd notifies nobody, so these defaults do not pass through OnPropertyChanged. The lists
    // own the properties; the members are only pointers for quick access and for the identity
    // tests in OnPropertyChanged.
    ComponentPropertyList& bools = GetPropertyList(UIPT_bool);
    ComponentPropertyList& strings = GetPropertyList(UIPT_string);
    ComponentPropertyList& floats = GetPropertyList(UIPT_float);
    screenPriorityProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("screenPriority", 0);
    stringTableProperty = strings.GetOrAdd<AsciiString>("stringtable", AsciiString());
    blocksInputProperty = bools.GetOrAdd<bool>("blocksinputfromgame", false);
    maintainHeightProperty = bools.GetOrAdd<bool>("maintainViewportHeight", false);
    maintainWidthProperty = bools.GetOrAdd<bool>("maintainViewportWidth", false);
    transitionInProperty = strings.GetOrAdd<AsciiString>("transitionIn", AsciiString("none"));
    transitionInTimeProperty = floats.GetOrAdd<float>("transitionInTime", 0.0f);
    transitionInLerpProperty = strings.GetOrAdd<AsciiString>("transitionInLerp", AsciiString("EaseOutEaseIn"));
    transitionOutProperty = strings.GetOrAdd<AsciiString>("transitionOut", AsciiString("none"));
    transitionOutTimeProperty = floats.GetOrAdd<float>("transitionOutTime", 0.0f);
    transitionOutLerpProperty = strings.GetOrAdd<AsciiString>("transitionOutLerp", AsciiString("EaseOutEaseIn"));
    scaleModeProperty = strings.GetOrAdd<AsciiString>("scaleToViewportMode", AsciiString("Scale"));
}

ComponentScreen::~ComponentScreen()
{
    UIManager::GetInstance().ForgetScreen(this);
}

int32_t ComponentScreen::GetLayer() const
{
    // A layer of -1 stands for "none set" and falls back to the manager's default.
    const int32_t layer = Component::GetLayer();
    return layer == -1 ? UIManager::GetInstance().GetDefaultLayer() : layer;
}

float ComponentScreen::GetViewportWidth() const
{
    float width = 0.0f, height = 0.0f;
    UIManager::GetInstance().GetViewportSize(width, height);
    return width;
}

float ComponentScreen::GetViewportHeight() const
{
    float width = 0.0f, height = 0.0f;
    UIManager::GetInstance().GetViewportSize(width, height);
    return height;
}

// Derives the scale from the manager's two ratios. With rx 2 and ry 1.5, KeepAspect gives 1.5 for
// both axes, ScaleX 2 for both, ScaleY 1.5 for both, and the default case 2 and 1.5. That default
// also serves the -1 of an unrecognised mode name.
void ComponentScreen::GetViewportScale(float& x, float& y) const
{
    float rx = 1.0f, ry = 1.0f;
    UIManager::GetInstance().GetViewportScale(rx, ry);
    switch (viewportScaleMode)
    {
    case ScaleToViewportNone:
        x = y = 1.0f;
        break;
    case ScaleToViewportKeepAspect:
        x = y = std::min(rx, ry);
        break;
    case ScaleToViewportScaleX:
        x = y = rx;
        break;
    case ScaleToViewportScaleY:
        x = y = ry;
        break;
    default:
        x = rx;
        y = ry;
        break;
    }
}

void ComponentScreen::GetLayoutSize(float& width, float& height) const
{
    float x = 1.0f, y = 1.0f;
    GetViewportScale(x, y);
    // Dividing by the scale gives a layout area that fills the viewport once scaled: a viewport
    // 1920 wide at scale 1.5 is laid out as 1280.
    width = GetViewportWidth() / x;
    height = GetViewportHeight() / y;
}

void ComponentScreen::GetLayoutRect(UIRect& out)
{
    float width = 0.0f, height = 0.0f;
    GetLayoutSize(width, height);
    out = UIRect{0.0f, 0.0f, width, height};
}

const UIPolygon& ComponentScreen::GetClipPolygon()
{
    return viewportPolygon;
}

// Rebuilds the transform from the scale alone, which discards any transition motion in it. The
// size recorded here is what Update compares against to notice a resized viewport.
void ComponentScreen::RefreshViewportScale()
{
    float x = 1.0f, y = 1.0f;
    GetViewportScale(x, y);
    UITransform::Build(screenTransform, Vector3{0, 0, 0}, 0.0f, Vector3{x, y, 1.0f});
    MarkTransformChanged();
    inverseDirty = 1;
    const float width = GetViewportWidth();
    const float height = GetViewportHeight();
    UIPolygon::SetRect(UIRect{0.0f, 0.0f, width, height}, viewportPolygon);
    lastViewportWidth = width;
    lastViewportHeight = height;
    scaleDirty = 0;
}

// Yields the viewport scale without the transition's motion, which exists only in screenTransform.
void ComponentScreen::ComputeAbsoluteTransform(UITransform& out)
{
    float x = 1.0f, y = 1.0f;
    GetViewportScale(x, y);
    UITransform::Build(out, Vector3{0, 0, 0}, 0.0f, Vector3{x, y, 1.0f});
}

const UITransform& ComponentScreen::GetInverseAbsoluteTransform()
{
    // The inverse is computed on demand after a change. A failed inversion keeps the previous
    // inverse and clears inverseValid, so the returned matrix may be out of date;
    // IsAbsoluteTransformInvertible tells the two cases apart.
    if (inverseDirty != 0)
    {
        UITransform inverse;
        const bool ok = UITransform::Invert(inverse, screenTransform);
        if (ok)
            inverseTransform = inverse;
        inverseValid = ok ? 1 : 0;
        inverseDirty = 0;
    }
    return inverseTransform;
}

bool ComponentScreen::IsAbsoluteTransformInvertible()
{
    // Called for its side effect: inverseValid means nothing until a pending inversion has been
    // done.
    GetInverseAbsoluteTransform();
    return inverseValid != 0;
}

bool ComponentScreen::HitTest(const Pelvane::Vector2& point, Component** target)
{
    if (!IsEnabled() || (GetEffectiveUpdateMask() & UIManager::GetInstance().GetActiveMask()) == 0)
        return false;
    // A blocking screen reports a hit at any point without testing its children, and leaves target
    // unwritten, so a caller cannot count on target being set when the result is true.
    if (blocksInputProperty->GetValue())
        return true;
    return Component::HitTest(point, target);
}

bool ComponentScreen::TakesHits()
{
    return blocksInputProperty->GetValue();
}

void ComponentScreen::GetBuiltInAnimationNames(std::vector<AsciiString>& names)
{
    // These must match the names that TransitionIn and TransitionOut pass to PlayAnimation.
    names.emplace_back("TransitionIn");
    names.emplace_back("TransitionOut");
}

void ComponentScreen::InvalidateLayout()
{
    layoutDone = 0;
}

void ComponentScreen::Layout()
{
    UIRect rect;
    GetLayoutRect(rect);
    DockLayout(this, rect);
}

void ComponentScreen::Update(float dt)
{
    // Invalidating before the layoutDone test makes a resize or a new scale mode take effect in
    // the same update. The transition comes last because it builds on the refreshed transform.
    if (scaleDirty != 0 || GetViewportWidth() != lastViewportWidth || GetViewportHeight() != lastViewportHeight)
    {
        RefreshViewportScale();
        InvalidateLayout();
    }
    if (layoutDone == 0)
    {
        Layout();
        layoutDone = 1;
    }
    UpdateTransition(dt);
}

// ----- Transitions -----

float ComponentScreen::MirroredClock(float otherTime, float ownTime) const
{
    // Converts the progress of the interrupted transition into a starting time for the opposite
    // one. If showing had run 0.25 of 1 second, f is 0.75, and a hiding of 2 seconds starts at
    // 1.5, leaving the same quarter to run.
    float f = 1.0f - transitionClock.GetSeconds() / otherTime;
    // A zero time gives no number here: that counts as no progress left.
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    return ownTime * f;
}

// Chooses which parts move and their end points, and returns how long the motion lasts. A kind
// without motion returns 0, so the caller's duration then depends on the played animation alone.
float ComponentScreen::SetUpParts(int32_t kind, bool showing, bool reversed, float time)
{
    // Showing comes in from nothing (a zoom) or from a viewport width to the
    // left (a sweep), or from where a reversed hiding left the screen;
    // hiding goes from where the screen is to there.
    const Vector3 hiddenScale{0, 0, 0};
    const Vector3 hiddenPosition{-GetViewportWidth(), 0, 0};
    switch (kind)
    {
    case ScreenTransitionZoom:
        animatePosition = animateRotation = 0;
        animateScale = 1;
        startScale = showing && !reversed ? hiddenScale : currentScale;
        endScale = showing ? Vector3{1, 1, 1} : hiddenScale;
        return time;
    case ScreenTransitionSweepLeft:
        animateScale = animateRotation = 0;
        animatePosition = 1;
        startPosition = showing && !reversed ? hiddenPosition : currentPosition;
        endPosition = showing ? Vector3{0, 0, 0} : hiddenPosition;
        return time;
    default:
        // None and unknown names: nothing moves.
        animatePosition = animateScale = animateRotation = 0;
        return 0.0f;
    }
}

void ComponentScreen::TransitionIn(const ScreenTransitionCallback& callback)
{
    // If this changes "enabled" on a loaded screen, OnPropertyChanged runs RunEnableSequence,
    // which already calls TransitionIn with an empty callback. The branch below then hands the
    // caller's callback to that running transition instead of restarting it.
    SetEnabled(true);
    if (transitioningIn != 0)
    {
        if (!callback.IsEmpty())
            transitionInCallback = callback;
        return;
    }
    transitionInCallback = callback;
    const float length = PlayAnimation(AsciiString("TransitionIn"), true);

    // The opposite direction must be noted before its flag is cleared. Its callback is dropped
    // without being invoked, as that transition never completes.
    const bool wasOut = transitioningOut != 0;
    transitioningOut = 0;
    transitionOutCallback = ScreenTransitionCallback::Empty();
    transitioningIn = 1;

    const float time = transitionInTimeProperty->GetValue();
    // MirroredClock reads the clock as the interrupted transition left it, so nothing may reset
    // the clock before this point.
    if (wasOut)
        transitionClock.SetSeconds(MirroredClock(transitionOutTimeProperty->GetValue(), time));
    else
        transitionClock.Reset();

    const float t = SetUpParts(transitionInKind, true, wasOut, time);
    // The longer of the two decides completion: an animation of 0.8 seconds with a sweep of 0.5
    // ends after 0.8, the sweep having stopped earlier.
    transitionInDuration = std::max(length, t);
}

void ComponentScreen::TransitionOut(const ScreenTransitionCallback& callback)
{
    // A repeated request does not restart the hiding; a non-empty callback replaces the waiting
    // one, an empty one leaves it in place. The screen stays enabled until UpdateTransition
    // finishes the hiding.
    if (transitioningOut != 0)
    {
        if (!callback.IsEmpty())
            transitionOutCallback = callback;
        return;
    }
    transitionOutCallback = callback;
    const float length = PlayAnimation(AsciiString("TransitionOut"), true);

    const bool wasIn = transitioningIn != 0;
    transitioningIn = 0;
    transitionInCallback = ScreenTransitionCallback::Empty();
    transitioningOut = 1;

    const float time = transitionOutTimeProperty->GetValue();
    if (wasIn)
        transitionClock.SetSeconds(MirroredClock(transitionInTimeProperty->GetValue(), time));
    else
        transitionClock.Reset();

    const float t = SetUpParts(transitionOutKind, false, wasIn, time);
    transitionOutDuration = std::max(length, t);
}

void ComponentScreen::UpdateTransition(float dt)
{
    if (transitioningIn == 0 && transitioningOut == 0)
        return;
    // The motion is multiplied into screenTransform below, so each update must start from the
    // plain scale; otherwise the motion would pile up from frame to frame.
    RefreshViewportScale();

    const float time =
        transitioningIn != 0 ? transitionInTimeProperty->GetValue() : transitionOutTimeProperty->GetValue();
    // Past the motion's time only the clock advances, until the animation is over too. With a time
    // of 0 and the clock at 0 this branch is taken, which keeps the division below from being
    // reached.
    if (transitionClock.GetSeconds() >= time)
    {
        transitionClock.AddSeconds(dt);
    }
    else
    {
        const float c = transitionClock.GetSeconds() + dt;
        // The clamp lands the last step on the end point: clock 0.45 plus dt 0.1 over 0.5 seconds
        // gives 1.1, taken as 1. The clock itself keeps the full 0.55.
        const float s = std::clamp(c / time, 0.0f, 1.0f);
        const float w = EvaluateLerp(transitioningIn != 0 ? transitionInLerp : transitionOutLerp, s);
        Vector3 position{0, 0, 0};
        Vector3 scale{1, 1, 1};
        Vector3 rotation{0, 0, 0};
        if (animatePosition != 0)
            position = Lerp(startPosition, endPosition, w);
        if (animateScale != 0)
            scale = Lerp(startScale, endScale, w);
        if (animateRotation != 0)
            rotation = Lerp(startRotation, endRotation, w);
        // The hidden zoom scale of 0 becomes 0.0001 here, and currentScale records this raised
        // value for a transition that takes over.
        scale.x = scale.x > kMinimumScale ? scale.x : kMinimumScale;
        scale.y = scale.y > kMinimumScale ? scale.y : kMinimumScale;
        scale.z = scale.z > kMinimumScale ? scale.z : kMinimumScale;
        currentPosition = position;
        currentScale = scale;
        currentRotation = rotation;

        // Zoom and rotation pivot about the viewport's centre.
        const float halfWidth = GetViewportWidth() * 0.5f;
        const float halfHeight = GetViewportHeight() * 0.5f;
        UITransform viewport = screenTransform;
        // Transforming the origin reads out the translation. Half the viewport is subtracted
        // before the motion and added back to the product: at zoom 0.5 in a viewport 1000 wide,
        // the edges at 0 and 1000 end up at 250 and 750.
        const Vector3 translation = UITransform::TransformPoint(viewport, Vector3{0, 0, 0});
        UITransform::SetTranslation(viewport, Vector3{translation.x - halfWidth, translation.y - halfHeight,
                                                      translation.z});
        UITransform motion;
        UITransform::Build(motion, position, rotation.z, scale);
        UITransform product;
        UITransform::Multiply(product, viewport, motion);
        const Vector3 moved = UITransform::TransformPoint(product, Vector3{0, 0, 0});
        UITransform::SetTranslation(product, Vector3{moved.x + halfWidth, moved.y + halfHeight, moved.z});
        screenTransform = product;
        MarkTransformChanged();
        transitionClock.SetSeconds(c);
        inverseDirty = 1;
    }

    // The comparison is strict, so a duration of 0 completes on the first update that moves the
    // clock above 0.
    if (transitioningIn != 0 && transitionClock.GetSeconds() > transitionInDuration)
    {
        // The callback is copied and the state cleared before the call, so that a callback may
        // start a new transition without this code wiping it afterwards.
        const ScreenTransitionCallback callback = transitionInCallback;
        transitionInCallback = ScreenTransitionCallback::Empty();
        transitioningIn = 0;
        callback.Invoke(this);
        onScreenTransitionInComplete.Raise(this);
        MarkTransformChanged();
    }
    if (transitioningOut != 0 && transitionClock.GetSeconds() > transitionOutDuration)
    {
        const ScreenTransitionCallback callback = transitionOutCallback;
        transitionOutCallback = ScreenTransitionCallback::Empty();
        transitioningOut = 0;
        // The callback runs while the hiding screen is still enabled; disabling follows it.
        callback.Invoke(this);
        SetEnabled(false);
        MarkTransformChanged();
    }
}

// ----- Loading and enabling -----

void ComponentScreen::OnLoaded()
{
    Component::OnLoaded();
    UIManager::GetInstance().screenLoaded.Fire(this);
    onScreenLoaded.Raise(this);
    // OnPropertyChanged ignores changes of "enabled" before loading, so the sequence is run here
    // for whatever state the screen has now.
    RunEnableSequence();
}

void ComponentScreen::OnPropertyChanged(ComponentProperty* property)
{
    Component::OnPropertyChanged(property);
    if (property == nullptr)
        return;
    const AsciiString& name = property->GetName();
    if (name == "enabled")
    {
        if (IsLoaded())
            RunEnableSequence();
    }
    else if (property == maintainWidthProperty || property == maintainHeightProperty)
    {
        MarkTransformChanged();
    }
    else if (property == transitionInProperty)
    {
        // Read once by SetUpParts when a transition starts, so a new kind affects the next
        // transition. The lerp types below are read on every step and affect one already running.
        transitionInKind = GetScreenTransitionFromName(transitionInProperty->GetValue().CStr());
    }
    else if (property == transitionOutProperty)
    {
        transitionOutKind = GetScreenTransitionFromName(transitionOutProperty->GetValue().CStr());
    }
    else if (property == transitionInLerpProperty)
    {
        transitionInLerp = GetLerpTypeFromName(transitionInLerpProperty->GetValue().CStr());
    }
    else if (property == transitionOutLerpProperty)
    {
        transitionOutLerp = GetLerpTypeFromName(transitionOutLerpProperty->GetValue().CStr());
    }
    else if (property == scaleModeProperty)
    {
        viewportScaleMode = GetScaleToViewportModeFromName(scaleModeProperty->GetValue().CStr());
        // Only marks the scale; the next Update rebuilds the transform and lays out again.
        scaleDirty = 1;
    }
}

void ComponentScreen::RunEnableSequence()
{
    UIManager& manager = UIManager::GetInstance();
    // In both directions the manager's event fires before the screen's own.
    if (!IsEnabled())
    {
        manager.screenDisabled.Fire(this);
        onScreenDisabled.Raise(this);
        return;
    }
    if (displayPending != 0)
    {
        // Cleared before the events fire, so a handler that re-enters this sequence does not
        // announce the display twice.
        displayPending = 0;
        manager.screenDisplayed.Fire(this);
        onScreenDisplayed.Raise(this);
    }
    // The transition is already under way when the enabled events fire. The empty callback leaves
    // that of a running TransitionIn untouched.
    TransitionIn(ScreenTransitionCallback::Empty());
    manager.screenEnabled.Fire(this);
    onScreenEnabled.Raise(this);
}

// ----- Trigger -----

ComponentTrigger::ComponentTrigger()
{
    SetComponentType(&ComponentTypes::ComponentTrigger);
    AddEvent("OnTrigger", &onTrigger);
    triggerPacketProperty = GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("triggerPacket", AsciiString());
}

ComponentTrigger::~ComponentTrigger() = default;

void ComponentTrigger::Fire()
{
    // Handlers on this trigger run before those listening to the manager for triggers in general.
    onTrigger.Raise(this);
    UIManager::GetInstance().triggerFired.Fire(this);
}

} // namespace KestUI
