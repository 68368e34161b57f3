/*
 * Follows matrices from the camera into the slots of RenderTransforms and on to the uniforms of a
 * shader program, and checks the matrix and vector arithmetic beneath. A slot change reaches the
 * shader manager at once for the projection, but the view waits for Apply, so tests compare both
 * the slot and what GL holds. Elements are stored row by row with the translation in 12 to 14. The
 * transforms are one shared instance, which the fixture resets before each test.
 */
#include "Render/RenderTestSupport.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Vector3.h"
#include "Render/Device/GLES2.h"
#include "Render/Drawing/Camera.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Device/ShaderManager.h"

#include <cmath>

using namespace Pelvane;

namespace
{

// Reads the matrices the shader manager holds by uploading them to a program
// that has the uniforms and reading them back.
Matrix4 HeldMatrix(const char* uniform)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    // Staying on the same program would send only what changed. Releasing it first makes the next
    // use a real switch, which sends every matrix.
    shaders.UnbindProgram();
    shaders.UseProgram(0);
    const ShaderProgram* program = shaders.GetCurrentProgram();
    Matrix4 out{};
    glGetUniformfv(program->program, glGetUniformLocation(program->program, uniform), out.m);
    return out;
}

// A tolerance of zero asks for equal values, for places where a matrix should be copied and not
// recomputed.
void ExpectMatrix(const Matrix4& actual, const Matrix4& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

class TransformsTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        transforms.ResetAll();
    }
    RenderTransforms& transforms = RenderTransforms::GetInstance();
};

} // namespace

TEST_F(TransformsTest, PerspectiveOfSixtyDegrees)
{
    Matrix4 out{};
    // The first two arguments are the sine and cosine of half the angle, here 30 degrees, and the
    // third is the aspect. The cotangent 1.7321 scales y, and 1.7321 / 1.5 = 1.1547 scales x.
    ASSERT_TRUE(transforms.SetPerspective(0.5f, std::sqrt(3.0f) / 2.0f, 1.5f, 1.0f, 1000.0f, &out));
    EXPECT_NEAR(out.At(0, 0), 1.1547f, 1e-4f);
    EXPECT_NEAR(out.At(1, 1), 1.7321f, 1e-4f);
    // Depth follows from near 1 and far 1000: -(1000 + 1) / 999 = -1.002 here, and -2 * 1000 * 1 /
    // 999 = -2.002 in the last row.
    EXPECT_NEAR(out.At(2, 2), -1.002f, 1e-4f);
    EXPECT_FLOAT_EQ(out.At(2, 3), -1.0f);
    EXPECT_NEAR(out.At(3, 2), -2.002f, 1e-4f);
    EXPECT_EQ(out.At(3, 3), 0.0f);
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), out, 0.0f);
    ExpectMatrix(HeldMatrix("projectionmatrix"), out);
}

TEST_F(TransformsTest, OrthographicIsCentredWithZeroToOneDepth)
{
    Matrix4 out{};
    // The order is top, bottom, left, right, near, far. Width 480 gives 2/480 = 1/240 and height
    // 320 gives 1/160. Depth is (z + 1) / 1001, so -1 maps to 0 and 1000 maps to 1.
    ASSERT_TRUE(transforms.SetOrtho(160, -160, -240, 240, -1, 1000, &out));
    EXPECT_FLOAT_EQ(out.At(0, 0), 1.0f / 240);
    EXPECT_FLOAT_EQ(out.At(1, 1), 1.0f / 160);
    EXPECT_FLOAT_EQ(out.At(2, 2), 1.0f / 1001);
    EXPECT_FLOAT_EQ(out.At(3, 2), 1.0f / 1001);
    EXPECT_EQ(out.At(3, 0), 0.0f);
    EXPECT_EQ(out.At(3, 1), 0.0f);
    EXPECT_EQ(out.At(3, 3), 1.0f);
}

