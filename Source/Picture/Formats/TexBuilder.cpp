/*
 * Packs pixels into a container by two routes that both end in WriteTexContainer: raw RGBA8 bytes
 * are copied into a BufferImage and given an outline, while a finished picture is written as it is
 * or after conversion to RGBA8.
 */
#include "Picture/Formats/TexBuilder.h"

#include "Core/Log.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Formats/TexOutline.h"
#include "Picture/Pixels/BufferImage.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include <cstring>
#include <memory>

namespace Pelvane
{

bool BuildTexFromRGBA8(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& out)
{
    // Must precede the narrowing to 16 bits and the 32-bit product below, which reaches at most
    // 16384 * 16384 * 4 = 2^30.
    if (width == 0 || height == 0 || width > MaxPictureSide || height > MaxPictureSide)
    {
        PELVANE_LOG_ERROR("texwrite: a picture of %u x %u pixels cannot be a texture", width, height);
        return false;
    }
    BufferImage image;
    image.format = PixelFormatRGBA8;
    image.width = uint16_t(width);
    image.height = uint16_t(height);
    image.apparentWidth = width;
    image.apparentHeight = height;
    uint32_t levelSize = 0;
    uint8_t* pixels = image.Layout() ? image.GetWritableLevel(0, 0, levelSize) : nullptr;
    // The copy below takes levelSize bytes from rgba, so the level must be exactly the caller's
    // width * height * 4.
    if (pixels == nullptr || levelSize != width * height * 4)
    {
        return false;
    }
    std::memcpy(pixels, rgba, levelSize);
    ComputeOpaqueOutline(image, pixels);
    return WriteTexContainer(image, out);
}

bool BuildTexInUploadLayout(ImageData& picture, std::vector<uint8_t>& out)
{
    if (picture.format == PixelFormatRGBA8)
    {
        return WriteTexContainer(picture, out);
    }
    // The converter the upload would run: the pixels reach the GPU the same.
    std::unique_ptr<ImageData> converted(ConvertPixelFormat(picture, PixelFormatRGBA8));
    if (!converted)
    {
        PELVANE_LOG_ERROR("tex: cannot convert the picture to RGBA8");
        return false;
    }
    return WriteTexContainer(*converted, out);
}

} // namespace Pelvane
