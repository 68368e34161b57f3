/*
 * Exercises the Simple2D batcher against a live GL context, from queueing draws to the pixels they
 * leave. A batch opens with Begin, takes AddDraw calls into the current layer's opaque or blended
 * list, and ends with Flush, which places each draw at a depth inside kRange and draws layer by
 * layer. The batcher is a singleton, so the fixture initialises it before each test and shuts it
 * down after. Tests then look at the layers, at the transform records, at texture bind counts or
 * at the framebuffer.
 */
#include "RenderTestSupport.h"
#include "support/TestTexture.h"

#include "Render/DrawHelpers.h"
#include "Render/RenderDeviceGLES.h"
#include "Render/RenderTransforms.h"
#include "Render/Simple2D.h"
#include "Render/TextureAtlasPage.h"

using namespace Pelvane;

namespace
{

using Pixel = std::array<uint8_t, 4>;

// Flush spreads a layer's n draws from the first value towards the second: draw i, counted from 1,
// gets 0.4 - 0.1 * i / n. A lone draw therefore lands on 0.3, and 0.4 itself is not reached.
const float kRange[2] = {0.4f, 0.3f};

class Simple2DTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        transforms.ResetAll();
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, PixelProjection());
        transforms.Apply(false);
        // Two layers are asked for, and the batcher adds its own top layer after them, so layer 2
        // exists in these tests too.
        const uint32_t capacities[2] = {2000, 2000};
        batcher.Initialise(2, capacities);
        batcher.SetCurrentLayer(0);
    }
    void TearDown() override
    {
        // The batcher lets go of its textures and the texture unit is unbound before the base
        // fixture is torn down.
        batcher.Shutdown();
        Texture::Unbind(0);
        RenderTest::TearDown();
    }

    // Queues the shared 8 x 8 quad in the current layer. Type 3 is drawn; the bind test passes 0
    // and 6 as types that are not.
    Simple2DTransformRecord* Add(const SmartPtr<Texture>& texture, uint32_t blendFlag, uint32_t type = 3)
    {
        return batcher.AddDraw(texture, quad.data(), static_cast<uint32_t>(quad.size()), type, blendFlag);
    }

    Simple2D& batcher = Simple2D::GetInstance();
    std::vector<MeshVertex> quad = MakeRect(0, 0, 8, 8, Colour::White);
};

// Allows 2 steps per channel for blend rounding; alpha is not compared.
bool Near(const Pixel& p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
}

} // namespace

TEST_F(Simple2DTest, InitialiseBuildsLayersAndTransformRecords)
{
    EXPECT_EQ(batcher.GetLayerCount(), 3);
    // One record for each draw the layers can hold: 2000 + 2000 for the requested layers and 1000
    // for the top one.
    EXPECT_EQ(batcher.GetTransformRecordCapacity(), 5000u);
    EXPECT_EQ(batcher.GetLayer(0)->capacity, 2000u);
    EXPECT_EQ(batcher.GetLayer(2)->capacity, 1000u);

    // With no layers and no capacities given, the defaults are two layers plus the top one, 1000
    // draws each. The call also shows that initialising again replaces the earlier set-up.
    batcher.Initialise(0, nullptr);
    EXPECT_EQ(batcher.GetLayerCount(), 3);
    EXPECT_EQ(batcher.GetTransformRecordCapacity(), 3000u);
    EXPECT_EQ(batcher.GetLayer(0)->capacity, 1000u);

    // The top layer maps the centred 480 x 320 screen and depth z to z / 1001.
    const Matrix4& top = batcher.GetLayer(2)->matrix;
    EXPECT_FLOAT_EQ(top.At(0, 0), 1.0f / 240);
    EXPECT_FLOAT_EQ(top.At(1, 1), 1.0f / 160);
    EXPECT_FLOAT_EQ(top.At(2, 2), 1.0f / 1001);
    EXPECT_NEAR(top.At(3, 2), 0.0f, 1e-7f);

    // Begin keeps the top layer's matrix and resets the others.
    batcher.GetLayer(0)->matrix.m[0] = 3.0f;
    batcher.Begin();
    EXPECT_EQ(batcher.GetLayer(0)->matrix.m[0], 1.0f);
    EXPECT_FLOAT_EQ(batcher.GetLayer(2)->matrix.At(0, 0), 1.0f / 240);
}

