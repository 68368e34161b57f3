// The UI's swipe list: a scrolling pane whose content is a row or a column
// of pages that a finger drags. On release the content drifts, slows down
// and, with "snapToPages", settles with a page centred on the pane's detent
// point. The scroller keeps "currentPage" and "targetPage" in step with the
// motion, raises page events, reports taps on pages, dims pages by their
// distance from the current one and shows a fading scrollbar.
//
// The pages are children "SwipiePage_<n>" of the component
// "SwipiePagesRoot" inside the scrollable space, cloned from the child
// "SwipiePageTemplate"; setting "numPages" makes or removes them. Only the
// pages in view stay enabled, so long lists cost what their visible part
// costs.
//
// Motion runs in steps of 1/60 s of accumulated frame time (at most ten a
// frame, the remainder kept), so the content moves alike at any frame
// rate; each step applies the motion factors once.
//
// Where the bodies live: ComponentSwipie.cpp holds construction, the
// properties, the scroll geometry and the motion; ComponentSwipieTouch.cpp
// the touch handling, the target page choice and the wheel;
// ComponentSwipiePages.cpp the page array, layout, highlighting, visibility,
// dimming and the scrollbar.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"

#include <cstdint>
#include <vector>

namespace KestUI
{

class ComponentSwipiePage;

using PageChangedExEvent = ComponentEvent<Component*, int32_t, int32_t>;
using PageTappedEvent = ComponentEvent<Component*, int32_t, bool&>;

class ComponentSwipie : public ComponentGenericScrollingPane
{
public:
    enum class State
    {
        Idle,
        Dragged,
        Drifting,
        SnapToPage,
        ScrollTo,
    };

    enum class Orientation
    {
        Horizontal,
        Vertical,
        Neither,
    };

    // The most pages a scroller makes; more are refused with a warning.
    static constexpr int32_t kMaxPages = 100000;
    // One motion step.
    static constexpr float kStepSeconds = 1.0f / 60.0f;
    static constexpr int kMaxStepsPerFrame = 10;
    // The most velocity steps a release's resting place is predicted over.
    static constexpr int kMaxPredictionSteps = 1000;

    ComponentSwipie();
    ~ComponentSwipie() override;

    // ----- Component operations -----

