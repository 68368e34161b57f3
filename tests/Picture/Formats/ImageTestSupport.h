// Fixtures the image tests make themselves: PNG files written with libpng,
// little-endian byte builders, and a folder mounted as the file system.
#pragma once

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ImageTest
{

// A PNG of the pixels (bytes R, G, B, A per pixel, or R, G, B when
// channels is 3), rows top to bottom; bitDepth 16 stores each byte as
// byte * 257, so that a reduction to 8 bits gives the byte back.
inline std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                                    int channels = 4, int bitDepth = 8)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + length);
        },
        nullptr);
    const int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
    png_set_IHDR(png, info, width, height, bitDepth, colourTypes[channels - 1],
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t rowValues = size_t(width) * channels;
    std::vector<uint8_t> row(rowValues * (bitDepth / 8));
    for (uint32_t y = 0; y < height; ++y)
    {
        for (size_t i = 0; i < rowValues; ++i)
        {
            const uint8_t value = pixels[y * rowValues + i];
            if (bitDepth == 16)
            {
                row[i * 2] = value; // big-endian value * 257
                row[i * 2 + 1] = value;
            }
            else
            {
                row[i] = value;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A little-endian byte builder for hand-made headers.
struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& U8(uint32_t v)
    {
        data.push_back(uint8_t(v));
        return *this;
    }
    Bytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& Fill(size_t count, uint8_t v = 0)
    {
        data.insert(data.end(), count, v);
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

// A temporary folder mounted as the only file system for the test.
class MountedFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvane-image-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        Pelvane::NativeFileSystem* fs = new Pelvane::NativeFileSystem;
        fs->SetRoot(folder.c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, 0);
    }

    void TearDown() override
    {
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path folder;
};

} // namespace ImageTest
