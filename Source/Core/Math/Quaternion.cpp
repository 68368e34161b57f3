/*
 * Builds quaternions from an axis and a binary angle and rescales them to unit length, falling
 * back to the identity where no direction is left.
 */
#include "Core/Math/Quaternion.h"

#include <cmath>

namespace Pelvane
{

void Quaternion::FromAxisAngle(Quaternion& out, float x, float y, float z, BinaryAngle angle)
{
    BinaryAngle half = angle >> 1;
    float s = AngleSin(half);
    out.w = AngleCos(half);
    out.x = x * s;
    out.y = y * s;
    out.z = z * s;
    if (out.x == 0.0f && out.y == 0.0f && out.z == 0.0f && out.w == 0.0f)
        out = Identity();
}

void Quaternion::Normalise()
{
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    // A NaN length is not equal to 0, so isfinite has to catch it.
    if (length == 0.0f || !std::isfinite(length))
    {
        *this = Identity();
        return;
    }
    x /= length;
    y /= length;
    z /= length;
    w /= length;
}

} // namespace Pelvane
