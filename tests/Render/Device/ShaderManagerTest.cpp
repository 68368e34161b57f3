/*
 * Exercises shader loading in three steps: the declaration scanner and the source builder on plain
 * strings, then programs asked for by name and number, then what reaches GL when a program is
 * used, released or reloaded. The fixture mounts a scratch folder, so a test writes its stage
 * files before it asks a manager for the program. Some tests make their own manager and others
 * take the shared instance, but both act on the GL context that is current. For that reason many
 * checks read state back from GL instead of relying on the manager's fields.
 */
#include "Render/RenderTestSupport.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderDeclarationScanner.h"
#include "Render/Device/ShaderManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Pelvane;

namespace
{

// A test with a scratch folder mounted in front of the game's data, so that
// shader files can be made per test.
class ShaderManagerTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
        // path is only valid to copy into folder after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-render-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        scratch = new NativeFileSystem;
        scratch->SetRoot(folder.c_str(), true);
        // Mounted last, when the folder exists and the file system already has its root.
        FileSystemRegistry::GetInstance().Mount(scratch, 0, 10);
    }

    // Undoes SetUp in reverse: the registry lets go of the scratch file system before its folder
    // is deleted. The error_code overload keeps a failed delete from throwing out of the test.
    void TearDown() override
    {
        FileSystemRegistry::GetInstance().Unmount(scratch);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        RenderTest::TearDown();
    }

    // Takes a path relative to the scratch root and makes its parent folders. Binary mode keeps
    // "\r\n" as written, and the temporary stream closes at the end of the statement, so the file
    // is complete before a manager reads it.
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    std::filesystem::path folder;
    // Null until SetUp has made the folder.
    NativeFileSystem* scratch = nullptr;
};

// One attribute and one uniform. With the one uniform of the fragment source below, that gives the
// three variables NumbersAndSharing counts.
const char* const kPlainVertex = "attribute vec4 IN_position;\n"
                                 "uniform mat4 worldmatrix;\n"
                                 "void main() { gl_Position = worldmatrix * IN_position; }\n";
// Reads no varying, so it links with any vertex stage that declares none, as the rotation test
// does with its own.
const char* const kPlainFragment = "precision mediump float;\n"
                                   "uniform vec4 displaycolour;\n"
                                   "void main() { gl_FragColor = displaycolour; }\n";

std::vector<ShaderVariable> Scan(const std::string& text)
{
    std::vector<ShaderVariable> found;
    ScanShaderDeclarations(text.data(), text.size(), found);
    return found;
}

// Asks GL for the value the program really holds. GL writes as many floats as the uniform's type
// has, whatever the vector's size, so count must match: 4 for a vec4, 9 for a mat3, 16 for a mat4.
std::vector<float> Uniform(const ShaderProgram* program, const char* name, size_t count)
{
    std::vector<float> values(count);
    glGetUniformfv(program->program, glGetUniformLocation(program->program, name), values.data());
    return values;
}

} // namespace

