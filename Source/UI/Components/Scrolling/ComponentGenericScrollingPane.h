// The base of every scrolling container: a visual whose scrolled content
// lives in one child, the scrollable space "scrollableSpace". The pane moves
// that child to scroll; it has no touch handling and no motion of its own.
//
// The scroll position is the space's corner measured from the pane's corner
// (the space's "position" plus the pane's effective origin): scrolling
// towards the end of the content makes it negative. The pane counts every
// change of the space's "position" once loaded, so that subclasses learn
// that the content moved by comparing the count with a remembered value.
//
// Subclasses raise "OnScrollStartedEvent" when their motion leaves rest and
// "OnScrollStoppedEvent" when it comes back to rest. Clipping is the visual
// base's ("clipsChildren").
//
// Rule for callers: a pane built in code (not from a description) must call
// BindScrollableSpace before scrolling; a second call does nothing.
#pragma once

#include "Core/Math/Vector2.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/Components/Visual/ComponentVisual.h"

#include <cstdint>

namespace KestUI
{

class ComponentScrollableSpace;

class ComponentGenericScrollingPane : public ComponentVisual
{
public:
    ComponentGenericScrollingPane();
    ~ComponentGenericScrollingPane() override;

    // The visual base's hook, then BindScrollableSpace (the subclass's).
    void OnDescriptionApplied() override;
    // The wheel (an axis event of the mouse's third axis) while enabled,
    // taking input and holding the pointer in its clipped rectangle;
    // subclasses move by it in OnInputEvent.
    bool WantsInputEvent(const Pelvane::InputEvent& event) override;
    // A space taken away (moved or deleted) is no longer bound.
    void OnChildRemoved(Component* child) override;

    // Finds the child "scrollableSpace" of the space type (or creates one),
    // protects it from renaming and destruction by the manager and counts its
    // moves. Does nothing once a space is bound; tries again on the next
    // call when none could be found or made.
    virtual void BindScrollableSpace();

    // The space's position plus the effective origin; (0, 0) without space.
    Pelvane::Vector2 GetScrollPosition() const;
    // The space's "position" := (x - origin x, y - origin y, 0).
    void SetScrollPosition(float x, float y);
    // The pane's near and far corners in the space's coordinates.
    Pelvane::Vector2 GetVisibleMin() const;
    Pelvane::Vector2 GetVisibleMax() const;

    // Script first; the delegates only when it ran to its end. The answer is
    // the delegates' result flag.
    bool RaiseScrollStarted();
    bool RaiseScrollStopped();

    // Set by the scrollers built on the pane while a finger drags them: a
    // scroller nested in another leaves the focus to one that is dragging.
    bool IsDraggedByTouch() const { return draggedByTouch; }
    void SetDraggedByTouch(bool dragged) { draggedByTouch = dragged; }

    ComponentScrollableSpace* GetScrollableSpace() const { return space; }
    uint32_t GetSpaceMoveCount() const { return spaceMoveCount; }

    ComponentResultEvent onScrollStartedEvent;
    ComponentResultEvent onScrollStoppedEvent;

private:
    // Delegate on the space's property changes.
    void OnSpacePropertyChanged(Component* sender, ComponentProperty* property, bool& handled);

    ComponentScrollableSpace* space = nullptr;
    ComponentProperty* spacePositionProperty = nullptr;
    uint32_t spaceMoveCount = 0;
    bool draggedByTouch = false;
};

} // namespace KestUI
