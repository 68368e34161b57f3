#include "Game/Toy/MidPolygon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{

using Triangle = std::array<SGPoint, 3>;

// The toy's three feet, u = 36.378.
constexpr float kU = 36.378f;
const Triangle kToy = {SGPoint{2 * kU, 3 * kU}, SGPoint{0.0f, 3 * kU}, SGPoint{3 * kU, 0.0f}};

Triangle Transform(const Triangle& shape, float angle, float scale, SGPoint shift, bool mirrored = false)
{
    Triangle out;
    for (size_t i = 0; i < 3; ++i)
    {
        const float x = shape[i].x * scale;
        const float y = (mirrored ? -shape[i].y : shape[i].y) * scale;
        out[i].x = x * std::cos(angle) - y * std::sin(angle) + shift.x;
        out[i].y = x * std::sin(angle) + y * std::cos(angle) + shift.y;
    }
    return out;
}

struct Match
{
    MidPolygon touches;
    MidPolygon pattern;
    int32_t chosen = 0;
};

// Both polygons centred, correspondence and rotation searched, as the
// recogniser does for one triple.
Match Compare(const Triangle& touchPoints, const Triangle& patternPoints)
{
    Match match;
    match.touches.SetPoints(touchPoints.data(), 3);
    match.pattern.SetPoints(patternPoints.data(), 3);
    match.touches.MidMoveToCenter();
    match.pattern.MidMoveToCenter();
    match.chosen = match.touches.MidUpdateVertexMatr(match.pattern);
    match.touches.MidGetMinDistanceSquare(match.pattern);
    return match;
}

bool IsOppositeHalf(const MidPolygon& polygon)
{
    for (int row = 3; row < 6; ++row)
        if (polygon.B(0) == MidPolygon::kCorrespondence[row][3] && polygon.B(1) == MidPolygon::kCorrespondence[row][4] &&
            polygon.B(2) == MidPolygon::kCorrespondence[row][5])
            return true;
    return false;
}

} // namespace

TEST(MidPolygon, CentringRemovesTheCentroidAndKeepsIt)
{
    MidPolygon polygon;
    polygon.SetPoints(kToy.data(), 3);
    polygon.MidMoveToCenter();
    EXPECT_NEAR(polygon.Centre().x, 5 * kU / 3, 1e-4);
    EXPECT_NEAR(polygon.Centre().y, 2 * kU, 1e-4);
    EXPECT_NEAR(polygon.X(0) + polygon.X(1) + polygon.X(2), 0.0f, 1e-4);
    EXPECT_NEAR(polygon.Y(0) + polygon.Y(1) + polygon.Y(2), 0.0f, 1e-4);

    MidPolygon empty;
    empty.MidMoveToCenter();
    EXPECT_EQ(empty.Centre().x, 0.0f);
}

