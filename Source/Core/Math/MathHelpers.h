// Small numeric and geometric helpers shared by the game objects, the
// renderer and the UI: square root, the display aspect ratio, the greatest
// common divisor, a plane side test and a closest point on a 2-D line.
#pragma once

#include "Core/Math/Vector3.h"

#include <cstdint>

namespace Pelvane
{

// Single-precision square root.
float SqrtF(float value);

// The display's width over its height, kept in one global. Set it once the
// framebuffer size is known; a zero height is refused and logged, keeping
// the previous ratio (1 until first set).
void SetAspectRatio(float width, float height);
float GetAspectRatio();

// Euclid's algorithm. Gcd(a, 0) = a, so Gcd(0, 0) = 0.
uint32_t Gcd(uint32_t a, uint32_t b);

// Writes n . p - n . q, the signed distance of p from the plane through q
// with unit normal n, and answers whether p lies above the plane.
bool PlaneSide(const Vector3& p, const Vector3& q, const Vector3& n, float& distance);

// The foot of the perpendicular from p onto the line through a and b, in the
// x-y plane (z is ignored). For a horizontal or vertical line out.z is left
// as it was; otherwise it is set to 0. a and b must differ.
void ClosestPointOnLine2D(const Vector3& a, const Vector3& b, const Vector3& p, Vector3& out);

} // namespace Pelvane
