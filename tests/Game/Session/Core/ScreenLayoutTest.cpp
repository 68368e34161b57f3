/*
 * Checks the functions that map a window's pixels to a virtual screen, fit a picture over that
 * screen and shape animation curves. The layout tests first set the size on the shared render
 * device, because the layout functions take no size and read the device's current one. The cover
 * and easing tests pass their inputs directly and need no viewport.
 */
#include "Game/Session/Core/ScreenLayout.h"

#include "Render/Device/RenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Sets the render device's viewport for one test and empties it after.
class ScreenLayoutTest : public ::testing::Test
{
protected:
    void SetViewport(int width, int height) { Pelvane::RenderDevice::GetInstance().SetSize(width, height); }
    // The device is a singleton, so a size left here would carry over into later tests.
    void TearDown() override { SetViewport(0, 0); }
};

} // namespace

TEST_F(ScreenLayoutTest, VirtualScreenKeepsTheBaseSideAndGrowsTheOther)
{
    struct Case
    {
        int width;
        int height;
        float aspect;
        float virtualWidth;
        float virtualHeight;
    };
    // The base shape is 480 x 320, or 1.5. A narrower window keeps the width: 1024 x 768 is 4/3,
    // so the height grows to 480 / (4/3) = 360. A wider one keeps the height: 1280 x 720 gives 320
    // x 16/9 = 568.89.
    const Case cases[] = {
        {960, 640, 1.5f, 480.0f, 320.0f},
        {1024, 768, 4.0f / 3.0f, 480.0f, 360.0f},
        {1280, 720, 16.0f / 9.0f, 568.89f, 320.0f},
        // A window not laid out yet has no shape: the base screen.
        {0, 0, 1.5f, 480.0f, 320.0f},
        {640, 0, 1.5f, 480.0f, 320.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SetViewport(c.width, c.height);
        EXPECT_FLOAT_EQ(GetDisplayAspect(), c.aspect);
        EXPECT_NEAR(GetVirtualScreenWidth(), c.virtualWidth, 0.01f);
        EXPECT_NEAR(GetVirtualScreenHeight(), c.virtualHeight, 0.01f);
        EXPECT_FLOAT_EQ(GetViewportWidth(), static_cast<float>(c.width));
        EXPECT_FLOAT_EQ(GetViewportHeight(), static_cast<float>(c.height));
    }
}

TEST_F(ScreenLayoutTest, ViewportPixelsScaleToVirtualUnitsOfTheCurrentViewport)
{
    SetViewport(1280, 720);
    Pelvane::Vector3 point{640.0f, 360.0f, 7.0f};
    // Source and target are the same vector here, so the conversion has to work in place. x
    // becomes 640 x 568.89 / 1280 = 284.44, y becomes 360 x 320 / 720 = 160, and z passes through.
    ViewportToVirtual(&point, &point);
    EXPECT_NEAR(point.x, 284.44f, 0.01f);
    EXPECT_FLOAT_EQ(point.y, 160.0f);
    EXPECT_FLOAT_EQ(point.z, 7.0f);

    // With an empty viewport there is nothing to divide by: x and y must come out as 0, not
    // infinite, while z is still copied.
    SetViewport(0, 0);
    const Pelvane::Vector3 pixels{10.0f, 20.0f, 1.0f};
    ViewportToVirtual(&point, &pixels);
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
    EXPECT_EQ(point.z, 1.0f);
}

TEST(ScreenLayout, CoverSpanCutsThePictureAlongOneAxisOnlyAndKeepsItsShape)
{
    // Screens of the virtual sizes of the usual windows over square and
    // wide pictures: the shown part of the picture (u x width by v x
    // height pixels) has the screen's shape, and one side is whole.
    struct Case
    {
        float screenWidth;
        float screenHeight;
        float pictureWidth;
        float pictureHeight;
        float u;
        float v;
    };
    // The longer direction of the picture is cut. 480 x 320 (1.5) over 2048 x 1024 (2.0) shows 1.5
    // / 2.0 = 0.75 of the width; over a square it shows 1 / 1.5 = 0.6667 of the height.
    const Case cases[] = {
        {480.0f, 320.0f, 512.0f, 512.0f, 1.0f, 0.6667f},
        {568.89f, 320.0f, 512.0f, 512.0f, 1.0f, 0.5625f},
        {480.0f, 360.0f, 512.0f, 512.0f, 1.0f, 0.75f},
        {480.0f, 320.0f, 2048.0f, 1024.0f, 0.75f, 1.0f},
        {568.89f, 320.0f, 1024.0f, 576.0f, 1.0f, 1.0f},
        {320.0f, 480.0f, 512.0f, 512.0f, 0.6667f, 1.0f},
        // Nothing to measure: the whole picture.
        {0.0f, 320.0f, 512.0f, 512.0f, 1.0f, 1.0f},
        {480.0f, 320.0f, 0.0f, 512.0f, 1.0f, 1.0f},
        {480.0f, -1.0f, 512.0f, 512.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.screenWidth << " x " << c.screenHeight << " over " << c.pictureWidth
                                        << " x " << c.pictureHeight);
        // Starting at 0 shows that the fallback of 1 is really written.
        float u = 0.0f;
        float v = 0.0f;
        GetCoverSpan(c.screenWidth, c.screenHeight, c.pictureWidth, c.pictureHeight, u, v);
        EXPECT_NEAR(u, c.u, 0.001f);
        EXPECT_NEAR(v, c.v, 0.001f);
        // The shape comparison divides by these sizes, so it applies only to rows where all four
        // are positive.
        if (c.screenWidth > 0.0f && c.screenHeight > 0.0f && c.pictureWidth > 0.0f && c.pictureHeight > 0.0f)
        {
            EXPECT_NEAR((u * c.pictureWidth) / (v * c.pictureHeight), c.screenWidth / c.screenHeight, 0.001f);
        }
    }
}

TEST(ScreenLayout, DeviceConstants)
{
    EXPECT_EQ(GetBaseVirtualWidth(), 480.0f);
    EXPECT_EQ(GetBaseVirtualHeight(), 320.0f);
    EXPECT_EQ(GetTextureScale(), 0.5f);
    EXPECT_EQ(GetParticleScale(), 1.0f);
    EXPECT_STREQ(GetIPadFileSuffix(), "~iPad");
}

TEST(Easing, CurvesAtTheirKnownPoints)
{
    EXPECT_FLOAT_EQ(SinEase(1.0f, 90.0f), 1.0f);
    EXPECT_FLOAT_EQ(SinEase(0.0f, 90.0f), 0.0f);
    EXPECT_NEAR(SinEase(0.5f, 90.0f), std::sin(3.14159265f / 4.0f), 0.002f);
    // The sine is scaled by the sine of the end angle, so the curve still ends at 1 although
    // sin(115 degrees) is about 0.906.
    EXPECT_FLOAT_EQ(SinEase(1.0f, 115.0f), 1.0f);
    EXPECT_FLOAT_EQ(EaseOutQuad(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseOutQuad(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(EaseOutQuad(1.0f), 1.0f);
    // Both points agree with sin(pi x t x b): 0.25 x 2 gives sin(pi / 2) = 1, and 0.5 x 3 gives
    // sin(3 pi / 2) = -1.
    EXPECT_NEAR(SinWave(0.25f, 2.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(SinWave(0.5f, 3.0f), -1.0f, 1e-4f);
    for (const float b : {0.0f, 1.0f, 2.0f, 3.0f, 7.5f})
        EXPECT_EQ(DampedWobble(1.0f, b), 0.0f) << b;
    // Rules out a wobble that is zero everywhere, which would pass the loop above.
    EXPECT_NE(DampedWobble(0.3f, 3.0f), 0.0f);
}

TEST(Easing, SinEaseWhereTheSineOfTheAngleIsZeroIsTheStraightLine)
{
    // 0 degrees and just over 180 degrees fall on the table's zeros.
    for (const float degrees : {0.0f, 0.05f, 180.05f})
    {
        for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
        {
            const float eased = SinEase(t, degrees);
            // Dividing by a zero sine would give NaN or infinity here.
            EXPECT_TRUE(std::isfinite(eased)) << degrees << " " << t;
            EXPECT_FLOAT_EQ(eased, t) << degrees << " " << t;
        }
    }
}
