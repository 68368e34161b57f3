/*
 * Tests the quad and triangle helpers on their two paths: drawn at once when no batch is open, or
 * queued in Simple2D between Begin and Flush. The fixture sets the transforms and starts a black
 * frame on the shared device and batcher, whose state outlives a single test. Immediate draws are
 * checked through the centre pixel, the GL state or the ring of stream buffers. Queued draws are
 * checked in the layer's list first and reach the screen only at the flush.
 */
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Device/TextureAtlasPage.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"

#include <set>

using namespace Pelvane;

namespace
{

using Pixel = std::array<uint8_t, 4>;

// Depth range handed to Flush. A layer's draws are spread over it in submission order, ending at
// the second value: three draws get 0.3667, 0.3333 and 0.3.
const float kRange[2] = {0.4f, 0.3f};

class DrawHelpersTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        transforms.ResetAll();
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, PixelProjection());
        // The unit quad scaled to cover the whole window.
        Matrix4 world = Matrix4::Identity();
        // The unit quad spans -0.5 to 0.5, so the scale gives -32 to 32 and the translation of 32
        // moves that to 0 to 64 on both axes. Pixel (32, 32), which the tests read, lies well
        // inside it.
        Matrix4::ScaleXYZ(world, 64, 64, 1);
        world.m[12] = world.m[13] = 32.0f;
        transforms.SetMatrix(RenderTransforms::WorldSlot, world);
        transforms.Apply(false);
        // A count of 0 without capacities gives the batcher its default layers; the tests queue
        // into layer 0.
        batcher.Initialise(0, nullptr);
        device.SetClearColour(Colour::Black);
        device.BeginFrame();
    }
    void TearDown() override
    {
        device.EndScene();
        device.EndFrame();
        batcher.Shutdown();
        Texture::Unbind(0);
        RenderTest::TearDown();
    }

    Simple2D& batcher = Simple2D::GetInstance();
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
};

GLint BufferSize(GLuint buffer)
{
    GLint size = 0;
    // GL reports the size of whatever is bound to the target, so the buffer is bound first. The
    // function ends with no array buffer bound, whatever was bound before.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

} // namespace

TEST_F(DrawHelpersTest, ImmediateDrawsTurnOverFiftyStreamBuffers)
{
    // Draw n gets n + 1 triangles, so each buffer's size says which draw
    // filled it last.
    const uint32_t start = DrawHelpers::GetStreamCursor();
    // 153 vertices are enough for the largest draw, n = 50. All lie at one point, so the triangles
    // have no area and only the uploads matter.
    std::vector<MeshVertex> vertices(3 * 51, MeshVertex{{0, 0, 0}, {0, 0, 1}, {255, 255, 255, 255}, {0, 0}});
    for (uint32_t n = 0; n < 51; ++n)
        DrawHelpers::DrawTriangles(vertices.data(), 3 * (n + 1), 1, nullptr, nullptr);
    std::set<uint32_t> names;
    for (uint32_t i = 0; i < DrawHelpers::StreamBufferCount; ++i)
        names.insert(DrawHelpers::GetStreamBuffer(i));
    EXPECT_EQ(names.size(), DrawHelpers::StreamBufferCount);
    EXPECT_EQ(names.count(0u), 0u);
    const GLuint first = DrawHelpers::GetStreamBuffer(start);
    // Draw 50 comes round to the slot that draw 0 used, so this buffer now holds 153 vertices and
    // no longer 3.
    EXPECT_EQ(BufferSize(first), static_cast<GLint>(51 * 3 * sizeof(MeshVertex)));
    // 51 draws over 50 slots move the cursor on by one: from 0 to 1, or from 49 back to 0.
    EXPECT_EQ(DrawHelpers::GetStreamCursor(), (start + 51) % 50);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawHelpersTest, QuadUVWritesCornersCoordinatesAndColour)
{
    // Colour lists blue, green, red, alpha, while a vertex stores red first, as floats up to 255:
    // {0, 128, 255, 64} becomes 255, 128, 0, 64. Both u values are passed before both v values.
    DrawHelpers::DrawQuadUV(Colour{0, 128, 255, 64}, 0.25f, 0.75f, 0.1f, 0.9f, nullptr);
    const MeshVertex* quad = DrawHelpers::GetUnitQuad();
    const float corners[4][4] = {
        {-0.5f, 0.5f, 0.25f, 0.1f}, {-0.5f, -0.5f, 0.25f, 0.9f}, {0.5f, 0.5f, 0.75f, 0.1f}, {0.5f, -0.5f, 0.75f, 0.9f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad[i].position[0], corners[i][0]) << i;
        EXPECT_EQ(quad[i].position[1], corners[i][1]) << i;
        EXPECT_EQ(quad[i].uv[0], corners[i][2]) << i;
        EXPECT_EQ(quad[i].uv[1], corners[i][3]) << i;
        EXPECT_EQ(quad[i].normal[2], 1.0f);
        EXPECT_EQ(quad[i].colour[0], 255.0f);
        EXPECT_EQ(quad[i].colour[1], 128.0f);
        EXPECT_EQ(quad[i].colour[2], 0.0f);
        EXPECT_EQ(quad[i].colour[3], 64.0f);
    }
}

