#include "ImageGLFixture.h"

#include "Core/Colour.h"
#include "Core/Matrix4.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "Render/GLES2.h"
#include "Render/MeshVertex.h"
#include "Render/RenderDeviceGLES.h"
#include "Render/ShaderManager.h"
#include "Render/Simple2D.h"

#include <zlib.h>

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
    if (!ready)
    {
        ready = true;
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.Initialise(0, 0, 0);
        Simple2D::GetInstance().Initialise(2, nullptr);
    }
    static int counter = 0;
    folder = std::filesystem::temp_directory_path() /
             ("pelvane-image-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    auto* temp = new NativeFileSystem;
    temp->SetRoot(folder.c_str(), false);
    registry.Mount(temp, 0, 1);
}

void ImageGLTest::TearDown()
{
    FileSystemRegistry::GetInstance().UnmountAll();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ImageGLTest::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path full = folder / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ImageGLTest::DrawFullWindow(const SmartPtr<Texture>& texture)
{
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.SetGLView(gl);
    device.SetColour(Colour::White);
    device.SetBlendEnabled(false);
    device.SetDepthTest(false);
    device.SetCullMode(CullNone);
    device.SetClearColour(Colour::Black);
    ShaderManager& shaders = ShaderManager::GetInstance();
    shaders.SetWorldMatrix(Matrix4::Identity());
    shaders.SetViewMatrix(Matrix4::Identity());
    shaders.SetTextureMatrix(Matrix4::Identity());

    Matrix4 pixels = Matrix4::Identity();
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
    batcher.AddDraw(texture, quad, 6, 3, 2);
    batcher.Flush(0, range);
    glFinish();
}

namespace
{
void PutU32BE(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body)
{
    PutU32BE(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutU32BE(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}
} // namespace

std::vector<uint8_t> EncodePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32BE(header, w);
    PutU32BE(header, h);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    PutChunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> TestPicture(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = static_cast<uint8_t>((x + y) % 2 == 0 ? 200 : 40);
            p[3] = 255;
        }
    }
    return rgba;
}
