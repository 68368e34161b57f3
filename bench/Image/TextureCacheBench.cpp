// The texture cache's hit path: a name already cached and still held.
#include "support/Graphics/GLTestContext.h"

#include "Core/Log.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Pelvane;

namespace
{
// Takes every log line and drops it, so that writing to a log adds nothing to the measured
// lookups.
void Quiet(LogLevel, const char*) {}

// A 16 x 16 ".tex" in a temporary folder mounted as the file system.
std::filesystem::path MakeFolder()
{
    // The process id in the name keeps two runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pelvane-image-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "textures");
    std::vector<uint8_t> pixels(16 * 16 * 4, 200);
    // The image only points at the bytes of pixels (16 * 16 * 4 = 1024 of them), so pixels must
    // stay alive and unresized until WriteTexContainer has returned.
    MemoryBlockImage image;
    image.format = PixelFormatRGBA8;
    image.width = 16;
    image.height = 16;
    image.data = pixels.data();
    image.dataSize = static_cast<uint32_t>(pixels.size());
    std::vector<uint8_t> tex;
    WriteTexContainer(image, tex);
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before anything reads it through the mount.
    std::ofstream(folder / "textures/bench.tex", std::ios::binary)
        .write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
    auto* fs = new NativeFileSystem;
    fs->SetRoot(folder.c_str(), true);
    FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    return folder;
}
} // namespace

static void BM_TextureCacheHit(benchmark::State& state)
{
    SetLogSink(&Quiet);
    GLTestContext* gl = GLTestContext::Get();
    if (gl == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    RenderDeviceGLES::GetInstance().SetGLView(gl);
    const std::filesystem::path folder = MakeFolder();
    TextureManager& cache = TextureManager::GetInstance();
    // The first lookup loads the file outside the timed loop. This reference then stays for the
    // whole loop, so the texture does not lose its last holder when each iteration's own pointer
    // goes.
    SmartPtr<Texture> held = cache.GetTexture("textures/bench.tex");
    if (!held)
    {
        state.SkipWithError("the texture did not load");
        return;
    }
    for (auto _ : state)
    {
        // The pointer is taken and released inside the loop, so both are part of the measured
        // time.
        SmartPtr<Texture> texture = cache.GetTexture("textures/bench.tex");
        benchmark::DoNotOptimize(texture.Get());
    }
    held = nullptr;
    FileSystemRegistry::GetInstance().UnmountAll();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TextureCacheHit);
