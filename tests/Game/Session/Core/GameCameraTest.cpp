/*
 * Checks how GameCamera turns blends, shakes and following into a view. Update advances the state
 * and works out zoom, roll, shakeOffset and viewPosition; Apply then writes the matrices for a
 * mode into the RenderTransforms singleton, and TransformPoint maps single points with the same
 * values. Fields set by hand therefore need an Update before the derived ones can be read. The
 * matrix slots, the global random generator and blendDoneCalls outlive each test, so tests compare
 * against values taken or reset on the spot.
 */
#include "Game/Session/Core/GameCamera.h"

#include "Core/Math/RandomGenerator.h"
#include "Render/Drawing/RenderTransforms.h"

#include <gtest/gtest.h>

using Pelvane::Matrix4;
using Pelvane::RenderTransforms;
using Pelvane::Vector2;
using Pelvane::Vector3;

namespace
{

// At file scope because the delegate is a plain function with nowhere to keep a count; each case
// sets it back to 0.
int blendDoneCalls = 0;

void CountBlendDone()
{
    ++blendDoneCalls;
}

void ExpectMatrix(const Matrix4& actual, const Matrix4& expected)
{
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
    }
}

Matrix4 Ortho(float halfWidth, float halfHeight)
{
    Matrix4 m;
    // The vertical pair goes in before the horizontal one; swapping them would turn a 240 x 160
    // half screen on its side.
    EXPECT_TRUE(RenderTransforms::BuildOrtho(halfHeight, -halfHeight, -halfWidth, halfWidth, 2000.0f, -6000.0f, m));
    return m;
}

// A camera fully zoomed in, rolled and shaking.
GameCamera MovedCamera()
{
    // The blend is already at its end, so one Update gives the full zoom of 0.5 and the roll.
    // Shake comes before that Update, which is what makes shakeOffset non-zero.
    GameCamera camera;
    camera.state = GameCamera::StateBlendIn;
    camera.blend = 1.0f;
    camera.blendZoom = 0.5f;
    camera.blendRoll = 30.0f;
    camera.blendPosition = {40.0f, -20.0f, 0.0f};
    const Vector2 direction{1.0f, 0.0f};
    camera.Shake(&direction, 1.6f, 2.0f);
    camera.Update(0.1f);
    return camera;
}

} // namespace

TEST(GameCameraTest, BlendsInAndOutAtTheirRatesCallingTheDelegateOnce)
{
    struct Case
    {
        int32_t state;
        float startBlend;
        int stepsBefore; // updates of 0.01 s still short of the end
        int stepsBy;     // updates after which the blend has ended
        float endBlend;
        float endZoom;
    };
    // At 0.01 s a step, 33 steps make 0.33 s, just short of 1/3 s, and 34 pass it. Blending out
    // gets 11 steps rather than 10, since ten float steps of 0.01 may add up to slightly less than
    // 0.1. Zoom ends at blendZoom when blend is 1 and returns to 1 when it is 0.
    const Case cases[] = {
        {GameCamera::StateBlendIn, 0.0f, 33, 34, 1.0f, 0.625f},  // 1/3 s
        {GameCamera::StateBlendOut, 1.0f, 9, 11, 0.0f, 1.0f},    // 0.1 s
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        GameCamera camera;
        camera.state = c.state;
        camera.blend = c.startBlend;
        camera.blendZoom = 0.625f;
        camera.onBlendDone = CountBlendDone;
        blendDoneCalls = 0;
        int step = 0;
        for (; step < c.stepsBefore; ++step)
        {
            camera.Update(0.01f);
        }
        EXPECT_EQ(blendDoneCalls, 0);
        for (; step < c.stepsBy; ++step)
        {
            camera.Update(0.01f);
        }
        EXPECT_EQ(blendDoneCalls, 1);
        // Compared exactly: the last step must stop on the end value and not overshoot it.
        EXPECT_EQ(camera.blend, c.endBlend);
        EXPECT_FLOAT_EQ(camera.zoom, c.endZoom);
        // Further updates at the end of the blend must not call the delegate again.
        for (int more = 0; more < 20; ++more)
        {
            camera.Update(0.01f);
        }
        EXPECT_EQ(blendDoneCalls, 1);
    }
}

