#include "Game/Toy/MidTracking.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr float kU = 36.378f;
const SGPoint kToy[3] = {SGPoint{2 * kU, 3 * kU}, SGPoint{0.0f, 3 * kU}, SGPoint{3 * kU, 0.0f}};
const SGPoint kCentroid{5 * kU / 3, 2 * kU};

// The toy's foot i with its centroid at c, turned by the angle, the distance
// from foot 0 stretched by the factor.
SGPoint Foot(int i, SGPoint c, float angle, float stretch = 1.0f)
{
    const float x = kToy[i].x - kCentroid.x;
    const float y = kToy[i].y - kCentroid.y;
    SGPoint p{c.x + x * std::cos(angle) - y * std::sin(angle), c.y + x * std::sin(angle) + y * std::cos(angle)};
    if (i != 0 && stretch != 1.0f)
    {
        const SGPoint origin = Foot(0, c, angle);
        p = SGPoint{origin.x + (p.x - origin.x) * stretch, origin.y + (p.y - origin.y) * stretch};
    }
    return p;
}

// A tracker following the toy: pattern filled, its centre at c.
struct Tracker : MidTracking
{
    Tracker()
    {
        pointCount = 3;
        for (int i = 0; i < 3; ++i)
        {
            referencePoints[i] = kToy[i];
            slotTouch[i] = i;
            slotPoint[i] = i;
        }
    }

    // Records a frame with the slots whose bit is set in the mask.
    void Frame(double time, const SGPoint (&points)[3], int mask = 7)
    {
        frameIndex = NextFrame();
        frameTimes[frameIndex] = time;
        for (int i = 0; i < kSlots; ++i)
        {
            const bool has = i < 3 && (mask & (1 << i));
            framePoints[frameIndex][i] = has ? points[i] : SGPoint();
            present[i] = has ? 1 : 0;
        }
    }

    void Toy(double time, SGPoint c, float turn, int mask = 7, float stretch = 1.0f)
    {
        const SGPoint points[3] = {Foot(0, c, turn, stretch), Foot(1, c, turn, stretch), Foot(2, c, turn, stretch)};
        Frame(time, points, mask);
    }
};

} // namespace

TEST(MidTracking, StartsWithTheTimeRingZeroedAndNoFrame)
{
    MidTracking tracker;
    EXPECT_EQ(tracker.frameIndex, -1);
    for (double time : tracker.frameTimes)
        EXPECT_EQ(time, 0.0);
    for (int slot = 0; slot < MidTracking::kSlots; ++slot)
        EXPECT_EQ(tracker.slotTouch[slot], MidTracking::kNone);
    // Comparisons against frames never written read 0, the first frame's
    // neighbours included.
    EXPECT_EQ(tracker.VerifyDataWithHistory(3), 1);
    EXPECT_EQ(tracker.frameTimes[tracker.NextFrame()], 0.0);
}

// A turn between two frames: too far is refused and the old angle kept; a
// turn across the +pi/-pi seam counts the short way.
TEST(MidTracking, FrameUpdateRefusesTurnsBeyondTheLimit)
{
    struct Case
    {
        float from, to;
        int result;
    };
    const Case cases[] = {
        {0.0f, 0.8f, -300}, {0.0f, 0.78f, 0}, {0.0f, -0.8f, -300}, {0.5f, -0.28f, 0}, {3.1f, -3.1f, 0}, {-3.1f, 3.1f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        Tracker tracker;
        const SGPoint centre{400.0f, 300.0f};
        tracker.Toy(1.0, centre, c.from);
        tracker.centre = centre;
        tracker.angle = c.from;
        tracker.Toy(1.0 + 1.0 / 60, centre, c.to);
        EXPECT_EQ(tracker.UpdateFillLastTouchData(0), c.result);
        const float expected = c.result == 0 ? c.to : c.from;
        EXPECT_NEAR(std::remainder(tracker.angle - expected, 6.2831853f), 0.0f, 1e-4);
    }
}

TEST(MidTracking, CentreMayMoveAsFarAsTheFrameTimeAllows)
{
    struct Case
    {
        double span;
        float shift;
        int taken;
    };
    // 2 x 3200 x 0.02 = 128; beyond 0.051 s the limit stays 163.2.
    const Case cases[] = {{0.02, 127.0f, 1}, {0.02, 129.0f, 0}, {0.2, 163.0f, 1}, {0.2, 164.0f, 0}, {0.0, 1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.span << " s, " << c.shift);
        Tracker tracker;
        tracker.Toy(2.0, SGPoint{500.0f, 400.0f}, 0.0f);
        tracker.centre = SGPoint{500.0f, 400.0f};
        tracker.Toy(2.0 + c.span, SGPoint{500.0f, 400.0f - c.shift}, 0.0f);
        EXPECT_EQ(tracker.GetLastCenterPos(), c.taken);
        EXPECT_NEAR(tracker.centre.y, c.taken ? 400.0f - c.shift : 400.0f, 1e-3);
    }
}

TEST(MidTracking, SpeedCheckAndPrediction)
{
    struct Case
    {
        double span;
        float shift;
        int fast;    // expected VerifyDataWithHistory
        bool ahead;  // a prediction is given
    };
    const Case cases[] = {
        {0.02, 63.0f, 1, false}, {0.02, 65.0f, 0, false}, {0.047, 100.0f, 1, false}, {0.05, 150.0f, 1, true},
        {0.05, 161.0f, 0, true}, {0.0, 500.0f, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.span << " s, " << c.shift);
        Tracker tracker;
        tracker.Toy(3.0, SGPoint{500.0f, 400.0f}, 0.0f);
        tracker.Toy(3.0 + c.span, SGPoint{500.0f + c.shift, 400.0f}, 0.0f);
        EXPECT_EQ(tracker.VerifyDataWithHistory(3), c.fast);
        const SGPoint ahead = tracker.CalculateFuturePosByTime(0.0);
        EXPECT_NEAR(ahead.x, c.ahead ? c.shift : 0.0f, 1e-3);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-3);
    }
}

