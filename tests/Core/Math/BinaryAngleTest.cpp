#include "Core/Math/BinaryAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace Pelvane;

TEST(BinaryAngle, TablesMatchTheirDefinitions)
{
    for (int i = 0; i < SineTableSize; ++i)
        ASSERT_EQ(SineTable[i], static_cast<float>(std::sin(i * 6.28318 / 4096))) << "entry " << i;
    for (int i = 0; i < ArctangentTableSize; ++i)
        ASSERT_EQ(ArctangentTable[i], std::lround(std::atan(i / 128.0) * 65536 / (2 * std::numbers::pi))) << "entry " << i;
    EXPECT_EQ(ArctangentTable[0], 0);
    EXPECT_EQ(ArctangentTable[128], 8192);
}

TEST(BinaryAngle, SineCosineAndTangentAtTheQuarters)
{
    EXPECT_EQ(AngleSin(0), 0.0f);
    EXPECT_EQ(AngleSin(16384), 1.0f);
    EXPECT_EQ(AngleSin(49152), -1.0f);
    EXPECT_EQ(AngleCos(0), 1.0f);
    // 2 pi is taken as 6.28318, so the half-turn entry is not quite 0...
    EXPECT_NE(AngleCos(16384), 0.0f);
    EXPECT_NEAR(AngleCos(16384), 2.65e-6f, 0.01e-6f);
    // ...but three quarters lands on entry 0, which is.
    EXPECT_EQ(AngleCos(49152), 0.0f);
    EXPECT_EQ(AngleTan(49152), 100000.0f);
    EXPECT_NEAR(AngleTan(8192), 1.0f, 1e-5f);
    // Within one table step the entry is the same: no interpolation.
    EXPECT_EQ(AngleSin(16384 + 15), 1.0f);
}

TEST(BinaryAngle, AnglesOfATurnOrMoreWrap)
{
    for (BinaryAngle a : {0u, 100u, 16384u, 40000u, 65535u})
    {
        EXPECT_EQ(AngleSin(a + 65536), AngleSin(a)) << a;
        EXPECT_EQ(AngleSin(a + 3 * 65536), AngleSin(a)) << a;
        EXPECT_EQ(AngleCos(a + 65536), AngleCos(a)) << a;
        EXPECT_EQ(AngleTan(a + 65536), AngleTan(a)) << a;
    }
    // A negative angle passed through the unsigned type wraps too.
    EXPECT_EQ(AngleSin(static_cast<BinaryAngle>(-16384)), -1.0f);
}

TEST(BinaryAngle, VectorToAngleAxesDiagonalsAndOctants)
{
    struct Case
    {
        float x, y;
        BinaryAngle expected;
    };
    // atan(0.5) is entry 64 = 4836, so (1, 2) and its mirrors land on
    // 4836 away from an axis in each octant.
    const Case cases[] = {
        {0, 0, 0}, {0, 5, 0}, {0, -5, 32768}, {5, 0, 16384}, {-5, 0, 49152},
        {1, 1, 8192}, {1, -1, 24576}, {-1, -1, 40960}, {-1, 1, 57344},
        {1, 2, 4836}, {2, 1, 11548}, {2, -1, 21220}, {1, -2, 27932},
        {-1, -2, 37604}, {-2, -1, 44316}, {-2, 1, 53988}, {-1, 2, 60700},
        // A tiny x just right of +y is entry 0 of the last octant: 65536 wraps to 0.
        {-1e-6f, 1, 0}, {1e-6f, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VectorToAngle(c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
}

TEST(BinaryAngle, VectorToAngleFollowsTheTrueAngleAllRoundTheTurn)
{
    // The arctangent step is 1/128 of an octant's ratio, at most ~82 units.
    for (int degrees = 0; degrees < 360; degrees += 7)
    {
        double radians = degrees * std::numbers::pi / 180;
        float x = static_cast<float>(std::sin(radians) * 3);
        float y = static_cast<float>(std::cos(radians) * 3);
        double expected = degrees * 65536.0 / 360;
        double got = VectorToAngle(x, y);
        double error = std::fabs(got - expected);
        error = std::min(error, 65536 - error);
        EXPECT_LE(error, 82) << degrees << " degrees gave " << got;
    }
}

TEST(BinaryAngle, VectorToAngleOfNonNumbersIsDefined)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(VectorToAngle(nan, 1), 0u);
    EXPECT_EQ(VectorToAngle(1, nan), 0u);
    EXPECT_EQ(VectorToAngle(nan, 0), 0u);
    EXPECT_EQ(VectorToAngle(inf, 1), 16384u);
    EXPECT_EQ(VectorToAngle(inf, inf), 8192u);
}
