/*
 * Stateless numeric and geometric helpers, apart from the aspect ratio held in one file-local
 * float.
 */
#include "Core/Math/MathHelpers.h"

#include "Core/Log.h"

#include <cmath>

namespace Pelvane
{

namespace
{
float aspectRatio = 1.0f;
} // namespace

float SqrtF(float value)
{
    return std::sqrt(value);
}

void SetAspectRatio(float width, float height)
{
    if (height == 0.0f)
    {
        PELVANE_LOG_ERROR("SetAspectRatio: height is 0 (width %g); keeping %g", width, aspectRatio);
        return;
    }
    aspectRatio = width / height;
}

float GetAspectRatio()
{
    return aspectRatio;
}

uint32_t Gcd(uint32_t a, uint32_t b)
{
    // When a < b the first pass just swaps them: (12, 18) goes to (18, 12), (12, 6), (6, 0),
    // giving 6.
    while (b != 0)
    {
        uint32_t remainder = a % b;
        a = b;
        b = remainder;
    }
    return a;
}

bool PlaneSide(const Vector3& p, const Vector3& q, const Vector3& n, float& distance)
{
    distance = (n.x * p.x + n.y * p.y + n.z * p.z) - (n.x * q.x + n.y * q.y + n.z * q.z);
    return distance > 0.0f;
}

void ClosestPointOnLine2D(const Vector3& a, const Vector3& b, const Vector3& p, Vector3& out)
{
    // A slope of 0 would make p.x / m below divide by zero.
    if (a.y == b.y)
    {
        out.x = p.x;
        out.y = a.y;
        return;
    }
    // Here the slope itself would divide by zero.
    if (a.x == b.x)
    {
        out.x = a.x;
        out.y = p.y;
        return;
    }
    // Intersect the line with its perpendicular through p.
    float m = (b.y - a.y) / (b.x - a.x);
    // For a = (0, 0), b = (2, 2), p = (2, 0): m = 1 and x = 2 / 2 = 1, so the foot is (1, 1).
    float x = (a.x * m + p.x / m + p.y - a.y) / (m + 1.0f / m);
    out.x = x;
    out.y = a.y + m * (x - a.x);
    out.z = 0.0f;
}

} // namespace Pelvane