TEST_F(Simple2DTest, DrawsAreSortedAndNumberedAcrossBothLists)
{
    SmartPtr<Texture> solid(new TestTexture(Colour::White, 0));
    SmartPtr<Texture> transparent(new TestTexture(Colour::White, 1));
    batcher.Begin();
    struct Case
    {
        const SmartPtr<Texture>* texture;
        uint32_t blendFlag;
        bool blended;
    };
    const SmartPtr<Texture> none;
    // Flag 0 lets the texture decide, and no texture counts as opaque. Flag 1 forces blending, and
    // flag 2 forces the opaque list even for the transparent texture.
    const Case cases[] = {
        {&solid, 0, false}, {&transparent, 0, true}, {&none, 0, false}, {&none, 1, true}, {&solid, 1, true},
        {&transparent, 2, false},
    };
    uint32_t sequence = 0;
    for (const Case& c : cases)
    {
        ASSERT_NE(Add(*c.texture, c.blendFlag), nullptr);
        ++sequence;
        const Simple2DLayer& layer = *batcher.GetLayer(0);
        // The newest entry sits at the end of the list it was expected in, so a draw filed in the
        // wrong list shows up here as a stale sequence number.
        const Simple2DDrawRecord& last =
            c.blended ? layer.blendedList[layer.blendedCount - 1] : layer.opaqueList[layer.opaqueCount - 1];
        // The sequence starts at 1 and runs on across both lists, which lets Flush restore the
        // submission order.
        EXPECT_EQ(last.sequence, sequence);
        EXPECT_EQ(last.blended, c.blended ? 1 : 0);
        EXPECT_EQ(last.texture.Get(), c.texture->Get());
        EXPECT_EQ(last.depthFunc, -1);
        EXPECT_EQ(last.kind, 2u);
    }
    EXPECT_EQ(batcher.GetLayer(0)->blendedCount, 3u);
    EXPECT_EQ(batcher.GetLayer(0)->opaqueCount, 3u);
    EXPECT_EQ(batcher.GetNextTransformRecord(), 6u);

    // Empty draws queue nothing and take no record.
    EXPECT_EQ(batcher.AddDraw(solid, nullptr, 6, 3, 0), nullptr);
    EXPECT_EQ(batcher.AddDraw(solid, quad.data(), 0, 3, 0), nullptr);
    EXPECT_EQ(batcher.GetNextTransformRecord(), 6u);
}

TEST_F(Simple2DTest, QueuedVerticesAreCopiesAndTheWorldIsCaptured)
{
    batcher.Begin();
    Matrix4 world = Matrix4::Identity();
    // Element 12 is the x translation. It is set before AddDraw because the record takes the world
    // matrix as it is at that call.
    world.m[12] = 3.0f;
    RenderTransforms::GetInstance().SetMatrix(RenderTransforms::WorldSlot, world);
    Simple2DTransformRecord* record = nullptr;
    {
        std::vector<MeshVertex> scratch = MakeRect(1, 2, 3, 4, Colour::Red);
        record = batcher.AddDraw(nullptr, scratch.data(), 6, 3, 0);
        scratch.assign(6, MeshVertex{}); // the caller reuses its array
    }
    ASSERT_NE(record, nullptr);
    // The source array has been overwritten and freed by now, so these values can only come from
    // the batcher's own storage.
    const MeshVertex* kept = batcher.GetVertices(*record);
    EXPECT_EQ(kept[0].position[0], 1.0f);
    EXPECT_EQ(kept[2].position[1], 4.0f);
    EXPECT_EQ(kept[0].colour[0], 255.0f);
    EXPECT_EQ(record->world.m[12], 3.0f);
    EXPECT_EQ(record->type, 3u);
}

TEST_F(Simple2DTest, FullListsAndTransformRecordsGrowWithAWarning)
{
    // Layer 0 holds 2 draws and the top layer 1000, which makes 1002 records. Going 3 past that
    // overflows both the layer's list and the records.
    const uint32_t small[1] = {2};
    batcher.Initialise(1, small);
    batcher.Begin();
    const uint32_t draws = batcher.GetTransformRecordCapacity() + 3; // 1005
    for (uint32_t i = 0; i < draws; ++i)
        ASSERT_NE(Add(nullptr, 0), nullptr);
    EXPECT_TRUE(Logged({"opaque list of layer 0 is full"}));
    EXPECT_TRUE(Logged({"transform records"}));
    const Simple2DLayer& layer = *batcher.GetLayer(0);
    EXPECT_EQ(layer.opaqueCount, draws);
    // Sequences count from 1 but transform indices from 0, so the last of 1005 draws has sequence
    // 1005 and transform 1004. Both must survive the growth.
    EXPECT_EQ(layer.opaqueList[draws - 1].sequence, draws);
    EXPECT_EQ(layer.opaqueList[draws - 1].transform, draws - 1);
    EXPECT_EQ(batcher.GetNextTransformRecord(), draws);
}

