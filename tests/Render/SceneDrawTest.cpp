// The core material and the scene drawing on the GL test context: the
// program's variable references, textures, uniforms, the triangle orders,
// refused meshes, and a generated sphere drawn through a scene against the
// same sphere rasterised on the CPU, before and after a context loss.
#include "RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "Render/Collision/CollisionSegment.h"
#include "Render/Collision/CollisionSphere.h"
#include "Render/Drawing/RenderTransforms.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Models/ModelTextures.h"
#include "Render/Device/RenderDevice.h"
#include "Render/Scene/CodeGenSphere.h"
#include "Render/Scene/Scene.h"
#include "Render/Scene/SkinnedCoreMaterial.h"
#include "Render/Device/ShaderManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace Pelvane;

namespace
{

// Used for rows as well as columns, so the window must be at least as high as it is wide.
constexpr int kSize = GLTestContext::DefaultWidth;

// Pixels for x and y, and z from +32 (near) to -32 (far) into depth.
Matrix4 DepthPixelProjection()
{
    // With the z factor at -1/32, z = 32 becomes -1 in clip space and z = -32 becomes 1. The
    // less-or-equal depth test therefore keeps the larger z.
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 2.0f / GLTestContext::DefaultWidth;
    m.m[5] = 2.0f / GLTestContext::DefaultHeight;
    m.m[10] = -1.0f / 32.0f;
    m.m[12] = -1.0f;
    m.m[13] = -1.0f;
    return m;
}

// The diffuse light of the tests: irradiance 1 everywhere (L00 alone).
const Vector3 kFlatLight[9] = {{1.0f / 0.886227f, 1.0f / 0.886227f, 1.0f / 0.886227f}};

// Adds to the shared set-up a scratch folder mounted in front of the game's data, a texture lookup
// answered from a map, and a draw context. The context points at the lighting member, so a test
// may change the lighting after SetUp and the next draw uses it.
class SceneDrawTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // mkdtemp replaces the X's inside this string, so the folder's name is taken from it only
        // after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-scene-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        scratch = new NativeFileSystem;
        scratch->SetRoot(folder.c_str(), true);
        // Mounted with 10 where RenderTest mounts the data folder with 0, so that files written by
        // WriteProgram are found before the game's own.
        FileSystemRegistry::GetInstance().Mount(scratch, 0, 10);
        previousLookup = SetModelTextureLookup(&Lookup);
        // The map and the list are static because the lookup is a plain function without a fixture
        // to reach. They outlive a test, so each test has to start by emptying them.
        Textures().clear();
        Looked().clear();
        // The first coefficient, 1 / 0.886227, times the factor 0.886227 gives exactly the light
        // 1. With the ambient part at 0, a white vertex comes out as 255, which the pixel checks
        // below count on.
        lighting.diffuseCoefficients = kFlatLight;
        lighting.ambientScale = 0.0f;
        context.projection = DepthPixelProjection();
        context.lighting = &lighting;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override
    {
        // The lookup is put back before its textures go. The map is emptied while the GL context
        // is still set up, since it would otherwise hold the textures past the test.
        SetModelTextureLookup(previousLookup);
        Textures().clear();
        FileSystemRegistry::GetInstance().Unmount(scratch);
        std::error_code ignored;
        // The form with an error code does not throw, so a folder that cannot be removed does not
        // fail the test.
        std::filesystem::remove_all(folder, ignored);
        RenderTest::TearDown();
    }

    // A core program of the test's own, in front of the game's.
    void WriteProgram(const std::string& vertex, const std::string& fragment)
    {
        const std::filesystem::path base = folder / "shaders/gles2/skyworld";
        std::filesystem::create_directories(base);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a test builds its program from it.
        std::ofstream(base / "gles2_skyworld_corematerial.vs", std::ios::binary) << vertex;
        std::ofstream(base / "gles2_skyworld_corematerial.fs", std::ios::binary) << fragment;
    }

    // The textures the lookup answers, by name; a name not listed has none.
    static std::map<std::string, SmartPtr<Texture>>& Textures()
    {
        static std::map<std::string, SmartPtr<Texture>> textures;
        return textures;
    }
    static std::vector<std::string>& Looked()
    {
        static std::vector<std::string> names;
        return names;
    }
    static SmartPtr<Texture> Lookup(const char* name)
    {
        // Noted before the search, so names without a texture are recorded too. That is how a test
        // can tell a name never asked for from one that was asked for and not found.
        Looked().push_back(name);
        const auto found = Textures().find(name);
        return found != Textures().end() ? found->second : nullptr;
    }

    std::filesystem::path folder;
    NativeFileSystem* scratch = nullptr;
    ModelTextureLookup previousLookup = nullptr;
    SceneLighting lighting;
    SceneDrawContext context;
};

