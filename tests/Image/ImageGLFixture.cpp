/*
 * Gives each drawing test its own mounted files and turns a texture into pixels that can be
 * checked. The file systems and temporary folder are set up and removed per test, while the render
 * device and the 2-D batcher are singletons initialised once per process. DrawFullWindow fills
 * frame and Pixel indexes into it, so a draw has to come before the first Pixel call.
 */
#include "ImageGLFixture.h"

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Models/MeshVertex.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Drawing/Simple2D.h"

#include <fstream>
#include <unistd.h>

using namespace Pelvane;

void ImageGLTest::SetUp()
{
    gl = GLTestContext::Get();
    ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* data = new NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    registry.Mount(data, 0, 0);
    static bool ready = false;
    // The device outlives a single test, so later tests in the process skip this block and reuse
    // it. The data folder is mounted above because the shaders come from it.
    if (!ready)
    {
        ready = true;
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        Simple2D::GetInstance().Initialise(2, nullptr);
    }
    static int counter = 0;
    // The process id separates test programs running side by side; the counter separates tests
    // within one process.
    folder = std::filesystem::temp_directory_path() /
             ("pelvane-image-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    auto* temp = new NativeFileSystem;
    temp->SetRoot(folder.c_str(), false);
    registry.Mount(temp, 0, 1);
}

void ImageGLTest::TearDown()
{
    // Unmount first, so that no mounted file system is rooted in a folder that is being deleted.
    FileSystemRegistry::GetInstance().UnmountAll();
    // The overload with an error code reports a failed removal there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ImageGLTest::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path full = folder / path;
    std::filesystem::create_directories(full.parent_path());
    // Opening truncates, so writing the same path twice replaces the file. The stream closes on
    // return, before the test reads it. Empty bytes give an empty file.
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ImageGLTest::DrawFullWindow(const SmartPtr<Texture>& texture)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    // The device is shared between tests, so the state the picture depends on is set here rather
    // than inherited.
    device.SetColour(Colour::White);
    device.SetBlendEnabled(false);
    device.SetDepthTest(false);
    device.SetCullMode(CullNone);
    device.SetClearColour(Colour::Black);
    ShaderManager& shaders = ShaderManager::GetInstance();
    // A frame ends with no program in use; forget the one of the last frame.
    shaders.UnbindProgram();
    shaders.SetWorldMatrix(Matrix4::Identity());
    shaders.SetViewMatrix(Matrix4::Identity());
    shaders.SetTextureMatrix(Matrix4::Identity());

    Matrix4 pixels = Matrix4::Identity();
    // Maps pixels to clip space: x = 0 gives -1 and x = 64 gives 64 * 2 / 64 - 1 = 1.
    pixels.m[0] = 2.0f / GLTestContext::DefaultWidth;
    pixels.m[5] = 2.0f / GLTestContext::DefaultHeight;
    pixels.m[12] = -1.0f;
    pixels.m[13] = -1.0f;

    // v = 0 at the top of the window, as pictures store their first row.
    const float w = GLTestContext::DefaultWidth, h = GLTestContext::DefaultHeight;
    auto v = [](float x, float y, float s, float t) {
        return MeshVertex{{x, y, 0}, {0, 0, 1}, {255, 255, 255, 255}, {s, t}};
    };
    const MeshVertex quad[6] = {v(0, 0, 0, 1), v(w, 0, 1, 1), v(w, h, 1, 0),
                                v(0, 0, 0, 1), v(w, h, 1, 0), v(0, h, 0, 0)};
    const float range[2] = {0.0f, 1.0f};

    device.BeginFrame();
    Simple2D& batcher = Simple2D::GetInstance();
    batcher.Begin();
    batcher.GetLayer(0)->matrix = pixels;
    batcher.SetCurrentLayer(0);
    // Drawing code starts from the identity world; the last flush left its
    // depth offset in it.
    RenderTransforms::GetInstance().LoadIdentity(RenderTransforms::WorldSlot);
    batcher.AddDraw(texture, quad, 6, 3, 2);
    batcher.Flush(0, range);
    // Read after Flush has drawn the batch and while the frame is still open.
    frame = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
    device.EndScene();
    device.EndFrame();
}

std::array<uint8_t, 4> ImageGLTest::Pixel(int x, int y) const
{
    // Pixel(32, 32) starts at byte (32 * 64 + 32) * 4 = 8320. Both coordinates must be in 0..63.
    const size_t at = (static_cast<size_t>(y) * GLTestContext::DefaultWidth + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
}

std::vector<uint8_t> TestPicture(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Red runs from 0 to 255 across the row; with w = 8, x = 1 gives 255 / 7 = 36. A width
            // of 1 divides by 1 instead of 0.
            p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = static_cast<uint8_t>((x + y) % 2 == 0 ? 200 : 40);
            p[3] = 255;
        }
    }
    return rgba;
}
