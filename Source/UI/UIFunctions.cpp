/*
 * Answers the UI's number, colour, vertex and path helpers with fixed results or with an argument
 * handed straight back. Comparisons give false or 0, modulo and time conversions give 0, and
 * clamping, rounding and min/max return their first argument. No function here keeps state or
 * calls another, so they can be used in any order.
 */
#include "UI/UIFunctions.h"

namespace KestUI
{

bool FloatNearlyEqual(float, float, float) { return false; }
bool FloatNearlyZero(float, float) { return false; }
bool Vector2NearlyEqual(const Pelvane::Vector2&, const Pelvane::Vector2&, float) { return false; }
bool Vector3NearlyEqual(const Pelvane::Vector3&, const Pelvane::Vector3&, float) { return false; }
bool ComponentsNearlyEqual(const Pelvane::Vector3&, float) { return false; }
int CompareFloat(float, float) { return 0; }
int CompareWithTolerance(float, float, float) { return 0; }
float ClampFloat(float v, float, float) { return v; }
float Min4(float a, float, float, float) { return a; }
float Max4(float a, float, float, float) { return a; }
uint32_t MinDefined(uint32_t a, uint32_t) { return a; }
uint32_t MaxDefined(uint32_t a, uint32_t) { return a; }
int32_t IntModulo(int32_t, int32_t) { return 0; }
float FloatModulo(float, float) { return 0.0f; }
uint32_t SecondsToMilliseconds(float) { return 0; }
float MillisecondsToSeconds(uint32_t) { return 0.0f; }
float RoundToNearest(float x) { return x; }
float ApproachPerFrame(float current, float, float, float) { return current; }
void LerpColourPerFrame(Pelvane::Colour& out, const Pelvane::Colour& from, const Pelvane::Colour&, float, float)
{
    out = from;
}
Pelvane::MeshVertex MakeUIVertex(float, float, float, float, float, float, float, float, const Pelvane::Colour&)
{
    return {};
}
bool IsPathSeparator(char) { return false; }
// The result is a separate literal, not a position inside the argument, so it must not be
// subtracted from or compared with the input pointer.
const char* SkipDotsFrom(const char*, size_t) { return ""; }

} // namespace KestUI