// A model of one mesh with the given vertices (plain triangles).
SmartPtr<SceneModel> MeshModel(std::vector<SceneVertex> vertices)
{
    // An empty vertex list is allowed and gives a mesh without triangles, which some tests want.
    // The orders are built here, so a test that changes the vertices afterwards has to build them
    // again.
    SmartPtr<SceneModel> model(new SceneModel);
    auto mesh = std::make_unique<SceneMesh>();
    mesh->vertices = std::move(vertices);
    mesh->BuildTriangleOrders();
    model->meshes.push_back(std::move(mesh));
    return model;
}

SceneVertex Corner(float x, float y, float z, const Colour& c)
{
    // Colour components stay in 0..255 as floats, and the normal is +z throughout, so the light is
    // equal at every corner.
    return SceneVertex{{x, y, z}, {0, 0, 1}, {0, 0}, {float(c.r), float(c.g), float(c.b), float(c.a)}};
}

SkinnedCoreMaterial& DrawingMaterial(const SmartPtr<SceneModelInstance>& instance, size_t part = 0)
{
    // Needs an instance that has been added to a scene: the material is made then, and before that
    // the pointer is empty.
    return *instance->parts[part]->drawingMaterial;
}

bool Has(const std::vector<AsciiString>& features, const char* name)
{
    return std::find(features.begin(), features.end(), AsciiString(name)) != features.end();
}

int CountReferences(const CoreMaterial& material)
{
    // Counts the names for which the material holds a reference into its current program,
    // whichever names they are.
    int n = 0;
    for (int k = 0; k < CoreMaterial::VariableCount; ++k)
        n += material.GetVariable(static_cast<CoreMaterial::Variable>(k)) != nullptr ? 1 : 0;
    return n;
}

// Both uniforms feed an output, so the GLSL linker keeps them active. An unused uniform could be
// dropped and would then have no reference to test.
const char* const kMinimalVertex = "attribute vec4 IN_position;\n"
                                   "uniform mat4 worldmatrix;\n"
                                   "uniform vec3 IN_diffuse_L22;\n"
                                   "varying vec3 v_light;\n"
                                   "void main() { v_light = IN_diffuse_L22; gl_Position = worldmatrix * IN_position; }\n";

} // namespace

TEST_F(SceneDrawTest, ReferencesAreTakenByNameAndClearedWhenTheProgramChanges)
{
    WriteProgram(kMinimalVertex, "precision mediump float;\n"
                                 "uniform sampler2D IN_texture_toon;\n"
                                 "uniform vec4 IN_material_colour;\n"
                                 "varying vec3 v_light;\n"
                                 "void main() { gl_FragColor = IN_material_colour * texture2D(IN_texture_toon, "
                                 "v_light.xy); }\n");
    CoreMaterial material;
    material.features = {"USE_STATIC", "SOME_NAMES_ONLY"};
    ASSERT_TRUE(material.BuildProgram());
    const ShaderProgram* first = material.program;
    // The program has four active uniforms, but worldmatrix is not among the material's variables.
    // The three counted are the toon texture, the material colour and the last diffuse
    // coefficient.
    EXPECT_EQ(CountReferences(material), 3);
    const ShaderVariable* last = material.GetVariable(CoreMaterial::DiffuseL22);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->name, "IN_diffuse_L22");
    EXPECT_NE(material.GetLocation(CoreMaterial::DiffuseL22), -1);
    EXPECT_NE(material.GetVariable(CoreMaterial::TextureToon), nullptr);
    EXPECT_EQ(material.GetVariable(CoreMaterial::DiffuseL00), nullptr);
    EXPECT_EQ(std::string(CoreMaterial::VariableNames[CoreMaterial::DiffuseL22]), "IN_diffuse_L22");
    EXPECT_EQ(std::string(CoreMaterial::VariableNames[0]), "IN_texture_diffuse");

    // Another feature list, another program without the toon texture and
    // the last coefficient: their references go.
    WriteProgram("attribute vec4 IN_position;\nvoid main() { gl_Position = IN_position; }\n",
                 "precision mediump float;\nuniform vec4 IN_material_colour;\n"
                 "void main() { gl_FragColor = IN_material_colour; }\n");
    // The feature list changes along with the source, and it is the new list that makes
    // BuildProgram fetch another program instead of the first.
    material.features = {"USE_STATIC", "FEWER_NAMES"};
    ASSERT_TRUE(material.BuildProgram());
    ASSERT_NE(material.program, first);
    EXPECT_EQ(CountReferences(material), 1);
    EXPECT_EQ(material.GetVariable(CoreMaterial::TextureToon), nullptr);
    EXPECT_EQ(material.GetVariable(CoreMaterial::DiffuseL22), nullptr);
    const ShaderVariable* colour = material.GetVariable(CoreMaterial::MaterialColour);
    ASSERT_NE(colour, nullptr);
    // References are pointers into the program's own variable array. Comparing the name would not
    // reveal one left over from the first program, so the address is checked against the range of
    // the new array.
    const auto& variables = material.program->variables;
    EXPECT_TRUE(colour >= variables.data() && colour < variables.data() + variables.size())
        << "the reference is to the program before";
}

