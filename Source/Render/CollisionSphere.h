// A collision sphere: fruit and bombs own one, centred on the object with
// z = 0.
#pragma once

#include "Render/CollisionShape.h"

namespace Pelvane
{

class CollisionSegment;

class CollisionSphere : public CollisionShape
{
public:
    CollisionSphere() = default;

    int GetType() const override { return TypeSphere; }
    bool Collide(CollisionShape* other, Vector3* pushOut) override;
    void DebugDraw() override;

    // Overlap of two spheres (touching is a miss). The push-out points from
    // a's centre toward b's, as long as the overlap; (0, 0, 0) for equal
    // centres. Hit flags untouched.
    static bool TestSphere(const CollisionSphere& a, const CollisionSphere& b, Vector3* pushOut);
    // Whether the infinite line through the segment, taken in the x-y plane
    // (z = 0), reaches inside the sphere. The push-out runs from the centre
    // toward the line, as long as the line reaches inside. A segment whose
    // points are equal is taken as horizontal. Hit flags untouched.
    static bool TestSegment(const CollisionSphere& sphere, const CollisionSegment& segment, Vector3* pushOut);

    float radius = 1.0f;
    uint8_t debugModelShown = 0;
};

} // namespace Pelvane
