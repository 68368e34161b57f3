#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Pelvane;

namespace
{

CollisionSphere Sphere(float x, float y, float z, float radius)
{
    CollisionSphere sphere;
    sphere.position = Vector3{x, y, z};
    sphere.radius = radius;
    return sphere;
}

CollisionSegment Segment(Vector3 a, Vector3 b)
{
    CollisionSegment segment;
    segment.position = a;
    segment.second = b;
    return segment;
}

float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

TEST(CollisionTest, ShapesStartAsBuilt)
{
    CollisionSphere sphere;
    CollisionSegment segment;
    EXPECT_EQ(sphere.GetType(), 1);
    EXPECT_EQ(segment.GetType(), 2);
    EXPECT_EQ(sphere.radius, 1.0f);
    EXPECT_EQ(segment.second.x, 1.0f);
    EXPECT_EQ(sphere.hit, 0);
    EXPECT_EQ(segment.hit, 0);
}

TEST(CollisionTest, SphereAgainstSphere)
{
    Vector3 push{};
    CollisionSphere a = Sphere(0, 0, 0, 1);
    CollisionSphere touching = Sphere(2, 0, 0, 1);
    EXPECT_FALSE(a.Collide(&touching, &push));
    EXPECT_EQ(a.hit, 0);
    EXPECT_EQ(touching.hit, 0);

    CollisionSphere overlapping = Sphere(1.9f, 0, 0, 1);
    ASSERT_TRUE(a.Collide(&overlapping, &push));
    EXPECT_NEAR(Length(push), 0.1f, 1e-5f);
    EXPECT_NEAR(push.x, 0.1f, 1e-5f); // from a's centre toward b's
    EXPECT_EQ(a.hit, 1);
    EXPECT_EQ(overlapping.hit, 1);

    CollisionSphere same = Sphere(0, 0, 0, 0.5f);
    ASSERT_TRUE(CollisionSphere::TestSphere(a, same, &push));
    EXPECT_EQ(push.x, 0.0f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_EQ(push.z, 0.0f);
    EXPECT_TRUE(CollisionSphere::TestSphere(a, overlapping, nullptr));

    CollisionSphere broken = Sphere(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1);
    EXPECT_FALSE(CollisionSphere::TestSphere(a, broken, &push));
}

TEST(CollisionTest, SphereAgainstSegmentTestsTheLineInThePlane)
{
    struct Case
    {
        Vector3 a, b, centre;
        float radius;
        bool hit;
        Vector3 push;
    };
    const Case cases[] = {
        // Beyond the segment's end: the line, not the segment, is tested.
        {{0, 0, 0}, {10, 0, 0}, {20, 0.5f, 0}, 1, true, {0, -0.5f, 0}},
        {{0, 0, 0}, {10, 0, 0}, {5, 1.0f, 0}, 1, false, {}},
        // Vertical, and a segment of one point (taken as horizontal).
        {{3, 0, 0}, {3, 10, 0}, {3.25f, 50, 0}, 1, true, {-0.75f, 0, 0}},
        {{2, 2, 0}, {2, 2, 0}, {7, 2.5f, 0}, 1, true, {0, -0.5f, 0}},
        // Off the plane: the projection has z = 0.
        {{0, 0, 0}, {10, 0, 0}, {5, 0, 2}, 1, false, {}},
        // A diagonal: the foot of (0, 1) on y = x is (0.5, 0.5).
        {{0, 0, 0}, {4, 4, 0}, {0, 1, 0}, 1, true, {0.2071f, -0.2071f, 0}},
        // Nearly horizontal and nearly vertical lines keep their precision.
        {{0, 0, 0}, {1000, 1e-4f, 0}, {500, 0.9f, 0}, 1, true, {0, -0.1f, 0}},
        {{0, 0, 0}, {1e-4f, 1000, 0}, {0.9f, 500, 0}, 1, true, {-0.1f, 0, 0}},
        // NaN is a miss.
        {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1, 0}, {0, 0, 0}, 1, false, {}},
    };
    for (const Case& c : cases)
    {
        CollisionSphere sphere = Sphere(c.centre.x, c.centre.y, c.centre.z, c.radius);
        CollisionSegment segment = Segment(c.a, c.b);
        Vector3 push{9, 9, 9};
        const bool hit = CollisionSphere::TestSegment(sphere, segment, &push);
        EXPECT_EQ(hit, c.hit) << c.centre.x << "," << c.centre.y;
        if (hit && c.hit)
        {
            EXPECT_NEAR(push.x, c.push.x, 1e-3f);
            EXPECT_NEAR(push.y, c.push.y, 1e-3f);
            EXPECT_NEAR(push.z, c.push.z, 1e-3f);
        }
    }
}

TEST(CollisionTest, SegmentCollideDispatchesAndFlagsBothShapes)
{
    CollisionSegment blade = Segment({0, 0, 0}, {10, 0, 0});
    CollisionSphere fruit = Sphere(20, 0.5f, 0, 1);
    Vector3 push{};
    ASSERT_TRUE(blade.Collide(&fruit, &push));
    EXPECT_NEAR(push.y, -0.5f, 1e-6f); // not reversed for the segment
    EXPECT_EQ(blade.hit, 1);
    EXPECT_EQ(fruit.hit, 1);

    CollisionSphere far = Sphere(5, 0, 2, 1);
    CollisionSegment other = Segment({0, 0, 0}, {10, 0, 0});
    EXPECT_FALSE(far.Collide(&other, &push));
    EXPECT_EQ(far.hit, 0);
    EXPECT_EQ(other.hit, 0);
}

TEST(CollisionTest, SegmentAgainstSegment)
{
    struct Case
    {
        Vector3 a0, a1, b0, b1;
        bool hit;
        Vector3 push;
    };
    const Case cases[] = {
        // Crossing at s = 0.25: pushed from a's first point.
        {{0, 0, 0}, {4, 0, 0}, {1, -1, 0}, {1, 1, 0}, true, {1, 0, 0}},
        // Crossing at s = 0.75: pushed from a's second point.
        {{0, 0, 0}, {4, 0, 0}, {3, -1, 0}, {3, 1, 0}, true, {-1, 0, 0}},
        // The exact ends of either segment hit.
        {{0, 0, 0}, {4, 0, 0}, {4, -1, 0}, {4, 1, 0}, true, {0, 0, 0}},
        {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {2, 3, 0}, true, {-2, 0, 0}}, // s = 0.5: from the second point
        // Beyond an end, and skew lines.
        {{0, 0, 0}, {4, 0, 0}, {5, -1, 0}, {5, 1, 0}, false, {}},
        {{0, 0, 0}, {4, 0, 0}, {2, -1, 1}, {2, 1, 1}, false, {}},
        // On one line: a hit exactly when a's first point lies on b.
        {{1, 0, 0}, {5, 0, 0}, {0, 0, 0}, {3, 0, 0}, true, {0, 0, 0}},
        {{-1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {3, 0, 0}, false, {}},
        // Parallel on different lines.
        {{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {4, 1, 0}, false, {}},
        // Degenerate b (zero length): NaN is a miss.
        {{0, 0, 0}, {4, 0, 0}, {9, 9, 0}, {9, 9, 0}, false, {}},
    };
    for (const Case& c : cases)
    {
        CollisionSegment a = Segment(c.a0, c.a1);
        CollisionSegment b = Segment(c.b0, c.b1);
        Vector3 push{};
        const bool hit = a.Collide(&b, &push);
        EXPECT_EQ(hit, c.hit) << c.b0.x << "," << c.b0.y;
        EXPECT_EQ(a.hit, c.hit ? 1 : 0);
        EXPECT_EQ(b.hit, c.hit ? 1 : 0);
        if (hit && c.hit)
        {
            EXPECT_NEAR(push.x, c.push.x, 1e-5f);
            EXPECT_NEAR(push.y, c.push.y, 1e-5f);
        }
    }
}