TEST_F(SceneDrawTest, AProgramThatCannotBeHadLeavesNoProgramAndNothingIsDrawn)
{
    WriteProgram("this is not GLSL", "nor this");
    CoreMaterial material;
    material.features = {"USE_STATIC", "BROKEN_PROGRAM"};
    EXPECT_FALSE(material.BuildProgram());
    EXPECT_EQ(material.program, nullptr);
    EXPECT_EQ(CountReferences(material), 0);

    // A part whose material has no program draws nothing and says so.
    SmartPtr<SceneModelInstance> instance =
        CreateSceneModelInstance(MeshModel({Corner(0, 0, 0, Colour::White), Corner(64, 0, 0, Colour::White),
                                            Corner(0, 64, 0, Colour::White)}));
    Scene scene;
    scene.AddInstance(instance);
    // Cleared by hand after AddInstance has made the material, so the draw meets a missing program
    // whatever was built for the part.
    DrawingMaterial(instance).program = nullptr;
    scene.Draw(context);
    EXPECT_EQ(gl->ReadPixel(8, 8)[0], 0);
    EXPECT_EQ(context.statistics.drawCalls, 0u);
    EXPECT_TRUE(Logged({"program", "not drawn"}));
}

TEST_F(SceneDrawTest, TexturesAreLoadedByNameExceptNone)
{
    Textures()["skin.tex"] = SmartPtr<Texture>(new TestTexture);
    Textures()["toon.tex"] = SmartPtr<Texture>(new TestTexture);
    struct Case
    {
        const char* diffuse;
        const char* toon;
        bool diffuseFeature;
        bool toonFeature;
    };
    // Covers the word none, an empty name, a texture that exists and one the lookup does not know.
    // The unknown one is asked for, yet it must leave the texture empty and its feature off, just
    // like none.
    for (const Case& c : {Case{"none", "", false, false}, Case{"", "toon.tex", false, true},
                          Case{"skin.tex", "none", true, false}, Case{"missing.tex", "toon.tex", false, true}})
    {
        Looked().clear();
        // No vertices are needed: AddInstance alone loads the textures, picks the features and
        // builds the program, and nothing is drawn here.
        SmartPtr<SceneModel> model = MeshModel({});
        model->meshes[0]->material.diffuseTextureName = c.diffuse;
        model->meshes[0]->material.toonTextureName = c.toon;
        SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
        Scene scene;
        scene.AddInstance(instance);
        const SkinnedCoreMaterial& material = DrawingMaterial(instance);
        EXPECT_EQ(bool(material.diffuseTexture), c.diffuseFeature) << c.diffuse;
        EXPECT_EQ(Has(material.features, "USE_DIFFUSE_TEXTURE"), c.diffuseFeature) << c.diffuse;
        EXPECT_EQ(Has(material.features, "USE_TOON_SHADING"), c.toonFeature) << c.toon;
        EXPECT_TRUE(Has(material.features, "USE_STATIC"));
        EXPECT_NE(material.program, nullptr) << c.diffuse << " " << c.toon;
        for (const std::string& name : Looked())
            EXPECT_TRUE(name != "none" && !name.empty()) << "looked up '" << name << "'";
    }
}

TEST_F(SceneDrawTest, AddingAnInstanceTwiceKeepsItsPartMaterials)
{
    SmartPtr<SceneModel> model(new SceneModel);
    ASSERT_TRUE(CodeGenSphere(*model, 1.0f, 4, 4));
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    Scene scene;
    scene.AddInstance(instance);
    // Kept to compare addresses: if the second add made the materials again, the part would hold a
    // different object.
    SkinnedCoreMaterial* first = instance->parts[0]->drawingMaterial.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sourcePart, instance->parts[0].get());
    scene.AddInstance(instance);
    EXPECT_EQ(scene.GetInstances().size(), 1u);
    EXPECT_EQ(instance->parts[0]->drawingMaterial.Get(), first);
}

