// Easing curves (lerp types): small integer ids 0 to 38 that name a curve
// mapping the progress t of an animation segment (0 at its start, 1 at its
// end) to an interpolation weight; -1 is "Invalid". Used by keyframes and
// screen transitions, printed and parsed by name in property texts.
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

} // namespace KestUI