    void Update(float dt) override;
    void OnDescriptionApplied() override;
    void DumpState(Pelvane::AsciiString& out) override;
    void OnLoaded() override;
    void OnPropertyChanged(ComponentProperty* property) override;
    void OnTouchDown(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchDownObscured(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchUp(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchUpHeldOutside(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchMoved(const Pelvane::Vector2& local, bool& handled) override;
    void OnTouchMovedOutside(const Pelvane::Vector2& local, bool& handled) override;
    // The wheel over the scroller: a page a notch when snapping, else a push
    // of a tenth of the pane's length a notch.
    void OnInputEvent(const Pelvane::InputEvent& event, bool& handled) override;
    // Places the pages (see ComponentSwipiePages.cpp).
    void Layout() override;
    // The pane's binding, then the pages root and the page template.
    void BindScrollableSpace() override;

    // ----- Operations of the scroller -----

    // Enables the pages in view and disables the others.
    virtual void UpdatePageVisibility();
    virtual void RaisePageArrayChanged();

    // Makes page the current one; with jump, places it at once and comes to
    // rest.
    void SetCurrentPage(int32_t page, bool jump);
    // The page at index, after bringing the pages in line with "numPages";
    // null out of range.
    ComponentSwipiePage* GetPage(int32_t index);
    void SetNumPages(int32_t count);
    void SetOrientation(Orientation code);

    // Scroll geometry along the axis.
    float GetAxisScroll() const;
    float GetPaneLength() const;
    float GetContentLength() const;
    float GetPaneDetent() const;
    // Start, end and detent of a page along the axis.
    void GetPageExtent(const ComponentSwipiePage* page, float& start, float& end, float& detent) const;
    float GetPageScrollOffset(int32_t index) const;
    float GetMinScroll() const;
    float GetMaxScroll() const;
    float GetScrollFraction() const;
    bool IsBelowStopThreshold(float v) const;
    // The page nearest to the detent point at scroll position s, and its
    // rest position; false without pages.
    bool FindNearestPage(float s, int32_t& index, float& rest) const;
    // Where a release at the current velocity comes to rest, or the target
    // page it makes.
    void ChooseTargetPage();
    float AdjustForFlick(float predicted, float pos) const;
    void PageTapped(int32_t index);

    // Pages (ComponentSwipiePages.cpp).
    void RebuildPages();
    ComponentSwipiePage* ConvertToSwipiePage(Component* component);
    void SortPagesForDrawing();
    void UpdateHighlightedPage();
    bool IsHighlightStillValid(float s) const;
    void ChangeHighlight(int32_t oldIndex, int32_t newIndex);
    void UpdatePageDimFactors();
    void UpdateScrollbar(float dt);

    // ----- State -----

    State GetState() const { return state; }
    Orientation GetOrientation() const { return orientation; }
    float GetAxisVelocity() const { return Axis(velocity); }
    float GetSnapTarget() const { return snapTarget; }
    bool IsDragged() const { return IsDraggedByTouch(); }
    int32_t GetHighlightedPage() const { return highlightedPage; }
    int32_t GetPageCount() const { return static_cast<int32_t>(pages.size()); }
    const std::vector<ComponentSwipiePage*>& GetPages() const { return pages; }
    Component* GetPagesRoot() const { return pagesRoot; }
    ComponentSwipiePage* GetPageTemplate() const { return pageTemplate; }
    float GetScrollbarFade() const { return scrollbarFade; }
    static const char* GetStateName(State state);

    // Property values; the motion factors come sanitised: "driftDelta" in
    // [0, 1), the other factors in [0, 1], a stop threshold that is not
    // positive as 0.0001.
    int32_t GetNumPages() const;
    int32_t GetCurrentPage() const { return currentPageProperty->GetValue(); }
    int32_t GetTargetPage() const { return targetPageProperty->GetValue(); }
    bool GetSnapToPages() const { return snapToPagesProperty->GetValue(); }
    bool GetPageDimmingEnabled() const { return pageDimmingEnabledProperty->GetValue(); }
    Pelvane::Colour GetMinDimmedColour() const { return minDimmedColourProperty->GetValue(); }
    Pelvane::Colour GetMaxDimmedColour() const { return maxDimmedColourProperty->GetValue(); }
    Pelvane::Colour GetHighlightedColour() const { return highlightedColourProperty->GetValue(); }
    float GetPageDimmingRate() const { return pageDimmingRateProperty->GetValue(); }
    float GetPageHighlightingRate() const { return pageHighlightingRateProperty->GetValue(); }
    float GetDriftDelta() const;
    float GetStopThreshold() const;

    PageChangedExEvent onCurrentPageChangedEventEx;
    PageChangedExEvent onTargetPageChangedEvent;
    ComponentResultEvent onCurrentPageChangedEvent;
    PageTappedEvent onPageTappedEvent;
    ComponentResultEvent onHighlightedPageTappedEvent;
    ComponentNotifyEvent onPageArrayChangedEvent;

private:
    friend class ComponentSwipiePage;

    float Axis(const Pelvane::Vector2& v) const { return orientation == Orientation::Horizontal ? v.x : v.y; }
    // The scroll position := value on the axis, 0 on the other.
    void SetAxisScroll(float value);
    void SetState(State next);
    void MotionStep();
    void GoToPage(int32_t page);
    void ScrollToPage(int32_t index);
    // Touch-down point, drag start and the page under the finger.
    void BeginTouch(const Pelvane::Vector2& local);
    // Active, enabled and input-enabled.
    bool TakesTouches() const;
    void OnPageSizeChanged(Component* sender, ComponentProperty* property, bool& handled);
    void ParseOrientation();
    float Factor(const FloatProperty* property) const;

    IntProperty* numPagesProperty = nullptr;
    BoolProperty* autoShowTemplateProperty = nullptr;
    BoolProperty* childrenCodeGeneratedProperty = nullptr;
    FloatProperty* draggedMovementDeltaProperty = nullptr;
    FloatProperty* outOfBoundsDraggedDeltaProperty = nullptr;
    FloatProperty* outOfBoundsDriftDeltaProperty = nullptr;
    FloatProperty* driftDeltaProperty = nullptr;
    FloatProperty* scrollToDeltaProperty = nullptr;
    FloatProperty* snapToPagesDeltaProperty = nullptr;
    FloatProperty* startMovementThresholdProperty = nullptr;
    FloatProperty* stopMovementThresholdProperty = nullptr;
    BoolProperty* deferScrollingProperty = nullptr;
    FloatProperty* detentNotchParentProperty = nullptr;
    FloatProperty* detentNotchContentProperty = nullptr;
    IntProperty* currentPageProperty = nullptr;
    IntProperty* targetPageProperty = nullptr;
    BoolProperty* snapToPagesProperty = nullptr;
    BoolProperty* clampAllRowsVisibleProperty = nullptr;
    StringProperty* orientationProperty = nullptr;
    BoolProperty* pageDimmingEnabledProperty = nullptr;
    IntProperty* pageDimmingRangeProperty = nullptr;
    ColourProperty* minDimmedColourProperty = nullptr;
    ColourProperty* maxDimmedColourProperty = nullptr;
    ColourProperty* highlightedColourProperty = nullptr;
    FloatProperty* pageDimmingRateProperty = nullptr;
    FloatProperty* pageHighlightingRateProperty = nullptr;
    BoolProperty* scrollToTappedPageProperty = nullptr;
    FloatProperty* scrollbarFadeInRateProperty = nullptr;
    FloatProperty* scrollbarFadeOutRateProperty = nullptr;
    FloatProperty* scrollbarFadeOutWaitProperty = nullptr;
    FloatProperty* scrollbarBaseAlphaProperty = nullptr;
    FloatProperty* minScrollbarSizeProperty = nullptr;
    BoolProperty* sortPagesOnInitProperty = nullptr;
    BoolProperty* allowFlickProperty = nullptr;
    IntProperty* highlightedPagePaddingProperty = nullptr;
    IntProperty* marginsTopProperty = nullptr;
    IntProperty* marginsBottomProperty = nullptr;

    Orientation orientation = Orientation::Horizontal;
    State state = State::Idle;
    Pelvane::Vector2 touchDownPoint{0, 0};
    Pelvane::Vector2 lastTouchPoint{0, 0};
    Pelvane::Vector2 dragStartScroll{0, 0};
    Pelvane::Vector2 velocity{0, 0};
    float snapTarget = 0.0f;
    float scrollToTarget = 0.0f;
    int32_t tappedPage = -1;
    int32_t previousCurrentPage = -1;
    int32_t previousTargetPage = -1;
    int32_t lastPageMovedTo = -1;
    bool pendingJump = false;
    // Frame time not yet spent on motion steps.
    float stepTime = 0.0f;

    std::vector<ComponentSwipiePage*> pages;
    ComponentSwipiePage* pageTemplate = nullptr;
    Component* pagesRoot = nullptr;
    int32_t highlightedPage = -1;
    float scrollbarFade = 0.0f;
    float scrollbarFadeTimer = 0.0f;
    uint32_t lastSeenMoveCount = 0;
};

} // namespace KestUI
