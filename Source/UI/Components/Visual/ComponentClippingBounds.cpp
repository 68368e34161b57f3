/*
 * Turns the bounds' rectangle and shape settings into a polygon for the parent clipper. A property
 * change is sorted into those that affect the hull and those that do not, and only the former mark
 * the parent's clip for rebuilding. No hull is computed at that point: GetHull builds it when
 * called, from the values current at that time.
 */
#include "UI/Components/Visual/ComponentClippingBounds.h"

#include "UI/Components/Visual/ComponentClipper.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Values/UITransform.h"

#include <algorithm>
#include <cstring>

namespace KestUI
{

namespace
{

// The properties whose change moves, resizes, shows or hides the hull.
constexpr const char* kHullPropertyNames[] = {"position", "rotation",      "width",         "height",
                                              "scale",    "origin",        "originFromCenter", "allowStretchX",
                                              "allowStretchY", "enabled",  "visible"};

bool IsEllipseName(const Pelvane::AsciiString& text)
{
    static const Pelvane::AsciiString ellipse("ellipse");
    return Pelvane::AsciiString::CompareNoCase(text, ellipse) == 0;
}

} // namespace

ComponentClippingBounds::ComponentClippingBounds()
{
    SetComponentType(&ComponentTypes::ComponentClippingBounds);
    hullShapeProperty =
        GetPropertyList(UIPT_string).GetOrAdd<Pelvane::AsciiString>("clippingHullShape", Pelvane::AsciiString("Rectangle"));
    vertexCountProperty = GetPropertyList(UIPT_int).GetOrAdd<int32_t>("clippingHullVertexCount", 32);
    SetForceClipPolygon(true);
}

ComponentClippingBounds::~ComponentClippingBounds() = default;

void ComponentClippingBounds::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    bool hullChanged = false;
    if (property == hullShapeProperty)
    {
        // Any word but "ellipse", compared without regard to case, gives the rectangle.
        hullShape = IsEllipseName(hullShapeProperty->GetValue()) ? HullShape::Ellipse : HullShape::Rectangle;
        hullChanged = true;
    }
    else if (property == vertexCountProperty)
    {
        // A count of 100 is written back as 64; the report this causes finds 64 in range and
        // writes nothing, so the nesting stops there.
        const int32_t count = vertexCountProperty->GetValue();
        // Writing the kept value back reports the change once more.
        if (count < kMinVertexCount)
            vertexCountProperty->SetValue(kMinVertexCount);
        else if (count > kMaxVertexCount)
            vertexCountProperty->SetValue(kMaxVertexCount);
        hullChanged = true;
    }
    else
    {
        // The remaining properties are matched by name, since this class keeps pointers only to
        // its own two.
        const Pelvane::AsciiString& name = property->GetName();
        for (const char* hullName : kHullPropertyNames)
            if (std::strcmp(name.CStr(), hullName) == 0)
                hullChanged = true;
    }
    // Bounds without a parent, or under something other than a clipper, have nobody to tell. The
    // type test must come before the cast.
    Component* parent = GetParent();
    if (hullChanged && parent != nullptr && parent->IsOfType(&ComponentTypes::ComponentClipper))
        static_cast<ComponentClipper*>(parent)->InvalidateClip();
}

// The reference is to a member that the next call overwrites, so a caller that needs the hull for
// longer has to copy it.
const UIPolygon& ComponentClippingBounds::GetHull()
{
    UIRect rect;
    GetLocalRect(rect);
    if (hullShape == HullShape::Ellipse)
    {
        // Clamped again so that a value not yet corrected by OnPropertyChanged, a negative one
        // included, never reaches the conversion to size_t.
        const int32_t count = std::clamp(vertexCountProperty->GetValue(), kMinVertexCount, kMaxVertexCount);
        UIPolygon::SetEllipse(rect, static_cast<size_t>(count), hull);
    }
    else
        UIPolygon::SetRect(rect, hull);
    UITransform::TransformPolygon(GetLocalTransform(), hull, hull);
    return hull;
}

} // namespace KestUI
