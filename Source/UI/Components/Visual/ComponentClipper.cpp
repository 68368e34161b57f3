/*
 * Holds one bounds child and cuts the clipper's own rectangle to that child's hull. Adding or
 * removing the child only marks the draw state dirty; the cut itself happens in GetLocalPolygon,
 * which asks the bounds for a freshly built hull. Hook43 reaches the same state in one call,
 * creating the child when it has to.
 */
#include "UI/Components/Visual/ComponentClipper.h"

#include "UI/Components/Visual/ComponentClippingBounds.h"
#include "UI/Definitions/ComponentDescription.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

namespace KestUI
{

namespace
{

bool IsBounds(const Component* component)
{
    return component != nullptr && component->IsOfType(&ComponentTypes::ComponentClippingBounds);
}

} // namespace

ComponentClipper::ComponentClipper()
{
    SetComponentType(&ComponentTypes::ComponentClipper);
    SetForceClipPolygon(true);
}

ComponentClipper::~ComponentClipper() = default;

void ComponentClipper::OnChildAdded(Component* child)
{
    ComponentVisual::OnChildAdded(child);
    // Later bounds children are ignored while one is held, so the order of adding decides which
    // one clips.
    if (bounds == nullptr && IsBounds(child))
    {
        bounds = static_cast<ComponentClippingBounds*>(child);
        InvalidateClip();
    }
}

void ComponentClipper::OnChildRemoved(Component* child)
{
    ComponentVisual::OnChildRemoved(child);
    if (child == bounds)
    {
        bounds = nullptr;
        InvalidateClip();
    }
}

void ComponentClipper::GetLocalPolygon(UIPolygon& out)
{
    ComponentVisual::GetLocalPolygon(out);
    // The polygon is both input and result here; the scratch member is handed in as working space.
    if (bounds != nullptr && bounds->IsEnabled() && bounds->IsVisible())
        UIPolygon::Intersect(out, bounds->GetHull(), out, scratch);
}

void ComponentClipper::Hook43()
{
    ComponentVisual::Hook43();
    static const Pelvane::AsciiString kBoundsName("clippingBounds");
    Component* found = FindComponent(kBoundsName);
    // A child that has the name but another type counts as not found, so creation is tried all the
    // same.
    if (!IsBounds(found))
        found = UIManager::GetInstance().CreateComponent(this, ComponentTypes::ComponentClippingBounds,
                                                         kBoundsName.CStr());
    if (!IsBounds(found))
        return;
    // Replaces bounds that OnChildAdded may have taken earlier under another name.
    bounds = static_cast<ComponentClippingBounds*>(found);
    InvalidateClip();
    static const Pelvane::AsciiString kClipsChildren("clipsChildren");
    if (auto* clips = static_cast<BoolProperty*>(GetPropertyList(UIPT_bool).Find(kClipsChildren.CStr())))
        clips->SetValue(true);
    if (ComponentDescription* node = GetDescription())
        node->SetBoolValue(kClipsChildren, true, UIManager::GetInstance().GetCurrentSku());
}

} // namespace KestUI
