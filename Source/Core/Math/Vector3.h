// A point or direction in three dimensions.
//
// A plain value: no constructor, so `Vector3{}` is zero and arrays of it can
// be copied as bytes.
#pragma once

#include <cmath>

namespace Pelvane
{

struct Vector3
{
    float x;
    float y;
    float z;

    // Scales v to unit length and returns its length before. A zero vector
    // stays zero and gives 0; one whose length underflows to 0 is scaled up
    // by 1e6 (again while it still underflows) first.
    static float Normalise(Vector3& v)
    {
        // A nonzero float needs at most eight steps.
        float unscale = 1.0f;
        float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        for (int step = 0; length == 0.0f && step < 8; ++step)
        {
            if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
                return 0.0f;
            v = Vector3{v.x * 1e6f, v.y * 1e6f, v.z * 1e6f};
            unscale *= 1e-6f;
            length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        }
        if (length == 0.0f)
            return 0.0f;
        v = Vector3{v.x / length, v.y / length, v.z / length};
        return length * unscale;
    }
};

static_assert(sizeof(Vector3) == 3 * sizeof(float));

} // namespace Pelvane
