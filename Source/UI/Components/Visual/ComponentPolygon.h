// A filled polygon: its outline (BuildOutline, a 100 x 100 white square
// unless a subclass gives another) is cut into triangles by ear clipping and
// drawn as a triangle list.
//
// While a finger holds the polygon it takes the UI focus and rebuilds its
// outline on every update, so that a subclass can change the outline while
// it is dragged; the touch ending gives the focus back.
#pragma once

#include "Core/Math/Vector2.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Components/Visual/ComponentTriangleList.h"
#include "UI/Components/Visual/EarClipping.h"

#include <vector>

namespace KestUI
{

class ComponentPolygon : public ComponentTriangleList
{
public:
    ComponentPolygon();
    ~ComponentPolygon() override;

    // The triangle list's update; then, when the outline is dirty, the
    // outline and its triangles are rebuilt; while held, the outline is
    // marked dirty again.
    void Update(float dt) override;
    // The outline cut into triangles by ear clipping.
    void BuildTriangles(std::vector<Pelvane::MeshVertex>& triangles, float dt) override;

    // Fills the outline (handed over empty) with the polygon's corners in
    // order, either winding. By default the opaque white square (0, 0),
    // (100, 0), (100, 100), (0, 100).
    virtual void BuildOutline(std::vector<Pelvane::MeshVertex>& outline);

    // The outline is built again on the next update.
    void MarkOutlineDirty() { outlineDirty = true; }
    bool IsOutlineDirty() const { return outlineDirty; }
    const std::vector<Pelvane::MeshVertex>& GetOutline() const { return outline; }
    // Whether a finger holds the polygon.
    bool IsTouchHeld() const { return touchHeld; }

private:
    void OnHeld(Component* component, const Pelvane::Vector2& local, bool& handled);
    void OnLetGo(Component* component, const Pelvane::Vector2& local, bool& handled);

    bool outlineDirty = true;
    std::vector<Pelvane::MeshVertex> outline;
    bool touchHeld = false;
    std::vector<OutlineTriangle> outlineTriangles;
    EarClippingScratch scratch;
};

} // namespace KestUI
