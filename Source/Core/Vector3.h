// A point or direction in three dimensions.
//
// A plain value: no constructor, so `Vector3{}` is zero and arrays of it can
// be copied as bytes.
#pragma once

namespace Pelvane
{

struct Vector3
{
    float x;
    float y;
    float z;
};

static_assert(sizeof(Vector3) == 3 * sizeof(float));

} // namespace Pelvane
