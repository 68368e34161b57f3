// An affine transform as twelve floats, four rows of three: the three axes in
// rows 0-2 and the translation in row 3, used with row vectors like Matrix4
// (which adds the fourth column 0, 0, 0, 1).
#pragma once

namespace Pelvane
{

struct Matrix34
{
    float m[12];

    float& At(int row, int column) { return m[row * 3 + column]; }
    float At(int row, int column) const { return m[row * 3 + column]; }
};

static_assert(sizeof(Matrix34) == 12 * sizeof(float));

} // namespace Pelvane