TEST_F(Simple2DTest, BeginReleasesTheLastBatchsTextures)
{
    SmartPtr<Texture> texture(new TestTexture);
    batcher.Begin();
    Add(texture, 0);
    Add(texture, 1);
    // The local handle and the two queued draws each hold one reference.
    EXPECT_EQ(texture->GetReferenceCount(), 3);
    batcher.Flush(0, kRange);
    batcher.Begin();
    // Only the flush's current texture still holds it.
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    // Flushing an empty batch also drops the batcher's current texture, leaving just the local
    // handle.
    batcher.Flush(0, kRange);
    EXPECT_EQ(texture->GetReferenceCount(), 1);
}

TEST_F(Simple2DTest, FlushSpreadsDepthsOverTheRangeInSubmissionOrder)
{
    batcher.Begin();
    // Blended and opaque draws are mixed on purpose: the depth steps follow the shared sequence,
    // not the position within one list.
    Add(nullptr, 1);
    Add(nullptr, 0);
    Add(nullptr, 1);
    batcher.SetCurrentLayer(2);
    Add(nullptr, 0);
    Add(nullptr, 0);
    Add(nullptr, 0);
    batcher.Flush(0, kRange);

    // Layer 0 has the identity projection: depth fractions are depths.
    const float expected[3] = {0.36667f, 0.33333f, 0.3f};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(batcher.GetTransformRecord(i).world.m[14], expected[i], 1e-5f) << i;
    // The top layer maps z to z / 1001.
    EXPECT_NEAR(batcher.GetTransformRecord(3).world.m[14], 367.03f, 1e-2f);
    EXPECT_NEAR(batcher.GetTransformRecord(5).world.m[14], 300.3f, 1e-2f);
    EXPECT_FALSE(batcher.IsBatching());
}

TEST_F(Simple2DTest, AFlushLeavesTheWorldAsItFoundItSoDepthsDoNotDriftOverFrames)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        batcher.Begin();
        Add(nullptr, 0);
        batcher.Flush(0, kRange);
        // The record's world starts from the world slot, so a depth left behind there by Flush
        // would be carried into the next frame's record.
        EXPECT_NEAR(batcher.GetTransformRecord(0).world.m[14], 0.3f, 1e-5f) << frame;
        EXPECT_EQ(RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot).m[14], 0.0f) << frame;
    }
}

TEST_F(Simple2DTest, PerspectiveLayerDepthsAreDividedByW)
{
    Matrix4 perspective;
    // 0.5 and 0.8660254 are the sine and cosine of 30 degrees; the planes lie at 1 and 100.
    ASSERT_TRUE(RenderTransforms::BuildPerspective(0.5f, 0.8660254f, 1.0f, 1.0f, 100.0f, perspective));
    batcher.Begin();
    batcher.GetLayer(0)->matrix = perspective;
    Add(nullptr, 0);
    batcher.Flush(0, kRange);
    // The layer depths of clip depths 0 and 1 need the divide by w.
    Matrix4 inverse;
    ASSERT_TRUE(Matrix4::Inverse(perspective, inverse));
    // Takes the point (0, 0, clip, 1) as a row vector through the inverse, so z and w come from
    // the third and fourth rows.
    auto depthAt = [&](float clip) {
        const float z = clip * inverse.At(2, 2) + inverse.At(3, 2);
        const float w = clip * inverse.At(2, 3) + inverse.At(3, 3);
        return z / w;
    };
    const float zA = depthAt(0.0f), zB = depthAt(1.0f);
    // Clip depth 0 is not the near plane, which lies at -1, but the point 2 * 100 * 1 / (100 + 1)
    // = 1.98 in front of the eye.
    EXPECT_NEAR(zA, -200.0f / 101.0f, 1e-3f);
    EXPECT_NEAR(zB, -100.0f, 1e-2f);
    // The range fraction is applied between the two layer depths after the divide: -1.98 - 98.02 *
    // 0.3 is about -31.39.
    EXPECT_NEAR(batcher.GetTransformRecord(0).world.m[14], zA + (zB - zA) * 0.3f, 1e-3f);
}

