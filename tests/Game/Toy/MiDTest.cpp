#include "Game/Toy/MiD.h"
#include "Game/Toy/MiDInterface.h"
#include "Game/Toy/MidPolygon.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr float kU = 36.378f;
constexpr float kTwoPi = 6.2831853f;

struct Finger
{
    SGPoint p;
    bool began = false;
    bool ended = false;
};

// The game's toy: feet (2u, 3u), (0, 3u), (3u, 0), reported at (1.5u, u).
void RegisterToy()
{
    const float feet[] = {2 * kU, 3 * kU, 0.0f, 3 * kU, 3 * kU, 0.0f};
    const float centre[] = {1.5f * kU, kU};
    ASSERT_EQ(MiDAddTouchPatternData(3, feet, 0, nullptr, 0), 1);
    MiDSetTouchPatternCenterPos(0, centre);
}

// The three fingers of the toy reported at (x, y), turned by the angle:
// unturned at (x + 18.19, y + 72.76), (x - 54.57, y + 72.76),
// (x + 54.57, y - 36.38).
std::vector<Finger> ToyFingers(float x, float y, float angle)
{
    const SGPoint offsets[3] = {{0.5f * kU, 2 * kU}, {-1.5f * kU, 2 * kU}, {1.5f * kU, -kU}};
    std::vector<Finger> fingers;
    for (const SGPoint& o : offsets)
    {
        Finger f;
        f.p = SGPoint{x + o.x * std::cos(angle) - o.y * std::sin(angle), y + o.x * std::sin(angle) + o.y * std::cos(angle)};
        fingers.push_back(f);
    }
    return fingers;
}

std::vector<Finger> Began(std::vector<Finger> fingers)
{
    for (Finger& f : fingers)
        f.began = true;
    return fingers;
}

// One touch event and one frame step at the time.
void Event(const std::vector<Finger>& fingers, double time)
{
    for (const Finger& f : fingers)
        MiDAddTouch(f.p.x, f.p.y, time, f.began, f.ended);
    MiDCacheTouches(time);
}

void Step(const std::vector<Finger>& fingers, double time)
{
    Event(fingers, time);
    MiDUpdateStateByTime(time);
}

int State()
{
    return MiD::singleton()->State();
}

class MiDTest : public testing::Test
{
protected:
    void SetUp() override { MiDShutdown(); }
    void TearDown() override { MiDShutdown(); }
};

} // namespace

TEST_F(MiDTest, ASecondBatchReplacesTheFirst)
{
    const float first[] = {0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 80.0f};
    const float second[] = {0.0f, 0.0f, 60.0f, 0.0f, 0.0f, 90.0f};
    ASSERT_EQ(MiDAddTouchPatternData(3, first, 0, nullptr, 7), 1);
    EXPECT_EQ(MiDNumIdsDetected(), 0);
    ASSERT_EQ(MiDAddTouchPatternData(3, second, 0, nullptr, 8), 1);
    EXPECT_EQ(MiDGetId(0), MiD::kNoId);
    ASSERT_EQ(MiD::singleton()->PatternCount(), 1);
    EXPECT_EQ(MiD::singleton()->Pattern(0).Id(), 8);

    // A centre set after the recogniser took the batch has nothing to go to.
    const float centre[] = {10.0f, 10.0f};
    MiDSetTouchPatternCenterPos(0, centre);
    EXPECT_EQ(MiDNumIdsDetected(), 0);
    EXPECT_FALSE(MiD::singleton()->Pattern(0).HasCentre());
}

TEST_F(MiDTest, TwelveTouchesAreCachedAsEleven)
{
    std::vector<Finger> fingers;
    for (int i = 0; i < 12; ++i)
        fingers.push_back(Finger{SGPoint{10.0f * i, 5.0f}, true, false});
    Event(fingers, 1.0);
    const MiDTouchCacheEntry* newest = MiD::singleton()->Cache().Newest();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->count(), 11);
    EXPECT_EQ(newest->cacheElement(10).touchPoint().x, 100.0f);
    // Past the count: element 0.
    EXPECT_EQ(newest->cacheElement(11).touchPoint().x, 0.0f);

    // Eleven frames: the oldest is dropped.
    for (int i = 0; i < 11; ++i)
        Event({Finger{SGPoint{1.0f * i, 0.0f}}}, 2.0 + i);
    EXPECT_EQ(MiD::singleton()->Cache().Count(), MiDTouchCache::kCapacity);
    EXPECT_EQ(MiD::singleton()->Cache().Newest()->cacheElement(0).touchPoint().x, 10.0f);
}

