/*
 * Holds what the collision shapes share: recording a hit on both partners, and building debug
 * geometry from plain vertices. Both drawing helpers work out their vertices on the stack, unbind
 * the texture and hand the array to the draw helpers. They set no world transform, so the caller
 * must apply one first.
 */
#include "Render/Collision/CollisionShape.h"

#include "Render/Device/Texture.h"
#include "Render/Drawing/DrawHelpers.h"

#include <cmath>
#include <numbers>

namespace Pelvane
{

bool CollisionShape::Settle(CollisionShape* other, bool hitNow)
{
    if (hitNow)
    {
        // Flags are only ever raised here, so a later miss leaves an earlier hit standing.
        hit = 1;
        other->hit = 1;
    }
    return hitNow;
}

Colour CollisionShape::DebugColour(bool hit)
{
    return hit ? Colour{0, 0, 255, 100} : Colour{125, 125, 0, 100};
}

namespace
{

MeshVertex DebugVertex(const Vector3& p, const Colour& c)
{
    // The colour components go in as floats without being scaled to 0..1.
    return MeshVertex{{p.x, p.y, p.z}, {0, 0, 1}, {float(c.r), float(c.g), float(c.b), float(c.a)}, {0, 0}};
}

} // namespace

void CollisionShape::DrawDebugBand(const Vector3& from, const Vector3& to, float width, const Colour& colour,
                                   const Vector3& facing)
{
    const Vector3 along{to.x - from.x, to.y - from.y, to.z - from.z};
    // Across the band: perpendicular to its direction and to the facing.
    Vector3 across{along.y * facing.z - along.z * facing.y, along.z * facing.x - along.x * facing.z,
                   along.x * facing.y - along.y * facing.x};
    // The cross product is zero when both points are equal or the band runs along facing; it then
    // has no sideways direction and nothing is drawn.
    if (Vector3::Normalise(across) == 0.0f)
        return;
    const float h = 0.5f * width;
    const Vector3 d{across.x * h, across.y * h, across.z * h};
    // The corners alternate between the two sides, so the strip's two triangles fill the band
    // without crossing.
    const MeshVertex strip[4] = {
        DebugVertex({from.x - d.x, from.y - d.y, from.z - d.z}, colour),
        DebugVertex({from.x + d.x, from.y + d.y, from.z + d.z}, colour),
        DebugVertex({to.x - d.x, to.y - d.y, to.z - d.z}, colour),
        DebugVertex({to.x + d.x, to.y + d.y, to.z + d.z}, colour),
    };
    Texture::Unbind(0);
    DrawHelpers::DrawTriangleStrip(strip, 4, 1, nullptr, nullptr);
}

void CollisionShape::DrawDebugWireSphere(const Colour& colour)
{
    constexpr int kSteps = 32;
    MeshVertex lines[3 * kSteps * 2];
    int n = 0;
    for (int circle = 0; circle < 3; ++circle)
    {
        for (int step = 0; step < kSteps; ++step)
        {
            for (int end = 0; end < 2; ++end)
            {
                // Each step writes both ends of one chord, so 32 steps give 64 vertices a circle
                // and 192 in all. The last chord ends at a full turn, which closes the circle.
                const float a = 2.0f * std::numbers::pi_v<float> * float(step + end) / float(kSteps);
                const float c = std::cos(a);
                const float s = std::sin(a);
                const Vector3 p = circle == 0 ? Vector3{c, s, 0} : circle == 1 ? Vector3{0, c, s} : Vector3{c, 0, s};
                lines[n++] = DebugVertex(p, colour);
            }
        }
    }
    Texture::Unbind(0);
    DrawHelpers::DrawPrimitives(lines, static_cast<uint32_t>(n), 1, 1, nullptr, nullptr);
}

} // namespace Pelvane
