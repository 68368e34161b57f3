/*
 * Exercises building, combining, inverting, decomposing and applying UITransform, which pairs a
 * 4x4 matrix with a kind tag. Inputs come from Built, which fills both, or from OfKind, which sets
 * the tag alone; the tests then compare elements, tags or mapped points. The offset sits in matrix
 * elements 12 to 14, and the images of the x and y axes start at elements 0 and 4. Tag and matrix
 * have to agree, because some operations decide by the tag without reading the elements.
 */
#include "UI/Values/UIPolygon.h"
#include "UI/Values/UITransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using KestUI::UIPolygon;
using KestUI::UIRect;
using KestUI::UITransform;
using KestUI::UITransformKind;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

// Returns by value what Build writes through its output argument, so that table rows can hold
// transforms inline. The rotation is in degrees.
UITransform Built(Vector3 position, float rotation, Vector3 scale)
{
    UITransform t;
    UITransform::Build(t, position, rotation, scale);
    return t;
}

// Changes the tag only and leaves the matrix as default construction made it, so a result that
// differs between two kinds can come from nothing but the tag.
UITransform OfKind(UITransformKind kind)
{
    UITransform t;
    t.kind = kind;
    return t;
}

} // namespace

TEST(UITransformTest, BuildSkipsPartsBelowEpsilonAndTagsTheKind)
{
    // A turn of 0.00009 degrees and a scale off by 0.00005 count as absent, hence Identity. One
    // remaining part gives its own kind; two give General, even when the scale is the same on each
    // axis, as in the last row.
    const struct
    {
        Vector3 position;
        float rotation;
        Vector3 scale;
        UITransformKind kind;
    } cases[] = {
        {{0, 0, 0}, 0.00009f, {1.00005f, 1, 1}, UITransformKind::Identity},
        {{3, 4, 5}, 0, {1, 1, 1}, UITransformKind::Translation},
        {{0, 0, 0}, 90, {1, 1, 1}, UITransformKind::Rotation},
        {{0, 0, 0}, 0, {2, 3, 1}, UITransformKind::Scale},
        {{0, 0, 0}, 90, {2, 3, 1}, UITransformKind::General},
        {{1, 0, 0}, 0, {2, 2, 2}, UITransformKind::General},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Built(c.position, c.rotation, c.scale).kind, c.kind)
            << c.position.x << " " << c.rotation << " " << c.scale.x;

    // A pure offset must leave the first twelve elements exactly at identity, so this compares
    // without a tolerance.
    const UITransform offset = Built({3, 4, 5}, 0, {1, 1, 1});
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(offset.matrix.m[i], Pelvane::Matrix4::Identity().m[i]) << i;

    // At 90 degrees the x axis maps to (0, 1) and the y axis to (-1, 0). The tolerance is needed
    // because 90 degrees in radians has no exact float, so the cosine need not be exactly zero.
    const UITransform quarter = Built({0, 0, 0}, 90, {1, 1, 1});
    EXPECT_NEAR(quarter.matrix.m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(quarter.matrix.m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.matrix.m[4], -1.0f, 1e-6f);
    EXPECT_NEAR(quarter.matrix.m[5], 0.0f, 1e-6f);
    const Vector2 turned = UITransform::TransformPoint2D(quarter, {1, 0});
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    // Scale first, then rotation, then the offset.
    const UITransform all = Built({10, 20, 0}, 90, {2, 1, 1});
    // (1, 0) scales to (2, 0), turns to (0, 2) and moves to (10, 22). Rotating before scaling
    // would give y = 21 instead, since the doubled x axis would then miss the turned point.
    const Vector2 p = UITransform::TransformPoint2D(all, {1, 0});
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 22.0f, 1e-5f);
}

