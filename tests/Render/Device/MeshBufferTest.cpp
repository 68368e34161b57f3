// Mesh data sources, the GPU index and vertex buffers that mirror them, and
// drawing one geometry through an effect binding and drawer.
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/EffectDrawer.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/Mesh.h"
#include "Render/Models/MeshBuffers.h"

#include <cstring>

using namespace Pelvane;

namespace
{

// Clears to opaque black before each test, so a pixel read as 0, 0, 0, 255 means that nothing was
// drawn there. The projection lets the tests give positions in pixels. The base set-up runs first
// because the GL calls need a current context.
class MeshBufferTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        transforms.ResetAll();
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, PixelProjection());
        transforms.Apply(false);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Describes one vertex attribute by hand. The offset counts bytes from the start of a vertex, so
// an attribute that follows four floats has offset 16.
VertexAttribute Attribute(const char* name, uint32_t components, uint32_t type, uint32_t offset)
{
    VertexAttribute attribute;
    attribute.name = new SharedName(name);
    attribute.components = components;
    attribute.type = type;
    attribute.offset = offset;
    return attribute;
}

// Interleaved 48-byte vertices: two triangles covering [x0, x1) x [y0, y1).
std::vector<float> Rect(float x0, float y0, float x1, float y1, const float colour[4], bool indexed)
{
    // With indexes the four corners are stored once and the caller supplies 0, 1, 2, 0, 2, 3.
    // Without them the same order is written out as six whole vertices, so both forms give the
    // same two triangles.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    std::vector<float> out;
    for (int i = 0; i < (indexed ? 4 : 6); ++i)
    {
        const float* c = corners[indexed ? i : order[i]];
        // Position, normal, texture coordinates and colour, at byte offsets 0, 12, 24 and 32.
        // Colours are floats on the 0 to 255 scale, not 0 to 1.
        const float v[12] = {c[0], c[1], 0, 0, 0, 1, 0, 0, colour[0], colour[1], colour[2], colour[3]};
        out.insert(out.end(), v, v + 12);
    }
    return out;
}

// Wraps the floats as vertex data in the binary model layout. Their number must be a multiple of
// 12: the 72 floats of an unindexed Rect give 6 vertices. The bytes are a heap copy which the
// first true hands to the data object, so callers don't free it; the last true marks the data as
// interleaved.
SmartPtr<IVertexData> BinModelVertices(const std::vector<float>& floats)
{
    const uint32_t count = static_cast<uint32_t>(floats.size() / 12);
    uint8_t* bytes = new uint8_t[floats.size() * 4];
    std::memcpy(bytes, floats.data(), floats.size() * 4);
    return SmartPtr<IVertexData>(new VertexArrayData(GetBinModelDeclaration(), bytes, true, count, false, true));
}

TEST_F(MeshBufferTest, BinModelLayoutUploadsUnconverted)
{
    const float white[4] = {255, 255, 255, 255};
    SmartPtr<IVertexData> source = BinModelVertices(Rect(0, 0, 1, 1, white, false));
    EXPECT_EQ(source->GetStride(), 48u);
    EXPECT_EQ(source->GetByteSize(), 6u * 48u);
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(source);
    EXPECT_FALSE(buffer->NeedsConversion());
    EXPECT_EQ(buffer->GetStride(), 48u);
    EXPECT_EQ(buffer->GetSize(), 6u * 48u);
    // The source layout is already what GL is given, so no second copy of the vertices is made.
    EXPECT_EQ(buffer->GetConverted(), nullptr);
    // A contents change with the same declaration gives the same elements.
    source->contentsChanged.Fire(source.Get());
    // The element list has to be rebuilt, not added to: appending on each change would give eight
    // elements and a stride of 96 here.
    EXPECT_EQ(buffer->GetDeclaration().size(), 4u);
    EXPECT_EQ(buffer->GetStride(), 48u);
}

