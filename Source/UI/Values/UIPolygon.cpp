/*
 * Stores a polygon's vertices and derives its bounding box and inward edge normals on demand, then
 * uses those for point tests, clipping and rectangle classification. Changes to the vertices mark
 * both caches dirty, and the const readers rebuild them when next asked. Clipping cuts the subject
 * by one edge of the clip polygon at a time, passing the shrinking result between two buffers.
 * Because those buffers are cleared before they are filled, the public entry points sort out
 * arguments that are the same object first.
 */
#include "UI/Values/UIPolygon.h"

#include <algorithm>
#include <cmath>

namespace KestUI
{

using Pelvane::MeshVertex;
using Pelvane::Vector2;

namespace
{

constexpr MeshVertex kDefaultVertex{{0, 0, 0}, {0, 0, 1}, {255, 255, 255, 255}, {0, 0}};

// Where a vertex lies against an edge, with the clipping tolerance.
enum class Side
{
    Inside,
    On,
    Outside,
};

// The band around the line is open at both ends: a distance of exactly the tolerance is Inside,
// and exactly minus the tolerance is Outside.
Side Classify(float distance)
{
    if (distance >= UIPolygon::kEdgeTolerance)
        return Side::Inside;
    if (distance > -UIPolygon::kEdgeTolerance && distance < UIPolygon::kEdgeTolerance)
        return Side::On;
    return Side::Outside; // NaN too
}

float VertexDistance(const UIPolygonEdge& edge, const MeshVertex& vertex)
{
    return UIPolygon::EdgeDistance(edge, Vector2{vertex.position[0], vertex.position[1]});
}

} // namespace

UIPolygon::UIPolygon(size_t n) : vertices(n, kDefaultVertex) {}

const MeshVertex& UIPolygon::GetDefaultVertex()
{
    return kDefaultVertex;
}

const UIPolygon& UIPolygon::GetEmpty()
{
    static const UIPolygon empty;
    return empty;
}

// ---------------------------------------------------------------------------
// Vertices

const MeshVertex* UIPolygon::GetVertices() const
{
    return vertices.empty() ? nullptr : vertices.data();
}

MeshVertex* UIPolygon::GetMutableVertices()
{
    // The caches are marked when the pointer is handed out, not when it is written through. If
    // bounds or edges are read in between, later writes through the same pointer go unnoticed, so
    // fetch it again. Resizing or adding vertices may also move the storage and leave the pointer
    // dangling.
    MarkDirty();
    return vertices.empty() ? nullptr : vertices.data();
}

void UIPolygon::Resize(size_t n)
{
    vertices.resize(n, kDefaultVertex);
    MarkDirty();
}

void UIPolygon::Clear()
{
    vertices.clear();
    MarkDirty();
}

void UIPolygon::Translate(float dx, float dy)
{
    for (MeshVertex& vertex : vertices)
    {
        vertex.position[0] += dx;
        vertex.position[1] += dy;
    }
    MarkDirty();
}

void UIPolygon::AddVertex(const MeshVertex& vertex)
{
    vertices.push_back(vertex);
    MarkDirty();
}

// ---------------------------------------------------------------------------
// Caches

void UIPolygon::RebuildBounds() const
{
    boundsDirty = false;
    if (vertices.empty())
    {
        bounds = UIRect{};
        return;
    }
    // Starting from the first vertex rather than the zero rectangle keeps the origin out of the
    // box when no vertex reaches it.
    bounds = UIRect{vertices[0].position[0], vertices[0].position[1], vertices[0].position[0],
                    vertices[0].position[1]};
    for (const MeshVertex& vertex : vertices)
    {
        bounds.left = std::min(bounds.left, vertex.position[0]);
        bounds.top = std::min(bounds.top, vertex.position[1]);
        bounds.right = std::max(bounds.right, vertex.position[0]);
        bounds.bottom = std::max(bounds.bottom, vertex.position[1]);
    }
}

void UIPolygon::GetFanVertices(const Pelvane::Colour& colour, std::vector<MeshVertex>& out) const
{
    if (!IsValid())
    {
        out.clear();
        return;
    }
    const size_t count = vertices.size();
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        MeshVertex& vertex = out[i];
        // Reading from the back turns the winding around: for four vertices the source order is 3,
        // 2, 1, 0. Position, normal and texture coordinates are kept, and only the colour is
        // replaced.
        vertex = vertices[count - 1 - i];
        vertex.colour[0] = colour.r;
        vertex.colour[1] = colour.g;
        vertex.colour[2] = colour.b;
        vertex.colour[3] = colour.a;
    }
}

