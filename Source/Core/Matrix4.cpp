/*
 * Builds a rotation from a quaternion, multiplies two matrices and turns one in place about z,
 * treating m as four rows of four.
 */
#include "Core/Matrix4.h"

namespace Pelvane
{

void Matrix4::FromQuaternion(Matrix4& out, const Quaternion& q)
{
    float xx = 2.0f * q.x * q.x, yy = 2.0f * q.y * q.y, zz = 2.0f * q.z * q.z;
    float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
    float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;

    // Needs unit length. With z = w = 0.7071 the diagonal is about 0, 0, 1, m[1] is -1 and m[4] is
    // 1.
    out.m[0] = 1.0f - yy - zz;
    out.m[1] = xy - wz;
    out.m[2] = xz + wy;
    out.m[3] = 0.0f;
    out.m[4] = xy + wz;
    out.m[5] = 1.0f - xx - zz;
    out.m[6] = yz - wx;
    out.m[7] = 0.0f;
    out.m[8] = xz - wy;
    out.m[9] = yz + wx;
    out.m[10] = 1.0f - xx - yy;
    out.m[11] = 0.0f;
    out.m[12] = 0.0f;
    out.m[13] = 0.0f;
    out.m[14] = 0.0f;
    out.m[15] = 1.0f;
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out)
{
    // Kept apart from out, which may then be a or b.
    Matrix4 result;
    for (int i = 0; i < 4; ++i)
    {
        const float* row = &a.m[i * 4];
        for (int j = 0; j < 4; ++j)
            result.m[i * 4 + j] = row[0] * b.m[j] + row[1] * b.m[4 + j] + row[2] * b.m[8 + j] + row[3] * b.m[12 + j];
    }
    out = result;
}

void Matrix4::RotateZ(Matrix4& matrix, float sine, float cosine)
{
    for (int i = 0; i < 4; ++i)
    {
        // Copied first because each new value needs both old ones. Row 3 turns too.
        float x = matrix.m[i * 4];
        float y = matrix.m[i * 4 + 1];
        matrix.m[i * 4] = x * cosine - y * sine;
        matrix.m[i * 4 + 1] = x * sine + y * cosine;
    }
}

} // namespace Pelvane
