// A point, size or direction in two dimensions.
//
// A plain value: no constructor, so `Vector2{}` is zero and arrays of it can
// be copied as bytes.
#pragma once

#include <cmath>

namespace Pelvane
{

struct Vector2
{
    float x;
    float y;

    // Scales v to unit length and returns its length before. A zero vector
    // stays zero and gives 0; one whose length underflows to 0 is scaled up
    // by 1e6 and measured once more (still 0: v is kept and 0 returned).
    static float Normalise(Vector2& v)
    {
        Vector2 scaled = v;
        float unscale = 1.0f;
        float length = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y);
        if (length == 0.0f)
        {
            scaled = Vector2{v.x * 1e6f, v.y * 1e6f};
            unscale = 1e-6f;
            length = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y);
            if (length == 0.0f)
                return 0.0f;
        }
        v = Vector2{scaled.x / length, scaled.y / length};
        return length * unscale;
    }
};

static_assert(sizeof(Vector2) == 2 * sizeof(float));

} // namespace Pelvane
