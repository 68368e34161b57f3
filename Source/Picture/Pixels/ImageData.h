// A decoded picture: pixel data in one PixelFormat, with its size, faces and
// mip levels, and the outline polygon that ".tex" files carry.
//
// Level bytes are addressed by (face, level); a level's sides are
// max(1, side >> level). The header (format through the apparent size) is
// copied as a whole when one image is derived from another: use CopyHeader.
#pragma once

#include "Picture/Pixels/PixelFormat.h"

#include <cstddef>

#include <cstdint>
#include <vector>

namespace Pelvane
{

struct ImagePoint
{
    float x;
    float y;
};

// The longest side of a texture the engine uploads (the largest that GL
// drivers here offer). Every decoder refuses a picture with a longer side
// before it allocates pixels for it: a damaged header must not cost memory.
constexpr uint32_t MaxPictureSide = 16384;

enum ImageTextureType : uint32_t
{
    ImageTexture2D = 0,
    ImageTextureVolume = 1,
    ImageTextureCube = 2,
};

class ImageData
{
public:
    ImageData() = default;
    virtual ~ImageData() = default;

    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    // The bytes of one level of one face and their count; null (size 0) when
    // the face or level is out of range.
    virtual const uint8_t* GetLevel(uint32_t face, uint32_t level, uint32_t& size) = 0;
    // Answered with 1 by every image class.
    virtual uint32_t IsValid() const { return 1; }

    // Copies format through apparent size (not the polygon).
    void CopyHeader(const ImageData& other);

    uint32_t GetLevelWidth(uint32_t level) const { return Side(width, level); }
    uint32_t GetLevelHeight(uint32_t level) const { return Side(height, level); }

    static uint32_t Side(uint32_t side, uint32_t level)
    {
        const uint32_t s = level < 32 ? side >> level : 0;
        return s == 0 ? 1 : s;
    }

    PixelFormat format{};
    uint32_t textureType = ImageTexture2D;
    uint16_t width = 1;
    uint16_t height = 1;
    uint16_t faces = 1;
    uint16_t levels = 1;
    int32_t contentRect[4] = {0, 0, 0, 0};
    uint32_t apparentWidth = 1;
    uint32_t apparentHeight = 1;
    std::vector<ImagePoint> points;
    std::vector<uint16_t> indices;
    uint32_t extraWord = 0;
};

} // namespace Pelvane
