/*
 * Checks the in-place axis rotations against a full matrix product, and the length and direction
 * that normalising a vector gives.
 */
#include "Core/Math/Matrix4.h"
#include "Core/Math/Vector2.h"

#include <gtest/gtest.h>

using namespace Pelvane;

namespace
{

// Not the identity and not symmetric, so transposed indices show.
Matrix4 Sample()
{
    Matrix4 m;
    // Gives 1.0 at index 1 but 2.5 at index 4, for example, so a swapped row and column changes
    // the result.
    for (int i = 0; i < 16; ++i)
        m.m[i] = 1.5f + i * 0.5f - (i % 3);
    return m;
}

} // namespace

TEST(Matrix, RotateXAndYEqualMultiplyingByTheRotationOnTheRight)
{
    // 0.36 + 0.64 = 1, so the pair is the sine and cosine of a real angle.
    const float s = 0.6f;
    const float c = 0.8f;
    struct Case
    {
        const char* axis;
        void (*rotate)(Matrix4&, float, float);
        Matrix4 rotation;
    };
    const Case cases[] = {
        {"x", &Matrix4::RotateX, Matrix4{{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}}},
        {"y", &Matrix4::RotateY, Matrix4{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}}},
    };
    for (const Case& rotation : cases)
    {
        SCOPED_TRACE(rotation.axis);
        Matrix4 m = Sample();
        Matrix4 expected;
        // Must come before rotate, which overwrites m in place.
        Matrix4::Multiply(m, rotation.rotation, expected);
        rotation.rotate(m, s, c);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m.m[i], expected.m[i]) << i;
    }
    // A quarter turn about x takes +y to +z; about y, +z to +x.
    Matrix4 quarter = Matrix4::Identity();
    Matrix4::RotateX(quarter, 1, 0);
    EXPECT_EQ(quarter.At(1, 2), 1.0f);
    quarter = Matrix4::Identity();
    Matrix4::RotateY(quarter, 1, 0);
    EXPECT_EQ(quarter.At(2, 0), 1.0f);
}

TEST(Vector2, NormaliseReturnsTheOldLength)
{
    struct Case
    {
        Vector2 in;
        float length;
        Vector2 out;
    };
    const Case cases[] = {
        {{3, 4}, 5, {0.6f, 0.8f}},
        {{0, 0}, 0, {0, 0}},
        {{0, -2}, 2, {0, -1}},
        {{1e-25f, 0}, 1e-25f, {1, 0}}, // the square underflows: measured again scaled up
    };
    for (const Case& c : cases)
    {
        Vector2 v = c.in;
        // Divides by the expected length to make the tolerance relative; an absolute 1e-5 would
        // accept 0 for the 1e-25 case. The zero vector divides by 1 instead and must return 0.
        EXPECT_NEAR(Vector2::Normalise(v) / (c.length != 0 ? c.length : 1), c.length != 0 ? 1.0f : 0.0f, 1e-5f)
            << c.in.x << ", " << c.in.y;
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
    }
}
