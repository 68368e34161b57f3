// Smooth 2D value noise from a seed, and its sum over octaves (each twice the
// frequency and half the weight of the one before). The lattice values come
// from the engine's RandomGenerator, so the same seed gives the same picture
// on every machine.
#pragma once

#include <cstdint>

namespace GameData
{

class ValueNoise
{
public:
    explicit ValueNoise(uint32_t seed);

    // 0 to 1, smooth, one lattice cell per unit.
    float At(float x, float y) const;
    // 0 to 1, octaves from 1 on.
    float Fractal(float x, float y, int octaves) const;

private:
    float Lattice(int x, int y) const;

    uint8_t permutation[256];
    float values[256];
};

} // namespace GameData
