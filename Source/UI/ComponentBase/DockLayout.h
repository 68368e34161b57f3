// The layout of a component's visual children by their dock modes.
//
// A child docked to an edge is stretched along that edge and stacked against
// the children docked there before it; a child docked to a corner keeps its
// size and sits in that corner (corner children shorten the edges); a Fill
// child takes the free rectangle that the edge children leave. Children are
// placed in three passes over the child list (corners, edges, Fill), in child
// order within a pass, and each is moved through its SetLayoutRect. The
// layout keeps no state between runs.
#pragma once

#include "UI/Values/UIRect.h"

#include <cstdint>

namespace KestUI
{

class Component;

// The dock modes of children, with the names of the "dock" property.
enum DockMode : int32_t
{
    DockModeInvalid = -1, // "Invalid": not laid out
    DockModeNone = 0,     // "None": not laid out
    DockModeTop = 1,
    DockModeLeft = 2,
    DockModeRight = 3,
    DockModeBottom = 4,
    DockModeTopLeft = 5,
    DockModeTopRight = 6,
    DockModeBottomLeft = 7,
    DockModeBottomRight = 8,
    DockModeFill = 9,
};

// "Top" ... ; "Invalid" for any value without a name.
const char* GetDockModeName(DockMode mode);
// The mode of a name, compared exactly (case included); Invalid for any
// other text and for null.
DockMode GetDockModeFromName(const char* name);

// What the layout needs of a child: the visual component base implements it.
// Children without it (plain components) are never laid out.
class DockLayoutChild
{
public:
    virtual DockMode GetDockMode() const = 0;
    // The child's bounds in its parent's space, scale and rotation included.
    virtual void GetTransformedBounds(UIRect& out) = 0;
    // Moves and resizes the child so that those bounds become rect.
    virtual void SetLayoutRect(const UIRect& rect) = 0;

protected:
    ~DockLayoutChild() = default;
};

// The layout side of a component: null when it is not laid out by docking.
DockLayoutChild* AsDockLayoutChild(Component* component);

// The working state of one layout run, in the parent's local space.
struct DockLayoutState
{
    UIRect outer;           // the inner rectangle: child area less margins
    UIRect free;            // what edge children leave for Fill
    float topStart, topEnd, topY;
    float leftStart, leftEnd, leftX;
    float rightStart, rightEnd, rightX;
    float bottomStart, bottomEnd, bottomY;

    // The state of a run inside rect (the child area already inset).
    static DockLayoutState From(const UIRect& rect);
};

// The dock mode of a child: its own for visuals, None for anything else.
DockMode GetDockMode(const Component* child);
// Places one child by mode and advances the state; modes outside Top..Fill
// do nothing.
void PlaceDockedChild(DockLayoutChild* child, DockMode mode, DockLayoutState& state);
// One layout run over the component's children inside the child area,
// inset by the component's GetLayoutMargins. Nothing for null.
void DockLayout(Component* component, const UIRect& childArea);
// The same inside the component's own GetLayoutRect.
void DockLayout(Component* component);

} // namespace KestUI
