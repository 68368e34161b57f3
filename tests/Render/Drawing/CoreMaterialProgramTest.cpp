// The core material's program compiles and links with every subset of the
// features a mesh material can ask for.
#include "Render/RenderTestSupport.h"

#include "Render/Device/GLES2.h"
#include "Render/Device/ShaderProgram.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace Pelvane;

namespace
{

// Reads straight from the source tree, not through the mounted file systems. A file that cannot be
// opened gives an empty string, which the test checks before it compiles anything.
std::string ReadSource(const char* stage)
{
    const std::string path =
        std::string(PELVANE_SOURCE_DIR) + "/Data/shaders/gles2/skyworld/gles2_skyworld_corematerial." + stage;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shader, or 0 with GL's log in error.
GLuint Compile(GLenum stage, const std::string& text, std::string& error)
{
    const GLuint shader = glCreateShader(stage);
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On success the caller owns the shader and must delete it; error is left untouched.
    if (ok == GL_TRUE)
        return shader;
    // A longer log is cut to fit, and GL ends it with a null character.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    error = log;
    glDeleteShader(shader);
    return 0;
}

} // namespace

TEST_F(RenderTest, TheCoreProgramBuildsWithEverySubsetOfTheMaterialFeatures)
{
    const char* const names[] = {"USE_STATIC",           "USE_DIFFUSE_TEXTURE", "USE_IMAGE_BASED_LIGHTING",
                                 "USE_SPECULAR",         "USE_SPECULAR_SKIPPING", "USE_SPECULAR_MATH",
                                 "USE_UV_ANIMATION",     "USE_RIM_SHADING",     "USE_TOON_SHADING",
                                 "USE_ALPHA_TEST"};
    // Ten names give 1 << 10 = 1024 subsets, from no feature at all to all ten. Each bit of the
    // mask stands for one name.
    constexpr uint32_t count = sizeof(names) / sizeof(names[0]);
    const std::string vertex = ReadSource("vs");
    const std::string fragment = ReadSource("fs");
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(fragment.empty());
    int failures = 0;
    // Stops after three failures, so one broken shader does not fill the report with a thousand
    // copies of the same error.
    for (uint32_t mask = 0; mask < (1u << count) && failures < 3; ++mask)
    {
        std::vector<AsciiString> features;
        std::string listed;
        for (uint32_t i = 0; i < count; ++i)
        {
            // Mask 5, for example, has bits 0 and 2 set and picks USE_STATIC and
            // USE_IMAGE_BASED_LIGHTING.
            if ((mask & (1u << i)) != 0)
            {
                features.emplace_back(names[i]);
                listed += std::string(" ") + names[i];
            }
        }
        const auto build = [&features](const std::string& text)
        { return ShaderProgram::BuildSource(features, reinterpret_cast<const uint8_t*>(text.data()), text.size()); };
        std::string error;
        const GLuint vs = Compile(GL_VERTEX_SHADER, build(vertex), error);
        // Skipped when the vertex stage has failed, so that stage's log stays in error.
        const GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, build(fragment), error) : 0;
        GLint linked = GL_FALSE;
        if (vs != 0 && fs != 0)
        {
            const GLuint program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (linked != GL_TRUE)
            {
                char log[1024] = {};
                glGetProgramInfoLog(program, sizeof(log), nullptr, log);
                error = log;
            }
            glDeleteProgram(program);
        }
        // GL ignores the name 0, so a failed stage needs no check. The program is deleted first,
        // which detaches its shaders and lets them go here.
        glDeleteShader(vs);
        glDeleteShader(fs);
        // Still GL_FALSE when either stage failed to compile, so this one check covers compiling
        // and linking.
        if (linked != GL_TRUE)
        {
            ++failures;
            ADD_FAILURE() << "features:" << listed << "\n" << error;
        }
    }
    EXPECT_EQ(failures, 0);
}
