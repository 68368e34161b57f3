// GPU buffer objects, effects and their cache, effect sets, parameter
// blocks and tables, and the material key block.
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Render/Device/GLBufferObject.h"
#include "Render/Device/GLES2.h"
#include "Render/Drawing/Effect.h"
#include "Render/Drawing/ParameterTable.h"
#include "Render/Models/MeshMaterial.h"

#include <cstring>
#include <functional>

using namespace Pelvane;

namespace
{

class EffectTest : public RenderTest
{
};

// A buffer object with the queries answered, to exercise the upload rule.
class PlainVertexBuffer : public GLVertexBufferObject
{
public:
    // The expected capacities follow from the size passed to Upload alone, so these queries can
    // all answer 0.
    uint32_t GetVertexCount() const override { return 0; }
    uint32_t GetStride() const override { return 0; }
    uint32_t GetByteSize() const override { return 0; }
};

GLint StorageSize(const GLBufferObject& buffer)
{
    // Stays 0 if the buffer has no handle, because the query then fails and writes nothing.
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer.GetHandle());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

TEST_F(EffectTest, UploadKeepsStorageBetweenHalfAndFullCapacity)
{
    SmartPtr<PlainVertexBuffer> buffer(new PlainVertexBuffer);
    std::vector<uint8_t> bytes(100, 7);
    const struct
    {
        uint32_t size;
        uint32_t capacity;
    } steps[] = {{100, 100}, {60, 100}, {40, 40}, {41, 41}};
    // Storage is kept while the new size lies between half and all of the capacity. 60 fits the
    // 100 bytes and is over 50, so the capacity stays 100; 40 is under half, so the storage
    // shrinks to 40; 41 no longer fits and makes it 41. Each step depends on the capacity left by
    // the one before, so their order matters.
    for (const auto& step : steps)
    {
        buffer->Upload(bytes.data(), step.size);
        EXPECT_EQ(buffer->GetSize(), step.size);
        EXPECT_EQ(buffer->GetCapacity(), step.capacity) << "after " << step.size;
        EXPECT_EQ(StorageSize(*buffer), static_cast<GLint>(step.capacity)) << "after " << step.size;
    }
    // A null pointer within the capacity only records the size.
    const uint32_t uploads = buffer->GetUploadCount();
    // The capacity is 41 here, so 30 is within it and above half. With no bytes to copy, the
    // upload count must not move.
    buffer->Upload(nullptr, 30);
    EXPECT_EQ(buffer->GetSize(), 30u);
    EXPECT_EQ(buffer->GetUploadCount(), uploads);
    // Size 0 deletes; the next upload makes a new object.
    buffer->Upload(bytes.data(), 0);
    EXPECT_EQ(buffer->GetHandle(), 0u);
    buffer->Upload(bytes.data(), 10);
    EXPECT_NE(buffer->GetHandle(), 0u);
    // Deleting also forgot the old capacity: the new object is sized to the 10 bytes asked for.
    EXPECT_EQ(buffer->GetCapacity(), 10u);
    buffer->OnResourceLost();
    EXPECT_EQ(buffer->GetHandle(), 0u);
    EXPECT_EQ(buffer->GetCapacity(), 0u);
}

TEST_F(EffectTest, PrimitiveCodesMapToGLModes)
{
    // Codes 0, 6 and 7 fall back to GL_POINTS. The mapping therefore does not tell whether a code
    // can be drawn: DrawPrimitives draws nothing for types 0 and 6.
    const uint32_t expected[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN,
                                 GL_POINTS, GL_POINTS};
    for (uint32_t code = 0; code < 8; ++code)
        EXPECT_EQ(GLPrimitiveMode(code), expected[code]) << code;
}

TEST_F(EffectTest, GlslTypesMapToParameterCodes)
{
    // Code -1 marks a type that has no parameter code, such as mat3, int or bool. A shadow sampler
    // shares the code of the plain 2-D sampler, and "matrix" is accepted beside "mat4".
    const struct
    {
        const char* glsl;
        int32_t code;
    } cases[] = {{"mat4", 3}, {"matrix", 3}, {"float", 1},     {"mat3", -1},        {"int", -1},
                 {"vec2", 4}, {"vec3", 5},   {"vec4", 6},      {"sampler2D", 7},    {"sampler2DShadow", 7},
                 {"sampler3D", 8}, {"samplerCube", 9}, {"bool", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParameterTypeFromGlsl(c.glsl), c.code) << c.glsl;
}

TEST_F(EffectTest, LoadListsUniformsOfTheProgramByType)
{
    // The program is found from the last part of the path, without folder or extension, while the
    // effect keeps the full name it was asked for.
    SmartPtr<Effect> effect = EffectCache::CreateEffect("some/folder/model_lit.fx", 0);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetName(), "some/folder/model_lit.fx");
    auto typeOf = [&](const char* name) {
        for (const EffectParameterDef& def : effect->parameterDefs)
        {
            // Uniform names are compared exactly, case included. A name without a definition gives
            // -1 from the end of the lambda.
            if (std::strcmp(def.GetName(), name) == 0)
                return def.type;
        }
        return -1;
    };
    EXPECT_EQ(typeOf("worldmatrix"), ParameterMatrix);
    EXPECT_EQ(typeOf("SpecularStrength"), ParameterFloat);
    EXPECT_EQ(typeOf("Diffuse"), ParameterVector3);
    EXPECT_EQ(typeOf("DiffuseMap"), ParameterTexture2D);
    EXPECT_EQ(typeOf("worldmatrixrot"), -1) << "a mat3 gives no definition";
    ASSERT_EQ(effect->inputLayouts.size(), 1u);
    EXPECT_STREQ(effect->inputLayouts[0].inputs[3].name->CStr(), "TexCoord0");
}

TEST_F(EffectTest, CacheSharesAnEffectByNameInAnyCase)
{
    EffectCache& cache = EffectCache::GetInstance();
    SmartPtr<Effect> first = cache.GetEffect("tests/model_lit.fx", false, 0);
    ASSERT_TRUE(first);
    SmartPtr<Effect> again = cache.GetEffect("TESTS/Model_Lit.fx", false, 0);
    EXPECT_EQ(again.Get(), first.Get());
    // The cache is a singleton that other tests fill too, so the counts are compared with this one
    // and not with fixed numbers.
    const size_t count = cache.GetCount();
    // The true argument makes a new effect although one of that name is cached. It is added as a
    // second entry, behind the first.
    SmartPtr<Effect> forced = cache.GetEffect("tests/model_lit.fx", true, 0);
    ASSERT_TRUE(forced);
    EXPECT_NE(forced.Get(), first.Get());
    EXPECT_EQ(cache.GetCount(), count + 1);
    EXPECT_EQ(cache.GetEffect("tests/model_lit.fx", false, 0).Get(), first.Get()) << "lookups keep the first";
}

TEST_F(EffectTest, CacheComparesNamesNotOnlyTheirHash)
{
    EffectCache& cache = EffectCache::GetInstance();
    SmartPtr<Effect> effect = cache.GetEffect("hashcheck/model_lit.fx", false, 0);
    ASSERT_TRUE(effect);
    // Another name made to carry the same hash is not the same effect.
    EXPECT_FALSE(cache.Find(effect->nameHash, AsciiString("hashcheck/other.fx")));
    // The name check ignores case just as the hash does. Without that check, two names with the
    // same hash would return each other's effect.
    EXPECT_EQ(cache.Find(effect->nameHash, AsciiString("HASHCHECK/MODEL_LIT.FX")).Get(), effect.Get());
}

TEST_F(EffectTest, MissingProgramFailsAndCachesNothing)
{
    EffectCache& cache = EffectCache::GetInstance();
    const size_t count = cache.GetCount();
    EXPECT_FALSE(cache.GetEffect("models/no_such_shader.fx", false, 0));
    // A failed load leaves no entry behind that a later lookup could return.
    EXPECT_EQ(cache.GetCount(), count);
    EXPECT_TRUE(Logged({"no_such_shader"}));
}

TEST_F(EffectTest, SetMergesSharedUniformsOnceAndRefusesConflicts)
{
    SmartPtr<Effect> lit = EffectCache::GetInstance().GetEffect("model_lit", false, 0);
    SmartPtr<Effect> unlit = EffectCache::GetInstance().GetEffect("gles1_vertex_unlit", false, 0);
    ASSERT_TRUE(lit && unlit);
    SmartPtr<EffectSet> set(new EffectSet);
    // Of the four calls only two add something: the repeated effect and the null one are ignored.
    set->AddEffect(lit);
    set->AddEffect(lit);
    set->AddEffect(unlit);
    set->AddEffect(nullptr);
    ASSERT_EQ(set->effects.size(), 2u);
    EXPECT_EQ(set->effects[0]->GetName(), "gles1_vertex_unlit") << "sorted by name";
    size_t worldCount = 0;
    for (size_t i = 0; i < set->parameterDefs.size(); ++i)
    {
        worldCount += std::strcmp(set->parameterDefs[i].GetName(), "worldmatrix") == 0;
        if (i > 0)
        {
            // Strictly less, not less or equal, so this proves both the order by name and that no
            // name occurs twice.
            EXPECT_LT(std::strcmp(set->parameterDefs[i - 1].GetName(), set->parameterDefs[i].GetName()), 0);
        }
    }
    EXPECT_EQ(worldCount, 1u);

    // A conflict leaves the set exactly as it was, earlier definitions included.
    const size_t before = set->parameterDefs.size();
    // The first definition is new and fits; the second gives worldmatrix another type. A merge
    // that added definitions one at a time would already hold "aaa_new" when it met the conflict,
    // so the whole list has to be checked before the set changes.
    const std::vector<EffectParameterDef> conflicting = {MakeParameterDef("aaa_new", ParameterFloat, 1),
                                                         MakeParameterDef("worldmatrix", ParameterVector3, 1)};
    EXPECT_FALSE(set->MergeParameterDefs(conflicting));
    EXPECT_EQ(set->parameterDefs.size(), before);
    EXPECT_STRNE(set->parameterDefs[0].GetName(), "aaa_new");
}

TEST_F(EffectTest, TableLaysOutByTypeAndFallsBackToItsParent)
{
    const std::vector<EffectParameterDef> defs = {MakeParameterDef("b", ParameterFloat, 1),
                                                  MakeParameterDef("a", ParameterFloat, 3),
                                                  MakeParameterDef("M", ParameterMatrix, 1)};
    SmartPtr<ParameterTable> table(new ParameterTable);
    // Indexes count elements within one type, in the order of the definitions: "b" takes float 0
    // and "a" floats 1 to 3. The entries are sorted by name apart from that, which gives M, a, b.
    // Four floats take 16 bytes and the matrix 64.
    table->Build(defs, nullptr);
    Material& block = *table->GetBlock();
    EXPECT_EQ(block.GetCount(ParameterFloat), 4u);
    EXPECT_EQ(block.GetCount(ParameterMatrix), 1u);
    EXPECT_EQ(block.GetTotalSize(), 16u + 64u);
    ASSERT_TRUE(table->Find("a"));
    EXPECT_EQ(table->Find("a")->index, 1u) << "the second float definition starts at 1";
    EXPECT_EQ(table->Find("b")->index, 0u);
    EXPECT_STREQ(table->GetEntries()[0].GetName(), "M") << "upper case sorts first";
    EXPECT_FALSE(table->Find("m"));

    // A child table leaves out what the parent holds and finds it there.
    SmartPtr<ParameterTable> child(new ParameterTable);
    // Only "c" gets storage in the child; "a" is already in the parent, so the child's float count
    // stays 0.
    child->Build({MakeParameterDef("a", ParameterFloat, 3), MakeParameterDef("c", ParameterVector3, 1)}, table);
    EXPECT_EQ(child->GetBlock()->GetCount(ParameterFloat), 0u);
    EXPECT_EQ(child->Find("a"), table->Find("a"));
    // The child has no "b", so the write lands in the parent's block, where every other user of
    // the parent sees it.
    EXPECT_TRUE(child->SetFloat("b", 2.5f));
    EXPECT_EQ(block.GetFloat(0), 2.5f);

    // Reads past a count give zero; a 4-vector read of another type fails.
    EXPECT_EQ(block.GetFloat(9), 0.0f);
    EXPECT_EQ(block.GetMatrix(3).m[0], 0.0f);
    // The nines show whether a failed read writes to its output.
    float out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(block.GetVector4(ParameterVector3, 0, out));
    EXPECT_EQ(out[0], 9.0f);
}

TEST_F(EffectTest, ProgramLocationsFindEveryProgramPastTheInPlaceOnes)
{
    // More programs than are held in place: after each addition every
    // program so far is found with its own location (-1 included: a uniform
    // the program lacks), and one not added leaves the out value alone.
    ProgramLocations locations;
    const int32_t count = static_cast<int32_t>(ProgramLocations::kInPlace) + 3;
    // Program 10 gets -1, 11 gets 1 and 12 gets 3, so the stored -1 has to be told apart from "not
    // found" by Find's return value.
    auto locationOf = [](int32_t program) { return program * 2 - 21; };
    for (int32_t program = 10; program < 10 + count; ++program)
    {
        int32_t location = 77;
        EXPECT_FALSE(locations.Find(program, location));
        EXPECT_EQ(location, 77);
        locations.Add(program, locationOf(program));
        ASSERT_EQ(locations.size(), static_cast<size_t>(program - 9));
        // Everything added so far is looked up again after each addition, because an entry could
        // be lost at the step where the in-place room runs out.
        for (int32_t known = 10; known <= program; ++known)
        {
            EXPECT_TRUE(locations.Find(known, location)) << known << " after " << program;
            EXPECT_EQ(location, locationOf(known)) << known << " after " << program;
        }
    }
    int32_t expected = 10;
    for (const auto& [program, location] : locations)
    {
        EXPECT_EQ(program, expected) << "kept in order of addition";
        EXPECT_EQ(location, locationOf(program));
        ++expected;
    }
    // Reached only if the loop visited every program; a loop that ended early would pass the
    // checks inside it.
    EXPECT_EQ(expected, 10 + count);
}

TEST_F(EffectTest, TextureParametersCheckTypeAndIndex)
{
    // Zero for each type except the one set below, so the block has no 3-D texture slot and a
    // single 2-D one.
    uint32_t counts[ParameterTypeCount] = {};
    counts[ParameterTexture2D] = 1;
    SmartPtr<Material> block(new Material(counts));
    SmartPtr<Texture> texture(new TestTexture);
    EXPECT_FALSE(block->SetTextureParameter(ParameterTexture3D, 0, texture));
    EXPECT_FALSE(block->SetTextureParameter(ParameterTexture2D, 1, texture)) << "index past the count";
    EXPECT_TRUE(block->SetTextureParameter(ParameterTexture2D, 0, texture));
    SmartPtr<Texture> out;
    EXPECT_TRUE(block->GetTextureParameter(ParameterTexture2D, 0, out));
    EXPECT_EQ(out.Get(), texture.Get());
    // Unlike a write, a read past the count succeeds. It clears the output, which still held the
    // texture from the read before.
    EXPECT_TRUE(block->GetTextureParameter(ParameterTexture2D, 5, out));
    EXPECT_FALSE(out);
}

std::vector<uint8_t> Block(const std::function<void(ModelTokenWriter&)>& keys)
{
    ModelTokenWriter out;
    // A block starts with one float ahead of its first key; the hand-written block in the
    // cut-token test starts the same way.
    out.Float(0.0f);
    keys(out);
    return out.bytes;
}

TEST_F(EffectTest, MaterialBlockReadsKeysAndCollectsFeatures)
{
    const std::vector<uint8_t> bytes = Block([](ModelTokenWriter& w) {
        // Colour values are divided by 255: 255, 128 and 0 become 1, 0.502 and 0. The upper-case
        // key must still consume its three floats, or the reader would take them for the next key.
        w.Key("rgb_diffuseColourMod");
        w.Float(255), w.Float(128), w.Float(0);
        w.Key("RGB_diffuseColourMod"); // enters the colour branch, sets nothing
        w.Float(1), w.Float(1), w.Float(1);
        w.Key("f_U_uvScrollMod");
        w.Float(0.25f);
        w.Key("f_alphaLevelMod");
        w.Float(0.5f);
        w.Key("unknownKey"); // consumes no value
        w.Key("s_DiffuseTex");
        w.String("none");
        w.Key("f_specularLevelMod");
        w.Float(0.01f);
        w.Key("MatEnd");
        w.Key("f_specularPowMod"); // after the end: not read
        w.Float(3.0f);
    });
    MeshMaterial material;
    ModelTokenCursor cursor(bytes.data(), bytes.size());
    ASSERT_TRUE(material.ReadBlock(cursor, bytes.size()));
    EXPECT_FLOAT_EQ(material.diffuseColour[0], 1.0f);
    EXPECT_NEAR(material.diffuseColour[1], 0.502f, 0.001f);
    EXPECT_EQ(material.diffuseColour[2], 0.0f);
    // The scroll value is stored with its sign turned round.
    EXPECT_EQ(material.uvScroll[0], -0.25f);
    EXPECT_EQ(material.alphaBelowOne, 1);
    // The texture name "none" is read as no texture.
    EXPECT_TRUE(material.diffuseTextureName.IsEmpty());
    // The key after MatEnd would have made this 3.
    EXPECT_EQ(material.specularPower, 22.0f);

    std::vector<AsciiString> features;
    ASSERT_TRUE(CollectMaterialFeatures(material, features));
    std::vector<std::string> names;
    for (const AsciiString& f : features)
        names.emplace_back(f.CStr());
    EXPECT_EQ(names, (std::vector<std::string>{"USE_STATIC", "USE_IMAGE_BASED_LIGHTING", "USE_UV_ANIMATION"}))
        << "a specular level of 0.01 collects no specular feature";
    EXPECT_FALSE(CollectMaterialFeatures(material, features)) << "nothing changed since";
    // The second call neither cleared the list nor added to it.
    EXPECT_EQ(features.size(), 3u);
}

TEST_F(EffectTest, MaterialBlockStopsAtItsEndAndRefusesCutTokens)
{
    // A string whose length runs past the block's end.
    ModelTokenWriter w;
    w.Float(0.0f);
    w.Key("s_Matname");
    // The length claims 1000 bytes but only 3 follow, so the reader has to check it against the
    // end before it copies.
    w.Unsigned(1000);
    w.Bytes("abc", 3);
    MeshMaterial material;
    ModelTokenCursor cursor(w.bytes.data(), w.bytes.size());
    EXPECT_FALSE(material.ReadBlock(cursor, w.bytes.size()));
    EXPECT_TRUE(material.name.IsEmpty());
    EXPECT_LE(cursor.position, w.bytes.size());
    EXPECT_TRUE(Logged({"Material block"}));

    // An end offset inside a colour: the colour is not read past it.
    const std::vector<uint8_t> bytes = Block([](ModelTokenWriter& k) {
        k.Key("rgb_specularColourMod");
        k.Float(0), k.Float(0), k.Float(0);
    });
    MeshMaterial cut;
    ModelTokenCursor second(bytes.data(), bytes.size());
    // The last 4 bytes are the colour's third float. The cursor itself spans the whole buffer, so
    // only the end offset passed here can stop the read.
    EXPECT_FALSE(cut.ReadBlock(second, bytes.size() - 4));
    // The block holds zeros, and two of them lie before the end. The 1 shows that a colour is
    // stored whole or not at all.
    EXPECT_EQ(cut.specularColour[0], 1.0f);
    EXPECT_LE(second.position, bytes.size() - 4);
}

} // namespace
