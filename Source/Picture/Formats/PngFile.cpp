/*
 * Reads and writes RGBA8 PNGs through libpng's simplified interface, where one png_image struct
 * carries a picture from the first call to the last. Both full readers, from a path and from
 * memory, begin the read, which parses the header, then hand the struct to FinishRead for the side
 * check and the decoding. The short ReadRGBA8 wraps the path reader and adds the log line. The
 * functions share no state, and a failed read leaves the caller's pixels and sides as they were.
 */
#include "Picture/Formats/PngFile.h"

#include "Core/Log.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
    // libpng needs the struct zeroed and its version set before the first call; it rejects any
    // other version.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // The stride of 0 means rows without gaps, so pixels must hold width * height * 4 bytes.
    if (png_image_write_to_file(&image, path, 0, pixels, 0, nullptr) == 0)
    {
        PELVANE_LOG_ERROR("PNG write of \"%s\" failed: %s", path, image.message);
        remove(path);
        return false;
    }
    return true;
}

bool PngFile::ReadRGBA8(const char* path, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height)
{
    std::string error;
    if (!ReadRGBA8(path, MaxSide, pixels, width, height, error))
    {
        // The error text starts with "refused:" or "failed:", which completes this sentence.
        PELVANE_LOG_ERROR("PNG read of \"%s\" %s", path != nullptr ? path : "(null)", error.c_str());
        return false;
    }
    return true;
}

namespace
{

// Finishes a read begun on image: refuses sides above maxSide, then decodes
// as RGBA8.
bool FinishRead(png_image& image, uint32_t maxSide, std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height,
                std::string& error)
{
    // Checked before the buffer is sized: with sides of at most 16384 it takes no more than 16384
    // * 16384 * 4 = 2^30 bytes.
    if (image.width > maxSide || image.height > maxSide)
    {
        error = "refused: " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " is larger than " + std::to_string(maxSide) + " pixels a side";
        // The begun read still holds libpng's state, so leaving before the finish must free it.
        png_image_free(&image);
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which counts by this format: 3 x 2 pixels take 24 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0)
    {
        error = std::string("failed: ") + image.message;
        png_image_free(&image);
        return false;
    }
    pixels.swap(buffer);
    width = image.width;
    height = image.height;
    return true;
}

} // namespace

bool PngFile::ReadRGBA8(const char* path, uint32_t maxSide, std::vector<uint8_t>& pixels, uint32_t& width,
                        uint32_t& height, std::string& error)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (path == nullptr)
    {
        error = "failed: no path";
        return false;
    }
    if (png_image_begin_read_from_file(&image, path) == 0)
    {
        error = std::string("failed: ") + image.message;
        return false;
    }
    // A maxSide above MaxSide is lowered to it, so a caller can tighten the limit but not lift it.
    return FinishRead(image, maxSide < MaxSide ? maxSide : MaxSide, pixels, width, height, error);
}

bool PngFile::ReadRGBA8FromMemory(const uint8_t* data, size_t size, uint32_t maxSide, std::vector<uint8_t>& pixels,
                                  uint32_t& width, uint32_t& height, std::string& error)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (data == nullptr || size == 0)
    {
        error = "failed: no data";
        return false;
    }
    // libpng reads from data until the finish, which happens inside this call, so data need not
    // outlive it.
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
    {
        error = std::string("failed: ") + image.message;
        return false;
    }
    return FinishRead(image, maxSide < MaxSide ? maxSide : MaxSide, pixels, width, height, error);
}

bool PngFile::EncodeRGBA8(const uint8_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>& out)
{
    out.clear();
    if (pixels == nullptr || width == 0 || height == 0)
        return false;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // One pass into a buffer that holds the largest PNG the picture can make
    // (left uninitialised: only what libpng writes is touched), rather than
    // one pass to measure and a second to write.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    // size goes in as the capacity and comes back as the bytes written; a failed allocation
    // returns false instead of throwing.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer || png_image_write_to_memory(&image, buffer.get(), &size, 0, pixels, 0, nullptr) == 0)
        return false;
    out.assign(buffer.get(), buffer.get() + size);
    return true;
}

} // namespace Pelvane