TEST_F(MeshBufferTest, ReplacedSourceDataUploadsAgain)
{
    const float white[4] = {255, 255, 255, 255};
    const std::vector<float> floats = Rect(0, 0, 1, 1, white, false);
    SmartPtr<IVertexData> source = BinModelVertices(floats);
    // SetData belongs to the concrete class, so the test needs this typed pointer. It owns nothing
    // and is valid only while source holds the object.
    auto* array = static_cast<VertexArrayData*>(source.Get());
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(source);
    // Setting the source may upload by itself, so later counts are compared with this value and
    // not with zero.
    const uint32_t uploads = buffer->GetUploadCount();
    uint8_t* smaller = new uint8_t[3 * 48];
    std::memcpy(smaller, floats.data(), 3 * 48);
    // The source tells its buffer of the new data, so the upload has happened when this returns,
    // with no draw or update call between. Three vertices of 48 bytes make the new size 144.
    array->SetData(smaller, true, 3, false);
    EXPECT_EQ(buffer->GetUploadCount(), uploads + 1);
    EXPECT_EQ(buffer->GetSize(), 3u * 48u);
    // A buffer that left the source no longer follows it.
    buffer->SetSource(nullptr);
    array->SetData(new uint8_t[48], true, 1, false);
    EXPECT_EQ(buffer->GetUploadCount(), uploads + 1);
    // Without interleaving the stride is 0, the byte size still counts.
    SmartPtr<VertexArrayData> loose(new VertexArrayData(GetBinModelDeclaration(), nullptr, false, 10, false, false));
    // There is no data behind this object, so both values come from the declaration and the vertex
    // count alone: 10 vertices of 48 bytes are 480.
    EXPECT_EQ(loose->GetStride(), 0u);
    EXPECT_EQ(loose->GetByteSize(), 480u);
}