TEST(GameCameraTest, ShakeOfDurationZeroDoesNothing)
{
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const Vector2 direction{0.0f, 1.0f};

    GameCamera still;
    still.Shake(&direction, 0.0f, 2.0f);
    // Taken after Shake, so the later comparison covers draws made by Update. An unchanged state
    // means that no random number was used up.
    const uint64_t state = random.state;
    for (int i = 0; i < 10; ++i)
    {
        still.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(still.shakeTime, 0.0f);
    EXPECT_EQ(still.shakeOffset.x, 0.0f);
    EXPECT_EQ(still.shakeOffset.y, 0.0f);
    EXPECT_EQ(still.viewPosition.y, 0.0f);
    EXPECT_EQ(random.state, state);

    // A real shake moves the view and draws new targets, then dies away.
    GameCamera shaken;
    shaken.Shake(&direction, 1.6f, 2.0f);
    EXPECT_NEAR(shaken.shakeTarget.y, 18.0f, 0.01f);
    shaken.Update(1.0f / 60.0f);
    EXPECT_GT(shaken.viewPosition.y, 1.0f);
    // Stops at the first draw, and gives up after 60 updates (one second) so that a camera which
    // draws nothing fails the check below instead of hanging.
    for (int i = 0; i < 60 && random.state == state; ++i)
    {
        shaken.Update(1.0f / 60.0f);
    }
    EXPECT_NE(random.state, state);
    // 300 updates are 5 s, well past the duration of 1.6 s. The offsets must then be exactly 0,
    // not merely small.
    for (int i = 0; i < 300; ++i)
    {
        shaken.Update(1.0f / 60.0f);
    }
    EXPECT_EQ(shaken.shakeTime, 0.0f);
    EXPECT_EQ(shaken.shakeOffset.x, 0.0f);
    EXPECT_EQ(shaken.shakeOffset.y, 0.0f);
}

TEST(GameCameraTest, ScreenModeIgnoresZoomRollAndShake)
{
    GameCamera camera = MovedCamera();
    // Without these three, a camera that had never moved would pass the screen mode checks and
    // prove nothing.
    ASSERT_FLOAT_EQ(camera.zoom, 0.5f);
    ASSERT_NE(camera.roll, 0);
    ASSERT_NE(camera.shakeOffset.x, 0.0f);
    const RenderTransforms& transforms = RenderTransforms::GetInstance();

    camera.Apply(GameCamera::ModeScreen, false);
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ViewSlot), Matrix4::Identity());
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), Ortho(240.0f, 160.0f));
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::WorldSlot), Matrix4::Identity());

    // The playfield in the same frame is zoomed, rolled and moved.
    camera.Apply(GameCamera::ModePlayfield, false);
    // Zoom scales the visible half sizes: 240 x 0.5 = 120 and 160 x 0.5 = 80, so a smaller zoom
    // value shows less of the playfield, larger.
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), Ortho(120.0f, 80.0f));
    const Matrix4& view = transforms.GetMatrix(RenderTransforms::ViewSlot);
    EXPECT_NEAR(view.At(0, 1), Pelvane::AngleSin(camera.roll), 1e-5f); // up = (sin roll, cos roll)
    // The eye sits at the view position: it maps to the origin.
    const Vector3 eye = camera.viewPosition;
    // Points are row vectors here: each result sums a matrix column, with the translation in row
    // 3.
    EXPECT_NEAR(eye.x * view.At(0, 0) + eye.y * view.At(1, 0) + view.At(3, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(eye.x * view.At(0, 1) + eye.y * view.At(1, 1) + view.At(3, 1), 0.0f, 1e-3f);

    // The virtual screen's halves are taken as integers.
    camera.SetVirtualScreenSize(568.9f, 320.0f);
    camera.Apply(GameCamera::ModeScreen, false);
    // 568.9 / 2 is 284.45, cut to 284. The new size shows up although Apply was not forced.
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), Ortho(284.0f, 160.0f));
}

