#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Device/TextureAtlasPage.h"
#include "Render/Drawing/DrawHelpers.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"

#include <algorithm>
#include <cmath>

using namespace Pelvane;

namespace
{

using Pixel = std::array<uint8_t, 4>;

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
        const uint32_t capacities[2] = {2000, 2000};
        batcher.Initialise(2, capacities);
        batcher.SetCurrentLayer(0);
    }
    void TearDown() override
    {
        batcher.Shutdown();
        Texture::Unbind(0);
        RenderTest::TearDown();
    }

    Simple2DTransformRecord* Add(const SmartPtr<Texture>& texture, uint32_t blendFlag, uint32_t type = 3)
    {
        return batcher.AddDraw(texture, quad.data(), static_cast<uint32_t>(quad.size()), type, blendFlag);
    }

    Simple2D& batcher = Simple2D::GetInstance();
    std::vector<MeshVertex> quad = MakeRect(0, 0, 8, 8, Colour::White);
};

bool Near(const Pixel& p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
}

} // namespace

TEST_F(Simple2DTest, InitialiseBuildsLayersAndTransformRecords)
{
    EXPECT_EQ(batcher.GetLayerCount(), 3);
    EXPECT_EQ(batcher.GetTransformRecordCapacity(), 5000u);
    EXPECT_EQ(batcher.GetLayer(0)->capacity, 2000u);
    EXPECT_EQ(batcher.GetLayer(2)->capacity, 1000u);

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
        const Simple2DDrawRecord& last =
            c.blended ? layer.blendedList[layer.blendedCount - 1] : layer.opaqueList[layer.opaqueCount - 1];
        EXPECT_EQ(last.sequence, sequence);
        EXPECT_EQ(last.blended, c.blended ? 1 : 0);
        EXPECT_EQ(last.texture, c.texture->Get());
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
    world.m[12] = 3.0f;
    RenderTransforms::GetInstance().SetMatrix(RenderTransforms::WorldSlot, world);
    Simple2DTransformRecord* record = nullptr;
    {
        std::vector<MeshVertex> scratch = MakeRect(1, 2, 3, 4, Colour::Red);
        record = batcher.AddDraw(nullptr, scratch.data(), 6, 3, 0);
        scratch.assign(6, MeshVertex{}); // the caller reuses its array
    }
    ASSERT_NE(record, nullptr);
    const MeshVertex* kept = batcher.GetVertices(*record);
    EXPECT_EQ(kept[0].position[0], 1.0f);
    EXPECT_EQ(kept[2].position[1], 4.0f);
    EXPECT_EQ(kept[0].colour[0], 255.0f);
    EXPECT_EQ(record->world.m[12], 3.0f);
    EXPECT_EQ(record->type, 3u);
}

TEST_F(Simple2DTest, FullListsAndTransformRecordsGrowWithAWarning)
{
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
    EXPECT_EQ(layer.opaqueList[draws - 1].sequence, draws);
    EXPECT_EQ(layer.opaqueList[draws - 1].transform, draws - 1);
    EXPECT_EQ(batcher.GetNextTransformRecord(), draws);
}

TEST_F(Simple2DTest, BeginReleasesTheLastBatchsTextures)
{
    SmartPtr<Texture> texture(new TestTexture);
    SmartPtr<Texture> other(new TestTexture);
    batcher.Begin();
    // A run of draws with one texture holds it once; a texture between two
    // runs of another holds that one again.
    Add(texture, 0);
    Add(texture, 1);
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    Add(other, 0);
    Add(texture, 0);
    EXPECT_EQ(texture->GetReferenceCount(), 3);
    EXPECT_EQ(other->GetReferenceCount(), 2);
    // A texture the caller lets go of as soon as its draw is queued still
    // draws: the batch holds it.
    auto* dropped = new TestTexture;
    Add(SmartPtr<Texture>(dropped), 0);
    EXPECT_EQ(dropped->GetReferenceCount(), 1);
    batcher.Flush(0, kRange);
    EXPECT_EQ(dropped->binds, 1);
    batcher.Begin();
    // Only the flush's current texture, the last drawn, is still held.
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    EXPECT_EQ(other->GetReferenceCount(), 1);
    EXPECT_EQ(batcher.GetCurrentTexture().Get(), dropped);
    Add(texture, 0);
    batcher.Flush(0, kRange);
    EXPECT_EQ(texture->GetReferenceCount(), 3);
    batcher.Begin();
    EXPECT_EQ(texture->GetReferenceCount(), 2);
}