TEST_F(MeshBufferTest, ConvertsPackedBytesAndMovedFloats)
{
    // Four unsigned bytes at offset 0 with stride 4.
    uint8_t* colours = new uint8_t[8]{200, 1, 2, 3, 4, 5, 6, 255};
    SmartPtr<IVertexData> bytes(new MemoryVertexData(colours, true, 2, {Attribute("Diffuse", 4, ComponentPackedBytes, 0)}, 4));
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(bytes);
    // Each byte becomes one float, so a vertex grows from 4 bytes to 16 and the two vertices take
    // 32.
    EXPECT_TRUE(buffer->NeedsConversion());
    EXPECT_EQ(buffer->GetStride(), 16u);
    ASSERT_NE(buffer->GetConverted(), nullptr);
    const float* converted = reinterpret_cast<const float*>(buffer->GetConverted());
    // Bytes keep their value and are not scaled to 0 to 1: 200 becomes 200.0. Element 7 is the
    // last byte of the second vertex, which shows that the source was stepped by its own stride.
    EXPECT_EQ(converted[0], 200.0f);
    EXPECT_EQ(converted[7], 255.0f);
    EXPECT_EQ(buffer->GetSize(), 32u);

    // A float at offset 4 where the packed layout puts it at 0.
    float* floats = new float[8]{-1, 1, 2, 3, -1, 4, 5, 6};
    // The floats are passed with false, so the test keeps ownership of the array and frees it
    // itself below.
    SmartPtr<IVertexData> moved(new MemoryVertexData(reinterpret_cast<uint8_t*>(floats), false, 2,
                                                     {Attribute("Position", 3, ComponentFloat, 4)}, 16));
    SmartPtr<MeshVertexBuffer> second(new MeshVertexBuffer);
    second->SetSource(moved);
    EXPECT_TRUE(second->NeedsConversion());
    const float* packed = reinterpret_cast<const float*>(second->GetConverted());
    // The -1 that starts each 16-byte vertex belongs to no attribute and is left out, so positions
    // lie 12 bytes apart in the converted copy.
    EXPECT_EQ(std::vector<float>(packed, packed + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The buffer lets go of the source before the array behind it is freed, so it can't follow a
    // source whose memory is gone.
    second->SetSource(nullptr);
    delete[] floats;

    // A two-byte component the conversion cannot read stays zero, not garbage.
    uint8_t* halves = new uint8_t[4]{0xFF, 0xFF, 0xFF, 0xFF};
    // The input bytes are all 0xFF, so zeroes in the result can't have been copied from the
    // source.
    SmartPtr<IVertexData> unknown(new MemoryVertexData(halves, true, 1, {Attribute("TexCoord0", 2, 4, 0)}, 4));
    SmartPtr<MeshVertexBuffer> third(new MeshVertexBuffer);
    third->SetSource(unknown);
    const float* zeroes = reinterpret_cast<const float*>(third->GetConverted());
    ASSERT_NE(zeroes, nullptr);
    EXPECT_EQ(zeroes[0], 0.0f);
    EXPECT_EQ(zeroes[1], 0.0f);
}

TEST_F(MeshBufferTest, AttributePastTheStrideIsRefused)
{
    uint8_t* data = new uint8_t[8]();
    // Three floats from offset 0 need 12 bytes, but a vertex has only 8. Reading them would run
    // into the next vertex, and past the end of the array for the last one.
    SmartPtr<IVertexData> source(new MemoryVertexData(data, true, 1, {Attribute("Position", 3, ComponentFloat, 0)}, 8));
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(source);
    // The whole layout is refused, not just cut short: no elements, no GL buffer, and a log entry
    // that names the attribute and the stride.
    EXPECT_TRUE(buffer->GetDeclaration().empty());
    EXPECT_EQ(buffer->GetHandle(), 0u);
    EXPECT_TRUE(Logged({"Position", "stride"}));
}

TEST_F(MeshBufferTest, IndexBufferUploadsOnceUntilItsSourceChanges)
{
    std::vector<uint16_t> indexes(36);
    for (uint16_t i = 0; i < 36; ++i)
        indexes[i] = i;
    SmartPtr<IIndexData> source(new IndexData(indexes.data(), 36, 2, PrimitiveTriangleList));
    SmartPtr<MeshIndexBuffer> buffer(new MeshIndexBuffer(source));
    buffer->Update();
    // 36 indexes of 2 bytes each are 72 bytes.
    EXPECT_EQ(buffer->GetSize(), 72u);
    EXPECT_EQ(buffer->GetUploadCount(), 1u);
    buffer->Update();
    // Setting the source that is already there counts as no change, so neither this nor the
    // repeated updates upload again.
    buffer->SetSource(source);
    buffer->Update();
    EXPECT_EQ(buffer->GetUploadCount(), 1u);
    // Code that alters the indexes in place has to fire this event; updates alone don't look for
    // new contents, as the count of 1 above shows.
    source->changed.Fire(source.Get());
    buffer->Update();
    EXPECT_EQ(buffer->GetUploadCount(), 2u);

    // Stands in for an index buffer when vertices are drawn in their stored order. It has no
    // indexes but still carries the primitive kind, which the draw needs.
    SmartPtr<NullIndexBuffer> none(new NullIndexBuffer(PrimitiveTriangleList));
    EXPECT_EQ(none->GetIndexCount(), 0u);
    EXPECT_EQ(none->GetPrimitive(), 3u);
}

// One geometry drawn through the unlit set in a mesh, with a white texture.
struct Geometry
{
    SmartPtr<Mesh> mesh;
    SmartPtr<EffectDrawer> drawer;
};

// Builds the chain a draw runs through: vertex data, GL buffer, binding, drawer, mesh. With
// withPosition false the vertex buffer is filled but never added to the binding, which gives a
// geometry without a Position source.
Geometry MakeGeometry(const SmartPtr<IVertexData>& vertices, const SmartPtr<IndexBuffer>& indexes,
                      bool withPosition = true)
{
    Geometry g;
    g.mesh = new Mesh(nullptr, AsciiString("part"));
    SmartPtr<EffectBinding> binding(new EffectBinding);
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(vertices);
    if (withPosition)
        binding->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
    binding->SetSource("", indexes);
    binding->SetEffectSet(GetUnlitEffectSet());
    // The drawer takes its matrices from the mesh's transform table. One built with no table is
    // refused for want of World, as DrawRefusesMissingPositionOrMatrices shows.
    g.drawer = new EffectDrawer(binding, g.mesh->GetTransformTable());
    ParameterTableEntry* map = g.drawer->FindParameter("DiffuseMap");
    // The entry gives the block and the index where the value is stored, so the texture is set in
    // the place the drawer reads. The check allows for an effect without this parameter.
    if (map != nullptr)
        map->block->SetTextureParameter(map->def.type, map->index, SmartPtr<Texture>(new TestTexture));
    // Mesh::Draw goes through the items added here; g.drawer is kept as well so that tests can
    // select effects and reach the binding.
    g.mesh->AddDrawItem(g.drawer);
    return g;
}

TEST_F(MeshBufferTest, DrawsWithAndWithoutIndexes)
{
    const float red[4] = {255, 0, 0, 255};
    const float green[4] = {0, 255, 0, 255};
    // Left half drawn from its vertices in order, right half through indexes.
    Geometry arrays = MakeGeometry(BinModelVertices(Rect(0, 0, 32, 64, red, false)),
                                   SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)));
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    Geometry indexed = MakeGeometry(
        BinModelVertices(Rect(32, 0, 64, 64, green, true)),
        SmartPtr<IndexBuffer>(new MeshIndexBuffer(SmartPtr<IIndexData>(new IndexData(quad, 6, 2, PrimitiveTriangleList)))));
    // MakeGeometry skips a missing parameter silently, so this makes sure that the texture was
    // really set before the pixels are judged.
    ASSERT_NE(arrays.drawer->FindParameter("DiffuseMap"), nullptr);
    arrays.mesh->Draw(Matrix4::Identity());
    indexed.mesh->Draw(Matrix4::Identity());
    // Column 10 lies in the red half, 0 to 32, and column 50 in the green half, 32 to 64, so each
    // read checks one of the two ways to draw.
    EXPECT_EQ(gl->ReadPixel(10, 30), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(gl->ReadPixel(50, 30), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(ShaderManager::GetInstance().GetCurrentProgram(), nullptr) << "the program is released after drawing";
    // The unlit set holds a single effect, so index 0 can be selected and index 1 is refused.
    EXPECT_TRUE(arrays.drawer->SelectEffect(0));
    EXPECT_FALSE(arrays.drawer->SelectEffect(1));
}

TEST_F(MeshBufferTest, DrawRefusesMissingPositionOrMatrices)
{
    const float red[4] = {255, 0, 0, 255};
    Geometry noPosition = MakeGeometry(BinModelVertices(Rect(0, 0, 64, 64, red, false)),
                                       SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)), false);
    noPosition.mesh->Draw(Matrix4::Identity());
    EXPECT_TRUE(Logged({"not drawn without a Position source"}));

    SmartPtr<EffectBinding> binding(new EffectBinding);
    SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
    buffer->SetSource(BinModelVertices(Rect(0, 0, 64, 64, red, false)));
    binding->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
    binding->SetSource("", SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)));
    binding->SetEffectSet(GetUnlitEffectSet());
    // The null takes the place of a mesh's transform table, so the drawer has vertices and an
    // effect but no matrices.
    SmartPtr<EffectDrawer> orphan(new EffectDrawer(binding, nullptr));
    orphan->Draw();
    EXPECT_TRUE(Logged({"not drawn without", "World"}));
    // Either quad would have covered the whole 64 by 64 area in red, so one black pixel shows that
    // neither refused draw reached the screen.
    EXPECT_EQ(gl->ReadPixel(30, 30), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

TEST_F(MeshBufferTest, UniformLocationsAreKeptPerProgram)
{
    // One shared table entry read by two programs with different layouts.
    SmartPtr<ParameterTable> shared(new ParameterTable);
    // The table goes to the mesh, and each drawer gets only the mesh's transform table, so both
    // find the same DiffuseMap entry.
    shared->Build({MakeParameterDef("DiffuseMap", ParameterTexture2D, 1)}, nullptr);
    shared->SetTexture("DiffuseMap", SmartPtr<Texture>(new TestTexture));
    SmartPtr<Mesh> mesh(new Mesh(shared, AsciiString("part")));
    SmartPtr<EffectSet> litSet(new EffectSet);
    litSet->AddEffect(EffectCache::GetInstance().GetEffect("model_lit", false, 0));
    const float white[4] = {255, 255, 255, 255};
    for (const SmartPtr<EffectSet>& set : {GetUnlitEffectSet(), litSet})
    {
        SmartPtr<EffectBinding> binding(new EffectBinding);
        SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
        buffer->SetSource(BinModelVertices(Rect(0, 0, 64, 64, white, false)));
        binding->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
        binding->SetSource("", SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)));
        binding->SetEffectSet(set);
        // Both drawers hang on one mesh, so the single Draw below uses the shared entry with the
        // unlit program and then with the lit one.
        mesh->AddDrawItem(SmartPtr<EffectDrawer>(new EffectDrawer(binding, mesh->GetTransformTable())));
    }
    mesh->Draw(Matrix4::Identity());
    const ParameterTableEntry* entry = shared->Find("DiffuseMap");
    // One location is kept for each program number. A single remembered location could be wrong as
    // soon as the other program reads the entry.
    ASSERT_EQ(entry->programLocations.size(), 2u);
    for (const auto& [number, location] : entry->programLocations)
    {
        ShaderProgram* program = ShaderManager::GetInstance().FindProgram(number);
        ASSERT_NE(program, nullptr);
        // GL is asked again for the location, so the kept value is compared with the program
        // itself and not with another cached copy.
        EXPECT_EQ(location, glGetUniformLocation(program->program, "DiffuseMap"));
    }
}

