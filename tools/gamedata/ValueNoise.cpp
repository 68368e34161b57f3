/*
 * Builds repeatable smooth noise from two seeded 256-entry tables, one of values and one a
 * shuffled permutation. Lattice hashes a grid point through both, At blends the four corners of a
 * cell, and Fractal sums At over octaves. The tables are filled once in the constructor and only
 * read afterwards.
 */
#include "ValueNoise.h"

#include "Core/Math/RandomGenerator.h"

#include <cmath>
#include <utility>

namespace GameData
{

ValueNoise::ValueNoise(uint32_t seed)
{
    Pelvane::RandomGenerator random;
    random.Seed(seed);
    for (int i = 0; i < 256; ++i)
    {
        permutation[i] = uint8_t(i);
        values[i] = float(random.Below(65536)) / 65535.0f;
    }
    // Fisher-Yates shuffle: each slot swaps with itself or a lower one, so every index stays
    // present exactly once. The order of draws is part of the result for a seed.
    for (int i = 255; i > 0; --i)
        std::swap(permutation[i], permutation[random.Below(uint32_t(i) + 1)]);
}

float ValueNoise::Lattice(int x, int y) const
{
    // The masks wrap negative coordinates too (-1 becomes 255), so the pattern repeats every 256
    // cells.
    return values[permutation[(permutation[x & 255] + y) & 255]];
}

float ValueNoise::At(float x, float y) const
{
    // Floor, not a plain cast, keeps the fraction in 0 to 1 below zero: -0.25 gives cell -1 and
    // fraction 0.75.
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    // Quintic fade: the slope is continuous across cell edges too.
    auto fade = [](float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); };
    const float u = fade(x - fx);
    const float v = fade(y - fy);
    const float top = Lattice(ix, iy) + (Lattice(ix + 1, iy) - Lattice(ix, iy)) * u;
    const float bottom = Lattice(ix, iy + 1) + (Lattice(ix + 1, iy + 1) - Lattice(ix, iy + 1)) * u;
    return top + (bottom - top) * v;
}

float ValueNoise::Fractal(float x, float y, int octaves) const
{
    float sum = 0.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        // Each octave is shifted so that the lattice points do not line up.
        sum += weight * At(x + 17.3f * float(i), y - 31.7f * float(i));
        total += weight;
        weight *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    // Dividing by the summed weights keeps the range: three octaves weigh 1 + 0.5 + 0.25 = 1.75.
    // With no octaves this would be 0 / 0.
    return sum / total;
}

} // namespace GameData
