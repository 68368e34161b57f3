// Line geometry for the UI's debug drawing: outlines of bounds, outline
// strips and origin crosses. Each function appends to the caller's vertex
// list, two vertices a line, and the caller draws the whole list as lines
// (PrimitiveLines) when it has gathered everything it wants to show.
#pragma once

#include "Core/Math/Colour.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Values/UIRect.h"

#include <cstddef>
#include <vector>

namespace KestUI
{

// The lines between consecutive vertices: (0, 1), (1, 2) ... (n - 2, n - 1),
// each vertex copied whole. n vertices append 2 (n - 1); fewer than two
// append none.
void AppendLineStrip(const Pelvane::MeshVertex* vertices, size_t n, std::vector<Pelvane::MeshVertex>& list);

// The vertices as they are: the caller has paired them already.
void AppendLines(const Pelvane::MeshVertex* vertices, size_t n, std::vector<Pelvane::MeshVertex>& list);

// Four lines round rect in colour: top-left to bottom-left, bottom-left to
// bottom-right, bottom-right to top-right, top-right to top-left. The other
// fields of each vertex are those of UIPolygon's default vertex.
void AppendRectOutline(const UIRect& rect, const Pelvane::Colour& colour, std::vector<Pelvane::MeshVertex>& list);

// A vertex of UIPolygon's default at (x, y) in colour.
Pelvane::MeshVertex MakeLineVertex(float x, float y, const Pelvane::Colour& colour);

} // namespace KestUI