TEST_F(SceneDrawTest, ThreeTexturesUseUnitsZeroToTwoAndUnbindingLeavesUnitZero)
{
    Textures()["skin.tex"] = SmartPtr<Texture>(new TestTexture(Colour{255, 0, 0, 255}));
    Textures()["toon.tex"] = SmartPtr<Texture>(new TestTexture(Colour{0, 255, 0, 255}));
    lighting.skymapTexture = SmartPtr<Texture>(new TestTexture(Colour{0, 0, 255, 255}));
    SmartPtr<SceneModel> model = MeshModel({Corner(0, 0, 0, Colour::White), Corner(64, 0, 0, Colour::White),
                                            Corner(0, 64, 0, Colour::White)});
    MeshMaterial& settings = model->meshes[0]->material;
    settings.diffuseTextureName = "skin.tex";
    settings.toonTextureName = "toon.tex";
    settings.specularLevel = 0.5f; // the sky map's specular light
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    Scene scene;
    scene.AddInstance(instance);
    const SkinnedCoreMaterial& material = DrawingMaterial(instance);
    ASSERT_NE(material.program, nullptr);
    ASSERT_TRUE(Has(material.features, "USE_SPECULAR"));
    scene.Draw(context);
    EXPECT_EQ(context.statistics.drawCalls, 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const GLuint program = material.program->program;
    // The values are read back from GL, so they show what the draw really set. The units follow
    // one another in the order diffuse, sky map, toon.
    const std::pair<const char*, GLint> samplers[] = {
        {"IN_texture_diffuse", 0}, {"IN_texture_skymap_specular", 1}, {"IN_texture_toon", 2}};
    for (const auto& [name, unit] : samplers)
    {
        // Starts at -1 because GL leaves the value alone when the location is not found, and -1
        // matches none of the units.
        GLint value = -1;
        glGetUniformiv(program, glGetUniformLocation(program, name), &value);
        EXPECT_EQ(value, unit) << name;
    }
    // Has to be read before the loop below, which changes the active unit itself in order to ask
    // for each unit's binding.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (GLint unit = 0; unit < 3; ++unit)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    EXPECT_TRUE(material.boundTextures.empty());
}

TEST_F(SceneDrawTest, TheUVOffsetIsTheFractionOfTheScroll)
{
    // The offset moves the diffuse texture: the program uses it then.
    Textures()["skin.tex"] = SmartPtr<Texture>(new TestTexture);
    // The offset is the scroll minus its floor, so it stays in [0, 1) for negative values as well:
    // -0.25 - (-1) = 0.75, and -3 - (-3) = 0.
    const std::pair<float, float> cases[] = {{-0.25f, 0.75f}, {2.5f, 0.5f}, {-3.0f, 0.0f}, {0.125f, 0.125f}};
    for (const auto& [scroll, offset] : cases)
    {
        SmartPtr<SceneModel> model = MeshModel({Corner(0, 0, 0, Colour::White), Corner(8, 0, 0, Colour::White),
                                                Corner(0, 8, 0, Colour::White)});
        model->meshes[0]->material.diffuseTextureName = "skin.tex";
        model->meshes[0]->material.uvScroll[0] = scroll;
        // One whole turn more than the first component. It has the same fraction, so both
        // components expect the same offset: 2.5 and 3.5 both give 0.5.
        model->meshes[0]->material.uvScroll[1] = 1.0f + scroll;
        SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
        Scene scene;
        scene.AddInstance(instance);
        const SkinnedCoreMaterial& material = DrawingMaterial(instance);
        ASSERT_TRUE(Has(material.features, "USE_UV_ANIMATION"));
        scene.Draw(context);
        const int32_t location = material.GetLocation(CoreMaterial::MaterialUVOffset);
        ASSERT_NE(location, -1);
        float value[2] = {-1, -1};
        glGetUniformfv(material.program->program, location, value);
        EXPECT_FLOAT_EQ(value[0], offset) << scroll;
        EXPECT_FLOAT_EQ(value[1], offset) << scroll;
    }
}

TEST_F(SceneDrawTest, TheOctantPicksWhichOrderIsDrawn)
{
    // A red triangle in front of a blue one, both half transparent: drawn
    // back to front (order 1, for a camera looking down -z) the blue one
    // shows through; front to back (order 0) the red one hides it.
    const Colour red{0, 0, 255, 255};
    const Colour blue{255, 0, 0, 255};
    SmartPtr<SceneModel> model = MeshModel({Corner(8, 8, 16, red), Corner(56, 8, 16, red), Corner(8, 56, 16, red),
                                            Corner(8, 8, -16, blue), Corner(56, 8, -16, blue),
                                            Corner(8, 56, -16, blue)});
    MeshMaterial& settings = model->meshes[0]->material;
    settings.alphaLevel = 0.5f;
    settings.alphaBelowOne = 1;
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    Scene scene;
    scene.AddInstance(instance);
    SkinnedCoreMaterial& material = DrawingMaterial(instance);
    ASSERT_TRUE(material.IsTransparent());

    for (const uint32_t octant : {1u, 0u})
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The material is drawn directly with a record made here, so the test chooses the octant
        // instead of leaving it to the camera.
        SceneDrawRecord record;
        record.octant = octant;
        material.DrawHook(0, context, record);
        const auto pixel = gl->ReadPixel(16, 16);
        // In order 1 blue is laid down at 128, then red at half strength halves it to 64 and adds
        // its own 128. In order 0 red is drawn first and its depth rejects the blue triangle
        // behind, so blue stays 0.
        EXPECT_NEAR(pixel[0], 128, 2) << "octant " << octant;
        EXPECT_NEAR(pixel[2], octant == 1 ? 64 : 0, 2) << "octant " << octant;
    }
    // Each order is 6 indices (12 bytes) on from the one before.
    EXPECT_EQ(material.GetIndicesPerOrder(), 6u);
    // Two triangles are 6 indices of 2 bytes, 12 bytes for each of the 8 orders. All orders go up
    // together once, and the second draw only starts at another place in the same buffer.
    EXPECT_EQ(context.statistics.indexBytesUploaded, 8u * 12u);
    EXPECT_EQ(context.statistics.indexBuffersCreated, 1u);

    // A pass other than 0, or drawing switched off, draws nothing.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    material.DrawHook(1, context, SceneDrawRecord{});
    context.drawEnabled = 0;
    material.DrawHook(0, context, SceneDrawRecord{});
    EXPECT_EQ(gl->ReadPixel(16, 16)[0], 0);
    // Still the two calls from the loop above: neither of the last two hooks reached GL.
    EXPECT_EQ(context.statistics.drawCalls, 2u);
}

