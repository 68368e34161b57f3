// A 4 x 4 matrix as sixteen floats, row after row, used with row vectors: a
// point p becomes p x M, so transforms chain left to right (world x view x
// projection) and the translation sits in row 3, elements 12, 13 and 14.
// At(i, j) is row i, column j. The floats go to shaders as they are.
//
// A plain value: `Matrix4{}` is all zero, not the identity; use Identity().
#pragma once

#include "Core/Math/Matrix34.h"
#include "Core/Math/Quaternion.h"

namespace Pelvane
{

struct Matrix4
{
    float m[16];

    float& At(int row, int column) { return m[row * 4 + column]; }
    float At(int row, int column) const { return m[row * 4 + column]; }

    static constexpr Matrix4 Identity()
    {
        return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }

    // The rotation of a unit quaternion in the upper-left 3 x 3 block (the
    // diagonal assumes unit length), 0 elsewhere in the last row and column,
    // and 1 at [3][3].
    static void FromQuaternion(Matrix4& out, const Quaternion& q);
    // Writes the rotation of q into the upper-left 3 x 3 block of matrix,
    // without normalising q (a quaternion of length l scales by l squared);
    // the fourth row and column are left as they are.
    static void SetRotationFromQuaternion(Matrix4& matrix, const Quaternion& q);

    // out = a x b. Reads both inputs before writing, so out may be a or b.
    static void Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out);

    // Rotates every row's (x, y) pair by the angle whose sine and cosine are
    // given: the same as m x (a rotation about z). Columns 2 and 3 stay.
    static void RotateZ(Matrix4& matrix, float sine, float cosine);
    // The same about x (every row's (y, z) turned) and about y (every row's
    // (z, x) turned): m x (a rotation about that axis).
    static void RotateX(Matrix4& matrix, float sine, float cosine);
    static void RotateY(Matrix4& matrix, float sine, float cosine);

    // Each row of in into the first three elements of that row of out; the
    // fourth column becomes (0, 0, 0, 1).
    static void FromMatrix34(const Matrix34& in, Matrix4& out);

    // matrix x (a scale by sx, sy, sz): columns 0, 1 and 2 scaled in place.
    static void ScaleXYZ(Matrix4& matrix, float sx, float sy, float sz);

    // out = the inverse of in (the adjugate over the determinant). A singular
    // matrix, or one whose inverse would not be finite, has none: out becomes
    // the identity and the answer is false. out may be in.
    static bool Inverse(const Matrix4& in, Matrix4& out);
};

static_assert(sizeof(Matrix4) == 16 * sizeof(float));

} // namespace Pelvane
