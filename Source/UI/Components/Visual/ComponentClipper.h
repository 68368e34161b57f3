// A visual that clips its children to the hull of a ComponentClippingBounds
// child (a rectangle or an ellipse that can be moved, turned and scaled)
// instead of its own rectangle. The clip is geometric: the hull cut to the
// clipper's rectangle becomes the clip polygon, against which the children
// cut what they draw.
//
// The first bounds child added is the one used; without bounds, or while
// they are disabled or hidden, the clipper clips to its own rectangle. The
// clip polygon is kept even while "clipsChildren" is false, but the
// children are cut to it only while it is true.
#pragma once

#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Values/UIPolygon.h"

namespace KestUI
{

class ComponentClippingBounds;

class ComponentClipper : public ComponentVisual
{
public:
    ComponentClipper();
    ~ComponentClipper() override;

    // The editor's "make this a clipper": finds or creates the bounds child
    // "clippingBounds", takes it, and turns "clipsChildren" on, in the
    // description too.
    void Hook43() override;
    // A first bounds child becomes the bounds.
    void OnChildAdded(Component* child) override;
    // Losing the bounds child clips to the own rectangle again.
    void OnChildRemoved(Component* child) override;
    // The local rectangle, cut to the hull of usable bounds.
    void GetLocalPolygon(UIPolygon& out) override;

    // Rebuilds the clip polygon on the next update.
    void InvalidateClip() { MarkDrawStateDirty(); }
    ComponentClippingBounds* GetClippingBounds() const { return bounds; }

private:
    ComponentClippingBounds* bounds = nullptr;
    UIPolygon scratch{4};
};

} // namespace KestUI