TEST_F(TransformsTest, DegenerateProjectionsAreRefusedAndKeepThePrevious)
{
    Matrix4 kept{};
    ASSERT_TRUE(transforms.SetOrtho(1, -1, -1, 1, 0, 1, &kept));
    // Taken after the accepted projection, so any later rise must come from a refused one.
    const uint32_t changes = transforms.GetSlot(RenderTransforms::ProjectionSlot).changeCount;
    // The three calls would each divide by zero: a half angle with sine 0, near equal to far, and
    // top equal to bottom.
    EXPECT_FALSE(transforms.SetPerspective(0.0f, 1.0f, 1.0f, 1.0f, 10.0f, nullptr));
    EXPECT_FALSE(transforms.SetPerspective(0.5f, 0.8f, 1.0f, 5.0f, 5.0f, nullptr));
    EXPECT_FALSE(transforms.SetOrtho(1, 1, -1, 1, 0, 1, nullptr));
    EXPECT_TRUE(Logged({"refused"}));
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), kept, 0.0f);
    EXPECT_EQ(transforms.GetSlot(RenderTransforms::ProjectionSlot).changeCount, changes);
}

TEST_F(TransformsTest, LookAtIsHeldBackUntilApply)
{
    // Looking from (0,0,1) down to the origin needs no turn, so the view is the identity with -1
    // as its z translation.
    const float eye[3] = {0, 0, 1}, up[3] = {0, 1, 0}, target[3] = {0, 0, 0};
    Matrix34 out{};
    // Puts a known view into the shader manager first, so the check below can tell the old view
    // from the new one.
    transforms.SetMatrix(RenderTransforms::ViewSlot, Matrix4::Identity());
    transforms.Apply(false);
    transforms.SetLookAt(eye, up, target, &out);
    const Matrix34 expected{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1}};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(out.m[i], expected.m[i]) << i;
    ExpectMatrix(HeldMatrix("viewmatrix"), Matrix4::Identity(), 0.0f);

    // Apply(true) hands on world and texture only.
    Matrix4 world = Matrix4::Identity();
    world.m[12] = 5.0f;
    transforms.SetMatrix(RenderTransforms::WorldSlot, world);
    transforms.Apply(true);
    ExpectMatrix(HeldMatrix("viewmatrix"), Matrix4::Identity(), 0.0f);
    ExpectMatrix(HeldMatrix("worldmatrix"), world, 0.0f);

    transforms.Apply(false);
    ExpectMatrix(HeldMatrix("viewmatrix"), transforms.GetMatrix(RenderTransforms::ViewSlot), 0.0f);
    EXPECT_EQ(HeldMatrix("viewmatrix").m[14], -1.0f);
}

TEST_F(TransformsTest, ResetAllMakesEverySlotIdentityAndCountsTheChange)
{
    uint32_t before[RenderTransforms::SlotCount];
    for (int slot = 0; slot < RenderTransforms::SlotCount; ++slot)
    {
        Matrix4 m = Matrix4::Identity();
        // Makes each slot differ from the identity, so the reset has something to undo.
        m.m[3] = 2.0f;
        transforms.SetMatrix(slot, m);
        before[slot] = transforms.GetSlot(slot).changeCount;
    }
    transforms.ResetAll();
    for (int slot = 0; slot < RenderTransforms::SlotCount; ++slot)
    {
        // One reset counts as exactly one change for each slot.
        EXPECT_EQ(transforms.GetSlot(slot).changeCount, before[slot] + 1);
        ExpectMatrix(transforms.GetMatrix(slot), Matrix4::Identity(), 0.0f);
    }
}

