/*
 * Adds an OpenGL ES context and an off-screen framebuffer to the text fixture, so that tests can
 * draw text and read its pixels. SetUp prepares the fonts, the render device and the framebuffer.
 * DrawFrame renders one callback and copies the result into frame, which Pixel and IsBackground
 * read until the next call replaces it.
 */
#include "TextGLFixture.h"

#include "Core/Math/Colour.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"

using namespace Pelvane;

void TextGLTest::SetUp()
{
    gl = GLTestContext::Get();
    ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
    TextTest::SetUp();
    auto* data = new NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    FileSystemRegistry::GetInstance().Mount(data, 0, 1);
    // The device and the 2D batcher are singletons, so they are initialised once a process, while
    // the framebuffer is made anew for each test.
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        Simple2D::GetInstance().Initialise(2, nullptr);
    }
    glGenFramebuffers(1, &framebuffer);
    // An RGBA texture of 8 bits a channel as the colour buffer.
    glGenTextures(1, &colourBuffer);
    glBindTexture(GL_TEXTURE_2D, colourBuffer);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourBuffer, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void TextGLTest::TearDown()
{
    // Glyph pages hold textures: drop them while the context is current.
    TextTest::TearDown();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colourBuffer);
}

void TextGLTest::DrawFrame(const std::function<void()>& draw)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.SetColour(Colour::White);
    device.SetDepthTest(false);
    device.SetCullMode(CullNone);
    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.UnbindProgram();
    shaders.SetViewMatrix(Matrix4::Identity());
    shaders.SetTextureMatrix(Matrix4::Identity());

    // Maps pixels to clip space with the origin at the bottom left: x = 0 gives -1, half of Width
    // gives 0 and Width gives 1.
    Matrix4 pixels = Matrix4::Identity();
    pixels.m[0] = 2.0f / Width;
    pixels.m[5] = 2.0f / Height;
    pixels.m[12] = -1.0f;
    pixels.m[13] = -1.0f;

    device.BeginFrame();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, Width, Height);
    glClearColor(Background[0] / 255.0f, Background[1] / 255.0f, Background[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Simple2D& batcher = Simple2D::GetInstance();
    batcher.Begin();
    batcher.GetLayer(0)->matrix = pixels;
    batcher.SetCurrentLayer(0);
    RenderTransforms::GetInstance().LoadIdentity(RenderTransforms::WorldSlot);
    draw();
    const float range[2] = {0.0f, 1.0f};
    // The batcher must be flushed before glReadPixels, or drawing still queued in it would be
    // absent from the frame.
    batcher.Flush(0, range);
    frame.assign(static_cast<size_t>(Width) * Height * 4, 0);
    glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    device.EndScene();
    device.EndFrame();
}

std::array<int, 3> TextGLTest::Pixel(int x, int y) const
{
    // Rows are stored from the bottom up, four bytes a pixel. If Width were 100, pixel (3, 2)
    // would start at (200 + 3) * 4 = 812. Neither coordinate is checked, so both must lie inside
    // the frame, and DrawFrame must have run.
    const size_t at = (static_cast<size_t>(y) * Width + static_cast<size_t>(x)) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

bool TextGLTest::IsBackground(int x, int y) const
{
    const std::array<int, 3> p = Pixel(x, y);
    for (int i = 0; i < 3; ++i)
    {
        // A difference of up to 12 in every channel still counts as background, so very faint
        // glyph edges are not taken for ink.
        if (std::abs(p[i] - Background[i]) > 12)
        {
            return false;
        }
    }
    return true;
}