TEST(GameCameraTest, ApplyReusesTheLastMatricesUntilTheCameraChanges)
{
    GameCamera camera;
    camera.Update(0.0f);
    const RenderTransforms& transforms = RenderTransforms::GetInstance();
    camera.Apply(GameCamera::ModePlayfield, false);
    // A copy, not a reference: the slot itself is written again by later calls and would then be
    // compared with itself.
    const Matrix4 first = transforms.GetMatrix(RenderTransforms::ViewSlot);

    camera.viewPosition = {50.0f, 0.0f, 0.0f}; // not marked dirty
    camera.Apply(GameCamera::ModePlayfield, false);
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ViewSlot), first);
    // The last argument forces a rebuild. An eye at x = 50 moves the world by -50, which is the
    // translation read below.
    camera.Apply(GameCamera::ModePlayfield, true);
    EXPECT_NEAR(transforms.GetMatrix(RenderTransforms::ViewSlot).At(3, 0), -50.0f, 1e-4f);
}

TEST(GameCameraTest, TransformPointFollowsTheBlend)
{
    GameCamera rest;
    Vector3 in{12.0f, -7.0f, 3.0f};
    Vector3 out{};
    rest.TransformPoint(&out, &in, 0, false);
    EXPECT_EQ(out.x, 12.0f);
    EXPECT_EQ(out.y, -7.0f);
    EXPECT_EQ(out.z, 3.0f);

    GameCamera camera = MovedCamera();
    for (bool ignoreShake : {false, true})
    {
        SCOPED_TRACE(ignoreShake);
        // Made anew on each pass, because TransformPoint overwrites its input with the result.
        Vector3 point{12.0f, -7.0f, 3.0f};
        Vector3 screen{};
        camera.TransformPoint(&screen, &point, 0, ignoreShake);
        EXPECT_EQ(point.x, screen.x); // in receives the result too
        Vector3 back{};
        // 1 as the third argument undoes what 0 did, provided ignoreShake is the same both ways; z
        // passes through unchanged.
        camera.TransformPoint(&back, &screen, 1, ignoreShake);
        EXPECT_NEAR(back.x, 12.0f, 1e-3f);
        EXPECT_NEAR(back.y, -7.0f, 1e-3f);
        EXPECT_EQ(back.z, 3.0f);
    }
    // The view position's own point is the centre of the zoomed view.
    Vector3 centre = camera.viewPosition;
    Vector3 mapped{};
    // viewPosition already contains the shake, so the shake must not be ignored if the point is to
    // land on the centre.
    camera.TransformPoint(&mapped, &centre, 0, false);
    EXPECT_NEAR(mapped.x, 0.0f, 1e-4f);
    EXPECT_NEAR(mapped.y, 0.0f, 1e-4f);
}

TEST(GameCameraTest, FollowKeepsTheEyeToTargetOffset)
{
    GameCamera camera;
    camera.state = GameCamera::StateFollow;
    camera.Update(0.01f);
    // With no followTarget, Update drops back to StateStill, so the state has to be set again
    // below once there is a target.
    EXPECT_EQ(camera.state, GameCamera::StateStill); // nothing to follow

    const float eye[3] = {0.0f, -10.0f, 100.0f};
    camera.SetPosition(eye);
    Vector3 followed{5.0f, 7.0f, 0.0f};
    // The camera keeps this pointer and reads through it in Update, so the followed vector must
    // live as long as the camera follows it.
    camera.followTarget = &followed;
    camera.state = GameCamera::StateFollow;
    camera.Update(0.01f);
    EXPECT_EQ(camera.state, GameCamera::StateFollow);
    EXPECT_EQ(camera.GetTarget()[0], 5.0f);
    EXPECT_EQ(camera.GetTarget()[1], 7.0f);
    EXPECT_EQ(camera.GetPosition()[0], 5.0f);
    // The eye started 10 below the target and keeps that distance: 7 - 10 = -3. Its height of 100
    // above the target stays too.
    EXPECT_EQ(camera.GetPosition()[1], -3.0f);
    EXPECT_EQ(camera.GetPosition()[2], 100.0f);
}
