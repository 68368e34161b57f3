/*
 * Exercises convex UI polygons: building them, testing points and rectangles against them, and
 * clipping one by another. Small helpers make polygons from rectangles or point lists and read the
 * corners back, so that results can be compared by position, order or area. Points run clockwise
 * on screen, with y growing downwards, and that winding decides which side of an edge is inside.
 * Bounds and edges are cached in the polygon and must follow each change of its vertices. Clipping
 * passes its result through an output and a scratch polygon, and several tests deliberately let
 * those overlap with the inputs or hold old contents.
 */
#include "UI/Values/UIPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using KestUI::UIPolygon;
using KestUI::UIRect;
using Pelvane::MeshVertex;
using Pelvane::Vector2;

namespace
{

// The corners come out as top left, top right, bottom right, bottom left. Tests that address a
// vertex by index rely on this order.
UIPolygon Rect(float left, float top, float right, float bottom)
{
    UIPolygon polygon;
    UIPolygon::SetRect(UIRect{left, top, right, bottom}, polygon);
    return polygon;
}

// Sets x and y alone; the other vertex fields stay as the constructor leaves them. The points must
// be listed clockwise on screen, or the inside of the polygon would be its outside.
UIPolygon FromPoints(const std::vector<Vector2>& points)
{
    UIPolygon polygon(points.size());
    MeshVertex* vertices = polygon.GetMutableVertices();
    for (size_t i = 0; i < points.size(); ++i)
    {
        vertices[i].position[0] = points[i].x;
        vertices[i].position[1] = points[i].y;
    }
    return polygon;
}

std::vector<Vector2> Points(const UIPolygon& polygon)
{
    std::vector<Vector2> points;
    for (size_t i = 0; i < polygon.GetVertexCount(); ++i)
        points.push_back({polygon.GetVertices()[i].position[0], polygon.GetVertices()[i].position[1]});
    return points;
}

// Order counts as well as position: the same shape starting at another corner fails. The size
// check returns first on a mismatch, so the loop cannot read past the shorter list.
void ExpectPoints(const UIPolygon& polygon, const std::vector<Vector2>& expected)
{
    const std::vector<Vector2> actual = Points(polygon);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "vertex " << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "vertex " << i;
    }
}

// Shoelace area; positive for a polygon wound clockwise on screen.
float Area(const UIPolygon& polygon)
{
    // For the square (0, 0)-(10, 10) the four terms are 0, 100, 100 and 0, so twice the area is
    // 200 and the result 100.
    const std::vector<Vector2> p = Points(polygon);
    float twice = 0.0f;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const Vector2& a = p[i];
        // The remainder joins the last vertex back to the first. An empty polygon never enters the
        // loop, so there is no division by zero and the area is 0.
        const Vector2& b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0f;
}

} // namespace

