// The super fruit's drawing on the hidden GL window, one unit a pixel with
// the origin at the window's centre: the shock rings at their radii in
// their pink, the glow's quad drawn twice turned both ways, and the hit
// counter's colours from gold to violet.
#include "SuperFruitFixture.h"

#include "support/Graphics/TestTexture.h"

#include "Core/Math/BinaryAngle.h"
#include "Core/Math/Matrix4.h"
#include "Game/Session/Hud/SuperFruitGlowControl.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Text/StyledTextLine.h"

#include <array>
#include <cmath>
#include <functional>

using namespace SuperFruitTesting;
using Pelvane::Colour;

namespace
{

// Renders the super fruit's controls into the hidden window and judges them by the pixels read
// back. DrawFrame sets up the device and the matrices, runs the caller's drawing and stores the
// result in the shared frame buffer; the sampling helpers then look that buffer up in units from
// the centre. A sample therefore speaks for the latest DrawFrame alone, and one must have run
// before anything is sampled. The tests set the controls' fields directly, so that no clock has to
// run.
class SuperFruitDrawTest : public SuperFruitFixture
{
protected:
    // Draws on black and keeps the frame (RGBA, bottom row first).
    void DrawFrame(const std::function<void()>& draw)
    {
        Pelvane::RenderDeviceGLES& device = Pelvane::RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.SetClearColour(Colour::Black);
        device.SetDepthTest(false);
        device.SetCullMode(Pelvane::CullNone);
        Pelvane::ShaderManager::GetInstance().UnbindProgram();
        Pelvane::RenderTransforms& transforms = Pelvane::RenderTransforms::GetInstance();
        Pelvane::Matrix4 projection = Pelvane::Matrix4::Identity();
        // Clip space spans -1 to 1, so 2 / width makes one unit one pixel: x = width / 2 lands on
        // the right edge. Depth is squeezed to a ten-thousandth, so a control at z = 10 lands at
        // 0.001 and isn't clipped.
        projection.m[0] = 2.0f / GLTestContext::DefaultWidth;
        projection.m[5] = 2.0f / GLTestContext::DefaultHeight;
        projection.m[10] = 0.0001f;
        transforms.SetMatrix(Pelvane::RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(Pelvane::RenderTransforms::ViewSlot);
        transforms.LoadIdentity(Pelvane::RenderTransforms::WorldSlot);
        transforms.Apply(false);
        device.BeginFrame();
        draw();
        frame = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
        device.EndScene();
        device.EndFrame();
    }

    std::array<int, 3> At(float x, float y) const
    {
        // Adding half the window moves the origin from the bottom left corner to the centre, and
        // since the rows run upwards, positive y is up. The point isn't range-checked, so callers
        // must stay within half the window's size.
        const int px = static_cast<int>(std::lround(x)) + GLTestContext::DefaultWidth / 2;
        const int py = static_cast<int>(std::lround(y)) + GLTestContext::DefaultHeight / 2;
        const size_t index = (static_cast<size_t>(py) * GLTestContext::DefaultWidth + static_cast<size_t>(px)) * 4;
        return {frame[index], frame[index + 1], frame[index + 2]};
    }

    // The brightest red found within a pixel of a point.
    std::array<int, 3> BrightestNear(float x, float y) const
    {
        // Starts at black and takes only a strictly brighter red, so a spot without red gives
        // zeros whatever its green and blue. Looking at nine pixels absorbs rounding: at radius 22
        // and 45 degrees the point (15.56, 15.56) becomes pixel (16, 16), which is 22.6 from the
        // centre.
        std::array<int, 3> best{};
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const std::array<int, 3> p = At(x + static_cast<float>(dx), y + static_cast<float>(dy));
                if (p[0] > best[0])
                    best = p;
            }
        return best;
    }

    // Points on a circle of the radius, every 45 degrees.
    std::vector<std::array<int, 3>> AroundCircle(float radius) const
    {
        std::vector<std::array<int, 3>> found;
        for (int k = 0; k < 8; ++k)
        {
            const float a = static_cast<float>(k) * 3.14159265f / 4.0f;
            found.push_back(BrightestNear(radius * std::cos(a), radius * std::sin(a)));
        }
        return found;
    }

    std::vector<uint8_t> frame;
};

TEST_F(SuperFruitDrawTest, RingsLieAtTheirRadiiInPinkWithAlphaFromTheirFade)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(SuperFruit::GetRingTexture()) << "explosion_radius.tex is built";
    // A fixed window makes the times below plain offsets from it, and a burst point of zero puts
    // the rings' centre where the sampling has its origin.
    control->window = 2.0f;
    std::fill(control->burstPos, control->burstPos + 3, 0.0f);
    const float tint[3] = {1.0f, 1.0f, 1.0f};
    auto drawRings = [&](float elapsed, float ring0, float ring1) {
        control->elapsed = elapsed;
        control->ringRadius[0] = ring0;
        control->ringRadius[1] = ring1;
        DrawFrame([&] { control->DrawFront(tint, 512); });
    };

    // Ring 0 at full strength: alpha 128 of red 255, green 150, blue 175.
    drawRings(control->window + 0.6f, 22.0f, 0.0f);
    int fullRed = 0;
    for (const std::array<int, 3>& p : AroundCircle(22.0f))
    {
        // On black, each channel comes out as colour * 128 / 255: 255 gives 128, 150 gives 75 and
        // 175 gives 88.
        EXPECT_NEAR(p[0], 128, 20);
        EXPECT_NEAR(p[1], 75, 15);
        EXPECT_NEAR(p[2], 88, 15);
        EXPECT_GT(p[2], p[1]) << "pink: more blue than green";
        fullRed += p[0];
    }
    for (const float inside : {0.0f, 8.0f, 14.0f})
        EXPECT_EQ(At(inside, 0.0f)[0], 0) << "nothing inside the ring at " << inside;

