// Turning images and the view's framebuffer into plain pixel buffers that
// can become textures or files.
//
// Buffers are RGBA8 with alpha premultiplied, rows of width x 4 bytes with
// no padding, first row at the top; the caller frees them with free(). Sizes
// whose byte count would not fit in memory are refused, never wrapped around.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Pelvane
{

class UIImageHelper
{
public:
    // Largest side a buffer may have.
    static constexpr uint32_t MaxSide = 1u << 15;

    // The smallest power of two at least n (1 for 0); 0 when n > MaxSide.
    static uint32_t NextPowerOfTwo(uint32_t n);

    // The image (w0 x h0 RGBA8, straight alpha, as picture files hold it)
    // stretched over a power-of-two buffer, alpha premultiplied. Sizes are
    // written only on success.
    static uint8_t* ConvertImageToBitmapRGBA8(const uint8_t* pixels, uint32_t w0, uint32_t h0, int* width, int* height);

    // The current GL framebuffer's w x h pixels, first row at the top; with
    // powTwo the buffer is rounded up to powers of two (the capture in its
    // top-left corner). The view is opaque: its pixels are captured as shown,
    // alpha 255 (an opaque pixel's premultiplied form is itself), whatever
    // alpha the drawing left in the framebuffer. Needs a current GL context.
    static uint8_t* ConvertViewToBitmapRGBA8(uint32_t w, uint32_t h, int* width, int* height, bool powTwo = true);

    // Multiplies the colour of count RGBA8 pixels by their alpha, rounded.
    static void PremultiplyAlpha(uint8_t* pixels, size_t count);

    // A zeroed w x h buffer, or null (logged) when the size is refused.
    static uint8_t* NewBitmapRGBA8(uint32_t w, uint32_t h);
};

} // namespace Pelvane
