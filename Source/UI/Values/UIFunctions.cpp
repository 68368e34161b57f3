/*
 * Compares floats within a tolerance, keeps values in ranges, converts between seconds and
 * milliseconds, steps a value or colour toward a target, and fills in vertices and walks path
 * text. Nothing here keeps state between calls. The vector and rectangle comparisons all rest on
 * one float test, and the colour step runs the scalar approach once per channel. Comparisons are
 * arranged so that a NaN lands on a chosen branch, so rewriting a test as its opposite can change
 * the result.
 */
#include "UI/Values/UIFunctions.h"

#include "UI/Values/UITime.h"

#include <cmath>
#include <cstring>

namespace KestUI
{

// --- Comparisons

bool FloatNearlyEqual(float a, float b, float eps)
{
    const float d = a - b;
    // The comparison is strict, so an eps of 0 makes even identical values unequal. Two equal
    // infinities also fail, because their difference is NaN.
    return !std::isnan(d) && std::fabs(d) < eps;
}

bool FloatNearlyZero(float a, float eps)
{
    return std::fabs(a) < eps;
}

bool Vector2NearlyEqual(const Pelvane::Vector2& a, const Pelvane::Vector2& b, float eps)
{
    return FloatNearlyEqual(a.x, b.x, eps) && FloatNearlyEqual(a.y, b.y, eps);
}

bool Vector3NearlyEqual(const Pelvane::Vector3& a, const Pelvane::Vector3& b, float eps)
{
    return FloatNearlyEqual(a.x, b.x, eps) && FloatNearlyEqual(a.y, b.y, eps) && FloatNearlyEqual(a.z, b.z, eps);
}

bool RectNearlyEqual(const UIRect& a, const UIRect& b, float eps)
{
    return FloatNearlyEqual(a.top, b.top, eps) && FloatNearlyEqual(a.left, b.left, eps) &&
           FloatNearlyEqual(a.right, b.right, eps) && FloatNearlyEqual(a.bottom, b.bottom, eps);
}

bool ComponentsNearlyEqual(const Pelvane::Vector3& v, float eps)
{
    // The third test is needed because nearness does not carry over: with eps 1, the components 0,
    // 0.9 and 1.8 pass the first two tests but differ by 1.8 in the last.
    return FloatNearlyEqual(v.x, v.y, eps) && FloatNearlyEqual(v.y, v.z, eps) && FloatNearlyEqual(v.z, v.x, eps);
}

int CompareFloat(float a, float b)
{
    if (a >= b)
        return 1;
    if (a < b)
        return -1;
    return 0;
}

int CompareWithTolerance(float a, float b, float eps)
{
    const float d = a - b;
    if (d >= eps)
        return 1;
    if (d < eps)
        return -1;
    return 0;
}

// --- Ranges

float ClampFloat(float v, float lo, float hi)
{
    if (lo <= v && v <= hi)
        return v;
    if (v < lo)
        return lo;
    return hi;
}

float Min4(float a, float b, float c, float d)
{
    // "x < m" is false for a NaN on either side: a later NaN is skipped, a
    // first one is never replaced.
    float m = a;
    if (b < m)
        m = b;
    if (c < m)
        m = c;
    if (d < m)
        m = d;
    return m;
}

float Max4(float a, float b, float c, float d)
{
    float m = a;
    if (b > m)
        m = b;
    if (c > m)
        m = c;
    if (d > m)
        m = d;
    return m;
}

uint32_t MinDefined(uint32_t a, uint32_t b)
{
    if (a == kUndefinedU32)
        return b;
    if (b == kUndefinedU32)
        return a;
    return a < b ? a : b;
}

uint32_t MaxDefined(uint32_t a, uint32_t b)
{
    // The unset marker is the largest u32, so without these tests it would win the comparison
    // below. When both operands are unset, the result is the marker too.
    if (a == kUndefinedU32)
        return b;
    if (b == kUndefinedU32)
        return a;
    return a > b ? a : b;
}

int32_t IntModulo(int32_t a, int32_t b)
{
    // No remainder of a division by 0; and INT32_MIN % -1 overflows, though
    // every remainder modulo -1 is 0.
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

float FloatModulo(float a, float b)
{
    // Taking the floor gives the result the sign of b: for -1 and 3, q is -0.33, its floor is -1,
    // and 0.67 * 3 gives 2. A b of 0 ends in NaN.
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

// --- Time and nearest integers

uint32_t SecondsToMilliseconds(float seconds)
{
    return UITime::FromSeconds(seconds).GetMilliseconds();
}

float MillisecondsToSeconds(uint32_t milliseconds)
{
    return static_cast<float>(milliseconds) * 0.001f;
}

float RoundToNearest(float x)
{
    return std::trunc(x >= 0.0f ? x + 0.5f : x - 0.5f);
}

// --- Approach

float ApproachPerFrame(float current, float target, float factor, float dt)
{
    // A frame close to a sixtieth of a second counts as exactly one step, so small timing jitter
    // does not change the result.
    if (!std::isnan(dt) && std::fabs(dt - kFrameStep) < 0.0001f)
        return current + (target - current) * factor;
    // No time, a NaN, or a time too large to count down in steps (infinity
    // among them) leaves the value where it is.
    if (!(dt > 0.0f) || dt - kFrameStep == dt)
        return current;
    // With current 0, target 100, factor 0.5 and dt 0.04, two whole steps give 50 and then 75,
    // leaving about 0.0067 s, or 0.4 of a step.
    while (dt > kFrameStep)
    {
        const float next = current + (target - current) * factor;
        // Once a step changes nothing, no later step (nor the partial one)
        // will: the value has settled.
        if (next == current)
            return current;
        current = next;
        dt -= kFrameStep;
        if (dt <= 0.0f)
            return current;
    }
    const float next = current + (target - current) * factor;
    // The remainder is a straight-line share of one more step: continuing the example, the next
    // step would reach 87.5, and 0.4 of the way there from 75 is 80.
    return current + (next - current) * (dt / kFrameStep);
}

void LerpColourPerFrame(Pelvane::Colour& out, const Pelvane::Colour& from, const Pelvane::Colour& to, float factor,
                        float dt)
{
    const auto channel = [factor, dt](uint8_t a, uint8_t b) {
        const float value = ApproachPerFrame(static_cast<float>(a), static_cast<float>(b), factor, dt) + 0.5f;
        // A factor outside 0..1 overshoots: the byte holds at its range.
        if (!(value > 0.0f))
            return uint8_t{0};
        // Both limits are tested before the cast, because converting a float outside the byte's
        // range is undefined. The test against 0 is written negated so that NaN gives 0 as well.
        if (value >= 255.0f)
            return uint8_t{255};
        return static_cast<uint8_t>(value);
    };
    // Each channel is read before it is written and no other channel depends on it, so out may be
    // the same colour as from or to.
    out.r = channel(from.r, to.r);
    out.g = channel(from.g, to.g);
    out.b = channel(from.b, to.b);
    out.a = channel(from.a, to.a);
}

// --- Vertices and paths

Pelvane::MeshVertex MakeUIVertex(float x, float y, float z, float u, float v, float normalX, float normalY,
                                 float normalZ, const Pelvane::Colour& colour)
{
    const uint32_t packed = colour.GetPacked();
    Pelvane::MeshVertex vertex{};
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.normal[0] = normalX;
    vertex.normal[1] = normalY;
    vertex.normal[2] = normalZ;
    // The channels stay on the 0 to 255 scale: a packed value of 0x80FF4020 gives 255, 64, 32 and
    // 128.
    vertex.colour[0] = static_cast<float>((packed >> 16) & 0xFFu);
    vertex.colour[1] = static_cast<float>((packed >> 8) & 0xFFu);
    vertex.colour[2] = static_cast<float>(packed & 0xFFu);
    vertex.colour[3] = static_cast<float>(packed >> 24);
    vertex.uv[0] = u;
    vertex.uv[1] = v;
    return vertex;
}

bool IsPathSeparator(char c)
{
    return c == '.' || c == ':' || c == '@' || c == '^';
}

const char* SkipDotsFrom(const char* text, size_t index)
{
    if (text == nullptr || index > std::strlen(text))
        return "";
    // An index equal to the length is allowed and lands on the terminator, which also ends the
    // loop. The result points into text, so it lasts only as long as text does.
    const char* p = text + index;
    while (*p == '.')
        ++p;
    return p;
}

} // namespace KestUI
