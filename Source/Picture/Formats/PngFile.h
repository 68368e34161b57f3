// Reading and writing 8-bit RGBA PNG files: screenshots, their checks and
// pictures read before the texture layer stands (the launch image).
#pragma once

#include "Picture/Pixels/ImageData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class PngFile
{
public:
    // Writes width x height RGBA pixels, first row at the top. False (and
    // logged) on any failure; a partly written file is removed.
    static bool WriteRGBA8(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height);
    // The longest side a picture read here may have.
    static constexpr uint32_t MaxSide = MaxPictureSide;

    // Reads any PNG as RGBA8, first row at the top. A picture with a side
    // above MaxSide is refused (logged) before anything is allocated.
    static bool ReadRGBA8(const char* path, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height);
    // The same for pictures of at most maxSide pixels a side (never above
    // MaxSide), checked from the signature and the header chunk before any
    // pixel is decoded; nothing is logged: a refusal leaves its reason in
    // error.
    static bool ReadRGBA8(const char* path, uint32_t maxSide, std::vector<uint8_t>& pixels, uint32_t& width,
                          uint32_t& height, std::string& error);
    // The same two for a PNG held in memory (a picture fetched from a
    // server): bounded alike, the reason of a refusal in error.
    static bool ReadRGBA8FromMemory(const uint8_t* data, size_t size, uint32_t maxSide, std::vector<uint8_t>& pixels,
                                    uint32_t& width, uint32_t& height, std::string& error);
    // Encodes width x height RGBA pixels, first row at the top, into out.
    // False (out empty) when there is nothing to encode or libpng fails.
    static bool EncodeRGBA8(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>& out);
};

} // namespace Pelvane
