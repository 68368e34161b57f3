#include "Core/Math/BinaryAngle.h"

#include <cmath>
#include <numbers>

namespace Pelvane
{

namespace
{

// The tables are built at compile time so that they are ready before any
// static initialiser runs. The standard maths functions are not constexpr
// everywhere, so these series stand in; in double precision they agree with
// the library to well below a float's last bit.
constexpr double kPi = std::numbers::pi;

constexpr double SeriesSin(double x)
{
    // Reduce to [-pi, pi], where 20 terms of the Taylor series are exact
    // to double precision.
    while (x > kPi)
        x -= 2.0 * kPi;
    while (x < -kPi)
        x += 2.0 * kPi;
    double term = x;
    double sum = x;
    for (int n = 1; n < 20; ++n)
    {
        term *= -x * x / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

constexpr double SeriesSqrt(double x)
{
    if (x <= 0.0)
        return 0.0;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 64; ++i)
        r = 0.5 * (r + x / r);
    return r;
}

// For 0 <= x <= 1: one halving of the angle brings x below tan(pi/8), where
// the series converges quickly.
constexpr double SeriesAtan(double x)
{
    const double half = x / (1.0 + SeriesSqrt(1.0 + x * x));
    double power = half;
    double sum = 0.0;
    for (int n = 0; n < 40; ++n)
    {
        sum += (n % 2 == 0 ? power : -power) / (2.0 * n + 1.0);
        power *= half * half;
    }
    return 2.0 * sum;
}

constexpr std::array<float, SineTableSize> BuildSineTable()
{
    std::array<float, SineTableSize> table{};
    for (int i = 0; i < SineTableSize; ++i)
        table[i] = static_cast<float>(SeriesSin(i * 6.28318 / SineTableSize));
    return table;
}

constexpr std::array<uint16_t, ArctangentTableSize> BuildArctangentTable()
{
    std::array<uint16_t, ArctangentTableSize> table{};
    for (int i = 0; i < ArctangentTableSize; ++i)
    {
        double units = SeriesAtan(i / 128.0) * FullTurn / (2.0 * kPi);
        table[i] = static_cast<uint16_t>(units + 0.5);
    }
    return table;
}

} // namespace

constexpr std::array<float, SineTableSize> SineTable = BuildSineTable();
constexpr std::array<uint16_t, ArctangentTableSize> ArctangentTable = BuildArctangentTable();

float AngleTan(BinaryAngle angle)
{
    float cosine = AngleCos(angle);
    if (cosine == 0.0f)
        return 100000.0f;
    return AngleSin(angle) / cosine;
}

BinaryAngle VectorToAngle(float x, float y)
{
    // The axes and diagonals are exact; everything else goes through the
    // octant's arctangent entry, truncated rather than interpolated.
    if (std::isnan(x) || std::isnan(y))
        return 0;
    if (x == 0.0f)
        return y < 0.0f ? HalfTurn : 0;
    if (y == 0.0f)
        return x > 0.0f ? QuarterTurn : 3 * QuarterTurn;
    if (x == y)
        return x > 0.0f ? 8192 : 40960;
    if (x == -y)
        return x > 0.0f ? 24576 : 57344;

    float ax = std::fabs(x);
    float ay = std::fabs(y);
    float ratio = ax < ay ? ax / ay : ay / ax;
    // NaN is gone and equal magnitudes took the diagonals, so 0 <= ratio <= 1
    // (1 only if a quotient rounds up) and the index stays within 0..128.
    BinaryAngle t = ArctangentTable[static_cast<int>(ratio * 128.0f)];

    BinaryAngle result;
    if (x > 0.0f)
    {
        if (y > 0.0f)
            result = y > x ? t : QuarterTurn - t;
        else
            result = -y < x ? QuarterTurn + t : HalfTurn - t;
    }
    else
    {
        if (y < 0.0f)
            result = ay > ax ? HalfTurn + t : 3 * QuarterTurn - t;
        else
            result = y < -x ? 3 * QuarterTurn + t : FullTurn - t;
    }
    return result & (FullTurn - 1);
}

} // namespace Pelvane
