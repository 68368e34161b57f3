// Vector images on screen: the sprite's layout, its draw on Mesa against the
// CPU render, and the texture source it renders through.
#include "ImageGLFixture.h"

#include "Core/Math/Colour.h"
#include "Image/VectorImageSprite.h"
#include "Picture/Svg/SvgReader.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace Pelvane;

namespace
{

// Counts its renders, so that a test sees when a texture reloads.
class CountingDocument : public SvgDocument
{
public:
    // Counts before rendering, so an attempt that yields no image is counted as well.
    SvgImage* Render(const SvgRenderOptions& options) override
    {
        ++renders;
        return SvgDocument::Render(options);
    }
    int renders = 0;
};

SmartPtr<CountingDocument> MakeDocument(const char* text)
{
    TiXmlDocument xml;
    xml.Parse(text);
    SmartPtr<CountingDocument> document(new CountingDocument());
    // Text without a root element leaves the document without a root instead of dereferencing
    // null.
    if (xml.RootElement())
        document->SetRoot(ReadSvgDocument(*xml.RootElement()), true);
    return document;
}

// An opaque picture with an asymmetric pattern: a gradient background, a
// disc and a bar near the top.
const char* const pictureText = R"svg(<svg viewBox="0 0 32 16">
    <linearGradient id="g" gradientUnits="userSpaceOnUse" x2="32"><stop offset="0" stop-color="#204080"/>
        <stop offset="1" stop-color="#f0c020"/></linearGradient>
    <rect width="32" height="16" fill="url(#g)"/>
    <circle cx="9" cy="9" r="5" fill="white"/>
    <rect x="18" y="2" width="12" height="3" fill="red"/></svg>)svg";

// The pixel matrix of the 64 x 64 window: an orthographic view-projection.
Matrix4 WindowOrtho()
{
    Matrix4 m = Matrix4::Identity();
    // The same mapping as in DrawFullWindow, with y growing upwards: row 0 is at -1 and row 64
    // would be at 1.
    m.m[0] = 2.0f / GLTestContext::DefaultWidth;
    m.m[5] = 2.0f / GLTestContext::DefaultHeight;
    m.m[12] = -1.0f;
    m.m[13] = -1.0f;
    return m;
}

// Starts from all zeros and sets just the diagonal of the 3 x 3 part, so there is no rotation or
// offset. A yScale of -1 turns the owner upside down.
UITransformRecord Record(float yScale = 1.0f)
{
    UITransformRecord record{};
    record.world.m[0] = 1.0f;
    record.world.m[4] = yScale;
    record.world.m[8] = 1.0f;
    record.viewProjection = WindowOrtho();
    return record;
}

class VectorImageSpriteTest : public ImageGLTest
{
protected:
    // The sprite is given the owner's address, so each test declares its record before the sprite
    // and keeps it alive longer.
    void Make(VectorImageSprite& sprite, const SmartPtr<SvgDocument>& document, float x, float y, float sx, float sy,
              float angle, const UITransformRecord* owner)
    {
        const float position[3] = {x, y, 0.0f};
        const float scale[2] = {sx, sy};
        sprite.Create(document, position, scale, angle, owner);
    }
};

} // namespace

TEST(VectorImageWrapAngle, KeepsTheTableValuesAndEnds)
{
    // The expected values imply a turn of 6.2831802, slightly less than two pi: 7 - 6.2831802 =
    // 0.7168198 and -3.2 + 6.2831802 = 3.0831802. Wrapping with an exact two pi would miss them.
    EXPECT_FLOAT_EQ(WrapAngle(7.0f), 0.7168198f);
    EXPECT_FLOAT_EQ(WrapAngle(-3.2f), 3.0831802f);
    EXPECT_FLOAT_EQ(WrapAngle(3.1415927f), -3.1415875f);
    // Just inside the upper end, so it comes back unchanged, while 3.1415927 above is already past
    // it.
    EXPECT_EQ(WrapAngle(3.14159f), 3.14159f);
    // Neighbouring floats near 1e9 are 64 apart, so subtracting one turn leaves the value as it
    // was. A loop that subtracts turn by turn would not end.
    for (float huge : {1e9f, -1e9f, 3e38f})
    {
        const float wrapped = WrapAngle(huge);
        EXPECT_LE(std::fabs(wrapped), 3.1416f) << huge;
    }
    EXPECT_TRUE(std::isinf(WrapAngle(INFINITY)));
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));
}

