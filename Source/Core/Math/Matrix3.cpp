/*
 * Turns a quaternion into a 3 x 3 matrix by products alone, without dividing or normalising, so a
 * quaternion of length 2 gives its rotation scaled by 4.
 */
#include "Core/Math/Matrix3.h"

namespace Pelvane
{

void Matrix3::FromQuaternion(Matrix3& out, const Quaternion& q)
{
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
    float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
    float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;

    out.m[0] = ww + xx - yy - zz;
    out.m[1] = xy - wz;
    out.m[2] = xz + wy;
    out.m[3] = xy + wz;
    out.m[4] = ww - xx + yy - zz;
    out.m[5] = yz - wx;
    out.m[6] = xz - wy;
    out.m[7] = yz + wx;
    out.m[8] = ww - xx - yy + zz;
}

} // namespace Pelvane