TEST(UIPolygonTest, PointTestIncludesEdgesAndNeedsThreeVertices)
{
    const UIPolygon square = Rect(0, 0, 10, 10);
    const struct
    {
        Vector2 point;
        bool inside;
    } cases[] = {
        {{10, 10}, true}, {{0, 5}, true},   {{5, 5}, true},     {{10.001f, 5}, false},
        {{5, -0.001f}, false}, {{-1, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(square.ContainsPoint(c.point), c.inside) << c.point.x << ", " << c.point.y;

    // A diamond: the bounding box holds its corners' neighbourhood, the edges do not.
    const UIPolygon diamond = FromPoints({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    // The diamond's upper left edge is the line x + y = 5. (1, 1) adds up to 2 and is cut off,
    // though the bounding box holds it; (2.5, 2.5) lies exactly on the edge and counts as inside.
    EXPECT_TRUE(diamond.PointInBoundingBox({1, 1}));
    EXPECT_FALSE(diamond.ContainsPoint({1, 1}));
    EXPECT_TRUE(diamond.ContainsPoint({2.5f, 2.5f}));

    // The point lies on the segment itself, yet two vertices give no edges and contain nothing.
    const UIPolygon segment = FromPoints({{0, 0}, {10, 10}});
    EXPECT_FALSE(segment.ContainsPoint({5, 5}));
    EXPECT_EQ(segment.GetEdges(), segment.GetEdgesEnd());
}

TEST(UIPolygonTest, CachesFollowEveryChangeOfTheVertices)
{
    UIPolygon polygon = Rect(0, 0, 10, 10);
    // This query fills the caches, so that the move below has something stale to replace.
    ASSERT_TRUE(polygon.ContainsPoint({5, 5}));

    polygon.Translate(100, 0);
    EXPECT_FALSE(polygon.ContainsPoint({5, 5}));
    EXPECT_TRUE(polygon.ContainsPoint({105, 5}));
    EXPECT_EQ(polygon.GetBoundingRect(), (UIRect{100, 0, 110, 10}));

    polygon.GetMutableVertices()[2].position[1] = 20; // bottom-right corner down
    // With the corner lowered, the bottom edge slopes from (100, 10) to (110, 20). At x = 109 it
    // lies at y = 19, so (109, 15) is now inside, where the old bottom at 10 left it out.
    EXPECT_EQ(polygon.GetBoundingRect(), (UIRect{100, 0, 110, 20}));
    EXPECT_TRUE(polygon.ContainsPoint({109, 15}));

    // A copy carries the caches along and stays correct on its own.
    UIPolygon copy = polygon;
    // Emptying the original shows that the copy owns its vertices.
    polygon.Clear();
    EXPECT_TRUE(copy.ContainsPoint({109, 15}));
    EXPECT_FALSE(polygon.ContainsPoint({109, 15}));
}

TEST(UIPolygonTest, EmptyPolygonHasEmptyBoundsAtTheOrigin)
{
    UIPolygon polygon = Rect(5, 6, 7, 8);
    (void)polygon.GetBoundingRect(); // a clean cache that Clear must drop
    polygon.Clear();
    // Starts at -1 so that the zeros below prove that both points were written.
    Vector2 min{-1, -1}, max{-1, -1};
    polygon.GetBounds(min, max);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(min.y, 0.0f);
    EXPECT_EQ(max.x, 0.0f);
    EXPECT_EQ(max.y, 0.0f);
    EXPECT_EQ(UIPolygon().GetBoundingRect(), UIRect{});
    EXPECT_EQ(UIPolygon().GetVertices(), nullptr);
}

TEST(UIPolygonTest, IntersectOfOverlappingRectanglesKeepsTheClipOrder)
{
    const UIPolygon clip = Rect(5, 5, 15, 15);
    const UIPolygon subject = Rect(0, 0, 10, 10);
    UIPolygon out, scratch;
    // The result starts at (5, 5), the clip's own first corner, and goes round from there. The
    // subject's first corner, (0, 0), is cut away.
    UIPolygon::Intersect(clip, subject, out, scratch);
    ExpectPoints(out, {{5, 5}, {10, 5}, {10, 10}, {5, 10}});

    UIPolygon own;
    // The form without a scratch polygon must give the same corners in the same order.
    UIPolygon::Intersect(clip, subject, own);
    ExpectPoints(own, {{5, 5}, {10, 5}, {10, 10}, {5, 10}});
}

TEST(UIPolygonTest, ClippingByARotatedPolygonKeepsTheAreaInside)
{
    const UIPolygon diamond = FromPoints({{5, 0}, {10, 5}, {5, 10}, {0, 5}});
    // The diamond's area is half the product of its diagonals, 10 * 10 / 2 = 50. In the last case
    // even the nearest corner, (2, 2), adds up to 4 and stays short of the edge x + y = 5, so
    // nothing is left.
    const struct
    {
        UIRect subject;
        float area;
    } cases[] = {
        {{0, 0, 10, 10}, 50.0f},   // the whole diamond
        {{5, 0, 15, 10}, 25.0f},   // its right half
        {{4, 4, 6, 6}, 4.0f},      // wholly inside
        {{0, 0, 2, 2}, 0.0f},      // the corner outside the diamond
    };
    for (const auto& c : cases)
    {
        UIPolygon subject, out, scratch;
        UIPolygon::SetRect(c.subject, subject);
        UIPolygon::ClipConvex(diamond, subject, out, scratch);
        EXPECT_NEAR(Area(out), c.area, 1e-4f) << c.subject.left << ", " << c.subject.top;
        for (const Vector2& p : Points(out))
        {
            // Distances are positive on the inner side of an edge. Corners made by the clipping
            // lie on an edge, where rounding can leave them slightly negative, hence the small
            // margin.
            for (const auto* edge = diamond.GetEdges(); edge != diamond.GetEdgesEnd(); ++edge)
                EXPECT_GT(UIPolygon::EdgeDistance(*edge, p), -1e-4f);
        }
    }
}

TEST(UIPolygonTest, ClippingInterpolatesColourAndTextureCoordinates)
{
    UIPolygon subject;
    UIPolygon::SetTexturedRect(UIRect{0, 0, 10, 10}, {0, 0}, {1, 1}, subject);
    MeshVertex* vertices = subject.GetMutableVertices();
    vertices[0].colour[0] = 0; // red runs from 0 on the left to 255 on the right
    vertices[3].colour[0] = 0;

    UIPolygon out, scratch;
    // The clip's left edge, x = 5, cuts the subject halfway, so each value that varies across it
    // takes its midpoint: 0.5 for the texture and 127.5 for red. The colour is not rounded to a
    // whole number.
    UIPolygon::ClipConvex(Rect(5, 0, 20, 10), subject, out, scratch);
    ASSERT_EQ(out.GetVertexCount(), 4u);
    const MeshVertex& crossing = out.GetVertices()[0];
    EXPECT_FLOAT_EQ(crossing.position[0], 5.0f);
    EXPECT_FLOAT_EQ(crossing.uv[0], 0.5f);
    EXPECT_FLOAT_EQ(crossing.colour[0], 127.5f);
    EXPECT_EQ(crossing.normal[2], 1.0f);
}

TEST(UIPolygonTest, DisjointOrDegenerateInputsGiveTheEmptyPolygon)
{
    const UIPolygon far = Rect(100, 100, 110, 110);
    UIPolygon subject = Rect(0, 0, 10, 10);
    UIPolygon clip = Rect(0, 0, 10, 10);
    UIPolygon scratch;

    // The output starts with a rectangle in it, so a call that returned early without clearing it
    // would be noticed.
    UIPolygon out = Rect(1, 2, 3, 4);
    UIPolygon::Intersect(far, subject, out, scratch);
    EXPECT_TRUE(out.IsEmpty());

    // out as one of the inputs.
    UIPolygon::Intersect(far, subject, subject, scratch);
    EXPECT_TRUE(subject.IsEmpty());
    UIPolygon::Intersect(clip, far, clip, scratch);
    EXPECT_TRUE(clip.IsEmpty());

    // A clip of one or two vertices has no edges to clip by; whatever the
    // work polygons held before must not come out.
    for (const UIPolygon& tooSmall : {FromPoints({{5, 5}}), FromPoints({{0, 0}, {10, 10}})})
    {
        UIPolygon staleOut = Rect(0, 0, 3, 3), staleScratch = Rect(0, 0, 4, 4);
        UIPolygon::ClipConvex(tooSmall, Rect(0, 0, 10, 10), staleOut, staleScratch);
        EXPECT_TRUE(staleOut.IsEmpty()) << tooSmall.GetVertexCount();
    }
}

TEST(UIPolygonTest, AliasedArgumentsNeverCorruptAnInput)
{
    UIPolygon clip = Rect(5, 5, 15, 15);
    UIPolygon subject = Rect(0, 0, 10, 10);

    UIPolygon out = Rect(1, 1, 2, 2);
    // The two rectangles do overlap, so the empty result comes from the shared argument: scratch
    // must be a polygon apart from both output and inputs. Such a call gives an empty output and
    // leaves the inputs as they were.
    UIPolygon::Intersect(clip, subject, out, out); // scratch is out
    EXPECT_TRUE(out.IsEmpty());
    UIPolygon::Intersect(clip, subject, out, subject); // scratch is the subject
    EXPECT_TRUE(out.IsEmpty());
    ExpectPoints(subject, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    UIPolygon scratch;
    UIPolygon::Intersect(subject, subject, out, scratch); // clip is the subject: a copy
    ExpectPoints(out, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});

    // Unlike scratch, the output may be one of the inputs. The subject is replaced by the result
    // and the clip keeps its corners.
    UIPolygon::Intersect(clip, subject, subject, scratch); // out is the subject
    ExpectPoints(subject, {{5, 5}, {10, 5}, {10, 10}, {5, 10}});
    ExpectPoints(clip, {{5, 5}, {15, 5}, {15, 15}, {5, 15}});

    // One edge step in place: the left half of the clip rectangle stays.
    const KestUI::UIPolygonEdge rightBound{-1, 0, -10}; // x <= 10 is inside
    // An edge holds a normal and an offset, and the distance is their dot product less the offset.
    // For x = 5 that is -5 + 10 = 5, inside; for x = 15 it is -15 + 10 = -5, so the two right-hand
    // corners move to x = 10.
    UIPolygon::ClipByEdge(clip, rightBound, clip);
    ExpectPoints(clip, {{5, 5}, {10, 5}, {10, 15}, {5, 15}});
}

TEST(UIPolygonTest, VertexWithinToleranceOfAnEdgeStaysAndMakesNoExtraVertex)
{
    // The triangle's apex lies 0.000005 outside the clip's left edge x = 5.
    const UIPolygon subject = FromPoints({{4.999995f, 5}, {10, 0}, {10, 10}});
    UIPolygon out, scratch;
    // A strict test would cut the apex off and put two crossing points in its place, giving four
    // vertices nearly on top of each other at one end. Within the tolerance the apex is kept
    // exactly, not even moved to x = 5.
    UIPolygon::ClipConvex(Rect(5, 0, 20, 10), subject, out, scratch);
    ExpectPoints(out, {{4.999995f, 5}, {10, 0}, {10, 10}});
}

TEST(UIPolygonTest, EllipseStartsAtTheRightAndRunsClockwise)
{
    UIPolygon ellipse;
    // Four segments put a vertex at each quarter turn. The second is (1, 2), below the centre
    // since y grows downwards, which makes the run clockwise on screen.
    UIPolygon::SetEllipse(UIRect{0, 0, 2, 2}, 4, ellipse);
    const std::vector<Vector2> expected = {{2, 1}, {1, 2}, {0, 1}, {1, 0}};
    const std::vector<Vector2> actual = Points(ellipse);
    ASSERT_EQ(actual.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6f);
    }
    EXPECT_TRUE(ellipse.ContainsPoint({1, 1})); // wound so that its inside is inside
    EXPECT_GT(Area(ellipse), 0.0f);
}

TEST(UIPolygonTest, ClassifyRectAgainstThePolygon)
{
    // The answers are 1 for inside, 0 for partly inside and 2 for outside. Contact with an edge is
    // never "wholly inside": from within it gives 0, from without 2.
    const UIPolygon square = Rect(0, 0, 10, 10);
    const struct
    {
        UIRect rect;
        int answer;
    } cases[] = {
        {{2, 2, 8, 8}, 1},     // wholly inside
        {{0, 2, 8, 8}, 0},     // touches the left edge from inside
        {{5, 5, 15, 15}, 0},   // crosses
        {{20, 2, 30, 8}, 2},   // wholly outside
        {{10, 2, 12, 8}, 2},   // touching from outside counts as outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIPolygon::ClassifyRect(square, c.rect), c.answer) << c.rect.left << ", " << c.rect.top;

    // With fewer than three vertices there is no edge to put the rectangle outside, so the answer
    // is 1 however far away it lies.
    EXPECT_EQ(UIPolygon::ClassifyRect(FromPoints({{0, 0}, {1, 1}}), UIRect{50, 50, 60, 60}), 1);
}
