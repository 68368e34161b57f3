// The UI's 2-D polygon: the quad of a visual, a clip region inherited down
// the component tree, the ellipse of an elliptic clipping area. It holds
// engine mesh vertices (x and y are used; clipping interpolates position,
// colour and texture coordinates) so it can go to the batch renderer as it
// is, and caches its bounding box and edge planes, which are rebuilt on the
// next read after any change of the vertices.
//
// Winding: with y growing downwards, a polygon whose vertices run clockwise
// on screen (SetRect's order: top-left, top-right, bottom-right,
// bottom-left) has its inside where every edge's signed distance is 0 or
// more. Clipping expects the clip polygon to be convex and wound that way.
//
// Main thread only: the caches change on reads, so a polygon is not shared
// between threads.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Values/UIRect.h"

#include <cstddef>
#include <vector>

namespace KestUI
{

// The plane of one edge: a unit normal pointing inside and the distance of
// the edge's line from the origin along it.
struct UIPolygonEdge
{
    float normalX;
    float normalY;
    float distance;
};

class UIPolygon
{
public:
    // Tolerance of clipping and rectangle classification.
    static constexpr float kEdgeTolerance = 0.00001f;

    UIPolygon() = default;
    // n copies of the default vertex.
    explicit UIPolygon(size_t n);

    // The vertex new vertices copy: position (0, 0, 0), normal (0, 0, 1),
    // opaque white, texture (0, 0).
    static const Pelvane::MeshVertex& GetDefaultVertex();
    // One shared polygon with no vertices: the default clip polygon of
    // components and the empty result of clipping.
    static const UIPolygon& GetEmpty();

    bool IsEmpty() const { return vertices.empty(); }
    bool IsValid() const { return vertices.size() >= 3; }
    size_t GetVertexCount() const { return vertices.size(); }
    // Null when empty.
    const Pelvane::MeshVertex* GetVertices() const;
    // The same, after marking both caches dirty (the caller may change them).
    Pelvane::MeshVertex* GetMutableVertices();
    // The vertices in reverse order, each in the given colour, ready to
    // draw as a triangle fan; none while the polygon is not valid.
    void GetFanVertices(const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& out) const;

    // n vertices; new ones copy the default vertex.
    void Resize(size_t n);
    void Clear();
    void Translate(float dx, float dy);
    void AddVertex(const Pelvane::MeshVertex& vertex);

    // The bounding box of all vertices. An empty polygon gives the empty
    // rectangle at the origin.
    void GetBounds(Pelvane::Vector2& min, Pelvane::Vector2& max) const;
    UIRect GetBoundingRect() const;

    // One edge a vertex: edge i runs from vertex i to vertex i + 1, the last
    // back to vertex 0. None for fewer than 3 vertices.
    const UIPolygonEdge* GetEdges() const;
    const UIPolygonEdge* GetEdgesEnd() const;
    size_t GetEdgeCount() const { return IsValid() ? vertices.size() : 0; }

    // Signed distance of a point from an edge's line; 0 or more is inside.
    static float EdgeDistance(const UIPolygonEdge& edge, const Pelvane::Vector2& point)
    {
        return edge.normalX * point.x + edge.normalY * point.y - edge.distance;
    }

    // Edges included.
    bool PointInBoundingBox(const Pelvane::Vector2& point) const;
    // False with fewer than 3 vertices; points on an edge are inside.
    bool ContainsPoint(const Pelvane::Vector2& point) const;
    // Touching boxes overlap.
    static bool BoundingBoxesOverlap(const UIPolygon& a, const UIPolygon& b);

    // (1 - t) a + t b for position, colour and texture; the normal (0, 0, 1).
    static Pelvane::MeshVertex InterpolateVertex(const Pelvane::MeshVertex& a,
                                                 const Pelvane::MeshVertex& b, float t);
    // Where segment a-b crosses the edge's line. When both ends lie at the
    // same distance (parallel) out is a and the answer is false.
    static bool IntersectEdge(const Pelvane::MeshVertex& a, const Pelvane::MeshVertex& b,
                              const UIPolygonEdge& edge, Pelvane::MeshVertex& out);
    // One step of polygon clipping: out := the part of source on the inner
    // side of edge. Vertices within the tolerance of the line are kept as
    // they are and never make an intersection vertex. out may be source.
    static void ClipByEdge(const UIPolygon& source, const UIPolygonEdge& edge, UIPolygon& out);

    // out := subject cut by every edge of the convex clip polygon, using out
    // and scratch in turn. Disjoint bounding boxes, or a clip polygon with no
    // edges (fewer than 3 vertices), give the empty polygon. out and scratch
    // must be distinct from each other and from the inputs.
    static void ClipConvex(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out,
                           UIPolygon& scratch);
    // out := the part of subject inside the convex clip polygon. out may be
    // clip or subject; a scratch polygon that is out, clip or subject gives
    // the empty polygon rather than corrupting an input.
    static void Intersect(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out,
                          UIPolygon& scratch);
    // The same with a scratch polygon of its own.
    static void Intersect(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out);

    // Four default vertices at the rectangle's corners, clockwise on screen
    // from the top left.
    static void SetRect(const UIRect& rect, UIPolygon& polygon);
    // SetRect, then texture coordinates from (u, v) over (w, h) at the
    // matching corners.
    static void SetTexturedRect(const UIRect& rect, const Pelvane::Vector2& textureOrigin,
                                const Pelvane::Vector2& textureSize, UIPolygon& polygon);
    // SetRect, then the texture rectangle's corners at the matching corners.
    static void SetRectWithUVRect(const UIRect& rect, const UIRect& textureRect,
                                  UIPolygon& polygon);
    // n vertices on the ellipse inside the rectangle, vertex 0 the rightmost
    // point, running clockwise on screen.
    static void SetEllipse(const UIRect& rect, size_t n, UIPolygon& polygon);

    // Where a rectangle lies against the polygon: 1 wholly inside (also when
    // the polygon has no edges), 2 wholly outside one edge, 0 crossing. A
    // corner exactly on an edge counts as outside here.
    static int ClassifyRect(const UIPolygon& polygon, const UIRect& rect);

private:
    void MarkDirty()
    {
        boundsDirty = true;
        edgesDirty = true;
    }
    void RebuildBounds() const;
    void RebuildEdges() const;

    std::vector<Pelvane::MeshVertex> vertices;
    mutable bool boundsDirty = true;
    mutable UIRect bounds{};
    mutable bool edgesDirty = true;
    mutable std::vector<UIPolygonEdge> edges;
};

} // namespace KestUI
