// Angles in binary units (65536 to a full turn) and their trigonometry.
//
// Sine, cosine and tangent are single lookups in one 4096-entry table, with
// no interpolation: per-frame game code accepts a resolution of 16 units
// (about 0.088 degrees) so that it never calls the maths library. Angles of a
// turn or more wrap, because only the low 16 bits select the entry.
#pragma once

#include <array>
#include <cstdint>

namespace Pelvane
{

using BinaryAngle = uint32_t;

constexpr BinaryAngle QuarterTurn = 16384;
constexpr BinaryAngle HalfTurn = 32768;
constexpr BinaryAngle FullTurn = 65536;

constexpr int SineTableSize = 4096;
constexpr int ArctangentTableSize = 129;

// Entry i is sin(i * 6.28318 / 4096): 2 pi is taken as 6.28318, so entry 2048
// is about 2.65e-6 rather than 0 while entry 0 is exactly 0. Both tables are
// built by the compiler, so they are ready before any static initialiser.
extern const std::array<float, SineTableSize> SineTable;

// Entry i is atan(i / 128) in binary units, rounded: 0 to 8192 over one octant.
extern const std::array<uint16_t, ArctangentTableSize> ArctangentTable;

inline float AngleSin(BinaryAngle angle)
{
    return SineTable[(angle / 16) & (SineTableSize - 1)];
}

inline float AngleCos(BinaryAngle angle)
{
    return SineTable[(1024 + angle / 16) & (SineTableSize - 1)];
}

// Sine over cosine; 100000 where the cosine entry is exactly 0.
float AngleTan(BinaryAngle angle);

// The binary angle of (x, y) with x as the sine and y as the cosine: 0 for +y,
// 16384 for +x, 32768 for -y, 49152 for -x. The zero vector (and a vector
// with a NaN component) gives 0.
BinaryAngle VectorToAngle(float x, float y);

} // namespace Pelvane