// Every order the touches may come in, turned and moved: the matching
// corners are found and the misfit is (nearly) nothing.
TEST(MidPolygon, FindsTheCornersInAnyOrderAndTheTurn)
{
    const float turns[] = {0.1f, -0.1f, 1.0f, 3.0f, -2.5f};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (float turn : turns)
        for (const auto& order : orders)
        {
            SCOPED_TRACE(testing::Message() << "turn " << turn << " order " << order[0] << order[1] << order[2]);
            const Triangle placed = Transform(kToy, turn, 1.0f, SGPoint{400.0f, 300.0f});
            const Triangle touches = {placed[static_cast<size_t>(order[0])], placed[static_cast<size_t>(order[1])],
                                      placed[static_cast<size_t>(order[2])]};
            Match match = Compare(touches, kToy);
            EXPECT_EQ(match.chosen, 1);
            EXPECT_LE(match.touches.Misfit(), 2u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(order[match.touches.A(i)], match.touches.B(i));
            // Touches listed against the pattern's winding go through the
            // other half of the tables.
            const bool odd = order[0] == 0 ? order[1] == 2 : (order[0] == 1 ? order[1] == 0 : order[1] == 1);
            EXPECT_EQ(IsOppositeHalf(match.touches), odd);
            const float error = std::remainder(match.touches.BestAngle() - turn, 6.2831853f);
            EXPECT_LE(std::fabs(error), 0.0101f);
        }
}

TEST(MidPolygon, TurnOfATenthIsFoundOnTheGridWithNoMisfit)
{
    Match match = Compare(Transform(kToy, 0.1f, 1.0f, SGPoint{}), kToy);
    EXPECT_EQ(match.touches.Misfit(), 0u);
    EXPECT_NEAR(match.touches.BestAngle(), 0.1f, 0.0101f);
}

// A reflection of the toy winds the other way; the opposite half of the
// tables pairs relabelled corners of a true toy, so no row fits it.
TEST(MidPolygon, MirroredTriangleUsesTheOppositeWindingHalf)
{
    Match same = Compare(Transform(kToy, 0.3f, 1.0f, SGPoint{}), kToy);
    EXPECT_FALSE(IsOppositeHalf(same.touches));

    Match mirrored = Compare(Transform(kToy, 0.3f, 1.0f, SGPoint{}, true), kToy);
    EXPECT_EQ(mirrored.chosen, 1);
    EXPECT_TRUE(IsOppositeHalf(mirrored.touches));
    // A reflection cannot be turned onto the toy.
    EXPECT_GT(mirrored.touches.Misfit(), 25u);
}

TEST(MidPolygon, ScaledTriangleKeepsTheCornersAndLeavesAGrowingMisfit)
{
    uint32_t previous = 0;
    for (float size : {1.0f, 2.0f, 4.0f})
    {
        Triangle pattern = Transform(kToy, 0.0f, size, SGPoint{});
        Match match = Compare(Transform(pattern, 0.0f, 1.1f, SGPoint{}), pattern);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(match.touches.A(i), match.touches.B(i));
        EXPECT_NEAR(match.touches.SideLength(0) / match.pattern.SideLength(0), 1.1f, 1e-4);
        EXPECT_GT(match.touches.Misfit(), previous);
        previous = match.touches.Misfit();
    }
}

TEST(MidPolygon, CandidatesNearZeroUseTheUnrotatedVertices)
{
    // A large toy turned by 0.005: the candidates at about -0.005 and 0.005
    // lie inside (-0.01, 0.01) and compare the touches unturned, so the
    // misfit is that of no turn at all, not the near zero of a true turn.
    const Triangle pattern = Transform(kToy, 0.0f, 10.0f, SGPoint{});
    Match small = Compare(Transform(pattern, 0.005f, 1.0f, SGPoint{}), pattern);
    float unturned = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float dx = small.touches.X(i) - small.pattern.X(i);
        const float dy = small.touches.Y(i) - small.pattern.Y(i);
        unturned += dx * dx + dy * dy;
    }
    ASSERT_GT(unturned, 20.0f);
    EXPECT_NEAR(static_cast<float>(small.touches.Misfit()), unturned, 2.0f);
    EXPECT_LT(std::fabs(small.touches.BestAngle()), 0.01f);

    // Turned by 0.02 the nearest candidate lies outside and is rotated.
    Match larger = Compare(Transform(pattern, 0.02f, 1.0f, SGPoint{}), pattern);
    EXPECT_LE(larger.touches.Misfit(), 2u);
    EXPECT_NEAR(larger.touches.BestAngle(), 0.02f, 0.0051f);

    float out[1] = {42.0f};
    EXPECT_EQ(small.touches.MidRotateToBuffer(out, out, 0.5f, 0), 1);
    EXPECT_EQ(out[0], 42.0f);
}

TEST(MidPolygon, DegeneratePatternFallsBackToTheFirstCorner)
{
    const Triangle dot = {SGPoint{0.1f, 0.0f}, SGPoint{-0.1f, 0.1f}, SGPoint{0.0f, -0.1f}};
    Match match = Compare(Transform(kToy, 0.0f, 1.0f, SGPoint{}), dot);
    // Searched from the first corner; the misfit is the touches' own spread.
    EXPECT_GT(match.touches.Misfit(), 25u);
    EXPECT_LT(match.touches.Misfit(), MidPolygon::kNoMisfit);
}

TEST(MidPolygon, NotANumberTakesTheIdentityAndAHugeSpreadStaysInRange)
{
    const float nan = std::nanf("");
    Match broken = Compare(Triangle{SGPoint{nan, 0.0f}, SGPoint{1.0f, 5.0f}, SGPoint{9.0f, 2.0f}}, kToy);
    EXPECT_EQ(broken.chosen, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(broken.touches.B(i), i);

    // Touches a whole screen apart against a small pattern: the misfit
    // saturates rather than wrapping round to something small.
    Match far = Compare(Transform(kToy, 0.0f, 3000.0f, SGPoint{}), kToy);
    EXPECT_GT(far.touches.Misfit(), 1000000u);
}