TEST(Matrix4Test, InverseUndoesAProductAndReportsSingularMatrices)
{
    // Scales x by 2, swaps y and z with a scale and a sign, and moves by (4,5,6), so the inverse
    // has to handle more than a diagonal.
    Matrix4 m{{2, 0, 0, 0, 0, 0, 3, 0, 0, -1, 0, 0, 4, 5, 6, 1}};
    Matrix4 inverse;
    ASSERT_TRUE(Matrix4::Inverse(m, inverse));
    Matrix4 product;
    Matrix4::Multiply(m, inverse, product);
    ExpectMatrix(product, Matrix4::Identity(), 1e-6f);

    // The second row is twice the first, so there is no inverse. The output then holds the
    // identity, not leftovers.
    Matrix4 singular{{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}};
    Matrix4 out{};
    EXPECT_FALSE(Matrix4::Inverse(singular, out));
    ExpectMatrix(out, Matrix4::Identity(), 0.0f);
    Matrix4 zero{};
    EXPECT_FALSE(Matrix4::Inverse(zero, out));

    // In place.
    ASSERT_TRUE(Matrix4::Inverse(m, m));
    ExpectMatrix(m, inverse, 0.0f);
}

TEST(Matrix4Test, FromMatrix34AndScale)
{
    const Matrix34 in{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    Matrix4 out{};
    // The twelve values are four rows of three; each row gains a fourth element, 0 for the axes
    // and 1 for the translation.
    Matrix4::FromMatrix34(in, out);
    ExpectMatrix(out, Matrix4{{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}}, 0.0f);
    // Scales by column, so the translation is scaled too: 10, 11, 12 become 20, 33, 48.
    Matrix4::ScaleXYZ(out, 2, 3, 4);
    ExpectMatrix(out, Matrix4{{2, 6, 12, 0, 8, 15, 24, 0, 14, 24, 36, 0, 20, 33, 48, 1}}, 0.0f);
}

TEST(Vector3Test, NormaliseReturnsTheLengthAndKeepsZero)
{
    Vector3 v{3, 0, 4};
    EXPECT_FLOAT_EQ(Vector3::Normalise(v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vector3 zero{0, 0, 0};
    // A zero vector returns 0 and is left alone, with no division by its length.
    EXPECT_EQ(Vector3::Normalise(zero), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    // The square of 1e-30 underflows to zero in float, so a length taken from plain float squares
    // would mistake this for a zero vector.
    Vector3 tiny{1e-30f, 0, 0};
    Vector3::Normalise(tiny);
    EXPECT_FLOAT_EQ(tiny.x, 1.0f);
}

// ---- Camera ----

class CameraTest : public TransformsTest
{
};

TEST_F(CameraTest, StartsInitialisedAndApplyDoesNothingUntilProjected)
{
    Camera camera;
    EXPECT_EQ(camera.mode, Camera::ModeNone);
    EXPECT_EQ(camera.zoom, 1.0f);
    EXPECT_EQ(camera.offset[0], 0.0f);
    EXPECT_EQ(camera.orthoRect[2], 0.0f);
    const uint32_t changes = transforms.GetSlot(RenderTransforms::ProjectionSlot).changeCount;
    camera.Apply();
    EXPECT_EQ(transforms.GetSlot(RenderTransforms::ProjectionSlot).changeCount, changes);
    // Setting the mode by hand is not enough: the projection slot still sees no change.
    camera.mode = 2;
    camera.Apply();
    EXPECT_EQ(transforms.GetSlot(RenderTransforms::ProjectionSlot).changeCount, changes);
}

TEST_F(CameraTest, PerspectiveUsesTheBinaryAngleRuleAndZoom)
{
    struct Case
    {
        float zoom;
        BinaryAngle angle;
    };
    // Zoom divides the angle, not the scale: zoom 2 turns 5460 into 2730 before the cotangent is
    // taken.
    for (const Case& c : {Case{1.0f, 5460}, Case{2.0f, 2730}})
    {
        Camera camera;
        camera.SetPerspective(1.0f, 1000.0f, 45.0f, 30.0f);
        camera.zoom = c.zoom;
        camera.Apply();
        const float cot = AngleCos(c.angle) / AngleSin(c.angle);
        EXPECT_FLOAT_EQ(camera.projection.At(1, 1), cot) << c.zoom;
        // The aspect is the ratio of the two view angles, 45 / 30 = 1.5.
        EXPECT_FLOAT_EQ(camera.projection.At(0, 0), cot / 1.5f) << c.zoom;
        EXPECT_EQ(camera.dirty, 0);
        ExpectMatrix(transforms.GetMatrix(RenderTransforms::WorldSlot), Matrix4::Identity(), 0.0f);
    }
}

TEST_F(CameraTest, ViewAndInverseRotationFollowPositionAndOffset)
{
    Camera camera;
    camera.SetPerspective(1.0f, 100.0f, 45.0f, 30.0f);
    const float position[3] = {0, 0, 5};
    const float up[3] = {1, 0, 0}; // rolled a quarter turn
    camera.SetPosition(position);
    camera.SetUp(up);
    camera.offset[0] = 2.0f;
    camera.Apply();
    // The eye is at (2, 0, 5): the view moves it to the origin.
    EXPECT_FLOAT_EQ(camera.view.At(3, 2), -5.0f);
    Matrix4 view;
    Matrix4::FromMatrix34(camera.view, view);
    // The inverse covers the rotation only, so the translation is cleared before the two are
    // multiplied.
    view.m[12] = view.m[13] = view.m[14] = 0.0f;
    Matrix4 product;
    Matrix4::Multiply(view, camera.inverseViewRotation, product);
    ExpectMatrix(product, Matrix4::Identity(), 1e-6f);

    // An unchanged camera re-installs its matrices instead of rebuilding.
    transforms.ResetAll();
    camera.Apply();
    ExpectMatrix(transforms.GetMatrix(RenderTransforms::ProjectionSlot), camera.projection, 0.0f);
    EXPECT_FLOAT_EQ(transforms.GetMatrix(RenderTransforms::ViewSlot).m[14], -5.0f);
}

TEST_F(CameraTest, OrthoRebuildsOnlyWhenTheRectangleChangesSize)
{
    Camera camera;
    const float rect[4] = {0, 0, 480, 320};
    camera.SetOrtho(1.0f, 1000.0f, rect);
    camera.Apply();
    EXPECT_FLOAT_EQ(camera.projection.At(0, 0), 1.0f / 240);
    EXPECT_FLOAT_EQ(camera.projection.At(1, 1), 1.0f / 160);
    EXPECT_EQ(camera.projection.At(3, 0), 0.0f);

    // A marker in the cached projection shows whether the next update rebuilt.
    camera.projection.m[3] = 7.0f;
    // Both sides move by 100 and the width stays 480, so the cached projection, marker included,
    // is used again.
    camera.orthoRect[0] = 100;
    camera.orthoRect[2] = 580;
    camera.Apply();
    EXPECT_EQ(transforms.GetMatrix(RenderTransforms::ProjectionSlot).m[3], 7.0f);

    // The width is now 340 - 100 = 240, which forces a rebuild: the marker goes and the x scale
    // becomes 1/120.
    camera.orthoRect[2] = 340;
    camera.Apply();
    EXPECT_EQ(transforms.GetMatrix(RenderTransforms::ProjectionSlot).m[3], 0.0f);
    EXPECT_FLOAT_EQ(camera.projection.At(0, 0), 1.0f / 120);
}

TEST_F(CameraTest, SetProjectionInOrthoModeTakesTheViewport)
{
    Camera camera;
    camera.SetProjection(1.0f, 100.0f, 45.0f, 30.0f, Camera::ModeOrtho);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The rectangle is compared with the device's own viewport, so the test holds for any window
    // size.
    RenderDevice::GetInstance().GetViewportRect(x0, y0, x1, y1);
    EXPECT_EQ(camera.mode, Camera::ModeOrtho);
    EXPECT_EQ(camera.orthoRect[2], static_cast<float>(x1));
    EXPECT_EQ(camera.orthoRect[3], static_cast<float>(y1));
    // The view angles are kept in this mode too, although the projection is built from the
    // rectangle.
    EXPECT_EQ(camera.GetViewAngleX(), 45.0f);
    EXPECT_EQ(camera.GetAspect(), 1.5f);
}