// A drawer draws with what its binding holds now: an index buffer set
// after a draw (the first one let go of), and the effect selected since.
TEST_F(MeshBufferTest, ADrawerFollowsItsBindingsIndexesAndTheSelectedEffect)
{
    const float green[4] = {0, 255, 0, 255};
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    Geometry g = MakeGeometry(
        BinModelVertices(Rect(0, 0, 32, 64, green, true)),
        SmartPtr<IndexBuffer>(new MeshIndexBuffer(SmartPtr<IIndexData>(new IndexData(quad, 6, 2, PrimitiveTriangleList)))));
    // Counts the pure green pixels of the left half, four bytes to a pixel. Fully covered, 32 by
    // 64 gives 2048.
    auto greenPixels = [this] {
        const std::vector<uint8_t> pixels = gl->ReadPixels(0, 0, 32, 64);
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0;
        return count;
    };
    g.mesh->Draw(Matrix4::Identity());
    EXPECT_EQ(greenPixels(), 32 * 64);

    const uint16_t triangle[3] = {0, 1, 2};
    // A reference into the drawer's own binding: the changes below reach the drawer without it
    // being built again.
    EffectBinding& binding = *g.drawer->GetBinding();
    binding.SetSource("", SmartPtr<IndexBuffer>(new MeshIndexBuffer(
                              SmartPtr<IIndexData>(new IndexData(triangle, 3, 2, PrimitiveTriangleList)))));
    // Without this the green of the first draw would remain, and the count would be 2048 whatever
    // the new indexes do.
    glClear(GL_COLOR_BUFFER_BIT);
    g.mesh->Draw(Matrix4::Identity());
    // Half of 2048 is 1024. The diagonal crosses 64 rows, so the margin allows one pixel in each
    // row to fall on either side.
    EXPECT_NEAR(greenPixels(), 32 * 64 / 2, 64) << "one triangle of the two";

    // The unlit effect and the lit one, which with no light values set
    // draws black.
    SmartPtr<EffectSet> both(new EffectSet);
    both->AddEffect(GetUnlitEffectSet()->effects[0]);
    both->AddEffect(EffectCache::GetInstance().GetEffect("model_lit", false, 0));
    binding.SetEffectSet(both);
    // The lit effect comes first, so the second pass also proves that the drawer can go back to an
    // effect it has left.
    for (uint32_t effect : {1u, 0u})
    {
        ASSERT_TRUE(g.drawer->SelectEffect(effect));
        glClear(GL_COLOR_BUFFER_BIT);
        g.mesh->Draw(Matrix4::Identity());
        EXPECT_EQ(greenPixels(), effect == 0 ? 32 * 64 / 2 : 0) << "effect " << effect;
    }
}

