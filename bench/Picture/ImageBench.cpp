// Picture decoding: PNG through the engine's decoder chain against libpng
// (and stb_image when installed) on the same file; ".tex" loading against
// PNG decoding of the same picture; software DXT5 decoding into RGBA8.
#include "Picture/Formats/TexBuilder.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/PixelFormatConverter.h"
#include "Picture/Pixels/TextureLayerScaler.h"

#include <benchmark/benchmark.h>
#include <png.h>

#if defined(PELVANE_HAVE_STB_IMAGE)
#include <stb_image.h>
#endif

#include <cstring>
#include <memory>
#include <vector>

using namespace Pelvane;

namespace
{

// MakePicture's numbers are fitted to this side: x / 2 ends at 255, and the circle's centre is at
// 256.
constexpr uint32_t kSide = 512;

// A picture with smooth gradients and some detail, as game art has.
std::vector<uint8_t> MakePicture()
{
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            // A linear congruential step that wraps at 32 bits. The seed is fixed, so every run
            // encodes and decodes the same picture.
            seed = seed * 1664525u + 1013904223u;
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(x / 2);
            p[1] = uint8_t(y / 2);
            // The top three bits add 0 to 7 of noise to the gradient, which keeps the PNG from
            // shrinking to almost nothing. The sum can pass 255 and wrap: at the last corner 1022
            // / 4 = 255, and with 7 added the byte becomes 6.
            p[2] = uint8_t((x + y) / 4 + (seed >> 29));
            // Opaque inside a circle of radius 240, clear outside. The differences are unsigned
            // and wrap left of or above the centre, but their squares come out right: x = 0 gives
            // 65536, which is more than 57600 and so clear.
            p[3] = (x - 256) * (x - 256) + (y - 256) * (y - 256) < 240 * 240 ? 255 : 0;
        }
    return rgba;
}

// Encoded on the first call and kept. The benchmarks call it before their loops, so the encoding
// is not in their times.
const std::vector<uint8_t>& Png()
{
    static const std::vector<uint8_t> png = [] {
        const std::vector<uint8_t> rgba = MakePicture();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only works out the size needed; the second call writes the
        // bytes and sets size to the length used, to which the vector is then cut.
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        return out;
    }();
    return png;
}

const std::vector<uint8_t>& Tex()
{
    static const std::vector<uint8_t> tex = [] {
        std::vector<uint8_t> out;
        // Built from the same PNG, so the two decoder chain benchmarks load the same picture.
        BuildTexFromPicture(Png().data(), uint32_t(Png().size()), out);
        return out;
    }();
    return tex;
}

void BM_PngThroughDecoderChain(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png();
    for (auto _ : state)
    {
        // The decoded image is freed at the end of each iteration, so its allocation and release
        // are part of the time.
        std::unique_ptr<ImageData> image(TextureLoader::Decode(png.data(), uint32_t(png.size())));
        uint32_t size = 0;
        benchmark::DoNotOptimize(image->GetLevel(0, 0, size));
    }
    // An item is a pixel: 512 * 512 = 262144 an iteration, which makes the rates of the picture
    // benchmarks comparable.
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngThroughDecoderChain)->Unit(benchmark::kMillisecond);

void BM_PngLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, png.data(), png.size());
        // Set between the two calls because the first fills in the file's own format; the second
        // converts to the one found here. The pixel buffer is reused, so its allocation is not
        // timed.
        image.format = PNG_FORMAT_BGRA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);

#if defined(PELVANE_HAVE_STB_IMAGE)
void BM_PngStbImage(benchmark::State& state)
{
    const std::vector<uint8_t>& png = Png();
    for (auto _ : state)
    {
        int w = 0, h = 0, n = 0;
        // The final 4 asks for four channels whatever the file holds. The library allocates the
        // pixels, so that cost is timed here.
        stbi_uc* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PngStbImage)->Unit(benchmark::kMillisecond);
#endif

void BM_TexThroughDecoderChain(benchmark::State& state)
{
    const std::vector<uint8_t>& tex = Tex();
    for (auto _ : state)
    {
        std::unique_ptr<ImageData> image(TextureLoader::Decode(tex.data(), uint32_t(tex.size())));
        uint32_t size = 0;
        benchmark::DoNotOptimize(image->GetLevel(0, 0, size));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_TexThroughDecoderChain)->Unit(benchmark::kMicrosecond);

void BM_Dxt5ToRgba8(benchmark::State& state)
{
    constexpr uint32_t side = 1024;
    // DXT5 stores each 4 x 4 block in 16 bytes: 256 * 256 blocks make 1 MiB, which decodes to 4
    // MiB of RGBA8.
    std::vector<uint8_t> blocks(size_t(side / 4) * (side / 4) * 16);
    uint32_t seed = 99;
    for (uint8_t& b : blocks)
    {
        seed = seed * 1664525u + 1013904223u;
        // Any 16 bytes form a valid DXT5 block, so random ones will do. The top byte is taken
        // because the low bits of such a generator repeat after a short period.
        b = uint8_t(seed >> 24);
    }
    RawImage image;
    image.format = DXT5;
    image.width = side;
    image.height = side;
    // The image points into blocks, which must therefore stay alive through the loop.
    image.data = blocks.data();
    image.dataSize = uint32_t(blocks.size());
    for (auto _ : state)
    {
        std::unique_ptr<ImageData> rgba(ConvertPixelFormat(image, PixelFormatRGBA8));
        benchmark::DoNotOptimize(rgba.get());
    }
    // Throughput in decoded RGBA8 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_Dxt5ToRgba8)->Unit(benchmark::kMillisecond);

void BM_StretchNonPowerOfTwo(benchmark::State& state)
{
    // 600 x 300 RGBA8 to 1024 x 512, as the scaler does for such a texture.
    std::vector<uint8_t> in(600 * 300 * 4, 0x7F);
    // Allocated once, outside the loop, so only the resampling is timed.
    std::vector<uint8_t> out(1024 * 512 * 4);
    for (auto _ : state)
    {
        ResampleLevel(PixelFormatRGBA8, in.data(), 600, 300, out.data(), 1024, 512);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the pixels written, 1024 * 512 = 524288 an iteration, not the 180000 read.
    state.SetItemsProcessed(state.iterations() * 1024 * 512);
}
BENCHMARK(BM_StretchNonPowerOfTwo)->Unit(benchmark::kMillisecond);

} // namespace
