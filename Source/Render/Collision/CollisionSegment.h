// A collision segment: each blade owns one holding its newest trail segment.
// The base position is the first point.
#pragma once

#include "Render/Collision/CollisionShape.h"

namespace Pelvane
{

class CollisionSegment : public CollisionShape
{
public:
    CollisionSegment() = default;

    int GetType() const override { return TypeSegment; }
    bool Collide(CollisionShape* other, Vector3* pushOut) override;
    void DebugDraw() override;

    // Whether two segments cross (their ends count). The push-out runs from
    // the nearer end of a to the crossing. Hit flags untouched.
    static bool TestSegment(const CollisionSegment& a, const CollisionSegment& b, Vector3* pushOut);

    Vector3 second{1.0f, 0.0f, 0.0f};
};

} // namespace Pelvane
