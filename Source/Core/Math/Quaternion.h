// A rotation as a quaternion (x, y, z, w), w being the scalar part.
//
// A plain value: `Quaternion{}` is all zero, not the identity; use Identity().
#pragma once

#include "Core/Math/BinaryAngle.h"

namespace Pelvane
{

struct Quaternion
{
    float x;
    float y;
    float z;
    float w;

    static constexpr Quaternion Identity() { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }

    // The rotation by a binary angle about the axis (x, y, z), which should be
    // of unit length. The half angle is angle >> 1, read from the sine table.
    // A zero axis at a half angle whose cosine entry is 0 would give the zero
    // quaternion, which is no rotation at all: it becomes the identity.
    static void FromAxisAngle(Quaternion& out, float x, float y, float z, BinaryAngle angle);

    // Scales to unit length. A quaternion of zero length (or one whose length
    // is not finite) cannot be scaled and becomes the identity; w = 0 alone
    // is a half-turn and is kept.
    void Normalise();
};

static_assert(sizeof(Quaternion) == 4 * sizeof(float));

} // namespace Pelvane
