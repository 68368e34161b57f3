/*
 * Builds, combines and inverts 4 x 4 matrices held row after row. The builders fill a matrix from
 * a quaternion or from an affine transform. The in-place rotations and the scale mix or stretch
 * the columns of each row, which equals a multiplication on the right, so they act after whatever
 * the matrix already does. Inverse gathers signed minors and divides them by the determinant. The
 * methods share no state and call each other in no fixed order.
 */
#include "Core/Math/Matrix4.h"

#include <cmath>

namespace Pelvane
{

void Matrix4::FromQuaternion(Matrix4& out, const Quaternion& q)
{
    float xx = 2.0f * q.x * q.x, yy = 2.0f * q.y * q.y, zz = 2.0f * q.z * q.z;
    float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
    float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;

    // The 1 stands for the sum of the four squares: (0, 0, 0, 2) gives a diagonal of 1 here but of
    // 4 in SetRotationFromQuaternion.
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

void Matrix4::SetRotationFromQuaternion(Matrix4& matrix, const Quaternion& q)
{
    const float ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    matrix.m[0] = ww + xx - yy - zz;
    matrix.m[1] = 2.0f * (q.x * q.y - q.w * q.z);
    matrix.m[2] = 2.0f * (q.x * q.z + q.w * q.y);
    matrix.m[4] = 2.0f * (q.x * q.y + q.w * q.z);
    matrix.m[5] = ww - xx + yy - zz;
    matrix.m[6] = 2.0f * (q.y * q.z - q.w * q.x);
    matrix.m[8] = 2.0f * (q.x * q.z - q.w * q.y);
    matrix.m[9] = 2.0f * (q.y * q.z + q.w * q.x);
    matrix.m[10] = ww - xx - yy + zz;
}

void Matrix4::Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out)
{
    // If out were b, storing row 0 at once would change values that rows 1 to 3 still read.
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
        // Both old values go into both new ones, so they are copied first. On the identity, sine 1
        // and cosine 0 turn row 0 into (0, 1, 0, 0).
        float x = matrix.m[i * 4];
        float y = matrix.m[i * 4 + 1];
        matrix.m[i * 4] = x * cosine - y * sine;
        matrix.m[i * 4 + 1] = x * sine + y * cosine;
    }
}

void Matrix4::RotateX(Matrix4& matrix, float sine, float cosine)
{
    for (int i = 0; i < 4; ++i)
    {
        float y = matrix.m[i * 4 + 1];
        float z = matrix.m[i * 4 + 2];
        matrix.m[i * 4 + 1] = y * cosine - z * sine;
        matrix.m[i * 4 + 2] = y * sine + z * cosine;
    }
}

void Matrix4::RotateY(Matrix4& matrix, float sine, float cosine)
{
    for (int i = 0; i < 4; ++i)
    {
        float x = matrix.m[i * 4];
        float z = matrix.m[i * 4 + 2];
        // The turn runs from z towards x, hence the plus sign here: with sine 1 and cosine 0, (0,
        // 0, 1) becomes (1, 0, 0).
        matrix.m[i * 4] = x * cosine + z * sine;
        matrix.m[i * 4 + 2] = z * cosine - x * sine;
    }
}

} // namespace Pelvane

namespace Pelvane
{

void Matrix4::FromMatrix34(const Matrix34& in, Matrix4& out)
{
    for (int row = 0; row < 4; ++row)
    {
        out.m[row * 4] = in.m[row * 3];
        out.m[row * 4 + 1] = in.m[row * 3 + 1];
        out.m[row * 4 + 2] = in.m[row * 3 + 2];
        out.m[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
}

void Matrix4::ScaleXYZ(Matrix4& matrix, float sx, float sy, float sz)
{
    // Row 3 is scaled too: a translation of 5 along x with sx = 2 becomes 10.
    for (int row = 0; row < 4; ++row)
    {
        matrix.m[row * 4] *= sx;
        matrix.m[row * 4 + 1] *= sy;
        matrix.m[row * 4 + 2] *= sz;
    }
}

namespace
{

// The determinant of the 3 x 3 minor of m that leaves out row r and column c.
float Minor(const Matrix4& m, int r, int c)
{
    // The nine kept elements in row order; the determinant is expanded along e[0] to e[2].
    float e[9];
    int n = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i == r)
            continue;
        for (int j = 0; j < 4; ++j)
        {
            if (j != c)
                e[n++] = m.m[i * 4 + j];
        }
    }
    return e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) + e[2] * (e[3] * e[7] - e[4] * e[6]);
}

} // namespace

bool Matrix4::Inverse(const Matrix4& in, Matrix4& out)
{
    float cofactor[16];
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            const float sign = ((i + j) & 1) != 0 ? -1.0f : 1.0f;
            cofactor[i * 4 + j] = sign * Minor(in, i, j);
        }
    }
    float determinant = 0.0f;
    for (int j = 0; j < 4; ++j)
        determinant += in.m[j] * cofactor[j];

    Matrix4 result;
    // A tiny determinant can pass this test and still overflow a division, so the loop checks each
    // quotient as well.
    bool finite = determinant != 0.0f && std::isfinite(determinant);
    for (int i = 0; finite && i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            // The indices swap because the adjugate is the transpose of the cofactor matrix.
            result.m[j * 4 + i] = cofactor[i * 4 + j] / determinant;
            finite = finite && std::isfinite(result.m[j * 4 + i]);
        }
    }
    if (!finite)
    {
        out = Identity();
        return false;
    }
    out = result;
    return true;
}

} // namespace Pelvane
