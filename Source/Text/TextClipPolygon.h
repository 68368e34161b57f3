// What text needs of a clip polygon (the UI's polygon implements it): its
// bounding box, its edge lines and the signed distance of a point to one.
// Coordinates are the UI's, y growing downwards.
#pragma once

#include <cstdint>

namespace Pelvane
{

class TextClipPolygon
{
public:
    virtual ~TextClipPolygon() = default;

    virtual void GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) const = 0;
    virtual uint32_t GetEdgeCount() const = 0;
    // The edge's unit normal (pointing inside) and distance d, cached.
    virtual void GetEdgeLine(uint32_t edge, float& nx, float& ny, float& d) const = 0;
    // nx * x + ny * y - d: inside when >= 0.
    virtual float SignedDistance(uint32_t edge, float x, float y) const = 0;
};

} // namespace Pelvane