TEST(UITransformTest, MultiplyAppliesTheFirstTransformFirst)
{
    // Moving first takes the origin to (10, 0), which the turn carries to (0, 10). Turning first
    // leaves the origin in place, so only the move shows and the result is (10, 0).
    const UITransform move = Built({10, 0, 0}, 0, {1, 1, 1});
    const UITransform turn = Built({0, 0, 0}, 90, {1, 1, 1});
    UITransform moveThenTurn, turnThenMove;
    UITransform::Multiply(moveThenTurn, move, turn);
    UITransform::Multiply(turnThenMove, turn, move);
    const Vector2 a = UITransform::TransformPoint2D(moveThenTurn, {0, 0});
    const Vector2 b = UITransform::TransformPoint2D(turnThenMove, {0, 0});
    EXPECT_NEAR(a.x, 0.0f, 1e-5f);
    EXPECT_NEAR(a.y, 10.0f, 1e-5f);
    EXPECT_NEAR(b.x, 10.0f, 1e-5f);
    EXPECT_NEAR(b.y, 0.0f, 1e-5f);

    // Two offsets add up, in place too.
    UITransform offsets = Built({1, 2, 3}, 0, {1, 1, 1});
    // The output is also the first operand, so Multiply must not overwrite an element that it
    // still has to read.
    UITransform::Multiply(offsets, offsets, Built({10, 20, 30}, 0, {1, 1, 1}));
    EXPECT_EQ(offsets.kind, UITransformKind::Translation);
    const Vector3 sum = UITransform::TransformPoint(offsets, {0, 0, 0});
    EXPECT_EQ(sum.x, 11.0f);
    EXPECT_EQ(sum.y, 22.0f);
    EXPECT_EQ(sum.z, 33.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(offsets.matrix.m[i], Pelvane::Matrix4::Identity().m[i]) << i;

    // Equal kinds keep their kind, Identity yields the other operand's, and a uniform scale times
    // a plain one widens to Scale. Mixed kinds become General, and so does the cast value 9,
    // although its partner is a plain Scale.
    const struct
    {
        UITransformKind a, b, product;
    } kinds[] = {
        {UITransformKind::Translation, UITransformKind::Translation, UITransformKind::Translation},
        {UITransformKind::Scale, UITransformKind::UniformScale, UITransformKind::Scale},
        {UITransformKind::Translation, UITransformKind::Rotation, UITransformKind::General},
        {UITransformKind::Identity, UITransformKind::Rotation, UITransformKind::Rotation},
        {static_cast<UITransformKind>(9), UITransformKind::Scale, UITransformKind::General},
    };
    for (const auto& k : kinds)
    {
        UITransform out;
        UITransform::Multiply(out, OfKind(k.a), OfKind(k.b));
        EXPECT_EQ(out.kind, k.product) << static_cast<int>(k.a) << " x " << static_cast<int>(k.b);
    }
}

TEST(UITransformTest, InvertUndoesATransformAndRefusesASingularOne)
{
    // Offset, negative turn and uneven scale together, so that a mistake in the order or sign of
    // one part shows up in the product with the inverse.
    const UITransform t = Built({10, -20, 3}, -30, {2, 0.5f, 1});
    UITransform inverse, product;
    ASSERT_TRUE(UITransform::Invert(inverse, t));
    UITransform::Multiply(product, t, inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.matrix.m[i], Pelvane::Matrix4::Identity().m[i], 1e-5f) << i;

    // With input and output the same object, the result must match the one written to a separate
    // object.
    UITransform inPlace = t;
    ASSERT_TRUE(UITransform::Invert(inPlace, inPlace));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(inPlace.matrix.m[i], inverse.matrix.m[i]) << i;

    // Starts as a copy of t, so a call that returned true without writing its output would leave
    // the wrong kind behind.
    UITransform identityCopy = t;
    EXPECT_TRUE(UITransform::Invert(identityCopy, UITransform::GetIdentity()));
    EXPECT_EQ(identityCopy.kind, UITransformKind::Identity);

    EXPECT_FALSE(UITransform::Invert(inverse, Built({0, 0, 0}, 0, {0, 1, 1}))); // zero column
}

// Translations and transforms that stay in their plane take a closed form:
// it must agree with the elimination to rounding, and leave to it, with the
// same outcome, whatever is singular, not finite or not planar.
TEST(UITransformTest, InvertClosedFormsAgreeWithTheElimination)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Checks the tag as well, because the offset rows are meant to enter Invert as translations,
    // the infinite one included.
    auto offset = [](float x, float y, float z) {
        UITransform t = Built({x, y, z}, 0, {1, 1, 1});
        EXPECT_EQ(t.kind, UITransformKind::Translation);
        return t;
    };
    // Works on its own copy and retags it General: after one element is edited, a tag such as
    // Translation would no longer describe the matrix.
    auto changed = [](UITransform t, int element, float value) {
        t.matrix.m[element] = value;
        t.kind = UITransformKind::General;
        return t;
    };
    enum Expect
    {
        Inverted,      // true, equal to rounding
        Singular,      // false, and the same partial result
        AsElimination, // the same outcome and result, whatever it is
    };
    // "x feeds z" and "projective" are invertible but leave the plane, through elements 2 and 3.
    // "zero z scale" looks harmless in x and y, yet the full matrix is singular. The rows that are
    // not finite fix no outcome of their own; they only demand that both routes agree.
    const struct
    {
        const char* name;
        UITransform transform;
        Expect expect;
    } cases[] = {
        {"small offset", offset(0.5f, -0.25f, 0), Inverted},
        {"screen offset", offset(640, -360.5f, 0), Inverted},
        {"offset with depth", offset(-1234.75f, 0.001f, 17), Inverted},
        {"scale", Built({0, 0, 0}, 0, {2, 0.5f, 3}), Inverted},
        {"mirror", Built({0, 0, 0}, 0, {-1, 1, 1}), Inverted},
        {"scale and offset", Built({512, 384, 0}, 0, {1.5f, 1.5f, 1}), Inverted},
        {"rotation", Built({0, 0, 0}, 90, {1, 1, 1}), Inverted},
        {"everything", Built({10, -20, 3}, -30, {2, 0.5f, 1}), Inverted},
        {"tiny rotation", Built({100, 50, 0}, 0.0002f, {1, 1, 1}), Inverted},
        {"shear", changed(offset(-7, 2, 0), 4, 0.5f), Inverted},
        {"x feeds z", changed(Built({3, 4, 0}, 20, {1, 1, 1}), 2, 0.25f), Inverted},
        {"projective", changed(offset(3, 4, 0), 3, 0.01f), Inverted},
        {"zero x scale", Built({0, 0, 0}, 0, {0, 1, 1}), Singular},
        {"zero z scale", Built({5, 5, 0}, 0, {1, 1, 0}), Singular},
        {"zero scale with rotation", Built({5, 5, 0}, 30, {0, 0, 1}), Singular},
        {"infinite translation", offset(inf, 0, 0), AsElimination},
        {"not a number in the offset", changed(offset(1, 2, 0), 13, std::nanf("")), AsElimination},
        {"infinite scale", changed(Built({0, 0, 0}, 0, {2, 2, 1}), 5, inf), AsElimination},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both outputs start from the same default state, so elements that a failed inversion
        // leaves untouched compare equal as well.
        UITransform fast, general;
        const bool fastResult = UITransform::Invert(fast, c.transform);
        const bool generalResult = UITransform::InvertByElimination(general, c.transform);
        EXPECT_EQ(fastResult, generalResult);
        if (c.expect != AsElimination)
        {
            EXPECT_EQ(fastResult, c.expect == Inverted);
        }
        // Invert tags the result General even for a translation or a failed inversion; of the
        // inputs tested, only the identity keeps its own kind.
        EXPECT_EQ(fast.kind, UITransformKind::General);
        for (int i = 0; i < 16; ++i)
        {
            const float a = fast.matrix.m[i], b = general.matrix.m[i];
            if (c.expect == Inverted)
            {
                // The tolerance grows with the element: 640 may differ by 0.00064, while 0.5 may
                // differ by 0.000001.
                EXPECT_NEAR(a, b, 1e-6f * std::max(1.0f, std::fabs(b))) << i;
            }
            else
            {
                // NaN is unequal even to itself, so a pair of NaNs has to be accepted explicitly.
                // No tolerance applies here, since partial results must be the same.
                EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i << ": " << a << " and " << b;
            }
        }
    }
    // The closed form gives a translation back exactly.
    UITransform back;
    ASSERT_TRUE(UITransform::Invert(back, offset(640, -360.5f, 0)));
    EXPECT_EQ(back.matrix.m[12], -640.0f);
    EXPECT_EQ(back.matrix.m[13], 360.5f);
    // Plain negation of a zero offset gives -0, which == treats as equal to 0; only the sign bit
    // tells them apart.
    EXPECT_FALSE(std::signbit(back.matrix.m[14])) << "a zero offset stays a positive zero";
}