TEST_F(Simple2DTest, FlushSpreadsDepthsOverTheRangeInSubmissionOrder)
{
    batcher.Begin();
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
        EXPECT_NEAR(batcher.GetTransformRecord(0).world.m[14], 0.3f, 1e-5f) << frame;
        EXPECT_EQ(RenderTransforms::GetInstance().GetMatrix(RenderTransforms::WorldSlot).m[14], 0.0f) << frame;
    }
}

TEST_F(Simple2DTest, PerspectiveLayerDepthsAreDividedByW)
{
    Matrix4 perspective;
    ASSERT_TRUE(RenderTransforms::BuildPerspective(0.5f, 0.8660254f, 1.0f, 1.0f, 100.0f, perspective));
    batcher.Begin();
    batcher.GetLayer(0)->matrix = perspective;
    Add(nullptr, 0);
    batcher.Flush(0, kRange);
    // The layer depths of clip depths 0 and 1 need the divide by w.
    Matrix4 inverse;
    ASSERT_TRUE(Matrix4::Inverse(perspective, inverse));
    auto depthAt = [&](float clip) {
        const float z = clip * inverse.At(2, 2) + inverse.At(3, 2);
        const float w = clip * inverse.At(2, 3) + inverse.At(3, 3);
        return z / w;
    };
    const float zA = depthAt(0.0f), zB = depthAt(1.0f);
    EXPECT_NEAR(zA, -200.0f / 101.0f, 1e-3f);
    EXPECT_NEAR(zB, -100.0f, 1e-2f);
    EXPECT_NEAR(batcher.GetTransformRecord(0).world.m[14], zA + (zB - zA) * 0.3f, 1e-3f);
}

TEST_F(Simple2DTest, ASingularLayerMatrixIsReportedAndDrawnWithoutDepth)
{
    batcher.Begin();
    batcher.GetLayer(0)->matrix = Matrix4{};
    Add(nullptr, 0);
    batcher.Flush(0, kRange);
    EXPECT_TRUE(Logged({"cannot be inverted"}));
    EXPECT_EQ(batcher.GetTransformRecord(0).world.m[14], 0.0f);
}

TEST_F(Simple2DTest, TexturesBindOnlyWhenTheyChange)
{
    auto* a = new TestTexture(Colour::Red);
    auto* b = new TestTexture(Colour::Green);
    SmartPtr<Texture> textureA(a), textureB(b);
    batcher.Begin();
    Add(textureA, 0);
    Add(textureA, 0, 0); // type 0: not drawn
    Add(textureA, 1);
    Add(nullptr, 0);
    Add(textureB, 0, 6); // not drawn, but binds B
    Add(textureB, 0);
    batcher.Flush(0, kRange);
    EXPECT_EQ(a->binds, 1);
    EXPECT_EQ(b->binds, 1);
    EXPECT_EQ(batcher.GetCurrentTexture().Get(), b);
    EXPECT_EQ(Texture::GetCurrent(), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Simple2DTest, LayersDrawInOrderAndEachLayerInSubmissionOrder)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetClearColour(Colour::Black);
    device.BeginFrame();
    batcher.Begin();
    batcher.GetLayer(0)->matrix = PixelProjection();
    batcher.GetLayer(1)->matrix = PixelProjection();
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
    Simple2DTransformRecord* record = DrawHelpers::DrawPagedTriangles(quad.data(), 6, &page, 0, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->atlasPage, &page);
    EXPECT_EQ(batcher.GetLayer(0)->blendedCount, 1u);
    EXPECT_EQ(batcher.GetLayer(0)->blendedList[0].texture, nullptr);

    auto* texture = new TestTexture;
    page.SetTexture(SmartPtr<Texture>(texture));
    batcher.Flush(0, kRange);
    EXPECT_EQ(texture->binds, 1);
}

