// A 3 x 3 rotation matrix as nine floats, row after row; At(i, j) is row i,
// column j. The game objects read a rotation's axes from its rows.
#pragma once

#include "Core/Math/Quaternion.h"

namespace Pelvane
{

struct Matrix3
{
    float m[9];

    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }

    // The general form, exact for any quaternion: the diagonal is built from
    // all four squares rather than assuming unit length.
    static void FromQuaternion(Matrix3& out, const Quaternion& q);
};

static_assert(sizeof(Matrix3) == 9 * sizeof(float));

} // namespace Pelvane
