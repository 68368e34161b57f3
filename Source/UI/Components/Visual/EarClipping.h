// Ear clipping of a polygon outline into triangles, on the x and y of its
// corners.
//
// The outline is a ring of corners in order, either winding. Corners are
// taken off the ring one ear at a time: a corner whose turn agrees with the
// outline's orientation (a convex corner) and whose triangle with its two
// neighbours holds no other corner still on the ring, inside or on an edge.
// The search starts again from the ring's second entry after every ear, so a
// convex outline comes out as the fan (first, i, i + 1); the first entry is
// never taken off. A simple outline of n corners gives n - 2 triangles that
// cover its area exactly. Straight corners (no turn) are taken off only when
// no ear is left, as triangles of zero area, which keeps outlines with
// collinear runs (and two-corner outlines) whole. An outline that crosses
// itself can leave no ear; the triangulation then stops with what it has.
#pragma once

#include "Render/Models/MeshVertex.h"

#include <array>
#include <cstdint>
#include <vector>

namespace KestUI
{

// One triangle of the outline, as indices of its corners: (prev, ear, next).
using OutlineTriangle = std::array<uint32_t, 3>;

// The reusable work space of EarClipOutline, so that repeated clipping does
// not allocate once it has grown.
struct EarClippingScratch
{
    std::vector<uint32_t> next;
    std::vector<uint32_t> prev;
    std::vector<uint8_t> convex;
    std::vector<uint8_t> listed;
    std::vector<uint32_t> reflex;
};

// Appends the triangles of the outline's n corners to out. Nothing for an
// empty outline.
void EarClipOutline(const Pelvane::MeshVertex* outline, uint32_t n, std::vector<OutlineTriangle>& out,
                    EarClippingScratch& scratch);

// Twice the signed area of the outline, positive when its corners run
// clockwise on screen (x right, y down).
double OutlineDoubleArea(const Pelvane::MeshVertex* outline, uint32_t n);

} // namespace KestUI