TEST_F(SceneDrawTest, AMeshWithIndicesPastItsVerticesIsRefused)
{
    SmartPtr<SceneModel> model = MeshModel({Corner(0, 0, 0, Colour::White), Corner(64, 0, 0, Colour::White),
                                            Corner(0, 64, 0, Colour::White)});
    // With three vertices the last valid index is 2, so 3 is the first one out of range. A single
    // bad index in one order is enough to refuse the whole mesh, before any buffer is made.
    model->meshes[0]->orders[5][0].index[2] = 3;
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    Scene scene;
    scene.AddInstance(instance);
    // Drawn twice to show that a refused mesh stays refused and that no buffer appears on the
    // second attempt either.
    scene.Draw(context);
    scene.Draw(context);
    EXPECT_EQ(gl->ReadPixel(8, 8)[0], 0);
    EXPECT_EQ(context.statistics.drawCalls, 0u);
    EXPECT_EQ(context.statistics.vertexBuffersCreated, 0u);
    EXPECT_EQ(DrawingMaterial(instance).vertexBuffer, 0u);
    EXPECT_TRUE(Logged({"index past its vertices", "not drawn"}));

    // Mended and invalidated, it draws.
    model->meshes[0]->orders[5][0].index[2] = 2;
    DrawingMaterial(instance).Invalidate();
    DrawingMaterial(instance).BuildProgram();
    scene.Draw(context);
    EXPECT_EQ(context.statistics.drawCalls, 1u);
    EXPECT_EQ(gl->ReadPixel(8, 8)[0], 255);
}

TEST_F(SceneDrawTest, AMeshWithoutVerticesIsNotRetriedUntilInvalidated)
{
    SmartPtr<SceneModel> model = MeshModel({});
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    Scene scene;
    scene.AddInstance(instance);
    // The first draw finds no vertices, and the material remembers that. Filling the mesh
    // afterwards changes nothing by itself, as the second draw shows; only Invalidate makes the
    // material look at the mesh again. Code that edits a mesh already drawn has to call it.
    scene.Draw(context);
    model->meshes[0]->vertices = {Corner(0, 0, 0, Colour::White), Corner(64, 0, 0, Colour::White),
                                  Corner(0, 64, 0, Colour::White)};
    model->meshes[0]->BuildTriangleOrders();
    scene.Draw(context);
    EXPECT_EQ(context.statistics.vertexBuffersCreated, 0u);
    EXPECT_EQ(context.statistics.drawCalls, 0u);
    DrawingMaterial(instance).Invalidate();
    scene.Draw(context);
    EXPECT_EQ(context.statistics.vertexBuffersCreated, 1u);
    // Three vertices of 12 floats, 48 bytes each, sent by the third draw alone.
    EXPECT_EQ(context.statistics.vertexBytesUploaded, 3u * 48u);
    EXPECT_EQ(context.statistics.drawCalls, 1u);
}

namespace
{

// The sphere the scene draws, rasterised here: the same triangles, the same
// light per vertex, interpolated across each front-facing triangle.
struct CpuPicture
{
    // Indexed by row, then column, with row 0 at the bottom as in the pixels read back from GL.
    // Colours run from 0 to 1, and a pixel nothing covers stays black.
    std::array<float, 3> colour[kSize][kSize] = {};
    bool inside[kSize][kSize] = {};
    // Pixels on the outline: covered in part, left out of the comparison.
    bool edge[kSize][kSize] = {};
};

// Evaluates the usual nine-coefficient spherical harmonic form of diffuse light for a unit normal.
// L[0] is the constant part, L[1] to L[3] go with y, z and x, and L[4] to L[8] with xy, yz, the z
// square term, xz and x squared minus y squared. With kFlatLight just the constant part is left,
// and the result is 1 for any normal.
std::array<float, 3> Irradiance(const Vector3* L, const float n[3])
{
    const float c1 = 0.429043f, c2 = 0.511664f, c3 = 0.743125f, c4 = 0.886227f, c5 = 0.247708f;
    const float x = n[0], y = n[1], z = n[2];
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c)
    {
        const auto at = [&](int k) { return c == 0 ? L[k].x : c == 1 ? L[k].y : L[k].z; };
        const float e = c1 * at(8) * (x * x - y * y) + c3 * at(6) * z * z + c4 * at(0) - c5 * at(6) +
                        2.0f * c1 * (at(4) * x * y + at(7) * x * z + at(5) * y * z) +
                        2.0f * c2 * (at(3) * x + at(1) * y + at(2) * z);
        // Negative light is cut to 0 before the caller adds the ambient part, so a dark side still
        // gets the full ambient light.
        out[static_cast<size_t>(c)] = std::max(e, 0.0f);
    }
    return out;
}