    // Halfway through its fade: half the alpha.
    drawRings(control->window + 0.975f, 22.0f, 0.0f);
    int halfRed = 0;
    for (const std::array<int, 3>& p : AroundCircle(22.0f))
        halfRed += p[0];
    // Both sums run over the same eight points, so their ratio shows the fade without depending on
    // how each point was rasterised.
    EXPECT_NEAR(static_cast<float>(halfRed) / static_cast<float>(fullRed), 0.5f, 0.1f);

    // Both while both fade in: each at its own radius.
    drawRings(control->window + 0.6f, 24.0f, 12.0f);
    for (const float radius : {24.0f, 12.0f})
        for (const std::array<int, 3>& p : AroundCircle(radius))
            EXPECT_GT(p[0], 90) << "radius " << radius;
    // 18 lies 6 units from either ring, clear of both strokes.
    EXPECT_EQ(At(18.0f, 0.0f)[0], 0) << "between the rings";

    // Ring 0 faded out: only ring 1 shows.
    drawRings(control->window + 1.5f, 24.0f, 12.0f);
    for (const std::array<int, 3>& p : AroundCircle(12.0f))
        EXPECT_GT(p[0], 90);
    // The radius is still 24, so only the ended fade can have darkened this circle.
    for (const std::array<int, 3>& p : AroundCircle(24.0f))
        EXPECT_LT(p[0], 20);
}

TEST_F(SuperFruitDrawTest, TheGlowIsOneQuadDrawnTwiceTurnedBothWays)
{
    Fruit* fruit = Throw(superType);
    objects.UpdateAll(kFrame);
    // Set after the update, because the launch that runs there places the fruit itself.
    fruit->position = Pelvane::Vector3{};
    SuperFruitGlowControl glow(fruit);
    // A checker of white and clear quarters shows how the quad is turned.
    glow.texture = Pelvane::SmartPtr<Pelvane::Texture>(new TestTexture(Colour::White, Colour{0, 0, 0, 0}, 1));
    glow.intensity = 1.0f;
    // A step of zero works out the colour from the intensity just set without letting time change
    // it.
    glow.Update(0.0f);
    EXPECT_EQ(glow.colour.a, 75);
    glow.size[0] = glow.size[1] = glow.size[2] = 40.0f;
    const float tint[3] = {1.0f, 1.0f, 1.0f};

    auto litDirections = [&](float degrees, bool both) {
        glow.rotation = degrees;
        DrawFrame([&] {
            if (both)
                glow.DrawFront(tint, 128);
            else
                glow.RenderFront(tint, 128);
        });
        int lit = 0;
        // One draw at alpha 75 puts white at about 75 on black, well over 40, while the clear
        // quarters stay at 0.
        for (const std::array<int, 3>& p : AroundCircle(11.0f))
            lit += p[0] > 40 ? 1 : 0;
        return lit;
    };
    // Each quarter-turned draw lights half of eight directions; the two
    // draws turned 30 degrees either way light six of them together.
    EXPECT_EQ(litDirections(30.0f, false), 4);
    // Say the white quarters start at 0 to 90 and 180 to 270 degrees. Turned by 30 they cover 45,
    // 90, 225 and 270; turned by -30 they cover 0, 45, 180 and 225. Together that makes six
    // directions, with 45 and 225 lit twice.
    EXPECT_EQ(litDirections(30.0f, true), 6);
    EXPECT_EQ(glow.rotation, 30.0f) << "the rotation is left as it was";
    EXPECT_FLOAT_EQ(glow.size[0], 40.0f);
}

TEST_F(SuperFruitDrawTest, TheCounterTurnsFromGoldToVioletAsHitsAddUp)
{
    SuperFruitControl* control = StartSequence();
    ASSERT_NE(control, nullptr);
    auto meanColour = [&](int32_t hits) {
        // The count must be set before the text, since SetHitsText picks the colours from it.
        control->hits = hits;
        control->SetHitsText("HI", false);
        const float position[3] = {0.0f, 0.0f, 0.0f};
        const float scale[2] = {0.5f, 0.5f};
        DrawFrame([&] { control->hitsText->Draw(position, scale, 0.0f, 15); });
        std::array<double, 3> sum{};
        int count = 0;
        for (size_t i = 0; i + 3 < frame.size(); i += 4)
        {
            // Leaves out the black background and the darkest edge pixels, which would pull the
            // mean towards black.
            if (frame[i] + frame[i + 1] + frame[i + 2] < 120)
                continue;
            for (int c = 0; c < 3; ++c)
                sum[c] += frame[i + c];
            ++count;
        }
        EXPECT_GT(count, 20) << hits << " hits: the text is drawn";
        // The check above doesn't stop the test, so the divisor is kept at 1 or more for a frame
        // with no text.
        for (double& s : sum)
            s /= std::max(count, 1);
        return sum;
    };
    const std::array<double, 3> gold = meanColour(0);
    EXPECT_GT(gold[0], gold[2] + 80.0) << "red over blue";
    EXPECT_GT(gold[1], gold[2] + 40.0) << "green over blue";
    // At 35 hits the colour has gone all the way to violet.
    const std::array<double, 3> violet = meanColour(35);
    EXPECT_GT(violet[2], violet[0] + 40.0) << "blue over red";
    EXPECT_GT(violet[0], violet[1] + 40.0) << "red over green";
}

} // namespace
