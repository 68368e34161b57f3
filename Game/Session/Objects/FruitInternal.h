// Helpers the fruit's object and slicing code share: the random draws of
// the wave manager's and the game's generators, the fruit's sounds,
// quaternion products and particle effects.
#pragma once

#include "Core/Math/Quaternion.h"
#include "Core/Math/Vector3.h"

#include <cstdint>

struct ParticleEffectInstance;

namespace FruitInternal
{

// A random fraction from a generator's high word: (high x 0x7FFFF >> 32) /
// 524287.
float Fraction(uint32_t high);
float WaveFraction();
float GameFraction();
// An integer below n from the game generator.
uint32_t GameBelow(uint32_t n);
// Plays a sound through the game's sound pool (when there is one) and
// traces its name.
void PlaySound(const char* name, float weight, float volume);
// The Hamilton product a x b.
Pelvane::Quaternion Multiply(const Pelvane::Quaternion& a, const Pelvane::Quaternion& b);
// The rotation by a binary angle (wrapped to a turn) about a unit axis.
Pelvane::Quaternion Rotation(const Pelvane::Vector3& axis, uint32_t angle);
// Degrees to a binary angle at 182 units a degree, wrapped to a turn.
uint32_t DegreesToAngle(float degrees);
// Starts an effect the particle system knows into *handle (which may be
// null); null when it does not know it.
ParticleEffectInstance* SpawnEffect(uint32_t hash, ParticleEffectInstance** handle, bool mirrorable);

} // namespace FruitInternal