TEST(ShaderDeclarationScanner, ReadsDeclarationsLineByLine)
{
    struct Case
    {
        const char* text;
        const char* type;  // null: nothing found
        const char* name;
        bool attribute;
    };
    // With three words the precision is dropped and the last two are type and name; with only two,
    // as in the second row, the first is taken as the type even if it is a precision word. Array
    // sizes, tabs and the blank before a semicolon leave no trace in the name. Keywords match by
    // case and must begin the declaration, so "Uniform" and a commented line give nothing.
    const Case cases[] = {
        {"uniform highp mat4 bones[32];\n", "mat4", "bones", false},
        {"uniform highp vec4\n", "highp", "vec4", false},
        {"attribute vec3 IN_normal;\n", "vec3", "IN_normal", true},
        {"uniform lowp sampler2D diffusetexture;", "sampler2D", "diffusetexture", false},
        {"\tuniform\tvec4 tint ;  \n", "vec4", "tint", false},
        {"uniform vec2 offsets[4];\n", "vec2", "offsets", false},
        {"varying vec2 v_uv;\n", nullptr, nullptr, false},
        {"Uniform vec2 upper;\n", nullptr, nullptr, false},
        {"uniform vec4;\n", nullptr, nullptr, false},
        {"// uniform vec4 commented;\n", nullptr, nullptr, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<ShaderVariable> found = Scan(c.text);
        if (c.type == nullptr)
        {
            EXPECT_TRUE(found.empty()) << c.text;
            continue;
        }
        // Must stop the test on failure, since found[0] is read next.
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_STREQ(found[0].type.CStr(), c.type) << c.text;
        EXPECT_STREQ(found[0].name.CStr(), c.name) << c.text;
        EXPECT_EQ(found[0].attribute, c.attribute) << c.text;
        // Scanning works on text alone; a location can only come from a linked program, so it is
        // still -1 here.
        EXPECT_EQ(found[0].location, -1);
    }

    // Blank lines and other code between declarations are stepped over, and the order of the text
    // is kept.
    const std::vector<ShaderVariable> several = Scan("uniform float a;\n\nvoid f();\nattribute vec2 b;\nuniform int c;");
    ASSERT_EQ(several.size(), 3u);
    EXPECT_STREQ(several[2].name.CStr(), "c"); // a last line without a line feed counts
}

TEST(ShaderSource, FeaturesBecomeDefinesOfAnyLengthAndCarriageReturnsSpaces)
{
    std::vector<AsciiString> features;
    // Forty names of over 700 characters make 28,430 characters of defines, far more than a modest
    // fixed buffer would hold.
    const std::string longName(700, 'X');
    for (int i = 0; i < 40; ++i)
        features.emplace_back((longName + std::to_string(i)).c_str());
    const std::string file = "void main()\r\n{\r\n}";
    const std::string source = ShaderProgram::BuildSource(
        features, reinterpret_cast<const uint8_t*>(file.data()), file.size());
    // The first define stands at the very start of the source, with nothing before it.
    EXPECT_EQ(source.find("#define " + longName + "0\n"), 0u);
    EXPECT_NE(source.find("#define " + longName + "39\n"), std::string::npos);
    EXPECT_EQ(source.find('\r'), std::string::npos);
    // Each carriage return turns into one space instead of being removed, so the file's text keeps
    // its length and can be cut off the end by file.size().
    EXPECT_EQ(source.substr(source.size() - file.size()), "void main() \n{ \n}");
    // "#define " + 700 characters + 1 or 2 digits + line feed, 40 times.
    EXPECT_EQ(source.size(), 40 * (8 + 700 + 1) + 10 * 1 + 30 * 2 + file.size());
}

TEST_F(ShaderManagerTest, TheFixedProgramsLinkWithTheirNames)
{
    ShaderManager shaders;
    const char* const names[] = {"gles1_vertex_unlit", "gles1_vertex_unlit_notexture", "gles1_vertex_simple2d"};
    for (const char* name : names)
    {
        ShaderProgram* program = shaders.GetProgram(name, ShaderManager::AutomaticNumber, nullptr);
        ASSERT_NE(program, nullptr) << name;
        GLint linked = 0;
        glGetProgramiv(program->program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << name;
        // GL gives -1 for a name that is absent or that the linker dropped as unused, so these
        // checks ask for names that are both declared and used.
        EXPECT_NE(program->locations[LocationPosition], -1) << name;
        EXPECT_NE(program->locations[LocationVertexColour], -1) << name;
        EXPECT_NE(program->locations[LocationDisplayColour], -1) << name;
        EXPECT_NE(program->locations[LocationProjection], -1) << name;
        EXPECT_NE(program->locations[LocationAlphaFunc], -1) << name;
        // Goes through whatever the scan found, so a declaration that the program never uses fails
        // here too.
        for (const ShaderVariable& variable : program->variables)
            EXPECT_NE(variable.location, -1) << name << " " << variable.name.CStr();
    }
    // Not one line may be logged, so a complaint about a program that still links also fails the
    // test.
    EXPECT_TRUE(log->GetLines().empty()) << log->Last();
}

TEST_F(ShaderManagerTest, NumbersAndSharing)
{
    Write("shaders/gles2/plain.vs", kPlainVertex);
    Write("shaders/gles2/plain.fs", kPlainFragment);
    ShaderManager shaders;
    const std::vector<AsciiString> features = {"USE_STATIC"};

    ShaderProgram* first = shaders.GetProgram("plain", ShaderManager::AutomaticNumber, nullptr);
    ASSERT_NE(first, nullptr);
    // A fresh manager hands out 5 as its first automatic number. The repeated request below
    // returns the same program and uses up no number, so the next new one gets 6.
    EXPECT_EQ(first->number, 5);
    EXPECT_EQ(shaders.GetProgram("plain", ShaderManager::AutomaticNumber, nullptr), first);
    // Features are part of a program's identity: the same name with a feature list is a second
    // program, and asking again with that list finds it.
    ShaderProgram* featured = shaders.GetProgram("plain", ShaderManager::AutomaticNumber, &features);
    ASSERT_NE(featured, nullptr);
    EXPECT_EQ(featured->number, 6);
    EXPECT_EQ(shaders.GetProgram("plain", ShaderManager::AutomaticNumber, &features), featured);

    // A number given by the caller selects the slot directly, without a search by name.
    ShaderProgram* fixed = shaders.GetProgram("plain", 1, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(shaders.GetProgram("gles1_vertex_unlit", 1, nullptr), fixed); // slot taken: name not compared

    // Variables come from the vertex source, then the fragment source.
    ASSERT_EQ(first->variables.size(), 3u);
    // The order is IN_position and worldmatrix from the vertex stage, then displaycolour from the
    // fragment stage at index 2.
    EXPECT_STREQ(first->variables[0].name.CStr(), "IN_position");
    EXPECT_TRUE(first->variables[0].attribute);
    EXPECT_STREQ(first->variables[2].name.CStr(), "displaycolour");
    EXPECT_EQ(shaders.GetProgram("missing", ShaderManager::AutomaticNumber, nullptr), nullptr);
    EXPECT_TRUE(Logged({"missing", "no compilable"}));
}

// A candidate whose fragment stage does not compile is passed over for the
// next one; the compiler's complaint is logged with the file's name.
TEST_F(ShaderManagerTest, FailedStageFallsThroughToTheCommonFolder)
{
    // Two complete pairs under one name: the first has a broken fragment stage, the second, in the
    // common folder, is sound.
    Write("shaders/gles2/fallback.vs", kPlainVertex);
    Write("shaders/gles2/fallback.fs", "void main() { this does not compile }\n");
    Write("shaders/gles2/common/fallback.vs", kPlainVertex);
    Write("shaders/gles2/common/fallback.fs", kPlainFragment);
    ShaderManager shaders;
    ShaderProgram* program = shaders.GetProgram("fallback", ShaderManager::AutomaticNumber, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(Logged({"shaders/gles2/fallback.fs", "compile failed"}));
    // The second pair compiled, so nothing about it may appear in the log.
    EXPECT_FALSE(Logged({"common/fallback"}));
}

TEST_F(ShaderManagerTest, FeaturesReachTheCompiler)
{
    Write("shaders/gles2/needsfeature.vs", kPlainVertex);
    // The #error fires unless the define stands ahead of this text, which turns a missing feature
    // into a compile failure that can be seen in the log.
    Write("shaders/gles2/needsfeature.fs", "#ifndef USE_RED\n#error USE_RED is required\n#endif\n"
                                           "precision mediump float;\r\n"
                                           "void main() { gl_FragColor = vec4(1.0); }\r\n");
    ShaderManager shaders;
    EXPECT_EQ(shaders.GetProgram("needsfeature", ShaderManager::AutomaticNumber, nullptr), nullptr);
    EXPECT_TRUE(Logged({"needsfeature.fs", "USE_RED is required"}));
    // The same name succeeds once the feature is given, so the earlier failure has not blocked it.
    const std::vector<AsciiString> features = {"USE_RED"};
    EXPECT_NE(shaders.GetProgram("needsfeature", ShaderManager::AutomaticNumber, &features), nullptr);
}

TEST_F(ShaderManagerTest, LinkFailureIsLoggedAndNothingStored)
{
    Write("shaders/gles2/unlinked.vs", kPlainVertex);
    // Each stage compiles by itself. The fragment stage reads a varying that the vertex stage
    // never declares, which GL can only reject at link time.
    Write("shaders/gles2/unlinked.fs", "precision mediump float;\nvarying vec4 neverwritten;\n"
                                       "void main() { gl_FragColor = neverwritten; }\n");
    ShaderManager shaders;
    // An explicit number makes it possible to look in that very slot afterwards and find it empty.
    EXPECT_EQ(shaders.GetProgram("unlinked", 7, nullptr), nullptr);
    EXPECT_EQ(shaders.FindProgram(7), nullptr);
    EXPECT_TRUE(Logged({"unlinked", "unlinked.vs", "unlinked.fs", "link failed"}));
}

TEST_F(ShaderManagerTest, UsingANumberNeverLoadedIsRefused)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    ASSERT_TRUE(shaders.UseProgram(RenderDeviceGLES::ProgramUnlit));
    // A refused number leaves the program in use as it was, which the check of the current number
    // below confirms.
    EXPECT_FALSE(shaders.UseProgram(42));
    EXPECT_TRUE(Logged({"42"}));
    EXPECT_EQ(shaders.GetCurrentNumber(), RenderDeviceGLES::ProgramUnlit);
    // False here means that nothing changed, as this program is already current; it does not mean
    // a refusal.
    EXPECT_FALSE(shaders.UseProgram(RenderDeviceGLES::ProgramUnlit));
    shaders.UnbindProgram();
    EXPECT_EQ(shaders.GetCurrentProgram(), nullptr);
    // An empty slot is refused as well when no program is current.
    EXPECT_FALSE(shaders.UseProgram(1));
}

// Staying on one program sends only the matrices that changed; the colour
// goes every time. A switch sends everything.
TEST_F(ShaderManagerTest, UploadsOnlyWhatChangedOnTheSameProgram)
{
    ShaderManager& shaders = ShaderManager::GetInstance();
    RenderDevice& device = RenderDevice::GetInstance();
    ASSERT_TRUE(shaders.UseProgram(RenderDeviceGLES::ProgramUnlit));
    const ShaderProgram* program = shaders.GetCurrentProgram();
    // Element 0 scales x: 2 / width maps the full width onto the clip range from -1 to 1.
    EXPECT_EQ(Uniform(program, "projectionmatrix", 16)[0], 2.0f / GLTestContext::DefaultWidth);

    // Overwrite the view and world uniforms behind the manager's back.
    const float zero[16] = {};
    // glUniform writes to the program GL has bound, so this relies on the UseProgram call above.
    glUniformMatrix4fv(program->locations[LocationViewMatrix], 1, GL_FALSE, zero);
    glUniformMatrix4fv(program->locations[LocationWorldMatrix], 1, GL_FALSE, zero);
    Matrix4 world = Matrix4::Identity();
    world.m[12] = 3.0f;
    shaders.SetWorldMatrix(world);
    // The packed value holds alpha first: 0x80 is alpha 128, then 16, 32 and 48 for red, green and
    // blue. The uniform receives them as red, green, blue, alpha in the range 0 to 255, not 0 to
    // 1.
    device.SetColour(Colour::FromPacked(0x80102030));
    // Returns false because the program stays the same, yet this call is what sends the changed
    // world matrix and the colour.
    EXPECT_FALSE(shaders.UseProgram(RenderDeviceGLES::ProgramUnlit));

    EXPECT_EQ(Uniform(program, "viewmatrix", 16)[0], 0.0f); // unchanged, not sent
    EXPECT_EQ(Uniform(program, "worldmatrix", 16)[12], 3.0f);
    EXPECT_EQ(Uniform(program, "displaycolour", 4), (std::vector<float>{16, 32, 48, 128}));

    // A switch away and back sends everything again.
    ASSERT_TRUE(shaders.UseProgram(RenderDeviceGLES::ProgramSimple2D));
    ASSERT_TRUE(shaders.UseProgram(RenderDeviceGLES::ProgramUnlit));
    // The zero written earlier has been replaced by the 1 of the identity view.
    EXPECT_EQ(Uniform(program, "viewmatrix", 16)[0], 1.0f);
}

// A program released but kept bound is taken up again without a switch in
// GL, receiving only what changed; any other program, or a plain release,
// unbinds it for good.
TEST_F(ShaderManagerTest, AProgramKeptBoundIsTakenUpAgainOrReleasedByTheNext)
{
    Write("shaders/gles2/plain.vs", kPlainVertex);
    Write("shaders/gles2/plain.fs", kPlainFragment);
    ShaderManager shaders;
    ShaderProgram* plain = shaders.GetProgram("plain", 9, nullptr);
    ShaderProgram* other = shaders.GetProgram("gles1_vertex_unlit", 10, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(other, nullptr);
    // After a release that keeps the program bound, the manager reports none, so only GL can tell
    // what is really bound.
    auto bound = [] {
        GLint name = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return static_cast<uint32_t>(name);
    };
    auto arrayEnabled = [](GLint location) {
        GLint enabled = 0;
        glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled == GL_TRUE;
    };
    // Kept in a local because the reload at the end builds the program anew, and the check after
    // it concerns the array enabled before.
    const GLint position = plain->locations[LocationPosition];
    ASSERT_NE(position, -1);

    ASSERT_TRUE(shaders.UseProgram(9));
    shaders.UnbindProgramKeepBound();
    EXPECT_EQ(shaders.GetCurrentProgram(), nullptr);
    EXPECT_EQ(shaders.GetCurrentNumber(), -1);
    EXPECT_FALSE(plain->inUse);
    EXPECT_EQ(bound(), plain->program);
    EXPECT_TRUE(arrayEnabled(position));

    // Taken up again: a change of program for the caller, but no other
    // program has been current since, so its uniforms still hold what was
    // sent last and only what changed goes (the zero written here behind the
    // manager's back shows what was not sent).
    const float zero[16] = {};
    // Reaches plain although the manager reports no current program, because GL still has it
    // bound.
    glUniformMatrix4fv(plain->locations[LocationWorldMatrix], 1, GL_FALSE, zero);
    EXPECT_TRUE(shaders.UseProgram(9));
    EXPECT_EQ(shaders.GetCurrentProgram(), plain);
    EXPECT_TRUE(plain->inUse);
    EXPECT_EQ(Uniform(plain, "worldmatrix", 16)[0], 0.0f);
    Matrix4 moved = Matrix4::Identity();
    moved.m[12] = 3.0f;
    shaders.SetWorldMatrix(moved);
    shaders.UnbindProgramKeepBound();
    EXPECT_TRUE(shaders.UseProgram(9));
    // Both elements are right again: the changed matrix is sent whole, which also replaces the
    // zero at element 0.
    EXPECT_EQ(Uniform(plain, "worldmatrix", 16)[12], 3.0f);
    EXPECT_EQ(Uniform(plain, "worldmatrix", 16)[0], 1.0f);

    // Another program releases it.
    shaders.UnbindProgramKeepBound();
    EXPECT_TRUE(shaders.UseProgram(10));
    EXPECT_EQ(bound(), other->program);
    EXPECT_FALSE(plain->inUse);

    // A plain release leaves nothing bound and no array enabled.
    shaders.UnbindProgramKeepBound();
    // The manager has no current program at this point, but a plain release must still let go of
    // the one left bound.
    shaders.UnbindProgram();
    EXPECT_EQ(bound(), 0u);
    EXPECT_FALSE(arrayEnabled(other->locations[LocationPosition]));
    EXPECT_FALSE(other->inUse);

    // Nor does a reload keep it.
    ASSERT_TRUE(shaders.UseProgram(9));
    shaders.UnbindProgramKeepBound();
    shaders.ReloadAll();
    EXPECT_EQ(bound(), 0u);
    EXPECT_FALSE(arrayEnabled(position));
}

TEST_F(ShaderManagerTest, WorldRotationIsTheNormalisedUpperBlock)
{
    ShaderManager shaders;
    // The rows are (2,0,0), (0,0,0), (3,4,0) and the translation (9,9,9). Each of the first three
    // is divided by its length, so the third becomes 3/5 and 4/5. The zero row stays zero instead
    // of becoming NaN, and the translation plays no part.
    Matrix4 world = {{2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 0, 0, 9, 9, 9, 1}};
    shaders.SetWorldMatrix(world);
    const float expected[9] = {1, 0, 0, 0, 0, 0, 0.6f, 0.8f, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(shaders.GetWorldRotation()[i], expected[i]) << i;
}

TEST_F(ShaderManagerTest, RotationGoesOnlyWithTheWorldMatrix)
{
    // Declares the rotation uniform but no worldmatrix, the one combination in which the rotation
    // is not sent.
    Write("shaders/gles2/rotonly.vs", "attribute vec4 IN_position;\nuniform mat3 worldmatrixrot;\n"
                                      "void main() { gl_Position = vec4(worldmatrixrot * IN_position.xyz, 1.0); }\n");
    Write("shaders/gles2/rotonly.fs", kPlainFragment);
    ShaderManager& shaders = ShaderManager::GetInstance();
    ShaderProgram* program = shaders.GetProgram("rotonly", 20, nullptr);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->locations[LocationWorldRotation], -1);
    shaders.SetWorldMatrix(Matrix4::Identity());
    ASSERT_TRUE(shaders.UseProgram(20));
    // Linking sets uniforms to zero, and an identity rotation would have put 1 here, so 0 shows
    // that nothing was sent.
    EXPECT_EQ(Uniform(program, "worldmatrixrot", 9)[0], 0.0f);
}

TEST_F(ShaderManagerTest, ReloadBringsProgramsBackAfterALostContext)
{
    Write("shaders/gles2/plain.vs", kPlainVertex);
    Write("shaders/gles2/plain.fs", kPlainFragment);
    ShaderManager shaders;
    ShaderProgram* program = shaders.GetProgram("plain", 9, nullptr);
    ASSERT_NE(program, nullptr);
    // The two notifications are called directly and in this order, loss before restoration.
    shaders.OnResourceLost();
    shaders.OnResourceRestored();
    // The program object stays the same, so pointers held by callers remain good. Its GL name may
    // differ, which is why it is read from the object again below.
    EXPECT_EQ(shaders.FindProgram(9), program);
    GLint linked = 0;
    glGetProgramiv(program->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Nothing is current after a restore, so a caller has to use a program again before drawing.
    EXPECT_EQ(shaders.GetCurrentNumber(), -1);
}

TEST_F(ShaderManagerTest, ReloadLeavesNoVertexArrayEnabled)
{
    // Reloading forgets the program in use; the arrays it enabled must go
    // with it, or a later draw reads them from pointers long gone.
    Write("shaders/gles2/plain.vs", kPlainVertex);
    Write("shaders/gles2/plain.fs", kPlainFragment);
    ShaderManager shaders;
    ShaderProgram* program = shaders.GetProgram("plain", 9, nullptr);
    ASSERT_NE(program, nullptr);
    const GLint position = program->locations[LocationPosition];
    ASSERT_NE(position, -1);
    ASSERT_TRUE(shaders.UseProgram(9));
    GLint enabled = 0;
    glGetVertexAttribiv(GLuint(position), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // Without this the check after the reload would also pass if the array had never been enabled.
    ASSERT_EQ(enabled, GL_TRUE);
    shaders.ReloadAll();
    glGetVertexAttribiv(GLuint(position), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    EXPECT_EQ(shaders.GetCurrentNumber(), -1);
}