TEST_F(DrawHelpersTest, ImmediateQuadDrawsAtOnceAndUnbindsTheTexture)
{
    auto* texture = new TestTexture(Colour{0, 255, 255, 255}); // yellow
    SmartPtr<Texture> held(texture);
    texture->Bind();
    DrawHelpers::DrawQuad(Colour::White, nullptr);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{255, 255, 0, 255}));
    // With the binding dropped, the second quad below is untextured without an explicit unbind.
    EXPECT_EQ(Texture::GetCurrent(), nullptr);
    EXPECT_FALSE(device.GetBlendEnabled()); // an opaque texture with blend flag 0

    // Untextured geometry is always blended.
    DrawHelpers::DrawQuad(Colour{0, 0, 255, 128}, nullptr);
    EXPECT_TRUE(device.GetBlendEnabled());
    EXPECT_EQ(ShaderManager::GetInstance().GetCurrentNumber(), device.GetUnlitProgram(false));
}

TEST_F(DrawHelpersTest, HiddenDrawsReachNoPixelUntilShownAgain)
{
    auto* texture = new TestTexture(Colour{0, 255, 255, 255}); // yellow
    SmartPtr<Texture> held(texture);
    device.SetDrawsHidden(true);
    texture->Bind();
    DrawHelpers::DrawQuad(Colour::White, nullptr);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 0, 0, 255}));

    device.SetDrawsHidden(false);
    // Bound again because an immediate draw does not keep its texture bound for the next one.
    texture->Bind();
    DrawHelpers::DrawQuad(Colour::White, nullptr);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{255, 255, 0, 255}));
}

TEST_F(DrawHelpersTest, WhileBatchingDrawsAreQueuedNotDrawn)
{
    auto* texture = new TestTexture(Colour::Red);
    SmartPtr<Texture> held(texture);
    batcher.Begin();
    texture->Bind();
    DrawHelpers::DrawQuad(Colour::White, nullptr);
    EXPECT_EQ(Texture::GetCurrent(), texture); // still bound while batching
    DrawHelpers::DrawQuad(Colour{0, 255, 0, 255}, nullptr); // queued with the bound texture
    Texture::Unbind(1);
    DrawHelpers::DrawQuad(Colour::Blue, nullptr); // no texture: opaque
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 0, 0, 255}));

    const Simple2DLayer& layer = *batcher.GetLayer(0);
    ASSERT_EQ(layer.opaqueCount, 3u);
    EXPECT_EQ(layer.opaqueList[0].texture, texture);
    EXPECT_EQ(layer.opaqueList[1].texture, texture);
    EXPECT_EQ(layer.opaqueList[2].texture, nullptr);
    // Each queued quad kept its own colour although the unit quad is shared.
    const Simple2DTransformRecord& second = batcher.GetTransformRecord(1);
    EXPECT_EQ(batcher.GetVertices(second)[0].colour[0], 0.0f);
    EXPECT_EQ(batcher.GetVertices(second)[0].colour[1], 255.0f);

    // Begin resets this layer's matrix to the identity, so the pixel projection has to be set
    // between Begin and Flush.
    batcher.GetLayer(0)->matrix = PixelProjection();
    batcher.Flush(0, kRange);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 0, 255, 255}));
}

TEST_F(DrawHelpersTest, ATextureMarkedForBatchingWithoutTextureIsQueuedBare)
{
    SmartPtr<Texture> texture(new TestTexture);
    texture->batchWithoutTexture = 1;
    const auto rect = MakeRect(0, 0, 1, 1, Colour::White);
    batcher.Begin();
    // The texture comes in as an argument and is not bound; its mark makes the queued record hold
    // null instead.
    DrawHelpers::DrawTriangles(rect.data(), 6, 0, nullptr, texture);
    ASSERT_EQ(batcher.GetLayer(0)->opaqueCount, 1u);
    EXPECT_EQ(batcher.GetLayer(0)->opaqueList[0].texture, nullptr);
    batcher.Flush(0, kRange);
}

TEST_F(DrawHelpersTest, UndrawableCallsDrawNothing)
{
    const auto rect = MakeRect(0, 0, 1, 1, Colour::White);
    // Type 0 and 6 draw nothing in immediate mode.
    DrawHelpers::DrawPrimitives(rect.data(), 6, 0, 1, nullptr, nullptr);
    DrawHelpers::DrawPrimitives(rect.data(), 6, 6, 1, nullptr, nullptr);
    // No page and no batch: nothing.
    EXPECT_EQ(DrawHelpers::DrawPagedTriangles(rect.data(), 6, nullptr, 1, nullptr), nullptr);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 0, 0, 255}));

    // A draw through an effect is refused, in either mode.
    int notAnEffect = 0;
    // Only a non-null pointer is needed. It points at an int, so the test relies on the draw being
    // refused without reading through it.
    const Effect* effect = reinterpret_cast<const Effect*>(&notAnEffect);
    DrawHelpers::DrawQuad(Colour::White, effect);
    batcher.Begin();
    DrawHelpers::DrawQuad(Colour::White, effect);
    // A refused draw takes no transform record, so the flush below has nothing to draw.
    EXPECT_EQ(batcher.GetNextTransformRecord(), 0u);
    batcher.Flush(0, kRange);
    EXPECT_EQ(gl->ReadPixel(32, 32), (Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(Logged({"effect", "not supported"}));
}