// A foot without its touch is rebuilt from its neighbours and the angle; an
// existing touch far from where the shape puts it fails the frame.
TEST(MidTracking, LostFootIsRebuiltFromTheShape)
{
    struct Case
    {
        int mask;
        float stretch;
        int result;
    };
    // Foot 1 lies 2u from foot 0 along x; stretched by 1.5 the rebuilt foot
    // 0 misses its touch by 36 units, by 1.8 by 58 (more than 51.2).
    const Case cases[] = {{7, 1.0f, 0}, {3, 1.0f, 0}, {5, 1.0f, 0}, {6, 1.0f, 0}, {1, 1.0f, 0},
                          {2, 1.0f, 0}, {3, 1.5f, 0}, {3, 1.8f, -100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " stretch " << c.stretch);
        Tracker tracker;
        const SGPoint centre{300.0f, 250.0f};
        const float turn = 0.4f;
        tracker.Toy(4.0, centre, turn);
        tracker.centre = centre;
        tracker.angle = turn;
        tracker.Toy(4.0 + 1.0 / 60, centre, turn, c.mask, c.stretch);
        EXPECT_EQ(tracker.UpdateFillLastTouchData(0), c.result);
        if (c.result != 0 || c.stretch != 1.0f)
            continue;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tracker.present[i], 1);
            const SGPoint expected = Foot(i, centre, turn);
            EXPECT_NEAR(tracker.framePoints[tracker.frameIndex][i].x, expected.x, 1e-2);
            EXPECT_NEAR(tracker.framePoints[tracker.frameIndex][i].y, expected.y, 1e-2);
        }
        EXPECT_NEAR(tracker.centre.x, centre.x, 1e-2);
        EXPECT_NEAR(tracker.centre.y, centre.y, 1e-2);
    }
}

TEST(MidTracking, InitialFillChecksTheThirdFootAgainstTheShape)
{
    Tracker tracker;
    tracker.angle = -1.2f;
    tracker.Toy(5.0, SGPoint{200.0f, 200.0f}, -1.2f);
    EXPECT_EQ(tracker.InitFillLastTouchData(), 1);
    tracker.Toy(5.1, SGPoint{200.0f, 200.0f}, -1.2f, 7, 1.8f);
    EXPECT_EQ(tracker.InitFillLastTouchData(), 0);
}

// Touches that came or went are matched to the feet by where each foot was
// and by the distances between them.
TEST(MidTracking, ReassignsTouchesToFeet)
{
    struct Case
    {
        const char* name;
        int touches;            // raw touches handed in
        double span;            // time to the incoming frame
        float shift;            // how far the toy moved
        bool found;
    };
    const Case cases[] = {
        {"three feet and a stray finger first", 4, 1.0 / 60, 20.0f, true},
        {"two feet", 2, 1.0 / 60, 20.0f, true},
        {"one foot", 1, 1.0 / 60, 20.0f, true},
        {"moved beyond ten speed steps", 4, 1.0 / 60, 60.0f, false},
        {"slow frame, 15.81 a step", 4, 0.1, 150.0f, true},
        {"slow frame, beyond 158.1", 4, 0.1, 165.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tracker tracker;
        const SGPoint from{600.0f, 300.0f};
        tracker.Toy(6.0, from, 0.2f);
        const SGPoint to{from.x + c.shift, from.y};
        // Touches in a shuffled order: the stray first, then feet 2, 0, 1.
        const SGPoint stray{100.0f, 700.0f};
        SGPoint raw[4] = {stray, Foot(2, to, 0.2f), Foot(0, to, 0.2f), Foot(1, to, 0.2f)};
        const int feetOfRaw[4] = {-1, 2, 0, 1};
        const int first = c.touches == 4 ? 0 : 4 - c.touches;
        for (int i = 0; i < c.touches; ++i)
            tracker.rawTouches[i] = raw[first + i];
        tracker.presentCount = c.touches;
        for (int slot = 0; slot < 3; ++slot)
            tracker.slotTouch[slot] = MidTracking::kNone;
        tracker.frameTimes[tracker.NextFrame()] = 6.0 + c.span;

        EXPECT_EQ(tracker.MiDUpdateTrackingMatrix(), c.found ? 1 : 0);
        if (!c.found)
            continue;
        int assigned = 0;
        for (int slot = 0; slot < 3; ++slot)
        {
            if (tracker.slotTouch[slot] == MidTracking::kNone)
                continue;
            ++assigned;
            if (c.touches > 1)
            {
                EXPECT_EQ(feetOfRaw[first + tracker.slotTouch[slot]], slot);
            }
        }
        EXPECT_EQ(assigned, c.touches == 4 ? 3 : c.touches);
    }
}
