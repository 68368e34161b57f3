#include "Core/Math/MathHelpers.h"
#include "Core/Math/Matrix3.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/Quaternion.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pelvane;

namespace
{
void ExpectQuaternion(const Quaternion& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-5f);
    EXPECT_NEAR(q.y, y, 1e-5f);
    EXPECT_NEAR(q.z, z, 1e-5f);
    EXPECT_NEAR(q.w, w, 1e-5f);
}

// Not the identity and not symmetric, so transposed indices show.
Matrix4 Sample(float base)
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = base + i * 0.5f - (i % 3);
    return m;
}
} // namespace

TEST(Quaternion, FromAxisAngleUsesTheHalfAngle)
{
    Quaternion q;
    Quaternion::FromAxisAngle(q, 0, 0, 1, 16384); // a quarter turn about z
    ExpectQuaternion(q, 0, 0, AngleSin(8192), AngleCos(8192));
    Quaternion::FromAxisAngle(q, 1, 0, 0, 0);
    ExpectQuaternion(q, 0, 0, 0, 1);
}

TEST(Quaternion, OnlyAZeroLengthQuaternionBecomesTheIdentity)
{
    // Angle 98304 puts the half angle on the table's exact-zero cosine: with a
    // real axis this is a genuine half-turn and must survive with w = 0.
    Quaternion q;
    Quaternion::FromAxisAngle(q, 0, 1, 0, 98304);
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_EQ(q.y, -1.0f);
    // With no axis there is nothing to rotate about.
    Quaternion::FromAxisAngle(q, 0, 0, 0, 98304);
    ExpectQuaternion(q, 0, 0, 0, 1);

    Quaternion halfTurn{0, 0, 2, 0};
    halfTurn.Normalise();
    ExpectQuaternion(halfTurn, 0, 0, 1, 0);

    Quaternion general{1, 2, 2, 4};
    general.Normalise();
    ExpectQuaternion(general, 0.2f, 0.4f, 0.4f, 0.8f);

    Quaternion zero{0, 0, 0, 0};
    zero.Normalise();
    ExpectQuaternion(zero, 0, 0, 0, 1);
    Quaternion infinite{INFINITY, 0, 0, 1};
    infinite.Normalise();
    ExpectQuaternion(infinite, 0, 0, 0, 1);
}

TEST(Matrix, FromQuaternionGeneralAndUnitForms)
{
    const float h = std::sqrt(0.5f);
    Quaternion quarterZ{0, 0, h, h};
    Matrix3 m3;
    Matrix3::FromQuaternion(m3, quarterZ);
    const float expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m3.m[i], expected[i], 1e-6f) << i;

    // For a unit quaternion the two forms agree...
    Quaternion unit{0.2f, 0.4f, 0.4f, 0.8f};
    Matrix4 m4;
    Matrix3::FromQuaternion(m3, unit);
    Matrix4::FromQuaternion(m4, unit);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m4.At(i, j), m3.At(i, j), 1e-6f) << i << "," << j;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m4.At(i, 3), 0.0f);
        EXPECT_EQ(m4.At(3, i), 0.0f);
    }
    EXPECT_EQ(m4.At(3, 3), 1.0f);

    // ...and differ for a scaled one: the general diagonal carries the scale.
    Quaternion doubled{0, 0, 0, 2};
    Matrix3::FromQuaternion(m3, doubled);
    Matrix4::FromQuaternion(m4, doubled);
    EXPECT_EQ(m3.At(0, 0), 4.0f);
    EXPECT_EQ(m4.At(0, 0), 1.0f);
}

TEST(Matrix, SetRotationFromQuaternionKeepsTheFourthRowAndColumn)
{
    // The general (unnormalised) form, as Matrix3's, into the 3 x 3 block
    // only: a translation and the last column survive.
    Matrix4 m = Sample(2);
    const Matrix4 before = m;
    const Quaternion scaled{0.4f, 0.8f, 0.8f, 1.6f};
    Matrix4::SetRotationFromQuaternion(m, scaled);
    Matrix3 m3;
    Matrix3::FromQuaternion(m3, scaled);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.At(i, j), m3.At(i, j), 1e-5f) << i << "," << j;
        EXPECT_EQ(m.At(i, 3), before.At(i, 3));
        EXPECT_EQ(m.At(3, i), before.At(3, i));
    }
    EXPECT_EQ(m.At(3, 3), before.At(3, 3));
}

