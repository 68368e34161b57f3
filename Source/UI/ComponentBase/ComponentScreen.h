// The root component of one screen, placed directly under the UI manager's
// root.
//
// A screen scales its content from the project's workspace to the viewport,
// plays its built-in transitions when it is shown and hidden (a zoom or a
// sweep about the viewport's centre, or just its own "TransitionIn" /
// "TransitionOut" animation), raises the six screen events, orders itself
// among the screens by "screenPriority" and decides whether touches on it
// reach the game ("blocksinputfromgame").
//
// Showing and hiding form a small machine: idle, showing (TransitionIn) and
// hiding (TransitionOut). Starting one while the other runs reverses it from
// the mirrored point. Hiding ends by disabling the screen.
//
// Screens are created disabled by the loader; setting "enabled" on a loaded
// screen raises the display events (once), starts the showing transition and
// raises the enable events; clearing it raises the disable events. The UI
// manager's event is always raised before the screen's own.
//
// Observers that follow the screen (ScreenObserver) are called after its
// update by the UI manager's pass and told, each of them, when it is
// destroyed.
#pragma once

#include "Core/Delegate.h"
#include "Core/Math/Vector3.h"
#include "Core/Strings/AsciiString.h"
#include "Core/VersionNumber.h"
#include "UI/Animation/AnimationTime.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UITransform.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class ComponentScreen;

// The values of "scaleToViewportMode", looked up by name without regard to
// ASCII case.
enum ScaleToViewportMode : int32_t
{
    ScaleToViewportInvalid = -1,
    ScaleToViewportNone = 0,
    ScaleToViewportKeepAspect = 1,
    ScaleToViewportScaleX = 2,
    ScaleToViewportScaleY = 3,
    ScaleToViewportScale = 4,
};

// The values of "transitionIn" and "transitionOut".
enum ScreenTransition : int32_t
{
    ScreenTransitionInvalid = -1,
    ScreenTransitionNone = 0,
    ScreenTransitionZoom = 1,
    ScreenTransitionSweepLeft = 2,
};

// -1 for an unknown name (or null).
int32_t GetScaleToViewportModeFromName(const char* name);
int32_t GetScreenTransitionFromName(const char* name);

// Called when a transition ends: a delegate with the screen and the texts
// the callback was made with. An empty callback does nothing.
struct ScreenTransitionCallback
{
    using DelegateType = Pelvane::Delegate<void, ComponentScreen*, const std::vector<Pelvane::AsciiString>&>;

    DelegateType delegate;
    std::vector<Pelvane::AsciiString> arguments;

    static const ScreenTransitionCallback& Empty();
    bool IsEmpty() const { return delegate.IsEmpty(); }
    void Invoke(ComponentScreen* screen) const;
};

class ComponentScreen : public Component
{
public:
    ComponentScreen();
    ~ComponentScreen() override;

    // ----- Component operations -----

    // "layer", or the UI manager's default layer while it is -1.
    int32_t GetLayer() const override;
    // The viewport in unscaled workspace units.
    void GetLayoutRect(UIRect& out) override;
    // The viewport rectangle.
    const UIPolygon& GetClipPolygon() override;
    // The viewport scale when it changed, layout when asked for, then the
    // running transition.
    void Update(float dt) override;
    const UITransform& GetLocalTransform() override { return screenTransform; }
    const UITransform& GetAbsoluteTransform() override { return screenTransform; }
    bool IsAbsoluteTransformInvertible() override;
    // The inverse of the screen transform; an uninvertible transform keeps
    // the previous inverse.
    const UITransform& GetInverseAbsoluteTransform() override;
    // The viewport scale alone.
    void ComputeAbsoluteTransform(UITransform& out) override;
    // Nothing unless enabled and active; everything on it while
    // "blocksinputfromgame" is set; otherwise the base hit test.
    bool HitTest(const Pelvane::Vector2& point, Component** target) override;
    // "blocksinputfromgame".
    bool TakesHits() override;
    // "TransitionIn" and "TransitionOut".
    void GetBuiltInAnimationNames(std::vector<Pelvane::AsciiString>& names) override;
    void InvalidateLayout() override;
    // screenLoaded and "OnScreenLoaded", then the enable or disable events.
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;
    void OnFirstUpdate() override {}

    // ----- Screen operations -----

    // Lays the children out inside the layout rectangle.
    virtual void Layout();

    // Enables the screen and starts (or reverses into) the showing
    // transition; the callback runs when it ends. While showing already, a
    // non-empty callback replaces the waiting one.
    void TransitionIn(const ScreenTransitionCallback& callback);
    // Starts (or reverses into) the hiding transition, which disables the
    // screen when it ends and then runs the callback.
    void TransitionOut(const ScreenTransitionCallback& callback);
    void Hide() { TransitionOut(ScreenTransitionCallback::Empty()); }

