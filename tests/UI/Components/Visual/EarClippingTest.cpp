// Ear clipping of polygon outlines: convex outlines come out as the fan from
// the first corner, and every simple outline, concave ones included, gives
// n - 2 triangles that cover it exactly once (checked by sampling a grid of
// points against the outline and the triangles).
#include "UI/Components/Visual/EarClipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using KestUI::EarClippingScratch;
using KestUI::OutlineTriangle;
using Pelvane::MeshVertex;

namespace
{

using Points = std::vector<std::pair<float, float>>;

// The vertices are value-initialised, so all fields but x and y stay zero. Corner i of the points
// is vertex i, and the triangle indices refer back to that order.
std::vector<MeshVertex> Outline(const Points& points)
{
    std::vector<MeshVertex> outline(points.size(), MeshVertex{});
    for (size_t i = 0; i < points.size(); ++i)
    {
        outline[i].position[0] = points[i].first;
        outline[i].position[1] = points[i].second;
    }
    return outline;
}

// Triangles and scratch are new on each call, so no result depends on an outline clipped earlier.
std::vector<OutlineTriangle> Clip(const std::vector<MeshVertex>& outline)
{
    std::vector<OutlineTriangle> triangles;
    EarClippingScratch scratch;
    KestUI::EarClipOutline(outline.data(), static_cast<uint32_t>(outline.size()), triangles, scratch);
    return triangles;
}

// Walking the corners backwards flips the winding and also changes which corner is first: the
// square's list then starts at (0, 100).
Points Reversed(Points points)
{
    return Points(points.rbegin(), points.rend());
}

// Twice the signed area of the triangle a, b, p: the sign tells on which side of the line a-b the
// point lies, and zero means on it. For (0, 0), (100, 0), (100, 100) it is 100 * 100 - 0 * 100 =
// 10000.
double Cross(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Even-odd point test against the outline.
bool InsideOutline(const Points& outline, double x, double y)
{
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is tested too. For an
    // empty outline size() - 1 wraps around, but the loop body never runs.
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
    {
        const double xi = outline[i].first, yi = outline[i].second;
        const double xj = outline[j].first, yj = outline[j].second;
        // An edge counts when its ends lie on different sides of the point's height and it crosses
        // that height to the right of x. The first condition also rules out yj == yi, so
        // horizontal edges never reach the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Three equal signs mean inside, whichever way the triangle winds. The comparisons are strict, so
// a point on an edge belongs to neither neighbour, which is why the sample grid has to miss the
// edges.
bool InsideTriangle(const std::vector<MeshVertex>& v, const OutlineTriangle& t, double x, double y)
{
    const MeshVertex& a = v[t[0]];
    const MeshVertex& b = v[t[1]];
    const MeshVertex& c = v[t[2]];
    const double d1 = Cross(a.position[0], a.position[1], b.position[0], b.position[1], x, y);
    const double d2 = Cross(b.position[0], b.position[1], c.position[0], c.position[1], x, y);
    const double d3 = Cross(c.position[0], c.position[1], a.position[0], a.position[1], x, y);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

// The absolute value makes the area independent of winding, so areas of one outline can be summed
// without cancelling.
double TriangleArea(const std::vector<MeshVertex>& v, const OutlineTriangle& t)
{
    const MeshVertex& a = v[t[0]];
    const MeshVertex& b = v[t[1]];
    const MeshVertex& c = v[t[2]];
    return std::fabs(Cross(a.position[0], a.position[1], b.position[0], b.position[1], c.position[0],
                           c.position[1])) *
           0.5;
}

// Every sample point inside the outline lies in exactly one triangle, every
// point outside in none. The grid is offset so that no sample lies on an
// edge of the test outlines.
void ExpectExactCover(const Points& points, const std::vector<MeshVertex>& outline,
                      const std::vector<OutlineTriangle>& triangles, const std::string& name)
{
    int wrong = 0;
    // The test outlines lie within 0 to 200 on both axes, so the grid also samples a margin
    // outside them. Both loops stop at five wrong points to keep a broken clipping from flooding
    // the log.
    for (double y = -10.37; y < 210.0 && wrong < 5; y += 2.0)
    {
        for (double x = -10.29; x < 210.0 && wrong < 5; x += 2.0)
        {
            // Counting the triangles instead of stopping at the first hit tells an overlap (2 or
            // more) from a gap (0).
            int covering = 0;
            for (const OutlineTriangle& t : triangles)
                covering += InsideTriangle(outline, t, x, y) ? 1 : 0;
            const int expected = InsideOutline(points, x, y) ? 1 : 0;
            if (covering != expected)
            {
                ++wrong;
                ADD_FAILURE() << name << ": (" << x << ", " << y << ") lies in " << covering
                              << " triangles, expected " << expected;
            }
        }
    }
}

} // namespace

TEST(EarClippingTest, ConvexOutlinesComeOutAsTheFanFromTheFirstCorner)
{
    const Points square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(Clip(Outline(square)), (std::vector<OutlineTriangle>{{0, 1, 2}, {0, 2, 3}}));
    // The other order: ((0, 100), (100, 100), (100, 0)) and
    // ((0, 100), (100, 0), (0, 0)).
    EXPECT_EQ(Clip(Outline(Reversed(square))), (std::vector<OutlineTriangle>{{0, 1, 2}, {0, 2, 3}}));

    // Six corners at 60 degree steps on a circle of radius 90 around (100, 100), starting at (190,
    // 100).
    Points hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.emplace_back(100 + 90 * std::cos(i * M_PI / 3), 100 + 90 * std::sin(i * M_PI / 3));
    // 6 - 2 = 4 triangles, all sharing corner 0. The comparison is exact, so the order of
    // triangles and of indices within them matters as well.
    EXPECT_EQ(Clip(Outline(hexagon)),
              (std::vector<OutlineTriangle>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}));
}

TEST(EarClippingTest, SimpleOutlinesGiveNMinusTwoTrianglesCoveringThemExactly)
{
    // Sixteen corners alternate between radius 95 and 35, giving eight tips and eight reflex
    // corners. Reversed, the list begins with i = 15, so a reflex corner comes first.
    Points star;
    for (int i = 0; i < 16; ++i)
    {
        const double radius = (i % 2) == 1 ? 35.0 : 95.0;
        star.emplace_back(100 + radius * std::cos(i * M_PI / 8), 100 + radius * std::sin(i * M_PI / 8));
    }
    // The areas are worked out by hand: the notch takes 100 * 50 / 2 = 2500 from 10000, and the
    // collinear run loses 100 * 60 / 2 = 3000. An area of 0 means none is given, as for the star.
    const struct
    {
        const char* name;
        Points points;
        double area;
    } cases[] = {
        // The second corner is a notch: a reflex corner first on the ring.
        {"notch", {{0, 0}, {50, 50}, {100, 0}, {100, 100}, {0, 100}}, 7500},
        {"L shape", {{0, 0}, {60, 0}, {60, 140}, {180, 140}, {180, 200}, {0, 200}}, 60 * 200 + 120 * 60},
        {"comb", {{0, 0}, {40, 0}, {40, 150}, {80, 150}, {80, 0}, {120, 0}, {120, 150}, {160, 150}, {160, 0},
                  {200, 0}, {200, 200}, {0, 200}},
         200 * 200 - 2 * 40 * 150},
        {"collinear run", {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}}, 10000 - 3000},
        {"star", star, 0.0},
    };
    for (const auto& c : cases)
    {
        for (const bool reversed : {false, true})
        {
            const Points points = reversed ? Reversed(c.points) : c.points;
            const std::string name = std::string(c.name) + (reversed ? " reversed" : "");
            const std::vector<MeshVertex> outline = Outline(points);
            const std::vector<OutlineTriangle> triangles = Clip(outline);
            // A corner on a straight edge counts as well: the collinear run has 6 corners and must
            // give 4 triangles. A wrong count ends the test here, before the sums and samples.
            ASSERT_EQ(triangles.size(), points.size() - 2) << name;
            double area = 0.0;
            for (const OutlineTriangle& t : triangles)
                area += TriangleArea(outline, t);
            // The outline function returns a doubled area whose sign is dropped here, since both
            // windings pass through this line.
            const double outlineArea =
                std::fabs(KestUI::OutlineDoubleArea(outline.data(), static_cast<uint32_t>(outline.size()))) * 0.5;
            EXPECT_NEAR(area, outlineArea, 1e-3) << name;
            if (c.area > 0.0)
            {
                EXPECT_NEAR(area, c.area, 1e-3) << name;
            }
            // Equal areas alone could hide an overlap that makes up for a gap of the same size;
            // the samples catch that.
            ExpectExactCover(points, outline, triangles, name);
        }
    }
}

TEST(EarClippingTest, DegenerateOutlines)
{
    // With no corners the count passed is 0, and n - 2 must not be taken as an unsigned number
    // that wraps.
    EXPECT_TRUE(Clip({}).empty());
    EXPECT_TRUE(Clip(Outline({{5, 5}})).empty());
    // Two corners give one triangle of no area.
    EXPECT_EQ(Clip(Outline({{0, 0}, {10, 0}})), (std::vector<OutlineTriangle>{{0, 1, 0}}));
    // A bow tie crosses itself: whatever comes out stays within its corners
    // and the clipping ends.
    const std::vector<OutlineTriangle> bowTie = Clip(Outline({{0, 0}, {100, 100}, {100, 0}, {0, 100}}));
    // The bound is again n - 2, here 4 - 2 = 2. No exact list is expected for a crossing outline.
    EXPECT_LE(bowTie.size(), 2u);
}
