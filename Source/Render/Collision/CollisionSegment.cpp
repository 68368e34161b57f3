/*
 * Tests a line segment against another shape and draws it for debugging. Collide picks a pair test
 * by the other shape's type and passes the result through Settle, which marks both shapes on a
 * hit. The segment pair test finds the closest points of the two endless lines, then accepts them
 * only if they meet and lie within both segments.
 */
#include "Render/Collision/CollisionSegment.h"

#include "Core/Math/Colour.h"
#include "Render/Collision/CollisionSphere.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"

namespace Pelvane
{

bool CollisionSegment::Collide(CollisionShape* other, Vector3* pushOut)
{
    switch (other->GetType())
    {
    case TypeSegment:
        return Settle(other, TestSegment(*this, *static_cast<CollisionSegment*>(other), pushOut));
    case TypeSphere:
        return Settle(other, CollisionSphere::TestSegment(*static_cast<CollisionSphere*>(other), *this, pushOut));
    case TypeBox:
        return false;
    default:
        // A type not listed gets the pair handed to it, so its own Collide must deal with a
        // segment: handing it back would recurse without end.
        return other->Collide(this, pushOut);
    }
}

bool CollisionSegment::TestSegment(const CollisionSegment& a, const CollisionSegment& b, Vector3* pushOut)
{
    const Vector3 eA{a.second.x - a.position.x, a.second.y - a.position.y, a.second.z - a.position.z};
    const Vector3 eB{b.second.x - b.position.x, b.second.y - b.position.y, b.second.z - b.position.z};
    const Vector3 w{a.position.x - b.position.x, a.position.y - b.position.y, a.position.z - b.position.z};
    const float aa = eA.x * eA.x + eA.y * eA.y + eA.z * eA.z;
    const float ab = eA.x * eB.x + eA.y * eB.y + eA.z * eB.z;
    const float bb = eB.x * eB.x + eB.y * eB.y + eB.z * eB.z;
    const float c = eA.x * w.x + eA.y * w.y + eA.z * w.z;
    const float e = eB.x * w.x + eB.y * w.y + eB.z * w.z;
    const float denom = aa * bb - ab * ab;

    float s = 0.0f;
    float t = 0.0f;
    // Parallel lines, or a segment that is a point, would divide by zero below. Here s stays 0 and
    // t is found from a's first point. If b is a point, t is 0 / 0, a NaN, and the test misses.
    if (denom < 1e-6f)
        t = ab > bb ? c / ab : e / bb;
    else
    {
        s = (ab * e - bb * c) / denom;
        t = (aa * e - ab * c) / denom;
    }

    const Vector3 gap{w.x + s * eA.x - t * eB.x, w.y + s * eA.y - t * eB.y, w.z + s * eA.z - t * eB.z};
    // Each test is written so that a NaN is a miss.
    if (!(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < 1e-5f))
        return false;
    if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f))
        return false;
    if (pushOut != nullptr)
    {
        // At s = 0.8 the second point is nearer, so scale is -0.2 and the vector points back along
        // a.
        const float scale = s < 0.5f ? s : -(1.0f - s);
        *pushOut = Vector3{scale * eA.x, scale * eA.y, scale * eA.z};
    }
    return true;
}

void CollisionSegment::DebugDraw()
{
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    // Both points are already in world coordinates.
    transforms.LoadIdentity(RenderTransforms::WorldSlot);
    transforms.Apply(true);
    const Colour colour = DebugColour(hit != 0);
    const float from[3] = {position.x, position.y, position.z};
    const float to[3] = {second.x, second.y, second.z};
    const float width = 3.0f;
    const float facing[3] = {0.0f, 0.0f, 1.0f};
    DrawHelpers::DrawLine(from, to, width, colour, facing, 0);
    // The draw helpers' line draws nothing: the band is drawn here.
    DrawDebugBand(position, second, width, colour, Vector3{0.0f, 0.0f, 1.0f});
}

} // namespace Pelvane
