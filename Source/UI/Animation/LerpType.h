// Easing curves (lerp types): small integer ids 0 to 38 that name a curve
// mapping the progress t of an animation segment (0 at its start, 1 at its
// end) to an interpolation weight; -1 is "Invalid". Used by keyframes and
// screen transitions, printed and parsed by name in property texts.
//
// Ids 9 to 38 are the usual closed-form eases (start 0, change 1, duration
// 1); ids 4 to 8 read hand-drawn curves stored as 100 byte samples. Curves
// compute in single precision, their library calls in double.
#pragma once

#include <cstdint>

namespace KestUI
{

using LerpType = int32_t;

inline constexpr LerpType kLerpTypeInvalid = -1;
inline constexpr LerpType kLerpTypeLinear = 0;
inline constexpr LerpType kLerpTypeEaseOutEaseIn = 4;
inline constexpr int32_t kLerpTypeCount = 39;

// The id's name ("Linear", "EaseOutEaseIn" ...); "Invalid" for an id without
// one.
const char* GetLerpTypeName(LerpType id);
// The id of a name, matched exactly (letter case and blanks count); -1 for
// a text that names no curve (a null pointer included).
LerpType GetLerpTypeFromName(const char* name);
// The eased weight of t; an id outside 0 to 38 gives t unchanged.
float EvaluateLerp(LerpType id, float t);

// A curve given as evenly spaced byte samples (0 = 0.0, 255 = 1.0), read
// with a straight line between neighbouring samples; t at or past 1 gives
// the last sample. The samples are not owned: the five curves of ids 4 to 8
// keep theirs in static tables.
class LerpCurve
{
public:
    LerpCurve(const uint8_t* curveSamples, uint16_t sampleCount) : samples(curveSamples), count(sampleCount) {}
    virtual ~LerpCurve() = default;

    virtual float Evaluate(float t) const;
    uint16_t GetCount() const { return count; }

private:
    const uint8_t* samples = nullptr;
    uint16_t count = 0;
};

class LerpCurveEaseOutEaseIn final : public LerpCurve
{
public:
    LerpCurveEaseOutEaseIn();
};

class LerpCurveEaseOutHardIn final : public LerpCurve
{
public:
    LerpCurveEaseOutHardIn();
};

class LerpCurveEaseOutLinearIn final : public LerpCurve
{
public:
    LerpCurveEaseOutLinearIn();
};

class LerpCurveHardOutEaseIn final : public LerpCurve
{
public:
    LerpCurveHardOutEaseIn();
};

class LerpCurveLinearOutEaseIn final : public LerpCurve
{
public:
    LerpCurveLinearOutEaseIn();
};

} // namespace KestUI
