/*
 * Gives each render test a GL context, a render device and shader state in known condition, along
 * with log searching and rectangle drawing. The first SetUp in the program also mounts the data
 * folder and initialises the device; later ones only reset the state. SetUp leaves no program
 * bound, so a test has to bind one before it calls DrawRect. The projection set at the end of
 * SetUp is the one that makes pixel coordinates usable.
 */
#include "RenderTestSupport.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"

using namespace Pelvane;

bool RenderTest::Logged(std::initializer_list<const char*> texts) const
{
    for (const std::string& line : log->GetLines())
    {
        // All the texts must stand in the same line; texts spread over several lines do not count.
        bool all = true;
        for (const char* text : texts)
            all = all && line.find(text) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

void RenderTest::SetUp()
{
    // Comes first so that messages from the device's initialisation are caught too. A second SetUp
    // within a test replaces the capture, and lines from before are gone.
    log.emplace();
    gl = GLTestContext::Get();
    ASSERT_NE(gl, nullptr) << GLTestContext::LastError();

    static bool ready = false;
    if (!ready)
    {
        ready = true;
        auto* data = new NativeFileSystem;
        data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 0);
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
    }
    // Every test starts from the same state, whatever the suites run before
    // it in the same program left: nothing bound, white tint, no alpha test,
    // no blending (alpha over when switched on), no depth test (less or
    // equal, written, when switched on), no culling, the whole context's
    // viewport, identity matrices.
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.SetColour(Colour::White);
    device.SetAlphaTest(false);
    device.SetAlphaFunc(CompareGreater, 0);
    device.SetBlendEnabled(false);
    device.SetBlend(BlendSrcAlpha, BlendOneMinusSrcAlpha);
    device.SetDepthTest(false);
    device.SetDepthFunc(CompareLessEqual);
    device.SetDepthWrite(true);
    device.SetCullMode(CullNone);
    glViewport(0, 0, gl->GetFramebufferWidth(), gl->GetFramebufferHeight());
    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.UnbindProgram();
    shaders.SetWorldMatrix(Matrix4::Identity());
    shaders.SetViewMatrix(Matrix4::Identity());
    shaders.SetTextureMatrix(Matrix4::Identity());
    shaders.SetProjectionMatrix(PixelProjection());
}

void RenderTest::TearDown()
{
    ShaderManager::GetInstance().UnbindProgram();
    log.reset();
}

Matrix4 RenderTest::PixelProjection()
{
    Matrix4 m = Matrix4::Identity();
    // Maps x = 0 to -1 and x = DefaultWidth to 2 - 1 = 1, and y likewise.
    m.m[0] = 2.0f / GLTestContext::DefaultWidth;
    m.m[5] = 2.0f / GLTestContext::DefaultHeight;
    m.m[12] = -1.0f;
    m.m[13] = -1.0f;
    return m;
}

void RenderTest::DrawRect(float x0, float y0, float x1, float y1, const Colour& colour)
{
    // position 3, normal 3, colour 4 (0..255), uv 2: the engine's vertex.
    const float r = colour.r, g = colour.g, b = colour.b, a = colour.a;
    const float vertices[6][12] = {
        {x0, y0, 0, 0, 0, 1, r, g, b, a, 0, 0}, {x1, y0, 0, 0, 0, 1, r, g, b, a, 1, 0},
        {x1, y1, 0, 0, 0, 1, r, g, b, a, 1, 1}, {x0, y0, 0, 0, 0, 1, r, g, b, a, 0, 0},
        {x1, y1, 0, 0, 0, 1, r, g, b, a, 1, 1}, {x0, y1, 0, 0, 0, 1, r, g, b, a, 0, 1},
    };
    const ShaderProgram* program = ShaderManager::GetInstance().GetCurrentProgram();
    ASSERT_NE(program, nullptr);
    // Twelve floats, 48 bytes. The pointers below are addresses in this function's array, so no
    // array buffer may be bound, and the array has to live until glDrawArrays.
    const GLsizei stride = sizeof(vertices[0]);
    const int32_t position = program->locations[LocationPosition];
    const int32_t vertexColour = program->locations[LocationVertexColour];
    const int32_t uv = program->locations[LocationUV];
    ASSERT_NE(position, -1);
    glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, stride, &vertices[0][0]);
    // A program may lack this attribute. Passing -1 as an index would raise a GL error, which the
    // check at the end would report.
    if (vertexColour != -1)
        glVertexAttribPointer(vertexColour, 4, GL_FLOAT, GL_FALSE, stride, &vertices[0][6]);
    if (uv != -1)
        glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, stride, &vertices[0][10]);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