TEST(UITransformTest, RotationAndScaleReadBack)
{
    EXPECT_NEAR(UITransform::GetRotationDegrees(Built({0, 0, 0}, -30, {1, 1, 1})), -30.0f, 1e-3f);
    UITransform translation = Built({5, 5, 0}, 0, {1, 1, 1});
    translation.matrix.m[1] = 1; // not read for a pure translation
    // Elements 0 and 1 are now both 1, which read as an angle would give 45 degrees. The
    // Translation tag must decide first and give 0.
    EXPECT_EQ(UITransform::GetRotationDegrees(translation), 0.0f);

    const Vector3 unit = UITransform::GetScale(OfKind(UITransformKind::UniformScale));
    EXPECT_EQ(unit.x, 1.0f);
    // At 45 degrees element 0 holds only about 1.41 of the x scale of 2. The full scale is the
    // length of the whole axis, (1.41, 1.41), so the turn must not leak into the result.
    const Vector3 scale = UITransform::GetScale(Built({1, 2, 0}, 45, {2, 3, 4}));
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-5f);

    UITransform t = Built({7, 8, 0}, 45, {2, 3, 1});
    // SetScale replaces the old scale and does not multiply by it: x becomes 5, not 10. The
    // rotation and the offset must survive.
    UITransform::SetScale(t, {5, 6, 1});
    const Vector3 replaced = UITransform::GetScale(t);
    EXPECT_NEAR(replaced.x, 5.0f, 1e-5f);
    EXPECT_NEAR(replaced.y, 6.0f, 1e-5f);
    EXPECT_NEAR(UITransform::GetRotationDegrees(t), 45.0f, 1e-3f);
    EXPECT_EQ(t.matrix.m[12], 7.0f);
    EXPECT_EQ(t.matrix.m[13], 8.0f);
}