TEST(Matrix, MultiplyIsRowByColumnAndMayWriteOverAnInput)
{
    Matrix4 a = Sample(1), b = Sample(-3);
    Matrix4 separate;
    Matrix4::Multiply(a, b, separate);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.At(i, k) * b.At(k, j);
            EXPECT_FLOAT_EQ(separate.At(i, j), sum);
        }

    Matrix4 intoA = a;
    Matrix4::Multiply(intoA, b, intoA);
    Matrix4 intoB = b;
    Matrix4::Multiply(a, intoB, intoB);
    Matrix4 square = a, squareSeparate;
    Matrix4::Multiply(a, a, squareSeparate);
    Matrix4::Multiply(square, square, square);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(intoA.m[i], separate.m[i]) << i;
        EXPECT_EQ(intoB.m[i], separate.m[i]) << i;
        EXPECT_EQ(square.m[i], squareSeparate.m[i]) << i;
    }
}

TEST(Matrix, RowVectorsTranslateThenRotate)
{
    // Translation lives in elements 12-14; with row vectors, translate x rotate
    // applies the translation first.
    Matrix4 translate = Matrix4::Identity();
    translate.m[12] = 1;
    translate.m[13] = 2;
    translate.m[14] = 3;
    Matrix4 rotate = Matrix4::Identity();
    Matrix4::RotateZ(rotate, 1, 0); // a quarter turn: +x turns to +y
    EXPECT_EQ(rotate.At(0, 0), 0.0f);
    EXPECT_EQ(rotate.At(0, 1), 1.0f);
    EXPECT_EQ(rotate.At(1, 0), -1.0f);
    EXPECT_EQ(rotate.At(1, 1), 0.0f);

    Matrix4 both;
    Matrix4::Multiply(translate, rotate, both);
    EXPECT_EQ(both.m[12], -2.0f);
    EXPECT_EQ(both.m[13], 1.0f);
    EXPECT_EQ(both.m[14], 3.0f);

    // RotateZ on a full matrix equals multiplying by the rotation on the right.
    Matrix4 m = Sample(2), viaMultiply;
    Matrix4::Multiply(m, rotate, viaMultiply);
    Matrix4::RotateZ(m, 1, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m.m[i], viaMultiply.m[i]) << i;
}

TEST(MathHelpers, GcdSqrtAndAspectRatio)
{
    struct Case
    {
        uint32_t a, b, expected;
    };
    for (Case c : {Case{0, 0, 0}, Case{12, 18, 6}, Case{18, 12, 6}, Case{7, 0, 7}, Case{0, 7, 7},
                   Case{17, 5, 1}, Case{0xFFFFFFFF, 0x55555555, 0x55555555}})
        EXPECT_EQ(Gcd(c.a, c.b), c.expected) << c.a << ", " << c.b;

    EXPECT_EQ(SqrtF(2.25f), 1.5f);

    SetAspectRatio(1920, 1080);
    EXPECT_FLOAT_EQ(GetAspectRatio(), 1920.0f / 1080.0f);
    {
        PelvaneTest::LogCapture quiet;
        SetAspectRatio(640, 0); // refused: the ratio stays usable
    }
    EXPECT_FLOAT_EQ(GetAspectRatio(), 1920.0f / 1080.0f);
}

TEST(MathHelpers, PlaneSide)
{
    float distance = 0;
    EXPECT_TRUE(PlaneSide(Vector3{5, 4, 0}, Vector3{0, 1, 0}, Vector3{0, 1, 0}, distance));
    EXPECT_EQ(distance, 3.0f);
    EXPECT_FALSE(PlaneSide(Vector3{5, -1, 0}, Vector3{0, 1, 0}, Vector3{0, 1, 0}, distance));
    EXPECT_EQ(distance, -2.0f);
    EXPECT_FALSE(PlaneSide(Vector3{9, 1, 9}, Vector3{0, 1, 0}, Vector3{0, 1, 0}, distance));
    EXPECT_EQ(distance, 0.0f);
}

TEST(MathHelpers, ClosestPointOnLine2D)
{
    Vector3 out{0, 0, 7};
    ClosestPointOnLine2D(Vector3{0, 2, 0}, Vector3{5, 2, 0}, Vector3{3, 9, 0}, out);
    EXPECT_EQ(out.x, 3.0f);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.z, 7.0f); // left alone on a horizontal line

    ClosestPointOnLine2D(Vector3{4, 0, 0}, Vector3{4, 1, 0}, Vector3{-3, 6, 0}, out);
    EXPECT_EQ(out.x, 4.0f);
    EXPECT_EQ(out.y, 6.0f);
    EXPECT_EQ(out.z, 7.0f);

    ClosestPointOnLine2D(Vector3{0, 0, 0}, Vector3{1, 1, 0}, Vector3{2, 0, 5}, out);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.z, 0.0f);

    // Slope 1/2 through (1, 1): (2, 4) lies on the perpendicular at (3, 2).
    ClosestPointOnLine2D(Vector3{1, 1, 0}, Vector3{3, 2, 0}, Vector3{2, 4, 0}, out);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
}