void UIPolygon::RebuildEdges() const
{
    edgesDirty = false;
    edges.clear();
    // The list has already been cleared, so a polygon that shrinks below three vertices does not
    // keep its old edges, and begin and end compare equal.
    if (!IsValid())
        return;
    const size_t count = vertices.size();
    edges.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const MeshVertex& a = vertices[i];
        const MeshVertex& b = vertices[i + 1 == count ? 0 : i + 1];
        // The edge direction turned a quarter points inwards for clockwise vertices. For a
        // rectangle from (0, 0) to (10, 10), the right edge runs from (10, 0) to (10, 10), which
        // gives (-10, 0), then the unit normal (-1, 0) and distance -10. The point (4, 5) is then
        // at -4 + 10 = 6, inside.
        Vector2 normal{a.position[1] - b.position[1], b.position[0] - a.position[0]};
        Vector2::Normalise(normal);
        edges[i] = UIPolygonEdge{normal.x, normal.y,
                                 normal.x * a.position[0] + normal.y * a.position[1]};
    }
}

void UIPolygon::GetBounds(Vector2& min, Vector2& max) const
{
    const UIRect rect = GetBoundingRect();
    min = Vector2{rect.left, rect.top};
    max = Vector2{rect.right, rect.bottom};
}

UIRect UIPolygon::GetBoundingRect() const
{
    if (boundsDirty)
        RebuildBounds();
    return bounds;
}

const UIPolygonEdge* UIPolygon::GetEdges() const
{
    if (edgesDirty)
        RebuildEdges();
    // The pointer refers to the cache, so it must not be used after the vertices change: the next
    // rebuild overwrites the edges and may move them.
    return edges.data();
}

const UIPolygonEdge* UIPolygon::GetEdgesEnd() const
{
    if (edgesDirty)
        RebuildEdges();
    return edges.data() + edges.size();
}

// ---------------------------------------------------------------------------
// Point tests