TEST_F(VectorImageSpriteTest, TextureSizesFollowTheCoveredPixels)
{
    auto document = MakeDocument(pictureText);
    const UITransformRecord owner = Record();
    const float quarter = 3.14159265f / 4;
    // The expected sizes are the nearest even numbers: 99.4 gives 100 and 98.8 gives 98. The
    // square turned by 45 degrees spans 100 * 1.4142 = 141.4 pixels, which gives 142.
    const struct
    {
        float sx, sy, angle;
        int width, height;
    } cases[] = {
        {100, 50, 0, 100, 50}, {99.4f, 50, 0, 100, 50}, {98.8f, 50, 0, 98, 50}, {100, 100, quarter, 142, 142},
    };
    for (const auto& c : cases)
    {
        VectorImageSprite sprite;
        Make(sprite, document, 0, 0, c.sx, c.sy, c.angle, &owner);
        ASSERT_NE(sprite.GetSource(), nullptr);
        EXPECT_EQ(sprite.GetSource()->GetOptions().width, c.width) << c.sx;
        EXPECT_EQ(sprite.GetSource()->GetOptions().height, c.height) << c.sx;
        AsciiString text;
        sprite.GetSource()->Describe(text);
        EXPECT_STREQ(text.CStr(), "Vector image");
        EXPECT_EQ(sprite.GetSource()->GetNameHash(), 0u);
    }
}

TEST_F(VectorImageSpriteTest, SnapsToWholePixels)
{
    auto document = MakeDocument(pictureText);
    const UITransformRecord owner = Record();
    // The fraction is cut off towards zero, not rounded down: -3.75 splits into -3 and -0.75,
    // where rounding down would give -4 and 0.25.
    for (auto [x, snap, whole] : {std::tuple{10.25f, 0.25f, 10.0f}, {-3.75f, -0.75f, -3.0f}})
    {
        VectorImageSprite sprite;
        Make(sprite, document, x, 0.5f, 32, 16, 0, &owner);
        EXPECT_FLOAT_EQ(sprite.snapX, snap);
        EXPECT_FLOAT_EQ(sprite.snapY, 0.5f);
        RenderDeviceGLES::GetInstance().BeginFrame();
        sprite.Draw();
        // Draw leaves its world matrix in the slot, so the translation it used can be read
        // afterwards.
        const Matrix4& world = RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot);
        EXPECT_FLOAT_EQ(world.m[12], whole);
        EXPECT_FLOAT_EQ(world.m[13], 0.0f);
        // The scale stays 1 although the sprite is 32 wide; the size is in the vertices.
        EXPECT_FLOAT_EQ(world.m[0], 1.0f);
        RenderDeviceGLES::GetInstance().EndScene();
        RenderDeviceGLES::GetInstance().EndFrame();
    }
}

TEST_F(VectorImageSpriteTest, DrawsTheCpuRenderTexelForTexel)
{
    auto document = MakeDocument(pictureText);
    const UITransformRecord owner = Record();
    VectorImageSprite sprite;
    // The position is the centre. The fractions are snapped away, so 16 - 16 = 0 is the first
    // column and 40 - 8 = 32 the first row.
    Make(sprite, document, 16.25f, 40.5f, 32, 16, 0, &owner); // covers x 0..31, rows 32..47
    // The loops below step through the image with a fixed 32 x 16 layout, so another size would
    // read the wrong texels.
    ASSERT_EQ(sprite.GetSource()->GetOptions().width, 32);
    ASSERT_EQ(sprite.GetSource()->GetOptions().height, 16);

    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetClearColour(Colour::Black);
    ShaderManager::GetInstance().UnbindProgram();
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    // Draw sets the world matrix, but projection and view have to be in place before it.
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, WindowOrtho());
    transforms.LoadIdentity(RenderTransforms::ViewSlot);
    device.SetDepthTest(false);
    device.SetCullMode(CullNone);
    device.BeginFrame();
    sprite.Draw();
    const std::vector<uint8_t> shown = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
    device.EndScene();
    device.EndFrame();

    // Renders a second time with the very options the sprite used, so both pictures have the same
    // size and placement. The image goes back through ReleaseImage once compared.
    SvgImage* image = document->Render(sprite.GetSource()->GetOptions());
    ASSERT_NE(image, nullptr);
    int worst = 0;
    for (int row = 0; row < 16; ++row)
    {
        for (int column = 0; column < 32; ++column)
        {
            // The y-up screen shows image row r on window row 32 + r.
            const uint8_t* texel = image->GetPixels() + (row * 32 + column) * 4;
            const uint8_t* pixel = &shown[((32 + row) * GLTestContext::DefaultWidth + column) * 4];
            // The texel's bytes are in blue, green, red, alpha order, so red is read from byte 2.
            // Scaling by alpha gives the colour over the black background: 200 at alpha 128 shows
            // as 100, and full alpha leaves it unchanged.
            const int expected[3] = {texel[2] * texel[3] / 255, texel[1] * texel[3] / 255, texel[0] * texel[3] / 255};
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(pixel[c]) - expected[c]));
        }
    }
    document->ReleaseImage(image);
    EXPECT_LE(worst, 1);
    // Around it, the clear colour.
    for (int at : {(31 * 64 + 5) * 4, (48 * 64 + 5) * 4, (40 * 64 + 32) * 4})
        EXPECT_EQ(shown[at] + shown[at + 1] + shown[at + 2], 0) << at;
    // The picture is upright: the red bar (document top right) is on row 32 + 11..13.
    const uint8_t* bar = &shown[((32 + 12) * 64 + 24) * 4];
    // At this size one document unit is one pixel, so column 24 is inside the bar's 18 to 30 and
    // row 12 is the middle of its three rows.
    EXPECT_GT(bar[0], 240);
    EXPECT_LT(bar[1], 10);
}