TEST(UITransformTest, RectanglesAndPolygonsGoThroughTheTransform)
{
    // The corner (10, 20) lands on (-20, 10) and (0, 0) stays, so the box spans x from -20 to 0
    // and y from 0 to 10. The extremes have to be found anew after the turn, as left and right now
    // come from the old y values.
    const UIRect bounds =
        UITransform::TransformRectBounds(Built({0, 0, 0}, 90, {1, 1, 1}), UIRect{0, 0, 10, 20});
    EXPECT_NEAR(bounds.left, -20.0f, 1e-5f);
    EXPECT_NEAR(bounds.top, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.right, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.bottom, 10.0f, 1e-5f);

    UIRect rect{0, 0, 1, 1};
    // Union grows its first argument in place: the smaller left and top win, -1 and 0, and the
    // larger right and bottom, 1 and 3.
    UIRect::Union(rect, UIRect{-1, 2, 0.5f, 3});
    EXPECT_EQ(rect, (UIRect{-1, 0, 1, 3}));

    UIPolygon polygon;
    UIPolygon::SetTexturedRect(UIRect{0, 0, 10, 10}, {0, 0}, {1, 1}, polygon);
    ASSERT_TRUE(polygon.ContainsPoint({5, 5}));
    UITransform::TransformPolygon(Built({100, 50, 0}, 0, {1, 1, 1}), polygon, polygon); // in place
    EXPECT_TRUE(polygon.ContainsPoint({105, 55}));
    EXPECT_FALSE(polygon.ContainsPoint({5, 5}));
    // Only positions move; the texture coordinate of vertex 2 keeps the 1 it was given.
    EXPECT_EQ(polygon.GetVertices()[2].uv[0], 1.0f);

    UIPolygon copy;
    // Even the identity has to fill a separate output, which starts out empty here.
    UITransform::TransformPolygon(UITransform::GetIdentity(), polygon, copy);
    EXPECT_EQ(copy.GetBoundingRect(), (UIRect{100, 50, 110, 60}));
}
