/*
 * Builds line lists in which each pair of vertices is one separate line. The functions only
 * append, so outlines from several calls gather in one list, and AppendRectOutline makes its
 * corners with MakeLineVertex and hands the finished pairs to AppendLines.
 */
#include "UI/Debug/DebugLines.h"

#include "UI/Values/UIPolygon.h"

namespace KestUI
{

void AppendLineStrip(const Pelvane::MeshVertex* vertices, size_t n, std::vector<Pelvane::MeshVertex>& list)
{
    // This check also keeps n - 1 below from wrapping round when n is 0.
    if (vertices == nullptr || n < 2)
        return;
    list.reserve(list.size() + 2 * (n - 1));
    for (size_t i = 1; i < n; ++i)
    {
        // Inner vertices are stored twice, as the end of one line and the start of the next: 4
        // vertices give 3 lines and 6 entries.
        list.push_back(vertices[i - 1]);
        list.push_back(vertices[i]);
    }
}

void AppendLines(const Pelvane::MeshVertex* vertices, size_t n, std::vector<Pelvane::MeshVertex>& list)
{
    if (vertices == nullptr || n == 0)
        return;
    // n should be even; an odd count would shift the pairing of every line appended afterwards.
    list.insert(list.end(), vertices, vertices + n);
}

Pelvane::MeshVertex MakeLineVertex(float x, float y, const Pelvane::Colour& colour)
{
    Pelvane::MeshVertex vertex = UIPolygon::GetDefaultVertex();
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.colour[0] = colour.r;
    vertex.colour[1] = colour.g;
    vertex.colour[2] = colour.b;
    vertex.colour[3] = colour.a;
    return vertex;
}

void AppendRectOutline(const UIRect& rect, const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& list)
{
    const Pelvane::MeshVertex topLeft = MakeLineVertex(rect.left, rect.top, colour);
    const Pelvane::MeshVertex bottomLeft = MakeLineVertex(rect.left, rect.bottom, colour);
    const Pelvane::MeshVertex bottomRight = MakeLineVertex(rect.right, rect.bottom, colour);
    const Pelvane::MeshVertex topRight = MakeLineVertex(rect.right, rect.top, colour);
    const Pelvane::MeshVertex lines[8] = {topLeft,     bottomLeft, bottomLeft, bottomRight,
                                          bottomRight, topRight,   topRight,   topLeft};
    AppendLines(lines, 8, list);
}

} // namespace KestUI
