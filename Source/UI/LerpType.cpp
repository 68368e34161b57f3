/*
 * Turns the progress of an animation segment into an interpolation weight, by curve id.
 * EvaluateLerp rejects ids outside the table and hands the rest to Curve, which either reads a
 * sampled table or computes a closed form. The name table and the switch in Curve are tied only by
 * position: entry n of one must describe case n of the other. Nothing here holds state, and
 * neither t nor the weight is clamped, so some curves leave the range 0 to 1 on the way.
 */
#include "UI/LerpType.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace KestUI
{

namespace
{

// Indexed by id, so the order is part of the meaning: inserting a name in the middle renumbers the
// ones after it. The array has a fixed size, so raising the count without adding a name leaves a
// null pointer that GetLerpTypeFromName would pass to strcmp.
constexpr const char* kLerpTypeNames[kLerpTypeCount] = {
    "Linear",         "Sin",             "SCurve",          "Snap",          "EaseOutEaseIn",  "EaseOutHardIn",
    "EaseOutLinearIn", "HardOutEaseIn",  "LinearOutEaseIn", "EaseInSine",    "EaseInCubic",    "EaseInQuint",
    "EaseInCirc",     "EaseInBack",      "EaseInQuad",      "EaseInQuart",   "EaseInExpo",     "EaseInElastic",
    "EaseInBounce",   "EaseOutSine",     "EaseOutCubic",    "EaseOutQuint",  "EaseOutCirc",    "EaseOutBack",
    "EaseOutQuad",    "EaseOutQuart",    "EaseOutExpo",     "EaseOutElastic", "EaseOutBounce", "EaseInOutSine",
    "EaseInOutCubic", "EaseInOutQuint",  "EaseInOutCirc",   "EaseInOutBack", "EaseInOutQuad",  "EaseInOutQuart",
    "EaseInOutExpo",  "EaseInOutElastic", "EaseInOutBounce",
};

// --- Sampled curves: 100 bytes each, 0 = 0.0 and 255 = 1.0, read with a
// linear step between neighbouring samples.
constexpr unsigned kSampleCount = 100;
using SampleTable = unsigned char[kSampleCount];

constexpr SampleTable kEaseOutEaseIn = {
    0,   0,   0,   1,   2,   2,   3,   3,   4,   5,   6,   7,   7,   9,   10,  11,  12,  13,  15,  16,
    18,  19,  21,  23,  25,  27,  29,  31,  33,  35,  38,  40,  43,  45,  49,  52,  55,  59,  63,  67,
    71,  75,  80,  85,  90,  97,  103, 110, 118, 126, 135, 143, 150, 156, 162, 168, 173, 178, 183, 187,
    191, 195, 199, 202, 205, 208, 211, 214, 217, 219, 222, 224, 227, 229, 231, 233, 234, 235, 237, 239,
    241, 242, 242, 244, 245, 246, 247, 248, 248, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255, 255};
constexpr SampleTable kEaseOutHardIn = {
    0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   1,
    1,  1,  2,  2,  3,   3,   3,   3,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  10,
    11, 12, 13, 13, 14,  15,  16,  17,  18,  19,  20,  21,  22,  24,  25,  26,  28,  29,  30,  32,
    33, 36, 37, 39, 41,  43,  45,  46,  49,  51,  53,  56,  59,  61,  64,  67,  70,  73,  76,  80,
    83, 87, 91, 95, 100, 105, 109, 115, 121, 126, 133, 140, 147, 156, 166, 176, 189, 203, 223, 255};
constexpr SampleTable kEaseOutLinearIn = {
    0,   0,   0,   0,   0,   1,   1,   2,   2,   3,   3,   5,   5,   6,   7,   7,   8,   9,   10,  10,
    11,  12,  13,  13,  14,  16,  17,  19,  20,  21,  23,  25,  27,  28,  30,  33,  35,  37,  38,  41,
    43,  44,  47,  49,  52,  55,  58,  61,  63,  67,  71,  75,  78,  82,  86,  90,  93,  97,  101, 105,
    109, 113, 117, 121, 124, 128, 132, 135, 140, 143, 147, 151, 155, 158, 162, 166, 170, 174, 178, 181,
    185, 189, 193, 197, 201, 205, 208, 212, 216, 220, 223, 227, 231, 235, 239, 242, 246, 249, 252, 255};
constexpr SampleTable kHardOutEaseIn = {
    0,   34,  54,  69,  81,  92,  101, 109, 116, 123, 130, 136, 142, 147, 152, 156, 161, 165, 169, 172,
    176, 179, 183, 186, 188, 191, 194, 197, 200, 202, 204, 207, 209, 211, 213, 215, 216, 219, 220, 222,
    224, 225, 227, 228, 230, 231, 232, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 244, 245,
    245, 246, 247, 248, 248, 249, 249, 249, 250, 250, 250, 251, 252, 252, 253, 253, 253, 253, 254, 254,
    254, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr SampleTable kLinearOutEaseIn = {
    0,   4,   8,   12,  16,  20,  24,  27,  31,  35,  39,  43,  47,  50,  54,  58,  62,  66,  69,  73,
    77,  81,  85,  89,  93,  97,  101, 105, 108, 112, 116, 120, 123, 127, 131, 135, 139, 143, 146, 150,
    154, 158, 162, 166, 169, 173, 177, 181, 185, 189, 192, 194, 198, 200, 203, 205, 208, 210, 212, 214,
    216, 219, 221, 222, 224, 225, 228, 229, 231, 232, 233, 235, 236, 237, 238, 240, 241, 242, 243, 244,
    245, 246, 246, 247, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 253, 254, 254, 255, 255};

// Scales t to a position among 99 steps and blends the two samples around it: t = 0.5 gives x =
// 49.5, halfway between samples 49 and 50.
float EvaluateSamples(const SampleTable& samples, float t)
{
    constexpr float kByteScale = 0.003921569f; // 1 / 255
    const float x = static_cast<float>(kSampleCount - 1) * t;
    // Returning here for t of 1 and more also keeps samples[i + 1] below inside the table.
    if (x >= static_cast<float>(kSampleCount - 1))
        return static_cast<float>(samples[kSampleCount - 1]) * kByteScale;
    // A float of -1 or less has no defined conversion to unsigned, so negative positions use index
    // 0. The weight then continues the line through the first two samples.
    const unsigned i = x > 0.0f ? static_cast<unsigned>(x) : 0u;
    const float a = static_cast<float>(samples[i]) * kByteScale;
    const float b = static_cast<float>(samples[i + 1]) * kByteScale;
    return a + (x - static_cast<float>(i)) * (b - a);
}

// --- Closed forms. Single precision, with the library functions taken in
// double precision and brought back to float.
constexpr double kPi = std::numbers::pi;
constexpr float kBack = 1.70158f;            // the overshoot of the Back curves
// Each half of an in-out curve is scaled to half height, which halves its overshoot too. With the
// larger factor the dip is about 0.2 before halving, so both kinds of Back curve overshoot by
// about 0.1.
constexpr float kBackInOut = 1.70158f * 1.525f;

float Sin(double x)
{
    return static_cast<float>(std::sin(x));
}

float Cos(double x)
{
    return static_cast<float>(std::cos(x));
}

float Pow2(float x)
{
    return static_cast<float>(std::exp2(static_cast<double>(x)));
}

// Four parabolas of one steepness, 7.5625 = 2.75 * 2.75, that meet at height 1. The first rises
// from 0 to 1 at t = 1 / 2.75; the later ones have their low points at 0.75, 0.9375 and 0.984375.
// At the first joint the second gives 0.5 * 0.5 + 0.75 = 1, so there is no jump.
float Bounce(float t)
{
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f)
    {
        const float v = t - 1.5f / 2.75f;
        return 7.5625f * v * v + 0.75f;
    }
    if (t < 2.5f / 2.75f)
    {
        const float v = t - 2.25f / 2.75f;
        return 7.5625f * v * v + 0.9375f;
    }
    const float v = t - 2.625f / 2.75f;
    return 7.5625f * v * v + 0.984375f;
}

// A sine wave that grows as v goes from -1 to 0. The quarter-period shift makes the sine -1 at v =
// 0, so callers negate the result to end at 1.
float Elastic(float v, float period)
{
    const float a = period / 4.0f;
    return Pow2(10.0f * v) * Sin(static_cast<double>(v - a) * 2.0 * kPi / static_cast<double>(period));
}

// The fading counterpart: it gives the distance from the end value, -1 at t = 0, and callers add 1
// to get the weight.
float ElasticOut(float t, float period)
{
    const float a = period / 4.0f;
    return Pow2(-10.0f * t) * Sin(static_cast<double>(t - a) * 2.0 * kPi / static_cast<double>(period));
}

float Curve(LerpType id, float t)
{
    // The in-out curves work on doubled progress: u below 1 is the first half, and v = u - 2 runs
    // from -1 to 0 over the second. Both halves give 0.5 at u = 1.
    const float u = 2.0f * t;
    switch (id)
    {
    case 0:
        return t;
    case 1:
        // The sine runs from 1.5 pi to 2.5 pi, from -1 up to 1, so t = 0, 0.5 and 1 give 0, 0.5
        // and 1. This is the same curve as case 29.
        return (Sin(kPi * static_cast<double>(t + 1.5f)) + 1.0f) / 2.0f;
    case 2:
        // A logistic curve, which does not quite reach its ends: t = 0 gives about 0.0025 and t =
        // 1 about 0.9975.
        return 1.0f / (1.0f + static_cast<float>(std::exp(static_cast<double>(6.0f * (1.0f - 2.0f * t)))));
    case 3:
        // The weight is 0 even at t = 1, so this curve never reaches the end value by itself.
        return 0.0f;
    case 4:
        return EvaluateSamples(kEaseOutEaseIn, t);
    case 5:
        return EvaluateSamples(kEaseOutHardIn, t);
    case 6:
        return EvaluateSamples(kEaseOutLinearIn, t);
    case 7:
        return EvaluateSamples(kHardOutEaseIn, t);
    case 8:
        return EvaluateSamples(kLinearOutEaseIn, t);
    case 9:
        return 1.0f - Cos(static_cast<double>(t) * kPi / 2.0);
    case 10:
        return t * t * t;
    case 11:
        return t * t * t * t * t;
    case 12:
        // Needs t between -1 and 1; beyond that the root is of a negative number and the weight is
        // NaN. The other Circ curves have similar limits.
        return -(std::sqrt(1.0f - t * t) - 1.0f);
    case 13:
        return t * t * ((kBack + 1.0f) * t - kBack);
    case 14:
        return t * t;
    case 15:
        return t * t * t * t;
    case 16:
        // The power alone would start at 1 / 1024 instead of 0.
        return t == 0.0f ? 0.0f : Pow2(10.0f * (t - 1.0f));
    case 17:
        // The formula gives about -0.0005 at t = 0, so the ends are returned exactly.
        if (t == 0.0f || t == 1.0f)
            return t;
        return -Elastic(t - 1.0f, 0.3f);
    case 18:
        return 1.0f - Bounce(1.0f - t);
    case 19:
        return Sin(static_cast<double>(t) * kPi / 2.0);
    case 20:
    {
        // v runs from -1 to 0, so its odd powers rise from -1 to 0 and adding 1 gives the weight:
        // t = 0.5 gives -0.125 + 1 = 0.875.
        const float v = t - 1.0f;
        return v * v * v + 1.0f;
    }
    case 21:
    {
        const float v = t - 1.0f;
        return v * v * v * v * v + 1.0f;
    }
    case 22:
    {
        const float v = t - 1.0f;
        return std::sqrt(1.0f - v * v);
    }
    case 23:
    {
        const float v = t - 1.0f;
        return v * v * ((kBack + 1.0f) * v + kBack) + 1.0f;
    }
    case 24:
        return -t * (t - 2.0f);
    case 25:
    {
        const float v = t - 1.0f;
        // An even power loses the sign of v and falls from 1 to 0, hence the negation: t = 0.5
        // gives -(0.0625 - 1) = 0.9375.
        return -(v * v * v * v - 1.0f);
    }
    case 26:
        return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
    case 27:
        // Without this test t = 1 would give about 1.0005.
        if (t == 0.0f || t == 1.0f)
            return t;
        return ElasticOut(t, 0.3f) + 1.0f;
    case 28:
        return Bounce(t);
    case 29:
        return -(Cos(kPi * static_cast<double>(t)) - 1.0f) / 2.0f;
    case 30:
    {
        if (u < 1.0f)
            return u * u * u / 2.0f;
        const float v = u - 2.0f;
        return (v * v * v + 2.0f) / 2.0f;
    }
    case 31:
    {
        if (u < 1.0f)
            return u * u * u * u * u / 2.0f;
        const float v = u - 2.0f;
        return (v * v * v * v * v + 2.0f) / 2.0f;
    }
    case 32:
    {
        if (u < 1.0f)
            return -(std::sqrt(1.0f - u * u) - 1.0f) / 2.0f;
        const float v = u - 2.0f;
        return (std::sqrt(1.0f - v * v) + 1.0f) / 2.0f;
    }
    case 33:
    {
        if (u < 1.0f)
            return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
        const float v = u - 2.0f;
        return (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f) / 2.0f;
    }
    case 34:
        if (u < 1.0f)
            return u * u / 2.0f;
        // Continues from 0.5 at u = 1 to 1 at u = 2, where the product is -1.
        return -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
    case 35:
    {
        if (u < 1.0f)
            return u * u * u * u / 2.0f;
        const float v = u - 2.0f;
        return -(v * v * v * v - 2.0f) / 2.0f;
    }
    case 36:
        if (t == 0.0f || t == 1.0f)
            return t;
        if (u < 1.0f)
            return Pow2(10.0f * (u - 1.0f)) / 2.0f;
        return (2.0f - Pow2(-10.0f * (u - 1.0f))) / 2.0f;
    case 37:
        if (t == 0.0f || u == 2.0f)
            return t == 0.0f ? 0.0f : 1.0f;
        if (u < 1.0f)
            return -Elastic(u - 1.0f, 0.45f) / 2.0f;
        return ElasticOut(u - 1.0f, 0.45f) / 2.0f + 1.0f;
    case 38:
        // Each half is a full bounce at half height, the first one mirrored. Bounce(0.5) is
        // 0.765625, so t = 0.25 gives about 0.117 and t = 0.75 about 0.883.
        if (t < 0.5f)
            return (1.0f - Bounce(1.0f - 2.0f * t)) / 2.0f;
        return Bounce(2.0f * t - 1.0f) / 2.0f + 0.5f;
    default:
        return t;
    }
}

} // namespace

const char* GetLerpTypeName(LerpType id)
{
    return id >= 0 && id < kLerpTypeCount ? kLerpTypeNames[id] : "Invalid";
}

LerpType GetLerpTypeFromName(const char* name)
{
    if (name == nullptr)
        return kLerpTypeInvalid;
    // "Invalid" is not in the table, so the text printed for an unknown id parses back to -1 like
    // any other unknown name.
    for (LerpType id = 0; id < kLerpTypeCount; ++id)
        if (std::strcmp(name, kLerpTypeNames[id]) == 0)
            return id;
    return kLerpTypeInvalid;
}

float EvaluateLerp(LerpType id, float t)
{
    // Compared unsigned: every negative id falls outside too.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kLerpTypeCount))
        return t;
    return Curve(id, t);
}

} // namespace KestUI
