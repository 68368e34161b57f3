// The blade trail without drawing: samples into points, the ribbon's shape,
// its thinning, the full trail, sharp turns, the bomb freeze, the head, the
// slow-stop glide and the trail flashes.
#include "Game/Session/Blades/BladeTrail.h"

#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameWork.h"
#include "Render/Collision/CollisionSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using Pelvane::Colour;
using Pelvane::Vector3;

namespace
{

// Feeds a BladeTrail scripted touch samples or ready-made points, ages it with UpdateTrail, and
// reads the result straight from its vertex strips and public fields. In both strips point p has
// its centre at index 2p and its edge at 2p + 1, and the tip sits one past them at index
// vertexCount. Touch state is set by hand where a test needs a release or a held finger, since
// adding a sample marks the finger as down. Style, flashes and game_work are shared globals, so
// they are reset around each test.
constexpr float kDt = 1.0f / 60.0f;

class BladeTrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BladeStyle::ResetToDefaults();
        BladeTrail::ResetFlashes();
        game_work.Reset();
        // Set after the reset so that the trail runs: an update time of 0 together with a running
        // explosionTimer is the frozen state the bomb test sets up.
        game_work.updateTime = kDt;
        trail.Init();
    }
    void TearDown() override
    {
        trail.Release();
        BladeStyle::ResetToDefaults();
        BladeTrail::ResetFlashes();
        game_work.Reset();
    }

    void Sample(float x, float y) { trail.AddSample(Vector3{x, y, 0.0f}); }

    // A stroke along x: samples at x0, x0 + step, ...
    void Stroke(float x0, float step, int samples)
    {
        for (int i = 0; i < samples; ++i)
            Sample(x0 + step * static_cast<float>(i), 0.0f);
    }

    // Each point takes two vertices in a strip, its centre and its edge. The tip at index
    // vertexCount is not counted.
    int Points() const { return trail.vertexCount / 2; }

    // Half-width of a point: its centre to its left edge, in x and y.
    float HalfWidth(int point) const
    {
        const Pelvane::MeshVertex& c = trail.leftStrip[2 * point];
        const Pelvane::MeshVertex& e = trail.leftStrip[2 * point + 1];
        return std::hypot(c.position[0] - e.position[0], c.position[1] - e.position[1]);
    }

    BladeTrail trail;
};

