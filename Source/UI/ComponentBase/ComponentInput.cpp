// Component input handling: which components are candidates for a screen
// point or an input event, the point tests, the recursive hit test and the
// delivery of one touch phase or input event to one component.
//
// Points are screen points (UI space) unless called local.
#include "UI/ComponentBase/Component.h"

#include "Platform/Input/InputEvent.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UIValue.h"

#include <algorithm>

namespace KestUI
{

namespace
{

// All four edges count as inside: with left 0 and right 10, both x = 0 and x = 10 hit, so two
// rectangles that share an edge both contain a point on it.
bool RectContains(const UIRect& rect, const Pelvane::Vector2& point)
{
    return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

// A visual whose "clipsChildren" is true hides the parts of its children
// that lie outside it from touches.
bool ClipsChildren(const Component& component)
{
    if (!IsOfType(component.GetComponentType(), ComponentTypeIdVisual))
        return false;
    // A visual without this property does not clip. The cast relies on the bool list holding
    // properties of that value type.
    const ComponentProperty* property = component.GetPropertyList(UIPT_bool).Find("clipsChildren");
    return property != nullptr && static_cast<const TypedComponentProperty<bool>*>(property)->GetValue();
}

} // namespace

// ---- Tests -----------------------------------------------------------------------

bool Component::TakesHitsOrSubtree()
{
    return subtreeTakesHits == 1 || TakesHits();
}

// Bounds not marked valid contain no point, so a component in that state is skipped by the hit
// test and by the touch collection.
bool Component::BoundsContain(const Pelvane::Vector2& point) const
{
    return boundsValid == 1 && RectContains(bounds, point);
}

// Goes from coarse to exact. The bounds also cover the children, so passing them does not yet mean
// that this component is hit; the clip polygon and then its own rectangle decide.
bool Component::ContainsPoint(const Pelvane::Vector2& point)
{
    if (!BoundsContain(point))
        return false;
    if (!GetClipPolygon().ContainsPoint(point))
        return false;
    // The rectangle is in local coordinates, so the screen point has to be converted before the
    // comparison.
    Pelvane::Vector2 local;
    ScreenToLocal(local, point);
    UIRect rect{};
    GetLocalRect(rect);
    return RectContains(rect, local);
}

// The update mask must share at least one bit with the manager's active mask: a mask of 6 passes
// against 4 (6 & 4 = 4) but not against 1 (6 & 1 = 0).
bool Component::IsActiveForInput() const
{
    return IsEnabled() && IsInputEnabled() &&
           (effectiveUpdateMask & UIManager::GetInstance().GetActiveMask()) != 0;
}

// Searches depth first and stops at the first hit, so an earlier sibling wins over a later one.
// target may be null when the answer alone matters, and it is left unwritten on a miss.
bool Component::HitTest(const Pelvane::Vector2& point, Component** target)
{
    if (!IsActiveForInput() || !IsVisible() || !TakesHitsOrSubtree() || !BoundsContain(point))
        return false;
    const bool clipping = ClipsChildren(*this);
    if (TakesHits())
    {
        // A component that takes hits answers for its whole subtree.
        if (ContainsPoint(point))
        {
            if (target != nullptr)
                *target = this;
            return true;
        }
        // Without clipping the search goes on, because children may lie outside their parent: a
        // parent spanning x 0 to 100 with a child at 120 to 150 misses x = 130 itself, yet the
        // child can take it.
        if (clipping)
            return false;
    }
    else if (clipping && !ContainsPoint(point))
    {
        return false;
    }
    for (Component* child = firstChild; child != nullptr; child = child->nextSibling)
    {
        if (child->HitTest(point, target))
            return true;
    }
    return false;
}

// The last sibling that contains the point wins, unlike in HitTest. Enabled and visible flags are
// not looked at here, and *child becomes null when nothing is found.
bool Component::FindLastHitChild(const Pelvane::Vector2& point, Component** child)
{
    Component* found = nullptr;
    for (Component* c = firstChild; c != nullptr; c = c->nextSibling)
    {
        if (c->ContainsPoint(point))
            found = c;
    }
    if (child != nullptr)
        *child = found;
    return found != nullptr;
}

// ---- Candidates ------------------------------------------------------------------

bool Component::CollectTouchTargets(const Pelvane::Vector2& point, std::vector<Component*>& candidates)
{
    // Bounds cover the whole subtree: a miss prunes it.
    if (!IsActiveForInput() || !IsVisible() || !BoundsContain(point))
        return false;
    // A miss on the component itself does not end the walk, since a child may still contain the
    // point. The result tells whether this component or a descendant was added.
    bool found = ContainsPoint(point);
    if (found)
        InsertByLayer(candidates, this);
    for (Component* child = firstChild; child != nullptr; child = child->nextSibling)
    {
        if (child->CollectTouchTargets(point, candidates))
            found = true;
    }
    return found;
}

// Unlike the touch collection, this has no visibility or bounds test, so a hidden component can
// still receive input events. An inactive one shuts out its whole subtree.
bool Component::CollectInputTargets(const Pelvane::InputEvent& event, std::vector<Component*>& candidates)
{
    if (!IsActiveForInput())
        return false;
    bool found = WantsInputEvent(event);
    // Inserted before its children are visited, so a child on the same layer ends up behind its
    // parent in the list, which counts as on top.
    if (found)
        InsertByLayer(candidates, this);
    for (Component* child = firstChild; child != nullptr; child = child->nextSibling)
    {
        if (child->CollectInputTargets(event, candidates))
            found = true;
    }
    return found;
}

void Component::InsertByLayer(std::vector<Component*>& candidates, Component* component)
{
    // Stable: among equal layers, the later collected stays later (on top).
    const int32_t layer = component->effectiveLayer;
    // upper_bound finds the place after the last equal layer: adding layer 1 to layers 0, 1, 1, 2
    // puts it at index 3. The list must already be sorted by layer, which holds while entries are
    // added through this function alone.
    auto position = std::upper_bound(candidates.begin(), candidates.end(), layer,
                                     [](int32_t value, const Component* c) { return value < c->effectiveLayer; });
    candidates.insert(position, component);
}

// ---- Delivery --------------------------------------------------------------------

bool Component::DispatchTouchDown(const Pelvane::Vector2& point, bool obscured)
{
    if (!IsActiveForInput())
        return false;
    Pelvane::Vector2 local;
    ScreenToLocal(local, point);
    // Starts as false, so a handler that does not touch it leaves the touch unhandled.
    bool handled = false;
    if (obscured)
        OnTouchDownObscured(local, handled);
    else
        OnTouchDown(local, handled);
    return handled;
}

// Concerns the focused component alone; for others it returns false without calling a handler.
bool Component::DispatchTouchDownOutside(const Pelvane::Vector2& point)
{
    if (!IsActiveForInput() || UIManager::GetInstance().GetFocusedComponent() != this)
        return false;
    Pelvane::Vector2 local;
    ScreenToLocal(local, point);
    bool handled = false;
    OnTouchDownOutside(local, handled);
    if (handled)
        return true;
    // An outside touch that the handler did not take costs the component its focus, and the false
    // result still reports the touch as unhandled.
    ReleaseFocus();
    return false;
}

bool Component::DispatchTouchMoved(const Pelvane::Vector2& point)
{
    if (!IsActiveForInput())
        return false;
    Pelvane::Vector2 local;
    ScreenToLocal(local, point);
    bool handled = false;
    // Tested anew on each move, so one touch can switch between the inside and outside handlers as
    // it crosses the edge.
    if (ContainsPoint(point))
        OnTouchMoved(local, handled);
    else
        OnTouchMovedOutside(local, handled);
    return handled;
}

// An inactive component gets no handler call but still reaches the focus release below, so one
// disabled during a touch does not keep the focus.
bool Component::DispatchTouchUp(const Pelvane::Vector2& point)
{
    if (IsActiveForInput())
    {
        Pelvane::Vector2 local;
        ScreenToLocal(local, point);
        bool handled = false;
        if (ContainsPoint(point))
            OnTouchUp(local, handled);
        else
            OnTouchUpHeldOutside(local, handled);
        if (handled)
            return true;
    }
    // A touch that ends ends the focus unless the handler kept it.
    ReleaseFocus();
    return false;
}

bool Component::DispatchInputEvent(const Pelvane::InputEvent& event)
{
    if (!IsActiveForInput())
        return false;
    bool handled = false;
    OnInputEvent(event, handled);
    return handled;
}

} // namespace KestUI
