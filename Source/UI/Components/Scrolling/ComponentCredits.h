// The scrolling credits: a scrolling pane whose pages, laid end to end along
// one axis, scroll by themselves at "autoScrollSpeed" units a second, can be
// dragged and flung, and repeat endlessly while "contentIsLooped" is set.
//
// The pages are "SwipiePage_0" ... under "SwipiePagesRoot" in the scrollable
// space: those a screen gives are used, the others are cloned from the
// pane's hidden child "SwipiePageTemplate". "numPages" says how many.
//
// Motion runs in steps of 1/60 s of accumulated frame time (at most ten a
// frame), so a fast display scrolls like a 60 Hz one. A state machine picks
// each step's move: dragged (the content follows the finger), drifting
// (the last velocity dies out by "driftDelta" a step), auto-scrolling, or
// idle. Content that is not looped is pulled back inside its limits; looped
// content has none: content that has left the pane by more than a tenth of
// the pane's length comes back at the opposite edge. The wrap moves the
// scrollable space back by whole periods, so the scroll position stays near
// the pane however long the credits run.
//
// A wheel notch adds a tenth of the pane's length to the velocity, away
// from the user scrolling back, and lets the content drift.
#pragma once

#include "Core/Math/Vector2.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentRef.h"
#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"

#include <vector>

namespace KestUI
{

class ComponentCredits : public ComponentGenericScrollingPane
{
public:
    enum class Orientation
    {
        Horizontal,
        Vertical,
        Neither,
    };

    enum class MotionState
    {
        Idle,
        Dragged,
        Drifting,
        AutoScrolling,
    };

    // The length of one motion step.
    static constexpr float kStepTime = 1.0f / 60.0f;
    // Steps taken in one frame at most; the rest of a long frame is dropped.
    static constexpr int kMaxStepsPerFrame = 10;
    // "numPages" above this is refused with a warning.
    static constexpr int32_t kMaxPages = 100000;
    // Distance a finger travels before the touch is a drag.
    static constexpr float kDragThreshold = 3.5f;

    ComponentCredits();
    ~ComponentCredits() override;

    // The visual base's update, then the motion steps due.
    void Update(float dt) override;
    // The pane's binding, then the pages root, the template and the pages.
    void OnDescriptionApplied() override;
    // Places the pages end to end, sizes the space around them and, for
    // looped content, wraps the space back by whole periods.
    void Layout() override;

    // Stores a changed orientation, writes its name into "orientation" and
    // lays out again.
    void SetOrientation(Orientation code);
    Orientation GetOrientation() const { return orientation; }
    MotionState GetMotionState() const { return state; }
    // Whether the finger has travelled far enough to drag the content.
    bool IsDragged() const { return IsDraggedByTouch(); }

    // The scroll limits along the axis.
    float GetMinScroll() const;
    float GetMaxScroll() const;
    // The scroll position and velocity along the axis.
    float GetAxisScroll() const;
    float GetAxisVelocity() const;

    int32_t GetPageCount() const { return static_cast<int32_t>(pages.size()); }
    ComponentVisual* GetPage(int32_t index) const;
    Component* GetPagesRoot() const { return pagesRoot.Get(); }
    ComponentVisual* GetPageTemplate() const;

private:
    // One motion step of kStepTime.
    void Step();
    // Brings the page array in line with "numPages".
    void RebuildPages();
    // Finds or makes the pages root and the template.
    void BindPagesRoot();
    // The shift, along one axis, that brings content that left the pane
    // back by whole periods.
    static double WrapShift(double paneNear, double paneFar, double spaceNear, double spaceFar, double period);
    // Moves the space back by the whole periods that bring the content
    // into the pane again.
    void Wrap();
    void ApplyOrientationProperty();
    float AxisOf(const Pelvane::Vector2& v) const { return orientation == Orientation::Horizontal ? v.x : v.y; }
    // The exact axis position, written to the space (other axis 0).
    void SetAxisScroll(double value);
    // The exact axis position, or the space's own when it was moved by
    // anything but this pane.
    double ReadAxisScroll();
    float GetPaneLength() const;
    float GetSpaceLength() const;
    bool IsUsable() const;

    void HandleTouchDown(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchDownObscured(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUp(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchUpOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchMoved(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleTouchMovedOutside(Component* component, const Pelvane::Vector2& local, bool& handled);
    void HandleLoaded(Component* component, bool& handled);
    void HandlePropertyChanged(Component* component, ComponentProperty* property, bool& handled);
    void HandleInput(Component* component, const Pelvane::InputEvent& event, bool& handled);
    void StartTouch(const Pelvane::Vector2& local, bool& handled, bool direct);
    // Whether the focused component is another scroller that is dragging.
    static bool FocusIsDraggingScroller();

    IntProperty* numPagesProperty = nullptr;
    BoolProperty* autoShowTemplateProperty = nullptr;
    FloatProperty* draggedMovementDeltaProperty = nullptr;
    FloatProperty* outOfBoundsDraggedDeltaProperty = nullptr;
    FloatProperty* outOfBoundsDriftDeltaProperty = nullptr;
    FloatProperty* driftDeltaProperty = nullptr;
    BoolProperty* autoScrollEnabledProperty = nullptr;
    FloatProperty* autoScrollSpeedProperty = nullptr;
    BoolProperty* contentIsLoopedProperty = nullptr;
    StringProperty* orientationProperty = nullptr;
    BoolProperty* childrenCodeGeneratedProperty = nullptr;

    std::vector<ComponentRef> pages;
    ComponentRef pagesRoot;
    ComponentRef pageTemplate;
    Pelvane::Vector2 touchDownPoint{0, 0};
    Pelvane::Vector2 lastTouchPoint{0, 0};
    Pelvane::Vector2 dragStartScroll{0, 0};
    // The axis position and velocity kept in double precision: the space
    // holds floats, which a long run would wear down.
    double axisScroll = 0.0;
    double axisVelocity = 0.0;
    Pelvane::Vector3 writtenSpacePosition{0, 0, 0};
    Orientation orientation = Orientation::Horizontal;
    MotionState state = MotionState::Idle;
    // Frame time not yet spent on motion steps.
    float pendingTime = 0.0f;
};

} // namespace KestUI
