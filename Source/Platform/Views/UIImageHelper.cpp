/*
 * Makes RGBA8 pixel buffers from an image in memory or from the GL framebuffer. Both conversions
 * allocate through NewBitmapRGBA8, which refuses a side of 0, so the 0 that NextPowerOfTwo gives
 * for an oversized side ends as a null result. The image is stretched first and premultiplied
 * afterwards; the framebuffer is read, turned upside down and made opaque.
 */
#include "Platform/Views/UIImageHelper.h"

#include "Core/Log.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace Pelvane
{

uint32_t UIImageHelper::NextPowerOfTwo(uint32_t n)
{
    // The limit also keeps the loop finite: for n above 2^31, p would shift out to 0 and never
    // reach n. 300 gives 512, and 256 stays 256.
    if (n > MaxSide)
        return 0;
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

uint8_t* UIImageHelper::NewBitmapRGBA8(uint32_t w, uint32_t h)
{
    size_t bytes = 0;
    // The largest size allowed, 32768 x 32768 x 4, is 2^32 bytes, which overflows a 32-bit size_t;
    // the builtin reports that instead of wrapping.
    if (w == 0 || h == 0 || w > MaxSide || h > MaxSide || __builtin_mul_overflow(size_t(w) * 4, size_t(h), &bytes))
    {
        PELVANE_LOG_ERROR("Error allocating memory for bitmap: %u x %u is not a size a bitmap may have", w, h);
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(calloc(bytes, 1));
    if (buffer == nullptr)
        PELVANE_LOG_ERROR("Error allocating memory for bitmap");
    return buffer;
}

void UIImageHelper::PremultiplyAlpha(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i, pixels += 4)
    {
        const uint32_t a = pixels[3];
        if (a == 255)
            continue;
        // Adding 127 rounds to the nearest value: 201 at alpha 128 is (25728 + 127) / 255 = 101,
        // where plain division would give 100.
        for (int c = 0; c < 3; ++c)
            pixels[c] = static_cast<uint8_t>((pixels[c] * a + 127) / 255);
    }
}

uint8_t* UIImageHelper::ConvertImageToBitmapRGBA8(const uint8_t* pixels, uint32_t w0, uint32_t h0, int* width,
                                                  int* height)
{
    const uint32_t w = NextPowerOfTwo(w0);
    const uint32_t h = NextPowerOfTwo(h0);
    uint8_t* buffer = NewBitmapRGBA8(w, h);
    if (buffer == nullptr)
        return nullptr;
    // Without pixels, or with a side of 0 (rounded up to 1 above), the zeroed buffer is returned
    // as it is.
    if (pixels != nullptr && w0 != 0 && h0 != 0)
    {
        for (uint32_t y = 0; y < h; ++y)
        {
            // Takes the nearest source row at or before the scaled position. With 300 rows
            // stretched to 512, row 511 reads 511 * 300 / 512 = 299, so the source index stays
            // below h0.
            const uint32_t sy = static_cast<uint32_t>(uint64_t(y) * h0 / h);
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint32_t sx = static_cast<uint32_t>(uint64_t(x) * w0 / w);
                memcpy(buffer + (size_t(y) * w + x) * 4, pixels + (size_t(sy) * w0 + sx) * 4, 4);
            }
        }
        PremultiplyAlpha(buffer, size_t(w) * h);
    }
    if (width != nullptr)
        *width = static_cast<int>(w);
    if (height != nullptr)
        *height = static_cast<int>(h);
    return buffer;
}

uint8_t* UIImageHelper::ConvertViewToBitmapRGBA8(uint32_t w, uint32_t h, int* width, int* height, bool powTwo)
{
    const uint32_t bw = powTwo ? NextPowerOfTwo(w) : w;
    const uint32_t bh = powTwo ? NextPowerOfTwo(h) : h;
    uint8_t* buffer = NewBitmapRGBA8(bw, bh);
    uint8_t* capture = NewBitmapRGBA8(w, h);
    // free accepts null, so one branch releases whichever of the two was allocated.
    if (buffer == nullptr || capture == nullptr)
    {
        free(buffer);
        free(capture);
        return nullptr;
    }
    // Errors raised before this call are not this call's to report (each
    // read clears one flag; a lost context may never clear, hence the bound).
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // The capture has no room for padding: with an alignment of 8, rows of an odd width would be
    // padded and run past its end. The caller's setting is put back after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, capture);
    const GLenum error = glGetError();
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (error != GL_NO_ERROR)
    {
        PELVANE_LOG_ERROR("Error getting bitmap pixel data");
        free(buffer);
        free(capture);
        return nullptr;
    }
    // GL's first row is the bottom one.
    for (uint32_t y = 0; y < h; ++y)
    {
        uint8_t* row = buffer + size_t(y) * bw * 4;
        // Output row 0 takes the last captured row, h - 1. The buffer advances by bw pixels and
        // the capture by w; what lies right of w or below h stays zero, that is, transparent.
        memcpy(row, capture + size_t(h - 1 - y) * w * 4, size_t(w) * 4);
        for (uint32_t x = 0; x < w; ++x)
            row[size_t(x) * 4 + 3] = 255;
    }
    free(capture);
    if (width != nullptr)
        *width = static_cast<int>(bw);
    if (height != nullptr)
        *height = static_cast<int>(bh);
    return buffer;
}

} // namespace Pelvane