// Refused patterns: logged, nothing registered; indices past the patterns
// answer (0, 0) and -100 without reading past them.
TEST_F(MiDTest, RefusesUnusablePatternsAndAnswersUnknownIndices)
{
    const float dot[] = {0.2f, 0.0f, -0.2f, 0.3f, 0.0f, -0.3f};
    const float six[] = {0, 0, 100, 0, 0, 80, 50, 50, 20, 20, 70, 10};
    struct Case
    {
        const char* name;
        int body, features;
        const float* bodyPoints;
        const float* featurePoints;
        const char* logged;
    };
    const Case cases[] = {
        {"feet within a unit", 3, 0, dot, nullptr, "within one unit"},
        {"six feet", 6, 0, six, nullptr, "more than the 5"},
        {"four feet and two features", 4, 2, six, six + 8, "more than the 5"},
        {"negative count", -1, 0, six, nullptr, "without their coordinates"},
        {"no points", 3, 0, nullptr, nullptr, "without their coordinates"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PelvaneTest::LogCapture log;
        EXPECT_EQ(MiDAddTouchPatternData(c.body, c.bodyPoints, c.features, c.featurePoints, 3), 0);
        EXPECT_EQ(log.Count(), 1);
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // Five points in all are fine.
    EXPECT_EQ(MiDAddTouchPatternData(3, six, 2, six + 6, 4), 1);
    EXPECT_EQ(MiD::singleton()->PatternCount(), 1);

    MiDShutdown();
    RegisterToy();
    Step(Began(ToyFingers(400.0f, 300.0f, 0.0f)), 1.0);
    ASSERT_EQ(MiDNumIdsDetected(), 1);
    EXPECT_EQ(MiDGetId(0), 0);
    EXPECT_EQ(MiDGetId(1), MiD::kNoId);
    for (int index : {1, 11, -1, 255})
    {
        EXPECT_EQ(MiDGetX(index), 0.0f);
        EXPECT_EQ(MiDGetY(index), 0.0f);
        EXPECT_EQ(MiDGetAngle(index), -100.0f);
    }
}

TEST_F(MiDTest, NoToyGivesIdEleven)
{
    RegisterToy();
    EXPECT_EQ(MiDNumIdsDetected(), 0);
    EXPECT_EQ(MiDGetId(0), 11);
    // Three fingers that are not the toy.
    Step({Finger{{100, 100}, true}, Finger{{300, 100}, true}, Finger{{200, 120}, true}}, 1.0);
    EXPECT_EQ(State(), MiD::kSearching);
    EXPECT_EQ(MiDGetId(0), 11);
}

// A close match is taken at once, before later patterns are tried; a fair
// one only after them; a poor one not at all.
TEST_F(MiDTest, MatchThresholds)
{
    const std::vector<Finger> touches = ToyFingers(500.0f, 400.0f, 0.0f);
    SGPoint exact[3];
    for (int i = 0; i < 3; ++i)
        exact[i] = touches[static_cast<size_t>(i)].p;
    // Pattern 0 is the touches with foot 2 pulled out by d; find d for the
    // misfit wanted.
    auto misfitFor = [&](float d) {
        SGPoint pulled[3] = {exact[0], exact[1], SGPoint{exact[2].x + d, exact[2].y}};
        MidPolygon t, p;
        t.SetPoints(exact, 3);
        p.SetPoints(pulled, 3);
        t.MidMoveToCenter();
        p.MidMoveToCenter();
        t.MidUpdateVertexMatr(p);
        t.MidGetMinDistanceSquare(p);
        return t.Misfit();
    };
    auto pullFor = [&](uint32_t low, uint32_t high) {
        for (float d = 0.0f; d < 20.0f; d += 0.01f)
            if (misfitFor(d) >= low && misfitFor(d) <= high)
                return d;
        return -1.0f;
    };
    struct Case
    {
        uint32_t low, high;
        int id;  // detected pattern, -1 none
        bool withExact;
    };
    const Case cases[] = {{11, 13, 0, true}, {19, 21, 1, true}, {19, 21, 0, false}, {29, 31, -1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "misfit " << c.low << "-" << c.high);
        MiDShutdown();
        const float d = pullFor(c.low, c.high);
        ASSERT_GE(d, 0.0f);
        const float pulled[] = {exact[0].x, exact[0].y, exact[1].x, exact[1].y, exact[2].x + d, exact[2].y};
        const float same[] = {exact[0].x, exact[0].y, exact[1].x, exact[1].y, exact[2].x, exact[2].y};
        MiDAddTouchPatternData(3, pulled, 0, nullptr, 0);
        if (c.withExact)
            MiDAddTouchPatternData(3, same, 0, nullptr, 1);
        Step(Began(touches), 1.0);
        EXPECT_EQ(MiDNumIdsDetected(), c.id < 0 ? 0 : 1);
        EXPECT_EQ(MiDGetId(0), c.id < 0 ? MiD::kNoId : c.id);
        if (c.id == 0)
        {
            EXPECT_GE(MiD::singleton()->Trackable(0).matchDistance, c.low);
            EXPECT_LE(MiD::singleton()->Trackable(0).matchDistance, c.high);
        }
    }
}

// Every state and the way out of it.
TEST_F(MiDTest, StatesFromSearchingToTrackingAndBack)
{
    RegisterToy();
    double t = 10.0;
    const double frame = 1.0 / 60;
    float x = 400.0f;
    auto toy = [&](float dx, float turn = 0.0f) { return ToyFingers(x + dx, 300.0f, turn); };

    Step({Finger{{100, 100}, true}}, t);
    EXPECT_EQ(State(), MiD::kSearching);
    Step(Began(toy(0)), t += frame);
    EXPECT_EQ(State(), MiD::kFoundOnce);
    EXPECT_EQ(MiDNumIdsDetected(), 1);
    // Found once, then a jump faster than the speed limit: searching again.
    Step(toy(100), t += frame);
    EXPECT_EQ(State(), MiD::kSearching);
    x += 100;
    Step(toy(0), t += frame);
    EXPECT_EQ(State(), MiD::kFoundOnce);
    Step(toy(2), t += frame);
    EXPECT_EQ(State(), MiD::kConfirmed);
    // Confirmed, then a jump: searching.
    Step(toy(102), t += frame);
    EXPECT_EQ(State(), MiD::kSearching);
    x += 102;
    Step(toy(0), t += frame);
    Step(toy(1), t += frame);
    Step(toy(2), t += frame);
    ASSERT_EQ(State(), MiD::kTracking);

    // A turn of 0.8 rad in one frame: the frame update fails.
    Step(toy(2, 0.8f), t += frame);
    EXPECT_EQ(State(), MiD::kUpdateFailed);
    // Back where it was: tracking again.
    Step(toy(3), t += frame);
    EXPECT_EQ(State(), MiD::kTracking);
    EXPECT_NEAR(MiDGetX(0), x + 3, 1.0f);

    // The feet lifted and four fingers elsewhere: no touch fits a foot.
    const std::vector<Finger> elsewhere = {Finger{{50, 700}, true}, Finger{{900, 50}, true}, Finger{{950, 700}, true},
                                           Finger{{40, 40}, true}};
    Step(elsewhere, t += frame);
    EXPECT_EQ(State(), MiD::kReassignFailed);
    // The toy put back: its fingers begin again and are found.
    Step(Began(toy(3)), t += frame);
    EXPECT_EQ(State(), MiD::kTracking);

    // Eleven failed updates in a failed state: searching.
    Step(elsewhere, t += frame);
    ASSERT_EQ(State(), MiD::kReassignFailed);
    for (int i = 0; i < 10; ++i)
        Step(elsewhere, t += frame);
    EXPECT_EQ(State(), MiD::kReassignFailed);
    Step(elsewhere, t += frame);
    EXPECT_EQ(State(), MiD::kSearching);

    // Back to tracking, then 31 updates with a single touch reset it.
    Step(Began(toy(0)), t += frame);
    Step(toy(1), t += frame);
    Step(toy(2), t += frame);
    Step(toy(3), t += frame);
    ASSERT_EQ(State(), MiD::kTracking);
    std::vector<Finger> one = toy(3);
    one.resize(1);
    for (int i = 0; i < 30; ++i)
        Step(one, t += frame);
    EXPECT_EQ(State(), MiD::kTracking);
    EXPECT_EQ(MiDNumIdsDetected(), 1);
    Step(one, t += frame);
    EXPECT_EQ(State(), MiD::kSearching);
    EXPECT_EQ(MiDNumIdsDetected(), 0);
}

// Generated traces: the toy moves and turns along a path (crossing the
// +pi/-pi seam); once tracking, its reported pose stays within a unit and
// 0.01 rad of where it is, with jitter, stray fingers and uneven frames.
TEST_F(MiDTest, TracksTheToyAlongGeneratedTraces)
{
    struct Case
    {
        const char* name;
        float jitter;   // radius of each finger's wobble
        bool strays;    // fingers that come and go beside the toy
        bool uneven;    // frame times from 8 to 70 ms, some frames without an event
    };
    const Case cases[] = {
        {"rigid motion", 0.0f, false, false},
        {"jitter", 0.3f, false, false},
        {"stray fingers", 0.1f, true, false},
        {"uneven frames", 0.0f, false, true},
        {"all at once", 0.1f, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MiDShutdown();
        RegisterToy();
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        const double spans[] = {0.008, 0.016, 0.03, 0.05, 0.07};

        double t = 20.0;
        double lastProcessed = -1.0;
        SGPoint lastFoot0{};
        int locked = -1;
        for (int frame = 0; frame < 400; ++frame)
        {
            t += c.uneven ? spans[random() % 5] : 1.0 / 60;
            if (c.uneven && frame > 5 && random() % 7 == 0)
            {
                // A frame without a touch event: nothing changes.
                MiDUpdateStateByTime(t);
                continue;
            }
            const float s = static_cast<float>(t - 20.0);
            const float x = 520.0f + 180.0f * std::sin(0.9f * s);
            const float y = 384.0f + 120.0f * std::sin(0.6f * s + 0.5f);
            const float angle = 2.5f + 1.0f * std::sin(0.5f * s);
            std::vector<Finger> fingers = ToyFingers(x, y, angle);
            const SGPoint foot0 = fingers[0].p;
            for (Finger& f : fingers)
            {
                float dx, dy;
                do
                {
                    dx = unit(random);
                    dy = unit(random);
                } while (dx * dx + dy * dy > 1.0f);
                f.p.x += dx * c.jitter;
                f.p.y += dy * c.jitter;
                f.began = frame == 0;
            }
            if (c.strays)
            {
                // One before the toy's fingers, one after, each for a while.
                if (frame >= 100 && frame <= 160)
                    fingers.insert(fingers.begin(), Finger{{60.0f + frame, 700.0f}, frame == 100, frame == 160});
                if (frame >= 200 && frame <= 230)
                    fingers.push_back(Finger{{980.0f, 60.0f + frame}, frame == 200, frame == 230});
            }
            const bool wasTracking = State() == MiD::kTracking;
            Step(fingers, t);
            // While tracking, frames 48 ms or more apart report the toy one
            // step ahead.
            SGPoint expected{x, y};
            if (wasTracking && lastProcessed >= 0.0 && t - lastProcessed >= 0.048)
            {
                expected.x += foot0.x - lastFoot0.x;
                expected.y += foot0.y - lastFoot0.y;
            }
            lastProcessed = t;
            lastFoot0 = foot0;

            if (locked < 0 && State() == MiD::kTracking)
                locked = frame;
            if (locked < 0)
                continue;
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            ASSERT_EQ(State(), MiD::kTracking);
            ASSERT_EQ(MiDNumIdsDetected(), 1);
            ASSERT_EQ(MiDGetId(0), 0);
            EXPECT_NEAR(MiDGetX(0), expected.x, 1.0f);
            EXPECT_NEAR(MiDGetY(0), expected.y, 1.0f);
            EXPECT_NEAR(std::remainder(MiDGetAngle(0) - angle, kTwoPi), 0.0f, 0.01f);
            if (HasFailure())
                break;
        }
        EXPECT_GE(locked, 0);
        EXPECT_LE(locked, 3);
    }
}