// Lit geometries that differ only in their "Ambience" (their colour here,
// with no diffuse or specular light): a value the program already holds may
// be left unsent, but a changed one, one set in GL behind the shader
// manager's back (after UnbindProgram, as such code must), and the values
// of a reloaded program all reach it.
TEST_F(MeshBufferTest, LitValuesReachTheProgramAfterChangesOutsideWritesAndReloads)
{
    SmartPtr<EffectSet> litSet(new EffectSet);
    litSet->AddEffect(EffectCache::GetInstance().GetEffect("model_lit", false, 0));
    const float white[4] = {255, 255, 255, 255};
    // The table is kept beside its mesh so that a test can change a value between draws.
    struct Lit
    {
        SmartPtr<ParameterTable> table;
        SmartPtr<Mesh> mesh;
    };
    // Both geometries get their own table but share litSet, and so the same GL program. That
    // sharing is what lets a value sent for one be mistaken for the other's.
    auto make = [&](float x0, const float ambience[3]) {
        Lit lit;
        lit.table = new ParameterTable;
        lit.table->Build({MakeParameterDef("DiffuseMap", ParameterTexture2D, 1),
                          MakeParameterDef("Ambience", ParameterVector3, 1), MakeParameterDef("Alpha", ParameterFloat, 1)},
                         nullptr);
        lit.table->SetTexture("DiffuseMap", SmartPtr<Texture>(new TestTexture));
        lit.table->SetVector("Ambience", ParameterVector3, ambience);
        lit.table->SetFloat("Alpha", 1.0f);
        lit.mesh = new Mesh(lit.table, AsciiString("part"));
        SmartPtr<EffectBinding> binding(new EffectBinding);
        SmartPtr<MeshVertexBuffer> buffer(new MeshVertexBuffer);
        buffer->SetSource(BinModelVertices(Rect(x0, 0, x0 + 32, 64, white, false)));
        binding->AddSource(SmartPtr<VertexBuffer>(buffer.Get()));
        binding->SetSource("", SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)));
        binding->SetEffectSet(litSet);
        lit.mesh->AddDrawItem(SmartPtr<EffectDrawer>(new EffectDrawer(binding, lit.mesh->GetTransformTable())));
        return lit;
    };
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const float green[3] = {0.0f, 1.0f, 0.0f};
    Lit left = make(0, grey);
    Lit right = make(32, grey);
    // Each case draws first the geometry whose value the program was last
    // sent, so a value wrongly taken as already there would show.
    auto drawBoth = [&](Lit& first, Lit& second) {
        glClear(GL_COLOR_BUFFER_BIT);
        first.mesh->Draw(Matrix4::Identity());
        second.mesh->Draw(Matrix4::Identity());
    };
    // A grey of 0.5 is 127.5 on the byte scale, so the comparison allows a difference of 2 for
    // rounding. Alpha is not compared.
    auto near = [](std::array<uint8_t, 4> pixel, int r, int g, int b) {
        return std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2;
    };
    drawBoth(left, right);
    EXPECT_TRUE(near(gl->ReadPixel(10, 30), 128, 128, 128));
    EXPECT_TRUE(near(gl->ReadPixel(50, 30), 128, 128, 128)) << "the same value from another drawer";

    right.table->SetVector("Ambience", ParameterVector3, green);
    // The program still holds grey from the draw before. Left may go unsent, but right must send
    // its green, and left's pixels must stay grey.
    drawBoth(left, right);
    EXPECT_TRUE(near(gl->ReadPixel(10, 30), 128, 128, 128));
    EXPECT_TRUE(near(gl->ReadPixel(50, 30), 0, 255, 0)) << "a changed value";

    ShaderManager& shaders = ShaderManager::GetInstance();
    const int32_t number = EffectCache::GetInstance().GetEffect("model_lit", false, 0)->programNumber;
    const ShaderProgram* program = shaders.FindProgram(number);
    ASSERT_NE(program, nullptr);
    // Makes the manager give up what it believes the program holds. It has to come before the
    // direct GL calls, which it can't see.
    shaders.UnbindProgram();
    // glUniform3f writes to the program in use, so the program is bound by hand first and unbound
    // again afterwards.
    glUseProgram(program->program);
    glUniform3f(glGetUniformLocation(program->program, "Ambience"), 1.0f, 0.0f, 0.0f);
    glUseProgram(0);
    // Green was the last value the manager sent, so right is drawn first. If that were still taken
    // as present, right would come out in the red written above.
    drawBoth(right, left);
    EXPECT_TRUE(near(gl->ReadPixel(10, 30), 128, 128, 128)) << "after a value was set behind the manager";
    EXPECT_TRUE(near(gl->ReadPixel(50, 30), 0, 255, 0));

    // Uniforms of a newly linked program start at zero. Left's grey was the last value sent before
    // the reload, so leaving it unsent now would draw left black.
    shaders.ReloadAll();
    drawBoth(left, right);
    EXPECT_TRUE(near(gl->ReadPixel(10, 30), 128, 128, 128)) << "after a reload";
    EXPECT_TRUE(near(gl->ReadPixel(50, 30), 0, 255, 0));
}

} // namespace

