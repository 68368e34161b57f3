/*
 * Turns an easing id and a time t into a curve value, and converts ids to names and back.
 * EvaluateLerp indexes a function table whose entries are closed formulas or Sampled wrappers,
 * which read a byte table through LerpCurve::Evaluate. The name array and the function table share
 * one numbering, so a curve added or moved in one has to be added or moved in the other. An id
 * outside the range gets the name "Invalid" and evaluates as the identity. The formulas are built
 * for t from 0 to 1, and t reaches them unclamped.
 */
#include "UI/Animation/LerpType.h"

#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace KestUI
{

namespace
{

// The position is the id: entry 28, EaseOutBounce, belongs to Bounce at index 28 of
// LerpFunctionTable. If kLerpTypeCount grows without a new name here, the last entry becomes a
// null pointer, from which the LerpTypeNames constructor cannot make a string_view.
constexpr const char* kLerpTypeNames[kLerpTypeCount] = {
    "Linear",         "Sin",             "SCurve",          "Snap",          "EaseOutEaseIn",  "EaseOutHardIn",
    "EaseOutLinearIn", "HardOutEaseIn",  "LinearOutEaseIn", "EaseInSine",    "EaseInCubic",    "EaseInQuint",
    "EaseInCirc",     "EaseInBack",      "EaseInQuad",      "EaseInQuart",   "EaseInExpo",     "EaseInElastic",
    "EaseInBounce",   "EaseOutSine",     "EaseOutCubic",    "EaseOutQuint",  "EaseOutCirc",    "EaseOutBack",
    "EaseOutQuad",    "EaseOutQuart",    "EaseOutExpo",     "EaseOutElastic", "EaseOutBounce", "EaseInOutSine",
    "EaseInOutCubic", "EaseInOutQuint",  "EaseInOutCirc",   "EaseInOutBack", "EaseInOutQuad",  "EaseInOutQuart",
    "EaseInOutExpo",  "EaseInOutElastic", "EaseInOutBounce",
};

// Name -> id, exact: the hash of the whole text, then its bytes.
class LerpTypeNames
{
public:
    LerpTypeNames()
    {
        // emplace keeps the first entry for a key, so of two equal names the lower id would win.
        for (LerpType id = 0; id < kLerpTypeCount; ++id)
            ids.emplace(kLerpTypeNames[id], id);
    }

    LerpType Find(std::string_view name) const
    {
        auto found = ids.find(name);
        return found != ids.end() ? found->second : kLerpTypeInvalid;
    }

private:
    // The keys only view the literals of kLerpTypeNames, which last as long as the program, so no
    // text is copied.
    std::unordered_map<std::string_view, LerpType> ids;
};

const LerpTypeNames& Names()
{
    // Built on the first lookup; C++ runs this initialisation once even when several threads
    // arrive together.
    static const LerpTypeNames names;
    return names;
}

// --- Sampled curves: 100 bytes each, 0 = 0.0 and 255 = 1.0, read with a
// linear step between neighbouring samples.
constexpr uint16_t kSampleCount = 100;
using SampleTable = uint8_t[kSampleCount];

// Too many values in a SampleTable fail to compile, but too few are silently filled up with zeros,
// which would drop the curve to 0 at t = 1.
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


// --- Closed forms.
constexpr double kPi = std::numbers::pi;
constexpr float kBack = 1.70158f;               // the overshoot of the Back curves
constexpr float kBackInOut = 1.70158f * 1.525f; // and of EaseInOutBack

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

// 2^(10 v) sin((v - p/4) 2 pi / p): the swing of the elastic curves before
// their end, v running up to 0.
float ElasticIn(float v, float period)
{
    // The quarter-period shift makes the sine -1 at v = 0, so the negation in EaseInElastic ends
    // the curve on 1.
    const float a = period / 4.0f;
    return Pow2(10.0f * v) * Sin(static_cast<double>(v - a) * 2.0 * kPi / static_cast<double>(period));
}

// 2^(-10 v) sin((v - p/4) 2 pi / p): the swing after their start.
float ElasticOut(float v, float period)
{
    // With the same shift the result is -1 at v = 0, which the + 1 in EaseOutElastic turns into a
    // start at 0.
    const float a = period / 4.0f;
    return Pow2(-10.0f * v) * Sin(static_cast<double>(v - a) * 2.0 * kPi / static_cast<double>(period));
}

float Linear(float t)
{
    return t;
}

float SinCurve(float t)
{
    // The 1.5 starts the sine at its lowest point: t = 0 gives (-1 + 1) / 2 = 0, t = 0.5 gives 0.5
    // and t = 1 gives 1.
    return (Sin(kPi * static_cast<double>(t + 1.5f)) + 1.0f) / 2.0f;
}

float SCurve(float t)
{
    // A logistic curve, which does not reach its ends: t = 0 gives about 0.0025 and t = 1 about
    // 0.9975, with 0.5 in the middle.
    return 1.0f / (1.0f + static_cast<float>(std::exp(static_cast<double>(6.0f * (1.0f - 2.0f * t)))));
}

// 0 even at t = 1, so a blend weighted by this curve stays on its start value.
float Snap(float)
{
    return 0.0f;
}

// A sampled curve, made on its first use and kept until exit.
template <typename Curve>
float Sampled(float t)
{
    // Each Curve type instantiates its own function and so has its own static object.
    static const Curve curve;
    return curve.Evaluate(t);
}

float EaseInSine(float t)
{
    return 1.0f - Cos(static_cast<double>(t) * kPi / 2.0);
}

float EaseInCubic(float t)
{
    return t * t * t;
}

float EaseInQuint(float t)
{
    return t * t * t * t * t;
}

float EaseInCirc(float t)
{
    // Beyond t = 1 the root's argument is negative and the result is NaN, so rounding that pushes
    // t past the end matters here.
    return -(std::sqrt(1.0f - t * t) - 1.0f);
}

float EaseInBack(float t)
{
    // Negative until t is about 0.63, with its lowest value of about -0.1 near t = 0.42; callers
    // have to accept values outside 0 to 1.
    return t * t * ((kBack + 1.0f) * t - kBack);
}

float EaseInQuad(float t)
{
    return t * t;
}

float EaseInQuart(float t)
{
    return t * t * t * t;
}

float EaseInExpo(float t)
{
    // The power alone would give 2^-10, about 0.001, at t = 0; the test makes the start exact.
    return t == 0.0f ? 0.0f : Pow2(10.0f * (t - 1.0f));
}

float EaseInElastic(float t)
{
    // At t = 0 the swing has not died out and would give about -0.0005, so the ends are returned
    // as they are.
    if (t == 0.0f || t == 1.0f)
        return t;
    return -ElasticIn(t - 1.0f, 0.3f);
}

float EaseInBounce(float t)
{
    // The bounce played backwards and upside down: t = 0 gives 1 - Bounce(1) = 0.
    return 1.0f - Bounce(1.0f - t);
}

float EaseOutSine(float t)
{
    return Sin(static_cast<double>(t) * kPi / 2.0);
}

float EaseOutCubic(float t)
{
    const float v = t - 1.0f;
    // v runs from -1 to 0. An odd power keeps its sign, so adding 1 is enough: t = 0.5 gives
    // -0.125 + 1 = 0.875.
    return v * v * v + 1.0f;
}

float EaseOutQuint(float t)
{
    const float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float EaseOutCirc(float t)
{
    const float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float EaseOutBack(float t)
{
    const float v = t - 1.0f;
    // The mirror of EaseInBack, so it passes 1 before settling: t = 0.5 gives about 1.088.
    return v * v * ((kBack + 1.0f) * v + kBack) + 1.0f;
}

float EaseOutQuad(float t)
{
    return -t * (t - 2.0f);
}

float EaseOutQuart(float t)
{
    const float v = t - 1.0f;
    // An even power loses the sign of v, hence the negation that the cubic and quintic forms do
    // without: t = 0.5 gives -(0.0625 - 1) = 0.9375.
    return -(v * v * v * v - 1.0f);
}

float EaseOutExpo(float t)
{
    // Without the test the curve would stop at 1 - 2^-10, about 0.999.
    return t == 1.0f ? 1.0f : 1.0f - Pow2(-10.0f * t);
}

float EaseOutElastic(float t)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    return ElasticOut(t, 0.3f) + 1.0f;
}

float EaseInOutSine(float t)
{
    // Mathematically the same curve as SinCurve, reached through the cosine.
    return -(Cos(kPi * static_cast<double>(t)) - 1.0f) / 2.0f;
}

float EaseInOutCubic(float t)
{
    // The pattern of the EaseInOut curves: u doubles the time, the first half is the ease-in at
    // half height, and the second shifts to v = u - 2, running from -1 to 0. Both halves give 0.5
    // at u = 1, and t = 0.75 gives (-0.125 + 2) / 2 = 0.9375.
    const float u = 2.0f * t;
    if (u < 1.0f)
        return u * u * u / 2.0f;
    const float v = u - 2.0f;
    return (v * v * v + 2.0f) / 2.0f;
}

float EaseInOutQuint(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
        return u * u * u * u * u / 2.0f;
    const float v = u - 2.0f;
    return (v * v * v * v * v + 2.0f) / 2.0f;
}

float EaseInOutCirc(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
        return -(std::sqrt(1.0f - u * u) - 1.0f) / 2.0f;
    const float v = u - 2.0f;
    return (std::sqrt(1.0f - v * v) + 1.0f) / 2.0f;
}

float EaseInOutBack(float t)
{
    const float u = 2.0f * t;
    // The larger constant makes up for the halved height: t = 0.25 gives about -0.1, close to the
    // dip of EaseInBack.
    if (u < 1.0f)
        return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
    const float v = u - 2.0f;
    return (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f) / 2.0f;
}

float EaseInOutQuad(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
        return u * u / 2.0f;
    // The falling parabola through 0.5 at u = 1 and 1 at u = 2; t = 0.75 gives -(0.5 * -1.5 - 1) /
    // 2 = 0.875.
    return -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
}

float EaseInOutQuart(float t)
{
    const float u = 2.0f * t;
    if (u < 1.0f)
        return u * u * u * u / 2.0f;
    const float v = u - 2.0f;
    return -(v * v * v * v - 2.0f) / 2.0f;
}

float EaseInOutExpo(float t)
{
    // The halves alone would miss the ends by 2^-11, about 0.0005.
    if (t == 0.0f || t == 1.0f)
        return t;
    const float u = 2.0f * t;
    if (u < 1.0f)
        return Pow2(10.0f * (u - 1.0f)) / 2.0f;
    return (2.0f - Pow2(-10.0f * (u - 1.0f))) / 2.0f;
}

float EaseInOutElastic(float t)
{
    const float u = 2.0f * t;
    if (t == 0.0f)
        return 0.0f;
    if (u == 2.0f)
        return 1.0f;
    if (u < 1.0f)
        return -ElasticIn(u - 1.0f, 0.45f) / 2.0f;
    // At u = 1 ElasticOut is -1, so this half starts at 0.5, where the first one ends.
    return ElasticOut(u - 1.0f, 0.45f) / 2.0f + 1.0f;
}

float EaseInOutBounce(float t)
{
    // The first half is EaseInBounce at double speed and half height: t = 0.25 gives (1 -
    // Bounce(0.5)) / 2, about 0.117. Both halves meet at 0.5, since Bounce(0) is 0.
    if (t < 0.5f)
        return (1.0f - Bounce(1.0f - 2.0f * t)) / 2.0f;
    return Bounce(2.0f * t - 1.0f) / 2.0f + 0.5f;
}

using LerpFunction = float (*)(float);

// Indexed by id.
constexpr LerpFunction LerpFunctionTable[kLerpTypeCount] = {
    Linear,                             // 0
    SinCurve,                           // 1
    SCurve,                             // 2
    Snap,                               // 3
    Sampled<LerpCurveEaseOutEaseIn>,    // 4
    Sampled<LerpCurveEaseOutHardIn>,    // 5
    Sampled<LerpCurveEaseOutLinearIn>,  // 6
    Sampled<LerpCurveHardOutEaseIn>,    // 7
    Sampled<LerpCurveLinearOutEaseIn>,  // 8
    EaseInSine,                         // 9
    EaseInCubic,                        // 10
    EaseInQuint,                        // 11
    EaseInCirc,                         // 12
    EaseInBack,                         // 13
    EaseInQuad,                         // 14
    EaseInQuart,                        // 15
    EaseInExpo,                         // 16
    EaseInElastic,                      // 17
    EaseInBounce,                       // 18
    EaseOutSine,                        // 19
    EaseOutCubic,                       // 20
    EaseOutQuint,                       // 21
    EaseOutCirc,                        // 22
    EaseOutBack,                        // 23
    EaseOutQuad,                        // 24
    EaseOutQuart,                       // 25
    EaseOutExpo,                        // 26
    EaseOutElastic,                     // 27
    Bounce,                             // 28
    EaseInOutSine,                      // 29
    EaseInOutCubic,                     // 30
    EaseInOutQuint,                     // 31
    EaseInOutCirc,                      // 32
    EaseInOutBack,                      // 33
    EaseInOutQuad,                      // 34
    EaseInOutQuart,                     // 35
    EaseInOutExpo,                      // 36
    EaseInOutElastic,                   // 37
    EaseInOutBounce,                    // 38
};

} // namespace

float LerpCurve::Evaluate(float t) const
{
    constexpr float kByteScale = 0.003921569f; // 1 / 255
    // Also keeps count - 1 below from being taken of an empty table.
    if (samples == nullptr || count == 0)
        return 0.0f;
    // The samples span t from 0 to 1 inclusive: with 100 of them, t = 0.5 gives x = 49.5, halfway
    // between samples 49 and 50.
    const float x = static_cast<float>(count - 1) * t;
    // Truncated; a negative x (or NaN) starts at the first sample, a huge
    // one is past the end.
    uint32_t i = 0;
    // The range is checked before the cast, as converting a negative or too large float to
    // uint32_t is undefined.
    if (x >= static_cast<float>(count))
        i = count;
    else if (x > 0.0f)
        i = static_cast<uint32_t>(x);
    // The last sample has no right neighbour: t = 1 gives i = 99, and reading samples[100] would
    // run past the table. Larger t holds this end value.
    if (i + 1 >= count)
        return static_cast<float>(samples[count - 1]) * kByteScale;
    const float a = static_cast<float>(samples[i]) * kByteScale;
    const float b = static_cast<float>(samples[i + 1]) * kByteScale;
    // For negative x, i is 0 and the first segment is extended backwards instead of held; a NaN
    // passes through to the result.
    return a + (x - static_cast<float>(i)) * (b - a);
}

LerpCurveEaseOutEaseIn::LerpCurveEaseOutEaseIn() : LerpCurve(kEaseOutEaseIn, kSampleCount) {}
LerpCurveEaseOutHardIn::LerpCurveEaseOutHardIn() : LerpCurve(kEaseOutHardIn, kSampleCount) {}
LerpCurveEaseOutLinearIn::LerpCurveEaseOutLinearIn() : LerpCurve(kEaseOutLinearIn, kSampleCount) {}
LerpCurveHardOutEaseIn::LerpCurveHardOutEaseIn() : LerpCurve(kHardOutEaseIn, kSampleCount) {}
LerpCurveLinearOutEaseIn::LerpCurveLinearOutEaseIn() : LerpCurve(kLinearOutEaseIn, kSampleCount) {}

const char* GetLerpTypeName(LerpType id)
{
    // Both bounds are tested because an id can be negative; the result is never null.
    return id >= 0 && id < kLerpTypeCount ? kLerpTypeNames[id] : "Invalid";
}

LerpType GetLerpTypeFromName(const char* name)
{
    // A string_view cannot be made from a null pointer. The match is case-sensitive, and "Invalid"
    // is not in the map, so that name also gives kLerpTypeInvalid.
    return name != nullptr ? Names().Find(name) : kLerpTypeInvalid;
}

float EvaluateLerp(LerpType id, float t)
{
    // Compared unsigned: every negative id falls outside too.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kLerpTypeCount))
        return t;
    return LerpFunctionTable[id](t);
}

} // namespace KestUI