    bool IsTransitioningIn() const { return transitioningIn != 0; }
    bool IsTransitioningOut() const { return transitioningOut != 0; }
    float GetTransitionClock() const { return transitionClock.GetSeconds(); }
    float GetTransitionInDuration() const { return transitionInDuration; }
    float GetTransitionOutDuration() const { return transitionOutDuration; }
    const Pelvane::Vector3& GetCurrentScale() const { return currentScale; }
    const Pelvane::Vector3& GetCurrentPosition() const { return currentPosition; }
    int32_t GetTransitionInKind() const { return transitionInKind; }
    int32_t GetTransitionOutKind() const { return transitionOutKind; }
    int32_t GetViewportScaleMode() const { return viewportScaleMode; }

    // The scale by "scaleToViewportMode", and the viewport size divided by it.
    void GetViewportScale(float& x, float& y) const;
    void GetLayoutSize(float& width, float& height) const;
    // Rebuilds the screen transform from the viewport scale.
    void RefreshViewportScale();

    const Pelvane::VersionNumber& GetVersion() const { return version; }
    void SetVersion(const Pelvane::VersionNumber& value) { version = value; }

    // The six screen events, raised with the screen.
    ComponentNotifyEvent onScreenLoaded;
    ComponentNotifyEvent onScreenDisplayed;
    ComponentNotifyEvent onScreenRemoved;
    ComponentNotifyEvent onScreenEnabled;
    ComponentNotifyEvent onScreenDisabled;
    ComponentNotifyEvent onScreenTransitionInComplete;

private:
    // Display events the first time, the showing transition and the enable
    // events when enabled; the disable events otherwise.
    void RunEnableSequence();
    void UpdateTransition(float dt);
    // Which parts a transition of that kind moves, from where to where; its
    // length (0 when nothing moves).
    float SetUpParts(int32_t kind, bool showing, bool reversed, float time);
    // The clock of a reversal: the other transition's progress mirrored.
    float MirroredClock(float otherTime, float ownTime) const;
    float GetViewportWidth() const;
    float GetViewportHeight() const;

    IntProperty* screenPriorityProperty = nullptr;
    StringProperty* stringTableProperty = nullptr;
    BoolProperty* blocksInputProperty = nullptr;
    BoolProperty* maintainHeightProperty = nullptr;
    BoolProperty* maintainWidthProperty = nullptr;
    StringProperty* transitionInProperty = nullptr;
    FloatProperty* transitionInTimeProperty = nullptr;
    StringProperty* transitionInLerpProperty = nullptr;
    StringProperty* transitionOutProperty = nullptr;
    FloatProperty* transitionOutTimeProperty = nullptr;
    StringProperty* transitionOutLerpProperty = nullptr;
    StringProperty* scaleModeProperty = nullptr;

    UITransform screenTransform;
    uint32_t inverseDirty = 0;
    uint32_t inverseValid = 1;
    UITransform inverseTransform;
    UIPolygon viewportPolygon{4};
    Pelvane::VersionNumber version;
    float lastViewportWidth = -1.0f;
    float lastViewportHeight = -1.0f;
    uint32_t scaleDirty = 0;
    uint32_t transitioningIn = 0;
    uint32_t transitioningOut = 0;
    AnimationTime transitionClock;
    int32_t transitionInKind = ScreenTransitionNone;
    int32_t transitionInLerp = 4;
    int32_t transitionOutKind = ScreenTransitionNone;
    int32_t transitionOutLerp = 4;
    uint32_t animatePosition = 0;
    uint32_t animateScale = 0;
    uint32_t animateRotation = 0;
    Pelvane::Vector3 currentPosition{0, 0, 0};
    Pelvane::Vector3 currentScale{1, 1, 1};
    Pelvane::Vector3 currentRotation{0, 0, 0};
    Pelvane::Vector3 startPosition{0, 0, 0};
    Pelvane::Vector3 startScale{1, 1, 1};
    Pelvane::Vector3 startRotation{0, 0, 0};
    Pelvane::Vector3 endPosition{0, 0, 0};
    Pelvane::Vector3 endScale{1, 1, 1};
    Pelvane::Vector3 endRotation{0, 0, 0};
    float transitionOutDuration = 0.0f;
    float transitionInDuration = 0.0f;
    ScreenTransitionCallback transitionOutCallback;
    ScreenTransitionCallback transitionInCallback;
    uint32_t displayPending = 1;
    int32_t viewportScaleMode = ScaleToViewportScale;
    uint32_t layoutDone = 0;
};

// The component that runs "OnTrigger" when fired ("InvokeTrigger").
class ComponentTrigger : public Component
{
public:
    ComponentTrigger();
    ~ComponentTrigger() override;

    // Runs "OnTrigger" (its script, then, when that ran to its end, its
    // delegates with the trigger); the UI manager's triggerFired in every
    // case.
    void Fire();

    // Carried for the listeners of the trigger's events.
    const Pelvane::AsciiString& GetTriggerPacket() const { return triggerPacketProperty->GetValue(); }

    ComponentNotifyEvent onTrigger;

private:
    StringProperty* triggerPacketProperty = nullptr;
};

// The screen when the component is one; null otherwise.
ComponentScreen* AsScreen(Component* component);
ComponentTrigger* AsTrigger(Component* component);

} // namespace KestUI