// A drawer keeps the attribute offsets it found until its vertex buffer's
// layout changes: a source with the same attributes in another order draws
// from the new offsets.
TEST_F(MeshBufferTest, ASourceWithAnotherLayoutDrawsFromItsOwnOffsets)
{
    const float red[4] = {255, 0, 0, 255};
    Geometry g = MakeGeometry(BinModelVertices(Rect(0, 0, 32, 64, red, false)),
                              SmartPtr<IndexBuffer>(new NullIndexBuffer(PrimitiveTriangleList)));
    // This first draw makes the drawer find its offsets for the binary model layout, so there is
    // something old to hold on to when the source changes.
    g.mesh->Draw(Matrix4::Identity());
    EXPECT_EQ(gl->ReadPixel(10, 30), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    // Colour, position, normal and texture coordinates, all floats, so the
    // buffer takes them as they are, at offsets 0, 16, 28 and 40.
    std::vector<float> floats;
    const float corners[6][2] = {{32, 0}, {64, 0}, {64, 64}, {32, 0}, {64, 64}, {32, 64}};
    for (const auto& c : corners)
    {
        // The stride stays at 48 bytes and only the order differs, so a check of the stride alone
        // would not notice the new layout.
        const float v[12] = {0, 255, 0, 255, c[0], c[1], 0, 0, 0, 1, 0, 0};
        floats.insert(floats.end(), v, v + 12);
    }
    uint8_t* bytes = new uint8_t[floats.size() * 4];
    std::memcpy(bytes, floats.data(), floats.size() * 4);
    // MakeGeometry adds exactly one source, a MeshVertexBuffer, which is why index 0 and the cast
    // hold. The buffer object stays the same; only its source is replaced.
    auto* buffer = static_cast<MeshVertexBuffer*>(g.drawer->GetBinding()->GetSources()[0].Get());
    buffer->SetSource(SmartPtr<IVertexData>(new MemoryVertexData(
        bytes, true, 6,
        {Attribute("Diffuse", 4, ComponentFloat, 0), Attribute("Position", 3, ComponentFloat, 16),
         Attribute("Normal", 3, ComponentFloat, 28), Attribute("TexCoord0", 2, ComponentFloat, 40)},
        48)));
    // A converted copy could have offsets of its own, and then the draw would not test the ones
    // given above.
    ASSERT_FALSE(buffer->NeedsConversion());
    glClear(GL_COLOR_BUFFER_BIT);
    g.mesh->Draw(Matrix4::Identity());
    // With the old offsets the position would be read from byte 0, where the colour is. All six
    // vertices would then fall on the point (0, 255, 0), and this pixel would stay black.
    EXPECT_EQ(gl->ReadPixel(50, 30), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    // The left half stays black after the clear, so the red vertices of the first source are no
    // longer drawn.
    EXPECT_EQ(gl->ReadPixel(10, 30), (std::array<uint8_t, 4>{0, 0, 0, 255}));
}
