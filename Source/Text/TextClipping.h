// Cutting a triangle of text vertices by a plane, given the signed distances
// of its corners (inside where >= -0.0001).
#pragma once

#include "Render/Models/MeshVertex.h"

#include <vector>

namespace Pelvane
{

// Clipping (keepBoth false) appends the inside part of the triangle to out;
// splitting (keepBoth true) appends both parts, the two new corners taking
// bandColour (four floats, 0..255) when given. Winding is kept.
void ClipTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, float da, float db, float dc,
                  bool keepBoth, const float* bandColour, std::vector<MeshVertex>& out);

} // namespace Pelvane
