/*
 * Pins down the small numeric, colour and text helpers of the UI, with most weight on their edges:
 * strict or inclusive limits, NaN and infinity, saturation, rounding and null text. Each test
 * calls free functions with literal arguments and keeps no state between calls, so the tests can
 * run in any order. Exact comparison is used where the answer must be exact, and a tolerance where
 * float rounding may show.
 */
#include "UI/Values/UIFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace KestUI;

namespace
{

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST(UIFunctionsTest, ComparisonsAndTheirStrictEdges)
{
    EXPECT_TRUE(FloatNearlyEqual(1.0f, 1.05f, 0.1f));
    // The difference, 0.5, is exact in binary, so it equals the tolerance with no rounding to blur
    // the edge.
    EXPECT_FALSE(FloatNearlyEqual(1.0f, 1.5f, 0.5f)) << "the tolerance is strict";
    EXPECT_FALSE(FloatNearlyEqual(kNaN, kNaN, 1.0f));
    EXPECT_FALSE(FloatNearlyEqual(kInf, kInf, 1.0f)) << "inf - inf is NaN";
    EXPECT_TRUE(FloatNearlyZero(-0.05f, 0.1f));
    EXPECT_FALSE(FloatNearlyZero(kNaN, 1.0f));

    EXPECT_TRUE(Vector2NearlyEqual({1, 2}, {1.01f, 1.99f}, 0.1f));
    // One axis out by 0.5 is enough to fail, although the other matches exactly.
    EXPECT_FALSE(Vector2NearlyEqual({1, 2}, {1, 2.5f}, 0.1f));
    EXPECT_TRUE(Vector3NearlyEqual({1, 2, 3}, {1, 2, 3.01f}, 0.1f));
    EXPECT_FALSE(Vector3NearlyEqual({1, 2, 3}, {1, 2, kNaN}, 0.1f));
    EXPECT_TRUE(RectNearlyEqual({0, 0, 10, 10}, {0.01f, 0, 10, 10.01f}, 0.1f));
    EXPECT_FALSE(RectNearlyEqual({0, 0, 10, 10}, {0, 1, 10, 10}, 0.1f));
    EXPECT_TRUE(ComponentsNearlyEqual({2, 2.01f, 2.02f}, 0.1f));
    EXPECT_FALSE(ComponentsNearlyEqual({2, 2, 3}, 0.1f));

    // Equal values answer 1, so 1 means "not less" and -1 means "less". 0 is kept for a NaN on
    // either side and must not be read as equality.
    const struct
    {
        float a, b;
        int result;
    } compares[] = {{2, 2, 1}, {3, 2, 1}, {1, 2, -1}, {kNaN, 1, 0}, {1, kNaN, 0}};
    for (const auto& c : compares)
        EXPECT_EQ(CompareFloat(c.a, c.b), c.result) << c.a << " " << c.b;

    // These answers fit a test of a - b >= tolerance: 1.0 - 1.0 falls short and gives -1, while
    // 1.5 - 1.0 just reaches 0.5 and gives 1. Equal inputs therefore count as below.
    EXPECT_EQ(CompareWithTolerance(1.0f, 1.0f, 0.00001f), -1) << "no equal answer";
    EXPECT_EQ(CompareWithTolerance(2.0f, 1.0f, 0.5f), 1);
    EXPECT_EQ(CompareWithTolerance(1.5f, 1.0f, 0.5f), 1);
    EXPECT_EQ(CompareWithTolerance(kNaN, 1.0f, 0.5f), 0);
}

TEST(UIFunctionsTest, RangesAndNaN)
{
    EXPECT_EQ(ClampFloat(5, 0, 10), 5);
    EXPECT_EQ(ClampFloat(-1, 0, 10), 0);
    EXPECT_EQ(ClampFloat(11, 0, 10), 10);
    // A NaN comes out as the upper bound, so a caller gets a number within the range and not a
    // NaN.
    EXPECT_EQ(ClampFloat(kNaN, 0, 10), 10);

    EXPECT_EQ(Min4(3, 1, 4, 2), 1);
    EXPECT_EQ(Max4(3, 1, 4, 2), 4);
    // The result depends on argument order, because a comparison with NaN is false: a later NaN
    // cannot replace the value held so far, and a first one cannot be replaced.
    EXPECT_EQ(Min4(3, kNaN, 1, 2), 1) << "a later NaN is skipped";
    EXPECT_EQ(Max4(3, 1, kNaN, 2), 3);
    EXPECT_TRUE(std::isnan(Min4(kNaN, 1, 2, 3))) << "a first NaN sticks";
    EXPECT_TRUE(std::isnan(Max4(kNaN, 1, 2, 3)));

    // An undefined side is ignored in favour of the other, for the minimum as well as the maximum,
    // and the answer is undefined only when both are. 0 and 0xFFFFFFFE are ordinary values and
    // take part in the comparison.
    const struct
    {
        uint32_t a, b, min, max;
    } defined[] = {
        {kUndefinedU32, 5, 5, 5},
        {3, 5, 3, 5},
        {5, kUndefinedU32, 5, 5},
        {kUndefinedU32, kUndefinedU32, kUndefinedU32, kUndefinedU32},
        {0, 0xFFFFFFFEu, 0, 0xFFFFFFFEu},
    };
    for (const auto& c : defined)
    {
        EXPECT_EQ(MinDefined(c.a, c.b), c.min) << c.a << " " << c.b;
        EXPECT_EQ(MaxDefined(c.a, c.b), c.max) << c.a << " " << c.b;
    }
}

TEST(UIFunctionsTest, ModuloKeepsTheSignOfTheDividendForIntsAndOfTheDivisorForFloats)
{
    // The last row matters because the quotient of the lowest int32 and -1 does not fit in 32
    // bits, which makes the plain % operator undefined there. A zero divisor is likewise answered
    // with 0.
    const struct
    {
        int32_t a, b, result;
    } ints[] = {
        {-1, 3, -1}, {7, 3, 1}, {7, -3, 1}, {-7, 3, -1}, {0, 5, 0},
        {5, 0, 0},   // no division by zero
        {std::numeric_limits<int32_t>::min(), -1, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(IntModulo(c.a, c.b), c.result) << c.a << " mod " << c.b;

    // The quotient is rounded down: -1 / 3 gives -1, and -1 - (-1 * 3) = 2. With a divisor of -3,
    // 1 - (-1 * -3) = -2.
    EXPECT_NEAR(FloatModulo(-1.0f, 3.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(FloatModulo(7.5f, 2.0f), 1.5f, 1e-6f);
    EXPECT_NEAR(FloatModulo(1.0f, -3.0f), -2.0f, 1e-6f);
}

TEST(UIFunctionsTest, TimeConversionAndRounding)
{
    // Rounds to the nearest millisecond, so 1.5 ms gives 2 and 1.4 ms gives 1. Negative times and
    // NaN give 0, and a time too long for 32 bits holds at the maximum instead of wrapping.
    const struct
    {
        float seconds;
        uint32_t milliseconds;
    } times[] = {
        {0.0015f, 2}, {0.0014f, 1}, {1.0f, 1000}, {-0.5f, 0}, {kNaN, 0}, {kInf, 0xFFFFFFFFu}, {1e10f, 0xFFFFFFFFu},
    };
    for (const auto& c : times)
        EXPECT_EQ(SecondsToMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    EXPECT_FLOAT_EQ(MillisecondsToSeconds(1500), 1.5f);

    // Halves go away from zero on both sides. 1e20 must come back unchanged, which a detour
    // through a 32- or 64-bit integer would not manage.
    const struct
    {
        float x, rounded;
    } rounds[] = {{-2.5f, -3}, {2.5f, 3}, {-0.4f, 0}, {0.4f, 0}, {1.6f, 2}, {-1.6f, -2}, {1e20f, 1e20f}};
    for (const auto& c : rounds)
        EXPECT_EQ(RoundToNearest(c.x), c.rounded) << c.x;
}

TEST(UIFunctionsTest, ApproachStepsPerSixtiethOfASecond)
{
    // Each sixtieth of a second covers half of what is left: 0 to 5, then 5 to 7.5.
    EXPECT_NEAR(ApproachPerFrame(0, 10, 0.5f, 1.0f / 30.0f), 7.5f, 1e-4f) << "two steps";
    EXPECT_EQ(ApproachPerFrame(0, 10, 0.5f, 1.0f / 60.0f), 5.0f);
    EXPECT_EQ(ApproachPerFrame(0, 10, 0.5f, 1.0f / 60.0f + 0.00005f), 5.0f) << "within 0.0001 of a step";
    // A part step scales the blend factor linearly: half a step at 0.5 blends by 0.25, giving 2.5.
    // After a whole step to 5, the same quarter of the remaining 5 adds 1.25, hence 6.25 below.
    EXPECT_NEAR(ApproachPerFrame(0, 10, 0.5f, 1.0f / 120.0f), 2.5f, 1e-4f) << "half a step";
    EXPECT_NEAR(ApproachPerFrame(0, 10, 0.5f, 1.5f / 60.0f), 6.25f, 1e-4f) << "a step and a half";
    EXPECT_NEAR(ApproachPerFrame(0, 8, 0.5f, 10.0f), 8.0f, 1e-5f) << "settles on the target";
    EXPECT_EQ(ApproachPerFrame(4, 10, 0.0f, 100.0f), 4.0f);

    // No time, negative time, NaN and infinity leave the value unchanged;
    // so does a time too large to count down a step at a time.
    for (float dt : {0.0f, -1.0f, kNaN, kInf, -kInf, 1e12f})
        EXPECT_EQ(ApproachPerFrame(3, 10, 0.5f, dt), 3.0f) << dt;
}

TEST(UIFunctionsTest, ColourApproachRoundsEachChannelAndHoldsItsRange)
{
    Pelvane::Colour out{};
    // Halves round up: 127.5 becomes 128 and 25.5 becomes 26, while 50 is already whole.
    LerpColourPerFrame(out, Pelvane::Colour{0, 0, 0, 0}, Pelvane::Colour{255, 100, 51, 255}, 0.5f, 1.0f / 60.0f);
    EXPECT_EQ(out, (Pelvane::Colour{128, 50, 26, 128}));

    LerpColourPerFrame(out, Pelvane::Colour{0, 0, 0, 0}, Pelvane::Colour{255, 255, 255, 255}, 0.0f, 1.0f / 60.0f);
    EXPECT_EQ(out, (Pelvane::Colour{0, 0, 0, 0}));
    // A factor of 3 overshoots: blue reaches 10 + 3 * 245 = 745 and green 200 - 3 * 200 = -400.
    // Without the limits both would wrap when stored in a byte.
    LerpColourPerFrame(out, Pelvane::Colour{10, 200, 0, 0}, Pelvane::Colour{255, 0, 0, 0}, 3.0f, 1.0f / 60.0f);
    EXPECT_EQ(out.b, 255) << "overshoot holds at 255";
    EXPECT_EQ(out.g, 0) << "undershoot holds at 0";
}

TEST(UIFunctionsTest, VertexColourIsUnpackedAsRedGreenBlueAlpha)
{
    // The top byte of the packed value is alpha, then red, green and blue. The vertex holds them
    // as floats still on the 0 to 255 scale, so 0x80 becomes 128 and not 0.5.
    const Pelvane::MeshVertex v = MakeUIVertex(1, 2, 3, 0.25f, 0.75f, 0, 0, 1, Pelvane::Colour::FromPacked(0x80102030u));
    EXPECT_EQ(v.position[0], 1);
    EXPECT_EQ(v.position[1], 2);
    EXPECT_EQ(v.position[2], 3);
    EXPECT_EQ(v.uv[0], 0.25f);
    EXPECT_EQ(v.uv[1], 0.75f);
    EXPECT_EQ(v.normal[2], 1);
    EXPECT_EQ(v.colour[0], 16.0f);
    EXPECT_EQ(v.colour[1], 32.0f);
    EXPECT_EQ(v.colour[2], 48.0f);
    EXPECT_EQ(v.colour[3], 128.0f);
}

TEST(UIFunctionsTest, PathCharacters)
{
    for (char c : std::string(".:@^"))
        EXPECT_TRUE(IsPathSeparator(c)) << c;
    for (char c : std::string("/a \\_"))
        EXPECT_FALSE(IsPathSeparator(c)) << c;
    EXPECT_FALSE(IsPathSeparator('\0'));

    const char* text = "a..b";
    // From index 1 both dots are passed, ending at the b. A start that is not on a dot stays where
    // it is.
    EXPECT_EQ(SkipDotsFrom(text, 1), text + 3);
    EXPECT_EQ(SkipDotsFrom(text, 0), text);
    EXPECT_STREQ(SkipDotsFrom(text, 4), "");
    // Index 5 lies beyond the terminator at index 4, so the answer must be an empty string and not
    // a pointer outside the text.
    EXPECT_STREQ(SkipDotsFrom(text, 5), "");
    EXPECT_STREQ(SkipDotsFrom("...", 0), "");
    EXPECT_STREQ(SkipDotsFrom(nullptr, 0), "");
}
