// Small numeric, timing and colour functions shared by the UI framework and
// its components: float comparison with a tolerance, clamping, minimum and
// maximum, seconds and milliseconds, nearest integers, a frame-rate
// independent approach of a value and of a colour toward a target, a vertex
// builder and the character helpers of component paths.
//
// Their edges are relied on: which comparisons are strict, where NaN falls
// and where halves go are part of each function's contract below. All are
// pure and total; nothing is reported.
#pragma once

#include "Core/Math/Colour.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Render/Models/MeshVertex.h"
#include "UI/Values/UIRect.h"

#include <cstddef>
#include <cstdint>

namespace KestUI
{

// One step of the per-frame approach: a sixtieth of a second.
inline constexpr float kFrameStep = 1.0f / 60.0f;

// The u32 value that means "unset" to MinDefined and MaxDefined.
inline constexpr uint32_t kUndefinedU32 = 0xFFFFFFFFu;

// --- Comparisons.
// abs(a - b) < eps; false when a - b is NaN.
bool FloatNearlyEqual(float a, float b, float eps);
// abs(a) < eps; false for NaN.
bool FloatNearlyZero(float a, float eps);
bool Vector2NearlyEqual(const Pelvane::Vector2& a, const Pelvane::Vector2& b, float eps);
bool Vector3NearlyEqual(const Pelvane::Vector3& a, const Pelvane::Vector3& b, float eps);
// FloatNearlyEqual on top, left, right, then bottom.
bool RectNearlyEqual(const UIRect& a, const UIRect& b, float eps);
// The components of one vector pairwise equal within eps: x with y, y with
// z, z with x.
bool ComponentsNearlyEqual(const Pelvane::Vector3& v, float eps);
// 1 when a >= b (equal included), -1 when a < b, 0 when unordered (NaN).
int CompareFloat(float a, float b);
// With d = a - b: 1 when d >= eps, -1 when d < eps, 0 when d is NaN. There
// is no "equal" answer.
int CompareWithTolerance(float a, float b, float eps);

// --- Ranges.
// v inside [lo, hi]; lo below it; hi otherwise (NaN included).
float ClampFloat(float v, float lo, float hi);
// The smallest (largest), taken left to right: a NaN operand is skipped when
// it comes later and sticks when it comes first.
float Min4(float a, float b, float c, float d);
float Max4(float a, float b, float c, float d);
// For values where kUndefinedU32 means unset: the other operand when one is
// unset, else the smaller (larger).
uint32_t MinDefined(uint32_t a, uint32_t b);
uint32_t MaxDefined(uint32_t a, uint32_t b);
// The truncating remainder, with the sign of a. A modulus of 0 gives 0, and
// INT32_MIN modulo -1 gives 0.
int32_t IntModulo(int32_t a, int32_t b);
// (a / b - floor(a / b)) * b: the remainder with the sign of b.
float FloatModulo(float a, float b);

// --- Time and nearest integers.
// s * 1000 + 0.5, truncated; negative results (and NaN) become 0, results
// beyond the u32 range hold at its largest value.
uint32_t SecondsToMilliseconds(float seconds);
float MillisecondsToSeconds(uint32_t milliseconds);
// Halves go away from zero: 2.5 gives 3, -2.5 gives -3, -0.4 gives 0.
float RoundToNearest(float x);

// --- Approach.
// Moves current toward target by the fraction factor per sixtieth of a
// second, independent of the frame rate: whole steps while dt covers them,
// then a partial step for the rest. A dt of 0, below 0, NaN or infinity
// leaves current unchanged.
float ApproachPerFrame(float current, float target, float factor, float dt);
// ApproachPerFrame on each channel as a float, then + 0.5 and truncated to
// a byte.
void LerpColourPerFrame(Pelvane::Colour& out, const Pelvane::Colour& from, const Pelvane::Colour& to, float factor,
                        float dt);

// --- Vertices and paths.
// A vertex of the given fields; the colour as floats of 0 to 255.
Pelvane::MeshVertex MakeUIVertex(float x, float y, float z, float u, float v, float normalX, float normalY,
                                 float normalZ, const Pelvane::Colour& colour);
// True for the separators of component paths: '.', ':', '@' and '^'.
bool IsPathSeparator(char c);
// The first character at or after index that is not '.'; the empty text
// when index is past the text's length (or the text is null).
const char* SkipDotsFrom(const char* text, size_t index);

} // namespace KestUI