bool UIPolygon::PointInBoundingBox(const Vector2& point) const
{
    const UIRect rect = GetBoundingRect();
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

bool UIPolygon::ContainsPoint(const Vector2& point) const
{
    // The box test is a cheap way to reject distant points before the edges are walked. A point
    // with a NaN coordinate fails it.
    if (!IsValid() || !PointInBoundingBox(point))
        return false;
    for (const UIPolygonEdge* edge = GetEdges(); edge != GetEdgesEnd(); ++edge)
    {
        // This compares with 0 and not with the clipping tolerance, so a point slightly outside
        // the line is rejected here even where clipping would keep a vertex.
        if (EdgeDistance(*edge, point) < 0.0f)
            return false;
    }
    return true;
}

bool UIPolygon::BoundingBoxesOverlap(const UIPolygon& a, const UIPolygon& b)
{
    // A polygon without vertices has the zero rectangle as its box, so it can overlap a box that
    // reaches the origin. Callers have to test for emptiness separately.
    const UIRect ra = a.GetBoundingRect();
    const UIRect rb = b.GetBoundingRect();
    return ra.left <= rb.right && rb.left <= ra.right && ra.top <= rb.bottom &&
           rb.top <= ra.bottom;
}

// ---------------------------------------------------------------------------
// Clipping

MeshVertex UIPolygon::InterpolateVertex(const MeshVertex& a, const MeshVertex& b, float t)
{
    const float s = 1.0f - t;
    MeshVertex out;
    for (int i = 0; i < 3; ++i)
        out.position[i] = s * a.position[i] + t * b.position[i];
    // The normal is set rather than blended, so whatever normals the two ends carry are lost at an
    // intersection vertex.
    out.normal[0] = 0.0f;
    out.normal[1] = 0.0f;
    out.normal[2] = 1.0f;
    for (int i = 0; i < 4; ++i)
        out.colour[i] = s * a.colour[i] + t * b.colour[i];
    for (int i = 0; i < 2; ++i)
        out.uv[i] = s * a.uv[i] + t * b.uv[i];
    return out;
}

bool UIPolygon::IntersectEdge(const MeshVertex& a, const MeshVertex& b, const UIPolygonEdge& edge,
                              MeshVertex& out)
{
    const float da = VertexDistance(edge, a);
    const float db = VertexDistance(edge, b);
    // Equal distances would make the divisor below 0.
    if (da - db == 0.0f)
    {
        out = a;
        return false;
    }
    // The distances have opposite signs at a crossing, so t falls between 0 and 1: da = 3 and db =
    // -1 give t = 0.75, three quarters of the way from a to b.
    out = InterpolateVertex(a, b, da / (da - db));
    return true;
}

void UIPolygon::ClipByEdge(const UIPolygon& source, const UIPolygonEdge& edge, UIPolygon& out)
{
    // Clearing out would destroy the source when they are the same polygon, so the work runs on a
    // copy.
    if (&source == &out)
    {
        const UIPolygon copy = source;
        ClipByEdge(copy, edge, out);
        return;
    }
    out.vertices.clear();
    out.MarkDirty();
    if (source.vertices.empty())
        return;
    out.vertices.reserve(source.vertices.size());

    // Starting with the last vertex as the previous one covers the closing side of the polygon
    // without a special case after the loop.
    const MeshVertex* prev = &source.vertices.back();
    Side prevSide = Classify(VertexDistance(edge, *prev));
    for (const MeshVertex& cur : source.vertices)
    {
        const Side curSide = Classify(VertexDistance(edge, cur));
        // Only a step from strictly inside to strictly outside, or back, makes a new vertex. Take
        // the square (0, 0), (10, 0), (10, 10), (0, 10) and an edge with normal (1, 0) and
        // distance 4. Entering on the top side adds (4, 0) before (10, 0), then (10, 10) is kept,
        // and leaving on the bottom side adds (4, 10).
        if (prevSide != Side::On && curSide != Side::On && prevSide != curSide)
        {
            MeshVertex crossing;
            // The returned flag can be ignored: an inside and an outside vertex never have equal
            // distances, and the crossing is filled in either way.
            IntersectEdge(*prev, cur, edge, crossing);
            out.vertices.push_back(crossing);
        }
        if (curSide != Side::Outside)
            out.vertices.push_back(cur);
        prev = &cur;
        prevSide = curSide;
    }
}

void UIPolygon::ClipConvex(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out,
                           UIPolygon& scratch)
{
    // A clip polygon without edges bounds no area: nothing of the subject is
    // inside it (as ContainsPoint answers for every point).
    if (!clip.IsValid() || !BoundingBoxesOverlap(clip, subject))
    {
        out = GetEmpty();
        return;
    }
    const UIPolygonEdge* edge = clip.GetEdges();
    const UIPolygonEdge* end = clip.GetEdgesEnd();
    // The first cut reads the subject directly, so the subject is never copied or written. From
    // here on, last is the buffer holding the current result and next is the one to overwrite.
    ClipByEdge(subject, *edge, scratch);
    UIPolygon* last = &scratch;
    UIPolygon* next = &out;
    for (++edge; edge != end && !last->IsEmpty(); ++edge)
    {
        ClipByEdge(*last, *edge, *next);
        std::swap(last, next);
    }
    // Which buffer ends up with the result depends on the number of cuts made. Four edges finish
    // in out and need no copy, while three finish in scratch.
    if (last == &scratch)
        out = scratch;
}

void UIPolygon::Intersect(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out,
                          UIPolygon& scratch)
{
    if (&scratch == &out || &scratch == &clip || &scratch == &subject)
    {
        out = GetEmpty();
        return;
    }
    // Clipping a polygon by itself is answered by a copy, without any arithmetic. This also
    // returns a polygon of one or two vertices unchanged, where ClipConvex would give an empty
    // one.
    if (&clip == &subject)
    {
        if (&out != &clip)
            out = clip;
        return;
    }
    if (clip.IsEmpty() || subject.IsEmpty())
    {
        out = GetEmpty();
        return;
    }
    if (&out == &clip || &out == &subject)
    {
        // The clip edges and the subject are still being read while the output is written, so the
        // result is built apart and moved into place at the end.
        UIPolygon result;
        ClipConvex(clip, subject, result, scratch);
        out = std::move(result);
        return;
    }
    ClipConvex(clip, subject, out, scratch);
}

void UIPolygon::Intersect(const UIPolygon& clip, const UIPolygon& subject, UIPolygon& out)
{
    UIPolygon scratch;
    Intersect(clip, subject, out, scratch);
}

// ---------------------------------------------------------------------------
// Set-up

void UIPolygon::SetRect(const UIRect& rect, UIPolygon& polygon)
{
    // All earlier vertices are replaced, including their colours and texture coordinates.
    polygon.vertices.assign(4, kDefaultVertex);
    const float corners[4][2] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    for (int i = 0; i < 4; ++i)
    {
        polygon.vertices[i].position[0] = corners[i][0];
        polygon.vertices[i].position[1] = corners[i][1];
    }
    polygon.MarkDirty();
}

void UIPolygon::SetTexturedRect(const UIRect& rect, const Vector2& textureOrigin,
                                const Vector2& textureSize, UIPolygon& polygon)
{
    SetRectWithUVRect(rect,
                      UIRect{textureOrigin.x, textureOrigin.y, textureOrigin.x + textureSize.x,
                             textureOrigin.y + textureSize.y},
                      polygon);
}

void UIPolygon::SetRectWithUVRect(const UIRect& rect, const UIRect& textureRect, UIPolygon& polygon)
{
    SetRect(rect, polygon);
    const float uvs[4][2] = {{textureRect.left, textureRect.top},
                             {textureRect.right, textureRect.top},
                             {textureRect.right, textureRect.bottom},
                             {textureRect.left, textureRect.bottom}};
    for (int i = 0; i < 4; ++i)
    {
        // There is no need to mark the caches again: SetRect has done so, and neither cache
        // depends on texture coordinates.
        polygon.vertices[i].uv[0] = uvs[i][0];
        polygon.vertices[i].uv[1] = uvs[i][1];
    }
}

void UIPolygon::SetEllipse(const UIRect& rect, size_t n, UIPolygon& polygon)
{
    polygon.vertices.assign(n, kDefaultVertex);
    polygon.MarkDirty();
    const float centreX = (rect.left + rect.right) / 2.0f;
    const float centreY = (rect.top + rect.bottom) / 2.0f;
    const float radiusX = (rect.right - rect.left) / 2.0f;
    const float radiusY = (rect.bottom - rect.top) / 2.0f;
    for (size_t i = 0; i < n; ++i)
    {
        // For n = 4 the angles are 0, 90, 180 and 270 degrees, which give the right, bottom, left
        // and top points because y grows downwards. With n = 0 the loop does not run, so nothing
        // is divided by 0.
        const float angle = 360.0f / static_cast<float>(n) * static_cast<float>(i) * 0.017453292f;
        polygon.vertices[i].position[0] = centreX + radiusX * std::cos(angle);
        polygon.vertices[i].position[1] = centreY + radiusY * std::sin(angle);
    }
}

// ---------------------------------------------------------------------------
// Rectangle classification

int UIPolygon::ClassifyRect(const UIPolygon& polygon, const UIRect& rect)
{
    const UIPolygonEdge* edge = polygon.GetEdges();
    const UIPolygonEdge* end = polygon.GetEdgesEnd();
    if (edge == end)
        return 1;
    const Vector2 corners[4] = {
        {rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    bool crossing = false;
    for (; edge != end; ++edge)
    {
        int inside = 0;
        for (const Vector2& corner : corners)
        {
            if (EdgeDistance(*edge, corner) >= kEdgeTolerance)
                ++inside;
        }
        // One edge with all four corners on its outer side is enough to separate the two shapes,
        // so the other edges need no test. A rectangle beyond a corner of the polygon may be
        // outside without any single edge showing it, and then the answer is 0.
        if (inside == 0)
            return 2;
        if (inside < 4)
            crossing = true;
    }
    return crossing ? 0 : 1;
}

} // namespace KestUI
