// The shape a ComponentClipper cuts its children to: a rectangle, or an
// ellipse approximated by "clippingHullVertexCount" vertices (3 to 64),
// filling the bounds' own rectangle. The bounds move, turn and scale like
// any visual; the hull is expressed in the clipper's space.
//
// Any change of the bounds' placement, size, flags or shape asks the
// clipper to rebuild its clip polygon on its next update.
#pragma once

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Values/UIPolygon.h"

namespace KestUI
{

class ComponentClippingBounds : public ComponentVisual
{
public:
    enum class HullShape
    {
        Rectangle,
        Ellipse,
    };

    static constexpr int32_t kMinVertexCount = 3;
    static constexpr int32_t kMaxVertexCount = 64;

    ComponentClippingBounds();
    ~ComponentClippingBounds() override;

    // The base's reaction, then the shape, the vertex count kept within
    // [3, 64], and the clipper told of a change of the hull.
    void OnPropertyChanged(ComponentProperty* property) override;

    // The hull, rebuilt on each call: the shape over the local rectangle,
    // through the local transform.
    const UIPolygon& GetHull();

    HullShape GetHullShape() const { return hullShape; }
    int32_t GetVertexCount() const { return vertexCountProperty->GetValue(); }

private:
    StringProperty* hullShapeProperty = nullptr;
    IntProperty* vertexCountProperty = nullptr;
    HullShape hullShape = HullShape::Rectangle;
    UIPolygon hull{4};
};

} // namespace KestUI