TEST_F(VectorImageSpriteTest, FlippedWorldStaysUpright)
{
    auto document = MakeDocument(pictureText);
    // Where each vertex lands on screen and which texel it shows.
    auto mapping = [&](const UITransformRecord& owner) {
        VectorImageSprite sprite;
        Make(sprite, document, 0, 0, 32, 16, 0, &owner);
        std::vector<std::array<float, 4>> out;
        for (int i = 0; i < 4; ++i)
        {
            const MeshVertex& v = sprite.GetVertices()[i];
            const float yScale = owner.world.m[4];
            // Positions are rounded to hundredths and texture coordinates to thousandths, so that
            // float noise does not break the exact comparison. Only y takes the owner's scale, as
            // Record leaves x at 1.
            out.push_back({std::round(v.position[0] * 100), std::round(v.position[1] * yScale * 100),
                           std::round(v.uv[0] * 1000), std::round(v.uv[1] * 1000)});
        }
        // Sorted because the flipped sprite may list the same corners in another order.
        std::sort(out.begin(), out.end());
        return std::make_pair(out, sprite.GetSource()->GetOptions());
    };
    const UITransformRecord up = Record(1.0f);
    const UITransformRecord flipped = Record(-1.0f);
    const auto [plain, plainOptions] = mapping(up);
    const auto [mirrored, mirroredOptions] = mapping(flipped);
    EXPECT_EQ(plain, mirrored);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(plainOptions.placement[i], mirroredOptions.placement[i], 1e-5f) << i;
}

TEST_F(VectorImageSpriteTest, NewOptionsReloadTheTexture)
{
    auto document = MakeDocument(pictureText);
    const UITransformRecord owner = Record();
    VectorImageSprite sprite;
    Make(sprite, document, 0, 0, 32, 16, 0, &owner);
    ASSERT_NE(sprite.GetTexture(), nullptr);
    // Read after GetTexture, so that the first load is already counted.
    const int before = document->renders;
    EXPECT_GE(before, 1);
    sprite.scaleX = 64;
    // The field is changed directly, so Layout has to be called to work out the new size. The
    // render count must grow without another GetTexture.
    sprite.Layout();
    EXPECT_EQ(sprite.GetSource()->GetOptions().width, 64);
    EXPECT_GT(document->renders, before);
}

TEST_F(VectorImageSpriteTest, NoAreaNothingRenderedOrDrawn)
{
    auto document = MakeDocument(pictureText);
    const UITransformRecord owner = Record();
    // Starts before the sprite is created, so that a message from the layout itself would be
    // counted too.
    PelvaneTest::LogCapture log;
    VectorImageSprite sprite;
    Make(sprite, document, 5, 5, 0, 16, 0, &owner);
    EXPECT_FALSE(sprite.HasArea());
    EXPECT_EQ(sprite.GetSource()->GetOptions().width, 0);
    EXPECT_EQ(sprite.GetTexture(), nullptr);
    EXPECT_EQ(document->renders, 0);
    EXPECT_EQ(log.Count(), 0);
    RenderDeviceGLES::GetInstance().BeginFrame();
    // A zero matrix serves as a marker. A draw that set its transform would leave 1 in m[0], as
    // the snapping test shows.
    RenderTransforms::GetInstance().SetMatrix(RenderTransforms::WorldSlot, Matrix4{});
    sprite.Draw(); // draws nothing, sets no transform
    EXPECT_EQ(RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot).m[0], 0.0f);
    RenderDeviceGLES::GetInstance().EndScene();
    RenderDeviceGLES::GetInstance().EndFrame();

    // Create is not called on this one, so it has neither a document nor a source.
    VectorImageSprite reset;
    reset.Layout(); // no source: nothing
    reset.Draw();
    EXPECT_FALSE(reset.HasArea());
}