// A sample adds to the trail only when it lies far enough from the last one. The cases bracket the
// limit: between 24 and 26 units for an idle finger, between 2.4 and 2.6 within a stroke.
TEST_F(BladeTrailTest, ShortMovesAddNoPointIdleOrInAStroke)
{
    const struct
    {
        bool stroking;
        float move;
        bool adds;
    } cases[] = {{false, 24.0f, false}, {false, 26.0f, true}, {true, 2.4f, false}, {true, 2.6f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stroking " << c.stroking << " move " << c.move);
        trail.Reset();
        trail.touchState = 0;
        Sample(0.0f, 0.0f);
        Sample(30.0f, 0.0f);
        ASSERT_GT(trail.vertexCount, 0);
        // Overwritten here because the two samples above have already set bit 0, which would turn
        // the idle cases into stroking ones.
        trail.touchState = c.stroking ? 1 : 0;
        const int before = trail.vertexCount;
        Sample(30.0f + c.move, 0.0f);
        EXPECT_EQ(trail.vertexCount > before, c.adds);
        EXPECT_EQ(trail.touchState & 1, 1) << "a sample marks the finger as down either way";
    }
}

// The number of new points is the step divided by 16, rounded up: 48 gives 3 and 49 gives 4.
TEST_F(BladeTrailTest, LongStepsAreSplitIntoPiecesOfAtMostSixteenUnits)
{
    const struct
    {
        float step;
        int points;
    } cases[] = {{10.0f, 1}, {16.0f, 1}, {17.0f, 2}, {32.0f, 2}, {48.0f, 3}, {49.0f, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        trail.Reset();
        Sample(0.0f, 0.0f);
        Sample(100.0f, 0.0f);
        // Counted after the sample at 100, so the pieces of that first long jump stay out of the
        // difference.
        const int before = Points();
        Sample(100.0f + c.step, 0.0f);
        EXPECT_EQ(Points() - before, c.points);
        // The trail runs one sample behind: the newest point is the sample
        // before, at the full half-width.
        EXPECT_FLOAT_EQ(trail.leftStrip[trail.vertexCount - 2].position[0], 100.0f);
        EXPECT_NEAR(HalfWidth(Points() - 1), BladeTrail::kThickness, 0.01f);
    }
}

TEST_F(BladeTrailTest, EdgesLieEachSideOfTravelAndTheTipPointsAhead)
{
    Stroke(-100.0f, 20.0f, 8); // rightwards
    trail.UpdateTrail(kDt, nullptr);
    ASSERT_GE(Points(), 4);
    // Travel is towards +x, so the left edge must lie above the centre line and the right edge
    // below it.
    for (int p = 0; p < Points(); ++p)
    {
        const float centreY = trail.leftStrip[2 * p].position[1];
        EXPECT_GT(trail.leftStrip[2 * p + 1].position[1], centreY) << "point " << p;
        EXPECT_LT(trail.rightStrip[2 * p + 1].position[1], centreY) << "point " << p;
    }
    const float newestX = trail.leftStrip[trail.vertexCount - 2].position[0];
    EXPECT_GT(trail.leftStrip[trail.vertexCount].position[0], newestX);
    EXPECT_FLOAT_EQ(trail.leftStrip[trail.vertexCount].uv[0], 1.0f);
    // Texture u rises from the tail to the head.
    EXPECT_LT(trail.leftStrip[0].uv[0], trail.leftStrip[trail.vertexCount - 4].uv[0]);
}

// A half-width of 9 shrinking by 45 a second lasts 0.2 s, which is 12 updates of 1/60 s. The
// bounds of 11 and 13 leave room for float rounding.
TEST_F(BladeTrailTest, HalfWidthShrinksByFortyFiveADtAndTheTailVanishesInAFifthOfASecond)
{
    Stroke(-100.0f, 20.0f, 6);
    trail.touchState = 0; // released
    const int newest = Points() - 1;
    ASSERT_NEAR(HalfWidth(newest), 9.0f, 0.01f);
    trail.UpdateTrail(kDt, nullptr);
    // One update takes off 45 / 60 = 0.75, leaving 8.25. The index is worked out again because an
    // update may remove points from the tail.
    EXPECT_NEAR(HalfWidth(Points() - 1), 9.0f - 45.0f * kDt, 0.01f);

    int updates = 1;
    // The limit of 100 ends the loop even if the trail never empties; the count starts at 1 for
    // the update above.
    while (trail.vertexCount > 0 && updates < 100)
    {
        trail.UpdateTrail(kDt, nullptr);
        ++updates;
    }
    EXPECT_GE(updates, 11);
    EXPECT_LE(updates, 13) << "gone in about 0.2 s";
}

TEST_F(BladeTrailTest, ZeroLengthOrStartThicknessNeverDividesByZero)
{
    BladeStyle::Get().trailLength = 0.0f;
    Stroke(-100.0f, 20.0f, 6);
    ASSERT_GT(trail.vertexCount, 0);
    trail.UpdateTrail(kDt, nullptr);
    EXPECT_EQ(trail.vertexCount, 0) << "a trail of no length loses its points at the next update";

    // The length is put back so that the zero start thickness is tested alone.
    BladeStyle::Get().trailLength = 1.0f;
    BladeStyle::Get().startThickness = 0.0f;
    trail.Reset();
    Stroke(-100.0f, 20.0f, 6);
    EXPECT_EQ(trail.GetEndWidthFraction(), 0.0f);
    trail.UpdateTrail(kDt, nullptr);
    // Runs up to and including vertexCount, so the tip is checked too. A division by zero would
    // show up as an infinite or NaN position.
    for (int i = 0; i <= trail.vertexCount; ++i)
    {
        EXPECT_TRUE(std::isfinite(trail.leftStrip[i].position[0]) && std::isfinite(trail.leftStrip[i].position[1]))
            << "vertex " << i;
    }
}

TEST_F(BladeTrailTest, FullTrailDropsItsOldestPoint)
{
    const int full = (BladeTrail::kCapacity - 2) / 2; // 79 points, 158 vertices
    for (int i = 0; i < full; ++i)
        trail.AddTrailPoint(Vector3{10.0f * static_cast<float>(i), 0.0f, 0.0f}, Vector3{10.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_EQ(trail.vertexCount, 158);
    // tailMark is a vertex index, so dropping one point of two vertices has to move it from 100 to
    // 98 to keep it on the same vertex.
    trail.tailMark = 100;
    trail.AddTrailPoint(Vector3{790.0f, 0.0f, 0.0f}, Vector3{10.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(trail.vertexCount, 158) << "dropped to 156, then the new point";
    EXPECT_EQ(trail.tailMark, 98);
    // The point at x = 0 is gone and the one at 10 has moved to the front in both strips; the new
    // point at 790 takes the last pair, at 156.
    EXPECT_FLOAT_EQ(trail.leftStrip[0].position[0], 10.0f);
    EXPECT_FLOAT_EQ(trail.rightStrip[0].position[0], 10.0f);
    EXPECT_FLOAT_EQ(trail.leftStrip[156].position[0], 790.0f);
}

TEST_F(BladeTrailTest, TurnsBeyondAboutEightyDegreesAskToCloseTheCombo)
{
    const struct
    {
        float degrees;
        bool sharp;
    } cases[] = {{0.0f, false}, {45.0f, false}, {75.0f, false}, {90.0f, true}, {180.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        trail.Reset();
        // Five points heading along +x give a straight run, which must not raise the flag by
        // itself.
        for (int i = 0; i < 5; ++i)
            trail.AddTrailPoint(Vector3{10.0f * static_cast<float>(i), 0.0f, 0.0f}, Vector3{10.0f, 0.0f, 0.0f}, 1.0f);
        EXPECT_FALSE(trail.TakeSharpTurn());
        const float r = c.degrees * 3.14159265f / 180.0f;
        // The direction keeps its length of 10 and only its angle changes, so the result depends
        // on the turn alone.
        trail.AddTrailPoint(Vector3{50.0f, 0.0f, 0.0f}, Vector3{10.0f * std::cos(r), 10.0f * std::sin(r), 0.0f}, 1.0f);
        EXPECT_EQ(trail.TakeSharpTurn(), c.sharp);
        EXPECT_FALSE(trail.TakeSharpTurn()) << "taken once";
    }

    // A stroke that doubles back through samples.
    trail.Reset();
    bool turned = false;
    for (float x : {0.0f, 30.0f, 60.0f, 90.0f, 120.0f, 90.0f, 60.0f, 30.0f})
    {
        Sample(x, 0.0f);
        // TakeSharpTurn stands first in the condition so that it runs, and clears the flag, on
        // every sample even once turned is true.
        turned = trail.TakeSharpTurn() || turned;
    }
    EXPECT_TRUE(turned);
}

TEST_F(BladeTrailTest, BombFreezeTurnsOnlyTheStrikingBladeRed)
{
    for (uint8_t struck : {uint8_t{0}, uint8_t{1}})
    {
        SCOPED_TRACE(testing::Message() << "bombStruck " << int{struck});
        trail.Reset();
        // The pass before left the game frozen, so both values are put back before the new stroke.
        game_work.updateTime = kDt;
        game_work.explosionTimer = 0.0f;
        Stroke(-100.0f, 20.0f, 6);
        trail.UpdateTrail(kDt, nullptr);
        const int count = trail.vertexCount;
        trail.bombStruck = struck;
        // An update time of 0 with the explosion timer running is the freeze. UpdateTrail still
        // receives kDt, yet the trail must not age.
        game_work.updateTime = 0.0f;
        game_work.explosionTimer = 1.0f;
        trail.UpdateTrail(kDt, nullptr);
        EXPECT_EQ(trail.vertexCount, count) << "frozen";
        EXPECT_EQ(trail.hitLengthSq, -1.0f);
        for (const Pelvane::MeshVertex* strip : {trail.leftStrip, trail.rightStrip})
        {
            for (int i = 0; i <= count; ++i)
            {
                // Only a struck blade loses its green, while red stays at 255 on both. The loop
                // covers the tip as well.
                EXPECT_EQ(strip[i].colour[1], struck ? 0.0f : 255.0f) << "vertex " << i;
                EXPECT_EQ(strip[i].colour[0], 255.0f);
            }
        }
    }
}

TEST_F(BladeTrailTest, HitSegmentSpansTheLastStepBetweenSamplesWhileStroking)
{
    Pelvane::CollisionSegment segment;
    Stroke(0.0f, 20.0f, 5); // samples at 0 .. 80; the trail ends at 60
    trail.UpdateTrail(kDt, &segment);
    // From the sample before to the newest: consecutive segments join, so
    // a fast stroke leaves no gap between them.
    EXPECT_FLOAT_EQ(segment.position.x, 60.0f);
    EXPECT_FLOAT_EQ(segment.second.x, 80.0f);
    EXPECT_FLOAT_EQ(trail.hitLengthSq, 400.0f);

    // Lifting the finger takes the segment away: a squared length of -1 means there is nothing to
    // hit with, and both marks go back to -1.
    trail.touchState = 0;
    trail.UpdateTrail(kDt, &segment);
    EXPECT_EQ(trail.hitLengthSq, -1.0f);
    EXPECT_EQ(trail.tailMark, -1);
    EXPECT_EQ(trail.headMark, -1);
}

TEST_F(BladeTrailTest, HeadTurnsAtTheSameRateWhateverTheUpdateLength)
{
    BladeStyle::Get().headTween = 360.0f;
    // A direction whose head angle is 200 degrees: atan2(x, -y) = 110 / 57.
    const float a = 110.0f / 57.0f;
    // Built so that atan2(x, -y) gives back a: x is sin(a) and -y is cos(a).
    const Vector3 heading{std::sin(a), -std::cos(a), 0.0f};
    float after[2];
    for (int split : {1, 2})
    {
        trail.Reset();
        trail.touchState = 1;
        Stroke(-100.0f, 20.0f, 6);
        // Direction and head angle are set after the stroke, because its samples leave a direction
        // of their own along x.
        trail.direction = heading;
        trail.headAngle = 100.0f;
        for (int i = 0; i < split; ++i)
            trail.UpdateTrail(0.1f / static_cast<float>(split), nullptr);
        after[split - 1] = trail.headAngle;
    }
    // 360 degrees a second for 0.1 s is 36, so 100 becomes 136. Two halves of 18 degrees must end
    // at the same angle, which a turn proportional to the remaining gap would not.
    EXPECT_NEAR(after[0], 136.0f, 0.01f);
    EXPECT_NEAR(after[1], after[0], 0.01f);

    // Across the band edge the head turns at once.
    trail.headAngle = 300.0f;
    // The gap is again 100 degrees, but at the normal rate 0.01 s would turn the head only 3.6, to
    // 296.4. Reaching 200 shows the jump.
    trail.UpdateTrail(0.01f, nullptr);
    EXPECT_NEAR(trail.headAngle, 200.0f, 0.01f);
}

TEST_F(BladeTrailTest, SlowStopGlidesOnAfterReleaseAndFades)
{
    Stroke(-100.0f, 20.0f, 6);
    Vector3 position{0.0f, 0.0f, 0.0f};
    trail.touchState = 0;
    EXPECT_FALSE(trail.UpdateSlowStop(position)) << "no slow stop in the style";
    EXPECT_EQ(trail.speed, 0.0f);

    BladeStyle::Get().slowStop = 1;
    trail.touchState = 1;
    // The call with the finger down moves nothing but stores the speed that the glide after
    // release starts from.
    EXPECT_FALSE(trail.UpdateSlowStop(position));
    EXPECT_FLOAT_EQ(trail.speed, 5.0f); // 5 x touch scale x minimum speed 2
    trail.touchState = 0;
    int glides = 0;
    // Each call that returns true is one glide step, 0.95 times as long as the one before; the
    // fifth would be about 2.44 and ends the glide.
    while (trail.UpdateSlowStop(position) && glides < 100)
        ++glides;
    // 3 (the cap), 2.85, 2.71, 2.57, then below 2.5.
    EXPECT_EQ(glides, 4);
    EXPECT_NEAR(position.x, 3.0f + 2.85f + 2.7075f + 2.572125f, 0.001f);
    EXPECT_EQ(position.y, 0.0f);
    // Four fades by 0.9 would leave about 167 of 255, and the alpha must have fallen below that.
    EXPECT_LT(trail.trailColour.a, 255 * 0.9 * 0.9 * 0.9 * 0.9);
}

TEST_F(BladeTrailTest, FlipKeepsTheTextureUprightWhenAsked)
{
    const struct
    {
        uint8_t flip;
        float direction;
        float leftV;
    } cases[] = {{0, 1.0f, 0.0f}, {0, -1.0f, 0.0f}, {1, 1.0f, 0.0f}, {1, -1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flip " << int{c.flip} << " direction " << c.direction);
        BladeStyle::Get().flipForUpsideDown = c.flip;
        trail.Reset();
        Stroke(0.0f, 20.0f * c.direction, 4);
        // Index vertexCount - 1 is the newest point's edge. Its v is normally 0 on the left and 1
        // on the right; only a leftward stroke with the flip on swaps them.
        EXPECT_EQ(trail.leftStrip[trail.vertexCount - 1].uv[1], c.leftV);
        EXPECT_EQ(trail.rightStrip[trail.vertexCount - 1].uv[1], 1.0f - c.leftV);
    }
}

TEST_F(BladeTrailTest, WaveSwingsTheRecentPointsAcrossAStraightStroke)
{
    BladeStyle::SetWave(1, 0.4f, 16.0f);
    float widest = 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        trail.AddTrailPoint(Vector3{8.0f * static_cast<float>(i), 0.0f, 0.0f}, Vector3{8.0f, 0.0f, 0.0f}, 1.0f);
        // All points are checked after each addition, because the wave also moves points already
        // laid down.
        for (int p = 0; p < Points(); ++p)
        {
            const float y = trail.leftStrip[2 * p].position[1];
            // The points go in at y = 0, so any height found here comes from the wave. Its limit
            // is 16 x 5 / 6, about 13.3.
            widest = std::max(widest, std::fabs(y));
            // The edge keeps its place beside its centre.
            EXPECT_NEAR(HalfWidth(p), BladeTrail::kThickness, 0.01f);
        }
    }
    EXPECT_GT(widest, 1.0f);
    EXPECT_LE(widest, 16.0f * 5.0f / 6.0f + 0.01f) << "at most five sixths of the strength";
}

TEST_F(BladeTrailTest, ColourModeNoneLaysThePaletteAlongTheTrail)
{
    const Colour palette[2] = {Colour::Red, Colour::Blue};
    BladeStyle::SetColours(palette, 2, BladeStyle::kColourNone, 1.0f, nullptr, nullptr, false, nullptr, nullptr);
    trail.touchState = 1;
    Stroke(-100.0f, 20.0f, 10);
    trail.UpdateTrail(kDt, nullptr);
    const Pelvane::MeshVertex& tail = trail.leftStrip[0];
    const Pelvane::MeshVertex& head = trail.leftStrip[trail.vertexCount - 2];
    // One palette step over the whole trail: from the wrap (red) at the
    // tail to the second colour at the head.
    EXPECT_GT(tail.colour[0], 200.0f) << "red at the tail";
    EXPECT_EQ(head.colour[2], 255.0f) << "blue at the head";
    EXPECT_EQ(head.colour[0], 0.0f);
}

TEST_F(BladeTrailTest, StrokeEndFlashFadesOutInTwoSeconds)
{
    BladeStyle::Get().flashOnCut = 1;
    Stroke(-100.0f, 20.0f, 6);
    const int count = trail.vertexCount;
    // The first Draw still sees the finger down. The second finds it lifted, reports the end of
    // the stroke and starts the flash.
    EXPECT_FALSE(trail.Draw(Vector3{}));
    EXPECT_EQ(BladeTrail::GetFlash(BladeTrail::GetLastFlashIndex()).alpha, 0.0f) << "still down last frame";
    EXPECT_TRUE(trail.Draw(Vector3{}));
    const BladeTrail::Flash& flash = BladeTrail::GetFlash(BladeTrail::GetLastFlashIndex());
    EXPECT_EQ(flash.alpha, 1.0f);
    EXPECT_EQ(flash.count, count);
    BladeTrail::AgeFlashes(kDt);
    EXPECT_LT(flash.strips[0][0].colour[3], flash.strips[0][count - 2].colour[3]) << "brightest at the head";

    // Starts at one step because the flashes have already aged once. The loop stops near 1.983 s,
    // and 0.04 more passes the two seconds.
    float time = kDt;
    while (time < 1.98f)
    {
        BladeTrail::AgeFlashes(kDt);
        time += kDt;
    }
    EXPECT_GT(flash.alpha, 0.0f);
    BladeTrail::AgeFlashes(0.04f);
    EXPECT_LE(flash.alpha, 0.0f);

    // Without the style's flash a stroke ends with none.
    BladeTrail::ResetFlashes();
    BladeStyle::Get().flashOnCut = 0;
    // Bit 1 alone means down last frame but not now, the state in which a stroke ends.
    trail.touchState = 2;
    EXPECT_TRUE(trail.Draw(Vector3{}));
    for (int i = 0; i < BladeTrail::kFlashCount; ++i)
        EXPECT_EQ(BladeTrail::GetFlash(i).alpha, 0.0f);
}

} // namespace
