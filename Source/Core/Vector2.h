// A point, size or direction in two dimensions.
//
// A plain value: no constructor, so `Vector2{}` is zero and arrays of it can
// be copied as bytes.
#pragma once

namespace Pelvane
{

struct Vector2
{
    float x;
    float y;
};

static_assert(sizeof(Vector2) == 2 * sizeof(float));

} // namespace Pelvane
