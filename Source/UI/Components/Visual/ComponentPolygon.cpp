/*
 * Keeps an outline and the triangles cut from it in step. Update runs the base first, then refills
 * a dirty outline and has the triangles rebuilt in the same call, which leads back into
 * BuildTriangles here. The touch handlers only set a flag and move the focus; Update reads that
 * flag.
 */
#include "UI/Components/Visual/ComponentPolygon.h"

#include "UI/Definitions/ComponentType.h"

namespace KestUI
{

ComponentPolygon::ComponentPolygon()
{
    SetComponentType(&ComponentTypes::ComponentPolygon);
    onTouchDownEvent.Register(TouchEvent::DelegateType(this, &ComponentPolygon::OnHeld));
    onTouchUpEvent.Register(TouchEvent::DelegateType(this, &ComponentPolygon::OnLetGo));
}

ComponentPolygon::~ComponentPolygon()
{
    // The delegates name this object, so they are taken out with the same object and method pairs
    // that registered them.
    onTouchDownEvent.UnRegister(TouchEvent::DelegateType(this, &ComponentPolygon::OnHeld));
    onTouchUpEvent.UnRegister(TouchEvent::DelegateType(this, &ComponentPolygon::OnLetGo));
}

void ComponentPolygon::OnHeld(Component*, const Pelvane::Vector2&, bool&)
{
    touchHeld = true;
    RequestFocus();
}

void ComponentPolygon::OnLetGo(Component*, const Pelvane::Vector2&, bool&)
{
    touchHeld = false;
    ReleaseFocus();
}

void ComponentPolygon::Update(float dt)
{
    ComponentTriangleList::Update(dt);
    if (outlineDirty)
    {
        outline.clear();
        BuildOutline(outline);
        outlineDirty = false;
        MarkTrianglesDirty();
        // Without this call the new triangles would have to wait for a later update.
        RebuildTrianglesIfDirty(dt);
    }
    // Set after the rebuild, so it takes effect in the next update. One more rebuild therefore
    // follows the release, which picks up the last change of the drag.
    if (touchHeld)
        outlineDirty = true;
}

void ComponentPolygon::BuildOutline(std::vector<Pelvane::MeshVertex>& corners)
{
    static constexpr float square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const auto& corner : square)
    {
        Pelvane::MeshVertex vertex{};
        vertex.position[0] = corner[0];
        vertex.position[1] = corner[1];
        for (float& channel : vertex.colour)
            channel = 255.0f;
        corners.push_back(vertex);
    }
}

void ComponentPolygon::BuildTriangles(std::vector<Pelvane::MeshVertex>& triangles, float)
{
    outlineTriangles.clear();
    EarClipOutline(outline.data(), static_cast<uint32_t>(outline.size()), outlineTriangles, scratch);
    triangles.reserve(triangles.size() + outlineTriangles.size() * 3);
    for (const OutlineTriangle& triangle : outlineTriangles)
    {
        // The triangles hold indices into the outline, which must stay unchanged since the cut.
        // The square's 4 corners give 2 triangles and so 6 vertices.
        for (const uint32_t corner : triangle)
            triangles.push_back(outline[corner]);
    }
}

} // namespace KestUI