// Places and lights each vertex once, then tests every pixel against every triangle. The scale is
// the same on all axes, so the normals keep their direction and are used as they are. Scale and
// centre have to match the instance's world matrix for the pictures to agree.
CpuPicture RasteriseSphere(const SceneMesh& mesh, float scale, float cx, float cy, const Vector3* light, float ambient)
{
    struct Screen
    {
        float x, y, z;
        std::array<float, 3> colour;
    };
    std::vector<Screen> points;
    for (const SceneVertex& v : mesh.vertices)
    {
        Screen s{v.position[0] * scale + cx, v.position[1] * scale + cy, v.position[2] * scale, {}};
        s.colour = Irradiance(light, v.normal);
        // Capped at each vertex, before interpolation. Capping the interpolated colour instead
        // would give other values in a triangle with one overbright corner.
        for (float& c : s.colour)
            c = std::min(c + ambient, 1.0f);
        points.push_back(s);
    }
    // Coverage and colour of the nearest front face at a point.
    const auto sample = [&](float px, float py, std::array<float, 3>* colour)
    {
        float nearest = -1e9f;
        bool covered = false;
        // Any of the orders would do: they hold the same triangles, and the nearest one is found
        // by z rather than by position in the list.
        for (const SceneTriangle& t : mesh.orders[1])
        {
            const Screen& a = points[t.index[0]];
            const Screen& b = points[t.index[1]];
            const Screen& c = points[t.index[2]];
            // Twice the signed area, positive when the corners run counter-clockwise with y up:
            // (0, 0), (1, 0), (0, 1) gives 1. Positive means facing the viewer.
            const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (!(area > 1e-6f)) // back faces are culled, flat ones cover nothing
                continue;
            // Each weight is the area of the triangle that the point forms with the two other
            // corners, divided by the whole. It is 1 at its own corner and 0 on the opposite edge,
            // and a negative weight means the point is outside.
            const float w0 = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const float w1 = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                continue;
            const float z = w0 * a.z + w1 * b.z + w2 * c.z;
            covered = true;
            // Larger z is nearer, as in DepthPixelProjection. Without a colour to fill, the caller
            // wants coverage alone, so the nearest depth need not be tracked.
            if (z > nearest && colour != nullptr)
            {
                nearest = z;
                for (size_t k = 0; k < 3; ++k)
                    (*colour)[k] = w0 * a.colour[k] + w1 * b.colour[k] + w2 * c.colour[k];
            }
        }
        return covered;
    };
    CpuPicture picture;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // GL decides coverage at pixel centres, half a unit in from the pixel's lower left
            // corner.
            const float px = static_cast<float>(x) + 0.5f;
            const float py = static_cast<float>(y) + 0.5f;
            picture.inside[y][x] = sample(px, py, &picture.colour[y][x]);
            // The pixel counts as edge when any of its four corners is covered differently from
            // its centre. The outline passes through such a pixel, and a small rounding difference
            // there could flip it between sphere and background.
            for (const auto& [dx, dy] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}})
                picture.edge[y][x] = picture.edge[y][x] || sample(px + dx, py + dy, nullptr) != picture.inside[y][x];
        }
    return picture;
}

} // namespace