namespace
{

Matrix4 Placed(float scale, float degrees, float x, float y)
{
    Matrix4 m = Matrix4::Identity();
    Matrix4::ScaleXYZ(m, scale, scale, 1.0f);
    const float radians = degrees * 3.14159265f / 180.0f;
    if (degrees == 90.0f)
        Matrix4::RotateZ(m, 1.0f, 0.0f);
    else if (degrees != 0.0f)
        Matrix4::RotateZ(m, std::sin(radians), std::cos(radians));
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

MeshVertex Vertex(float x, float y, const Colour& c, float u = 0.0f, float v = 0.0f)
{
    return MeshVertex{{x, y, 0}, {0, 0, 1}, {float(c.r), float(c.g), float(c.b), float(c.a)}, {u, v}};
}

// The unit quad as DrawQuad draws it: a strip, top left first.
std::vector<MeshVertex> UnitStrip(const Colour& c)
{
    return {Vertex(-0.5f, 0.5f, c, 0, 0), Vertex(-0.5f, -0.5f, c, 0, 1), Vertex(0.5f, 0.5f, c, 1, 0),
            Vertex(0.5f, -0.5f, c, 1, 1)};
}

// One queued draw of the comparison scene.
struct SceneDraw
{
    int32_t layer;
    int texture; // -1 none, 0 or 1
    uint32_t blendFlag;
    uint32_t type;
    Matrix4 world;
    std::vector<MeshVertex> vertices;
};

// Overlapping, mostly blended draws in two layers: every primitive type,
// worlds that translate, scale and rotate (by a right angle and by an angle
// whose sine is inexact), one with a projective part, a triangle list with a
// stray vertex, a draw that is not drawn, and texture, blending and type
// changes that split runs.
std::vector<SceneDraw> ComparisonScene()
{
    const Colour white = Colour::White;
    std::vector<SceneDraw> scene;
    auto rect = [](float x0, float y0, float x1, float y1, const Colour& c) { return MakeRect(x0, y0, x1, y1, c); };
    scene.push_back({0, 0, 0, 3, Placed(1, 0, 2, 3), rect(0, 0, 40, 40, white)});
    std::vector<MeshVertex> stray = rect(20, 5, 61, 25, {200, 100, 50, 160});
    stray.push_back(Vertex(0, 64, white));
    scene.push_back({0, 0, 1, 3, Placed(1, 0, 0, 0), stray});
    scene.push_back({0, 0, 1, 3, Placed(1, 0, 0, 0), rect(10, 10, 50, 30, {255, 255, 255, 128})});
    scene.push_back({0, -1, 1, 4, Placed(20, 0, 30.5f, 30.25f), UnitStrip({0, 255, 0, 100})});
    std::vector<MeshVertex> fan = {Vertex(40, 40, {255, 0, 255, 200}, 0.5f, 0.5f)};
    for (int i = 0; i <= 6; ++i)
    {
        const float a = static_cast<float>(i) * 3.14159265f / 3.0f;
        fan.push_back(Vertex(40 + 15 * std::cos(a), 40 + 15 * std::sin(a), {255, 0, 255, 200},
                             0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
    }
    scene.push_back({0, 0, 1, 5, Placed(1, 0, 0, 0), fan});
    scene.push_back({0, 1, 0, 0, Placed(1, 0, 0, 0), rect(0, 0, 64, 64, white)});
    scene.push_back({0, 1, 1, 3, Placed(1, 90, 60, 10), rect(0, 0, 16, 16, {255, 255, 255, 180})});
    scene.push_back({0, 1, 1, 3, Placed(1.3f, 30, 32.3f, 50.1f), rect(-8, -8, 8, 8, {255, 255, 255, 200})});
    scene.push_back({0, 0, 0, 3, Placed(1, 0, 0, 0), rect(44, 44, 60, 60, white)});
    scene.push_back({0, -1, 0, 1, Placed(1, 0, 0, 0),
                     {Vertex(0, 2.5f, Colour::Red), Vertex(64, 60.5f, Colour::Red), Vertex(3.5f, 0, Colour::Red),
                      Vertex(3.5f, 64, Colour::Red)}});
    scene.push_back({0, -1, 0, 2, Placed(1, 0, 0, 0),
                     {Vertex(1, 1, Colour::Yellow), Vertex(62, 20, Colour::Yellow), Vertex(10, 62, Colour::Yellow)}});
    // w = 2 halves the placed positions.
    Matrix4 projective = Matrix4::Identity();
    projective.m[15] = 2.0f;
    scene.push_back({0, -1, 1, 3, projective, rect(10, 90, 60, 120, {0, 0, 255, 128})});
    scene.push_back({1, -1, 1, 3, Placed(1, 0, 0, 0), rect(8, 8, 56, 56, {255, 128, 0, 90})});
    scene.push_back({1, 1, 1, 4, Placed(24, 0, 20, 44), UnitStrip({255, 255, 255, 150})});
    scene.push_back({1, 1, 1, 4, Placed(10, 0, 50, 20), UnitStrip({255, 255, 255, 150})});
    return scene;
}

class Simple2DMergeTest : public Simple2DTest
{
protected:
    void TearDown() override
    {
        batcher.SetMergeDraws(true);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetDepthTest(false);
        device.SetAlphaTest(false);
        device.SetCullMode(CullNone);
        RenderTransforms::GetInstance().LoadIdentity(RenderTransforms::TextureSlot);
        Simple2DTest::TearDown();
    }

    // Queues the scene and flushes it, merged or one by one. probeColour,
    // when given, replaces every vertex colour.
    void Flush(const std::vector<SceneDraw>& scene, bool merge, const Colour* probeColour = nullptr)
    {
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        batcher.Begin();
        batcher.GetLayer(0)->matrix = PixelProjection();
        batcher.GetLayer(1)->matrix = PixelProjection();
        for (const SceneDraw& draw : scene)
        {
            std::vector<MeshVertex> vertices = draw.vertices;
            if (probeColour != nullptr)
            {
                for (MeshVertex& v : vertices)
                    v = Vertex(v.position[0], v.position[1], *probeColour, v.uv[0], v.uv[1]);
            }
            batcher.SetCurrentLayer(draw.layer);
            transforms.SetMatrix(RenderTransforms::WorldSlot, draw.world);
            batcher.AddDraw(draw.texture < 0 ? SmartPtr<Texture>() : textures[draw.texture], vertices.data(),
                            static_cast<uint32_t>(vertices.size()), draw.type, draw.blendFlag);
        }
        transforms.LoadIdentity(RenderTransforms::WorldSlot);
        batcher.SetMergeDraws(merge);
        batcher.Flush(0, kRange);
        batcher.SetMergeDraws(true);
        batcher.SetCurrentLayer(0);
    }

    SmartPtr<Texture> textures[2] = {
        // Checkers, so that a texture coordinate that lands elsewhere shows.
        SmartPtr<Texture>(new TestTexture(Colour::Red, Colour::White, 0)),
        SmartPtr<Texture>(new TestTexture(Colour::Blue, Colour{0, 255, 255, 200}, 1)),
    };
};

} // namespace

TEST_F(Simple2DMergeTest, MergedFlushDrawsThePixelsAndDepthsOfTheOneByOneFlush)
{
    struct Case
    {
        const char* name;
        bool alphaTest;
        bool scaledTextureMatrix;
        bool cullBackFaces;
    };
    // Culling shows a triangle whose corners were written out of order.
    const Case cases[] = {{"plain", false, false, false},
                          {"alpha test", true, false, false},
                          {"texture matrix", false, true, false},
                          {"culling", false, false, true}};
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    const std::vector<SceneDraw> scene = ComparisonScene();
    const Colour probe{64, 255, 64, 255};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4 textureMatrix = Matrix4::Identity();
        if (c.scaledTextureMatrix)
            textureMatrix.m[0] = textureMatrix.m[5] = 2.0f;
        RenderTransforms::GetInstance().SetMatrix(RenderTransforms::TextureSlot, textureMatrix);
        device.SetAlphaTest(c.alphaTest);
        device.SetAlphaFunc(CompareGreater, 100);
        device.SetCullMode(c.cullBackFaces ? CullCounterClockwiseFront : CullNone);

        // Each frame: the scene with depth test and writes on, then the same
        // draws again one by one, recoloured, passing only where their depth
        // equals what the first pass wrote: an inexact depth in the merged
        // pass shows as a missing probe pixel.
        std::vector<uint8_t> scenePixels[2], probePixels[2];
        uint64_t drawCalls[2] = {};
        for (int merged = 0; merged < 2; ++merged)
        {
            device.SetClearColour(Colour{10, 20, 30, 255});
            device.BeginFrame();
            device.SetDepthTest(true);
            device.SetDepthWrite(true);
            const uint64_t before = device.GetDrawCallCount();
            Flush(scene, merged == 1);
            drawCalls[merged] = device.GetDrawCallCount() - before;
            scenePixels[merged] = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
            device.SetDepthFunc(CompareEqual);
            Flush(scene, false, &probe);
            probePixels[merged] = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
            device.SetDepthFunc(CompareLessEqual);
            device.EndScene();
            device.EndFrame();
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        EXPECT_LT(drawCalls[1], drawCalls[0]);
        EXPECT_EQ(drawCalls[0], 14u); // every record but the one of type 0
        // The probe must have passed somewhere for the comparison to mean
        // anything, and the scene must cover more than the clear colour.
        size_t probed = 0, cleared = 0;
        for (size_t i = 0; i < probePixels[0].size(); i += 4)
        {
            probed += probePixels[0][i] != scenePixels[0][i] ? 1 : 0;
            cleared += scenePixels[0][i] == 10 && scenePixels[0][i + 1] == 20 ? 1 : 0;
        }
        EXPECT_GT(probed, 500u);
        EXPECT_LT(cleared, 2000u);

        size_t sceneDiffer = 0, probeDiffer = 0;
        for (size_t i = 0; i < scenePixels[0].size(); ++i)
        {
            sceneDiffer += scenePixels[0][i] != scenePixels[1][i] ? 1 : 0;
            probeDiffer += probePixels[0][i] != probePixels[1][i] ? 1 : 0;
        }
        EXPECT_EQ(sceneDiffer, 0u);
        EXPECT_EQ(probeDiffer, 0u);
    }
}

TEST_F(Simple2DMergeTest, RecordsThatShareTextureBlendingAndTypeShareADrawCall)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    SmartPtr<Texture> a(new TestTexture(Colour::Red, 0)), b(new TestTexture(Colour::Blue, 0));
    const std::vector<MeshVertex> strip = UnitStrip(Colour::White);
    const std::vector<MeshVertex> line = {Vertex(0, 0, Colour::White), Vertex(8, 8, Colour::White)};
    struct Draw
    {
        const SmartPtr<Texture>* texture;
        uint32_t blendFlag;
        uint32_t type;
    };
    const SmartPtr<Texture> none;
    // Calls merged: A x 4 (a strip among triangles) | B x 2 | A blended x 2 |
    // lines x 2 | line strip | line strip | type 0 (binds, draws nothing) | B.
    const Draw draws[] = {
        {&a, 0, 3}, {&a, 0, 3}, {&a, 0, 4}, {&a, 0, 3}, {&b, 0, 3}, {&b, 0, 3}, {&a, 1, 3}, {&a, 1, 3},
        {&none, 0, 1}, {&none, 0, 1}, {&none, 0, 2}, {&none, 0, 2}, {&a, 0, 0}, {&b, 0, 3},
    };
    for (const bool merge : {true, false})
    {
        batcher.Begin();
        for (const Draw& d : draws)
        {
            const std::vector<MeshVertex>& vertices = d.type == 4 ? strip : d.type < 3 ? line : quad;
            batcher.AddDraw(*d.texture, vertices.data(), static_cast<uint32_t>(vertices.size()), d.type, d.blendFlag);
        }
        batcher.SetMergeDraws(merge);
        const uint64_t before = device.GetDrawCallCount();
        batcher.Flush(0, kRange);
        EXPECT_EQ(device.GetDrawCallCount() - before, merge ? 7u : 13u);
    }

    // The benchmark's shape: a thousand quads in each of three layers, one
    // texture a layer, is three calls.
    batcher.SetMergeDraws(true);
    batcher.Begin();
    for (int32_t layer = 0; layer < 3; ++layer)
    {
        batcher.SetCurrentLayer(layer);
        for (int i = 0; i < 1000; ++i)
            batcher.AddDraw(layer == 1 ? b : a, quad.data(), 6, 3, 0);
    }
    const uint64_t before = device.GetDrawCallCount();
    batcher.Flush(0, kRange);
    EXPECT_EQ(device.GetDrawCallCount() - before, 3u);
    // Vertices already in layer space, textured, no alpha test: the 2-D
    // program's variant without the test drew them.
    const ShaderProgram* program = ShaderManager::GetInstance().GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->name.CStr(), "gles1_vertex_simple2d");
    const std::vector<AsciiString> noAlphaTest = {AsciiString("NO_ALPHA_TEST")};
    EXPECT_TRUE(program->HasFeatures(&noAlphaTest));
    // The batch holds it once for its run of records until the next Begin;
    // the flush keeps no more.
    EXPECT_EQ(b->GetReferenceCount(), 2);

    // The flush leaves no array buffer bound, and immediate draws still work.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    DrawHelpers::DrawTriangles(quad.data(), 6, 0, nullptr, a);
    EXPECT_EQ(device.GetDrawCallCount() - before, 4u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Simple2DMergeTest, AMergedRunPastTheIndexLimitTakesASecondCallAndKeepsItsOrder)
{
    // 16,400 one-pixel quads, quad i on pixel i % 4096 and coloured by i:
    // 65,600 vertices, more than one indexed call reaches. Each pixel shows
    // the last quad drawn on it only if every quad was drawn, in order.
    constexpr int kQuads = 16400;
    constexpr int kPixels = GLTestContext::DefaultWidth * GLTestContext::DefaultHeight;
    const uint32_t capacities[2] = {kQuads, 10};
    batcher.Initialise(2, capacities);
    auto colourOf = [](int i) { return Colour{uint8_t(i & 255), uint8_t(i >> 8), 77, 255}; };
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetClearColour(Colour::Black);
    device.BeginFrame();
    batcher.Begin();
    batcher.GetLayer(0)->matrix = PixelProjection();
    for (int i = 0; i < kQuads; ++i)
    {
        const float x = static_cast<float>(i % GLTestContext::DefaultWidth);
        const float y = static_cast<float>(i % kPixels / GLTestContext::DefaultWidth);
        const auto pixel = MakeRect(x, y, x + 1, y + 1, colourOf(i));
        batcher.AddDraw(nullptr, pixel.data(), 6, 3, 0);
    }
    const uint64_t before = device.GetDrawCallCount();
    batcher.Flush(0, kRange);
    EXPECT_EQ(device.GetDrawCallCount() - before, 2u);

    const std::vector<uint8_t> pixels =
        gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
    int wrong = 0;
    for (int p = 0; p < kPixels; ++p)
    {
        const Colour expected = colourOf(p + kPixels * ((kQuads - 1 - p) / kPixels));
        const uint8_t* got = &pixels[static_cast<size_t>(p) * 4];
        wrong += got[0] != expected.r || got[1] != expected.g || got[2] != expected.b ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);

    // One record alone past the limit keeps a call of its own: degenerate
    // triangles, then one over the whole target.
    std::vector<MeshVertex> large(65538, Vertex(0, 0, Colour::Black));
    const Colour cover{10, 200, 30, 255};
    large[65535] = Vertex(0, 0, cover);
    large[65536] = Vertex(128, 0, cover);
    large[65537] = Vertex(0, 128, cover);
    batcher.Begin();
    batcher.GetLayer(0)->matrix = PixelProjection();
    batcher.AddDraw(nullptr, large.data(), static_cast<uint32_t>(large.size()), 3, 0);
    batcher.Flush(0, kRange);
    EXPECT_EQ(device.GetDrawCallCount() - before, 3u);
    EXPECT_TRUE(Near(gl->ReadPixel(0, 0), cover.r, cover.g, cover.b));
    EXPECT_TRUE(Near(gl->ReadPixel(63, 63), cover.r, cover.g, cover.b));
    device.EndScene();
    device.EndFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Model drawing leaves its vertex and index buffers bound for the next
// model: a flush, drawing from client memory or from its own buffers, still
// draws its vertices and not the left buffer's bytes.
TEST_F(Simple2DTest, AFlushDrawsItsOwnVerticesOverBuffersLeftBound)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    const std::vector<uint8_t> junk(4096, 0x7F);
    GLuint left[2] = {};
    glGenBuffers(2, left);
    for (bool merge : {false, true})
    {
        device.SetClearColour(Colour::Black);
        device.BeginFrame();
        glBindBuffer(GL_ARRAY_BUFFER, left[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(junk.size()), junk.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, left[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(junk.size()), junk.data(), GL_STATIC_DRAW);
        batcher.SetMergeDraws(merge);
        batcher.Begin();
        batcher.GetLayer(0)->matrix = PixelProjection();
        const auto red = MakeRect(0, 0, 32, 64, Colour::Red);
        batcher.AddDraw(nullptr, red.data(), 6, 3, 0);
        batcher.Flush(0, kRange);
        EXPECT_TRUE(Near(gl->ReadPixel(16, 32), 255, 0, 0)) << "merged: " << merge;
        EXPECT_TRUE(Near(gl->ReadPixel(48, 32), 0, 0, 0)) << "merged: " << merge;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        device.EndScene();
        device.EndFrame();
    }
    batcher.SetMergeDraws(true);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, left);
}