TEST_F(Simple2DTest, ASingularLayerMatrixIsReportedAndDrawnWithoutDepth)
{
    batcher.Begin();
    // A value-initialised matrix is singular, so no layer depth can be worked out and the record's
    // z translation stays 0.
    batcher.GetLayer(0)->matrix = Matrix4{};
    Add(nullptr, 0);
    batcher.Flush(0, kRange);
    EXPECT_TRUE(Logged({"cannot be inverted"}));
    EXPECT_EQ(batcher.GetTransformRecord(0).world.m[14], 0.0f);
}

TEST_F(Simple2DTest, TexturesBindOnlyWhenTheyChange)
{
    // The raw pointers are kept to read the bind counters; the smart pointers own the textures.
    auto* a = new TestTexture(Colour::Red);
    auto* b = new TestTexture(Colour::Green);
    SmartPtr<Texture> textureA(a), textureB(b);
    batcher.Begin();
    Add(textureA, 0);
    Add(textureA, 0, 0); // type 0: not drawn
    Add(textureA, 1);
    // An untextured draw between two textures must not cause a further bind of either.
    Add(nullptr, 0);
    Add(textureB, 0, 6); // not drawn, but binds B
    Add(textureB, 0);
    batcher.Flush(0, kRange);
    EXPECT_EQ(a->binds, 1);
    EXPECT_EQ(b->binds, 1);
    EXPECT_EQ(batcher.GetCurrentTexture().Get(), b);
    // After the flush no texture is current for GL, although the batcher still remembers B.
    EXPECT_EQ(Texture::GetCurrent(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Simple2DTest, LayersDrawInOrderAndEachLayerInSubmissionOrder)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetClearColour(Colour::Black);
    device.BeginFrame();
    batcher.Begin();
    // Set after Begin, which would otherwise reset both matrices.
    batcher.GetLayer(0)->matrix = PixelProjection();
    batcher.GetLayer(1)->matrix = PixelProjection();
    // Alpha 128 of 255 is about one half: over black it gives green 128, over red it leaves 127 of
    // the red.
    const Colour halfGreen{0, 255, 0, 128};
    {
        // Layer 1 is queued first but drawn after layer 0.
        batcher.SetCurrentLayer(1);
        const auto blue = MakeRect(0, 48, 64, 64, Colour::Blue);
        batcher.AddDraw(nullptr, blue.data(), 6, 3, 0);
        // Layer 0: blended green, then opaque red over it, then blended green
        // over the red. Drawn list by list the red would cover both greens.
        batcher.SetCurrentLayer(0);
        const auto green1 = MakeRect(0, 0, 32, 64, halfGreen);
        const auto red = MakeRect(16, 0, 48, 64, Colour::Red);
        const auto green2 = MakeRect(40, 0, 64, 64, halfGreen);
        batcher.AddDraw(nullptr, green1.data(), 6, 3, 1);
        batcher.AddDraw(nullptr, red.data(), 6, 3, 0);
        batcher.AddDraw(nullptr, green2.data(), 6, 3, 1);
    } // the callers' arrays are gone before the flush
    batcher.Flush(0, kRange);

    EXPECT_TRUE(Near(gl->ReadPixel(8, 8), 0, 128, 0));    // green over black
    EXPECT_TRUE(Near(gl->ReadPixel(24, 8), 255, 0, 0));   // red drawn after green
    EXPECT_TRUE(Near(gl->ReadPixel(44, 8), 127, 128, 0)); // green blended over red
    EXPECT_TRUE(Near(gl->ReadPixel(56, 8), 0, 128, 0));
    EXPECT_TRUE(Near(gl->ReadPixel(24, 56), 0, 0, 255));  // the later layer on top
    EXPECT_TRUE(Near(gl->ReadPixel(44, 56), 0, 0, 255));
    device.EndScene();
    device.EndFrame();
}

TEST_F(Simple2DTest, PagedDrawsTakeThePagesTextureAtFlushTime)
{
    TextureAtlasPage page;
    batcher.Begin();
    // The page has no texture yet. The record points at the page instead, so the page has to
    // outlive the flush.
    Simple2DTransformRecord* record = DrawHelpers::DrawPagedTriangles(quad.data(), 6, &page, 0, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->atlasPage, &page);
    EXPECT_EQ(batcher.GetLayer(0)->blendedCount, 1u);
    EXPECT_EQ(batcher.GetLayer(0)->blendedList[0].texture.Get(), nullptr);

    auto* texture = new TestTexture;
    page.SetTexture(SmartPtr<Texture>(texture));
    batcher.Flush(0, kRange);
    // The bind shows that Flush asked the page for its texture, since the queued draw held none.
    EXPECT_EQ(texture->binds, 1);
}
