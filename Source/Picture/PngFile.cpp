/*
 * Writes and reads 8-bit RGBA pictures through libpng's simplified png_image interface, with
 * tightly packed rows. Both directions log a failure and return false, and reading decodes into a
 * local buffer first, so the caller's outputs change only on success.
 */
#include "Picture/PngFile.h"

#include "Core/Log.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace Pelvane
{

bool PngFile::WriteRGBA8(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    if (path == nullptr || pixels == nullptr || width == 0 || height == 0)
    {
        PELVANE_LOG_ERROR("PNG write: nothing to write to \"%s\"", path != nullptr ? path : "(null)");
        return false;
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path, 0, pixels, 0, nullptr) == 0)
    {
        PELVANE_LOG_ERROR("PNG write of \"%s\" failed: %s", path, image.message);
        // Leaves no partly written file behind.
        remove(path);
        return false;
    }
    return true;
}

bool PngFile::ReadRGBA8(const char* path, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
{
    png_image image;
    // Zeroing also makes message an empty string, which the log below prints when path is null.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (path == nullptr || png_image_begin_read_from_file(&image, path) == 0)
    {
        PELVANE_LOG_ERROR("PNG read of \"%s\" failed: %s", path != nullptr ? path : "(null)", image.message);
        return false;
    }
    // The header has given the sides already, so an oversized picture is refused before its buffer
    // is allocated.
    if (image.width > MaxSide || image.height > MaxSide)
    {
        PELVANE_LOG_ERROR("PNG read of \"%s\" refused: %u x %u is larger than %u pixels a side", path, image.width,
                          image.height, MaxSide);
        png_image_free(&image);
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: 2 x 3 pixels at 4 bytes
    // give 24.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0)
    {
        PELVANE_LOG_ERROR("PNG read of \"%s\" failed: %s", path, image.message);
        png_image_free(&image);
        return false;
    }
    pixels.swap(buffer);
    width = image.width;
    height = image.height;
    return true;
}

} // namespace Pelvane