TEST_F(SceneDrawTest, ASphereMatchesItsCpuRasterBeforeAndAfterAContextLoss)
{
    // A light brighter from above and in front, warm from the side.
    const Vector3 light[9] = {{0.45f, 0.40f, 0.30f}, {0.30f, 0.25f, 0.10f}, {0.20f, 0.25f, 0.35f},
                              {0.15f, 0.00f, -0.10f}, {0.02f, 0.03f, 0.04f}, {-0.03f, 0.02f, 0.01f},
                              {0.05f, 0.05f, 0.05f},  {0.01f, -0.02f, 0.03f}, {0.04f, 0.02f, -0.03f}};
    lighting.diffuseCoefficients = light;
    lighting.ambientScale = 0.1f;
    SmartPtr<SceneModel> model(new SceneModel);
    ASSERT_TRUE(CodeGenSphere(*model, 1.0f, 8, 8));
    SmartPtr<SceneModelInstance> instance = CreateSceneModelInstance(model);
    instance->world = Matrix4::Identity();
    // Scale 24 around (32, 32) puts the sphere on pixels 8 to 56 both ways. The same numbers go to
    // RasteriseSphere below and have to change together.
    Matrix4::ScaleXYZ(instance->world, 24.0f, 24.0f, 24.0f);
    instance->world.m[12] = 32.0f;
    instance->world.m[13] = 32.0f;
    Scene scene;
    scene.AddInstance(instance);
    ASSERT_TRUE(Has(DrawingMaterial(instance).features, "USE_IMAGE_BASED_LIGHTING"));

    const CpuPicture expected = RasteriseSphere(*model->meshes[0], 24.0f, 32.0f, 32.0f, light, 0.1f);
    const auto compare = [&](const char* when)
    {
        const std::vector<uint8_t> drawn = gl->ReadPixels(0, 0, kSize, kSize);
        int inside = 0;
        int wrong = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                if (expected.edge[y][x])
                    continue;
                // Four bytes per pixel in rows of kSize, bottom row first, so (x, y) starts at (y
                // * kSize + x) * 4.
                const uint8_t* p = &drawn[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
                for (size_t c = 0; c < 3; ++c)
                {
                    const float want = expected.inside[y][x] ? expected.colour[y][x][c] * 255.0f : 0.0f;
                    // Three steps out of 255 are allowed for rounding and for differences in
                    // interpolation between GL and the floats here.
                    if (std::fabs(static_cast<float>(p[c]) - want) > 3.0f)
                    {
                        // Every wrong channel is counted, but only the first five are reported one
                        // by one, so a wholly wrong picture does not flood the output.
                        if (++wrong <= 5)
                            ADD_FAILURE() << when << ": pixel " << x << "," << y << " channel " << c << " is "
                                          << int(p[c]) << ", expected " << want;
                    }
                }
                inside += expected.inside[y][x] ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << when;
        // Keeps the comparison from passing on an almost empty picture. A full disc of radius 24
        // has about 1,810 pixels; the coarse sphere and the skipped outline leave fewer.
        EXPECT_GT(inside, 1400) << when;
    };

    scene.Draw(context);
    EXPECT_EQ(context.statistics.partsDrawn, 1u);
    // All 112 triangles of the mesh are counted, those facing away included, since GL culls them
    // only after they are sent.
    EXPECT_EQ(context.statistics.trianglesDrawn, 112u);
    compare("first draw");

    // The lighting shades: the top of the sphere is brighter than its
    // bottom.
    EXPECT_GT(expected.colour[50][32][0], expected.colour[14][32][0] + 0.2f);

    RenderResource::LoseAll();
    RenderResource::RestoreAll();
    // The base class's SetUp, not this fixture's: it restores the device state but keeps the
    // scratch folder, the lookup and the lighting. The fixture's own would make and mount a second
    // folder.
    RenderTest::SetUp();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Zeroed so that the counts of 1 below can come only from the draw after the loss; the first
    // draw had already made one buffer of each kind.
    context.statistics = SceneDrawStatistics{};
    scene.Draw(context);
    EXPECT_EQ(context.statistics.vertexBuffersCreated, 1u) << "the buffers were not made again";
    EXPECT_EQ(context.statistics.indexBuffersCreated, 1u);
    compare("after the context loss");
}

TEST_F(SceneDrawTest, ACollisionSphereShowsItsDebugModelInTheSceneItIsGiven)
{
    lighting.ambientScale = 0.0f;
    // Declared outside the block below so that it still exists when the sphere is destroyed and
    // takes its instance out of the list.
    Scene scene;
    {
        CollisionSphere sphere;
        sphere.position = Vector3{32.0f, 30.0f, 0.0f};
        sphere.radius = 10.0f;
        sphere.ShowDebugModel(&scene);
        // Showing a sphere that is already shown must not add a second instance.
        sphere.ShowDebugModel(&scene);
        ASSERT_EQ(scene.GetInstances().size(), 1u);
        ASSERT_TRUE(sphere.debugInstance);
        EXPECT_EQ(sphere.debugModelShown, 1);
        const SmartPtr<SceneModel>& model = CollisionSphere::GetDebugSphereModel();
        EXPECT_EQ(sphere.debugInstance->GetModel().Get(), model.Get());
        ASSERT_EQ(model->meshes.size(), 1u);
        EXPECT_EQ(model->meshes[0]->vertices.size(), 336u);

        // Scaled by the radius, turned a little further about x at every
        // draw, moved to the centre.
        sphere.DebugDraw();
        // A copy, because the next DebugDraw changes the instance's matrix in place; the reference
        // after it sees the new values.
        const Matrix4 first = sphere.debugInstance->world;
        sphere.DebugDraw();
        const Matrix4& world = sphere.debugInstance->world;
        EXPECT_FLOAT_EQ(world.m[0], 10.0f);
        EXPECT_FLOAT_EQ(world.m[12], 32.0f);
        EXPECT_FLOAT_EQ(world.m[13], 30.0f);
        // A turn about x leaves m[0] at the plain radius and makes m[5] and m[6] the radius times
        // cosine and sine. Their squares add up to 10 x 10 = 100 at any angle.
        EXPECT_NEAR(world.m[5] * world.m[5] + world.m[6] * world.m[6], 100.0f, 1e-3f);
        // Taking the angle from both matrices and subtracting leaves the turn of one DebugDraw,
        // 0.0016 radians, whatever the angle was before.
        const float turned = std::atan2(world.m[6], world.m[5]) - std::atan2(first.m[6], first.m[5]);
        EXPECT_NEAR(turned, 0.0016f, 1e-5f);
        EXPECT_FLOAT_EQ(world.m[9], -world.m[6]);

        // Drawn with the scene: a disc of radius 10 at the centre.
        scene.Draw(context);
        // Row 38 is 8 above the centre, inside the radius of 10. Row 43 is 13 above and column 20
        // is 12 to the left, both outside.
        EXPECT_GT(gl->ReadPixel(32, 30)[0], 200);
        EXPECT_GT(gl->ReadPixel(32, 38)[0], 200);
        EXPECT_EQ(gl->ReadPixel(32, 43)[0], 0);
        EXPECT_EQ(gl->ReadPixel(20, 30)[0], 0);

        sphere.HideDebugModel(&scene);
        EXPECT_TRUE(scene.GetInstances().empty());
        EXPECT_FALSE(sphere.debugInstance);
        EXPECT_EQ(sphere.debugModelShown, 0);

        // Shown without a scene: the debug drawing alone.
        sphere.ShowDebugModel(nullptr);
        EXPECT_EQ(sphere.debugModelShown, 1);
        EXPECT_FALSE(sphere.debugInstance);

        // Assigned over (as a fruit renews its sphere), it leaves the scene.
        sphere.ShowDebugModel(&scene);
        ASSERT_EQ(scene.GetInstances().size(), 1u);
        // Assignment has to take the old instance out of the scene first; otherwise the scene
        // would go on drawing a sphere that nobody can hide any more.
        sphere = CollisionSphere{};
        EXPECT_TRUE(scene.GetInstances().empty());
        EXPECT_EQ(sphere.debugModelShown, 0);

        sphere.ShowDebugModel(&scene);
        // The copy does not share the instance. If it did, hiding or destroying either sphere
        // would take away the debug model of the other.
        CollisionSphere copy = sphere;
        EXPECT_FALSE(copy.debugInstance);
        EXPECT_EQ(scene.GetInstances().size(), 1u);
    }
    // Destroyed, it leaves the scene too.
    EXPECT_TRUE(scene.GetInstances().empty());
}

TEST_F(SceneDrawTest, ShownWithoutASceneShapesDrawTheirOwnLinesColouredByTheirHit)
{
    // These lines are drawn without a scene and so without its draw context. Their matrices are
    // set here instead, so that positions are in pixels again.
    RenderTransforms& transforms = RenderTransforms::GetInstance();
    transforms.SetMatrix(RenderTransforms::ProjectionSlot, DepthPixelProjection());
    transforms.LoadIdentity(RenderTransforms::ViewSlot);
    transforms.Apply(false);
    // The limits are wide on purpose: they tell the two hues apart without asking for an exact
    // brightness.
    const auto teal = [](const std::array<uint8_t, 4>& p) { return p[0] < 10 && p[1] > 30 && p[2] > 30; };
    const auto red = [](const std::array<uint8_t, 4>& p) { return p[0] > 30 && p[1] < 10 && p[2] < 10; };

    CollisionSphere sphere;
    // The half puts the centre in the middle of pixel (32, 32), so the outline is expected around
    // 12.5 and 52.5.
    sphere.position = Vector3{32.5f, 32.5f, 0.0f};
    sphere.radius = 20.0f;
    sphere.DebugDraw();
    EXPECT_EQ(gl->ReadPixel(32, 52)[1], 0) << "drawn before it was shown";
    sphere.ShowDebugModel(nullptr);
    sphere.DebugDraw();
    // Its outline, and the two great circles seen edge on through the
    // centre; nothing in between.
    EXPECT_TRUE(teal(gl->ReadPixel(32, 51)) || teal(gl->ReadPixel(32, 52)));
    // Two neighbouring pixels are accepted because an outline made of straight lines may run
    // slightly inside the true circle.
    EXPECT_TRUE(teal(gl->ReadPixel(12, 32)) || teal(gl->ReadPixel(13, 32)));
    EXPECT_TRUE(teal(gl->ReadPixel(32, 40)) || teal(gl->ReadPixel(31, 40)));
    // About 11 pixels from the centre on the diagonal, clear of both the straight lines through
    // the centre and the outline at 20.
    EXPECT_EQ(gl->ReadPixel(40, 40)[1], 0);

    glClear(GL_COLOR_BUFFER_BIT);
    CollisionSegment segment;
    segment.position = Vector3{4.0f, 8.0f, 0.0f};
    segment.second = Vector3{60.0f, 8.0f, 0.0f};
    // Unlike the sphere, the segment draws without a call to ShowDebugModel.
    segment.DebugDraw();
    EXPECT_TRUE(teal(gl->ReadPixel(32, 8)));
    EXPECT_EQ(gl->ReadPixel(32, 12)[1], 0) << "wider than 3";
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour is chosen at each DebugDraw from the current value of hit, so setting the field
    // is enough to turn the line red.
    segment.hit = 1;
    segment.DebugDraw();
    EXPECT_TRUE(red(gl->ReadPixel(32, 8)));
}
