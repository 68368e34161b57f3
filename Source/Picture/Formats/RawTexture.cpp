/*
 * Turns the two short-header raw formats into a RawImage that borrows the pixel bytes behind the
 * header. Each reader bounds the log2 sides, maps the header's format number to a PixelFormat and
 * works out how many bytes the pixels must take. Only when header and pixels add up to exactly the
 * given size does MakeImage build the image, so a cut file and one with trailing bytes both give
 * null.
 */
#include "Picture/Formats/RawTexture.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"
#include "Picture/Pixels/BorrowedImages.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

// One-letter helpers let a layout read as its channels and their widths: R(5), G(6), B(5) is a
// 16-bit pixel. N marks bits that belong to no channel.
constexpr PixelChannel A(uint8_t bits) { return {bits, ChannelAlpha}; }
constexpr PixelChannel R(uint8_t bits) { return {bits, ChannelRed}; }
constexpr PixelChannel G(uint8_t bits) { return {bits, ChannelGreen}; }
constexpr PixelChannel B(uint8_t bits) { return {bits, ChannelBlue}; }
constexpr PixelChannel N(uint8_t bits) { return {bits, ChannelNone}; }


// The uncompressed layouts of the 16-byte header, numbered from 1.
const PixelFormat kLayouts16[11] = {
    PixelFormat::Uncompressed(1, R(8), G(8), B(8)),
    PixelFormat::Uncompressed(4, A(8), B(8), G(8), R(8)),
    PixelFormat::Uncompressed(2, R(5), G(5), B(5), A(1)),
    PixelFormat::Uncompressed(2, R(4), G(4), B(4), A(4)),
    PixelFormat::Uncompressed(2, R(5), G(6), B(5)),
    PixelFormat::Uncompressed(1, B(8), G(8), R(8)),
    PixelFormat::Uncompressed(2, A(1), R(5), G(5), B(5)),
    PixelFormat::Uncompressed(4, A(8), R(8), G(8), B(8)),
    PixelFormat::Uncompressed(4, N(8), R(8), G(8), B(8)),
    PixelFormat::Uncompressed(2, R(5), G(5), B(5), N(1)),
    PixelFormat::Uncompressed(2, A(4), R(4), G(4), B(4)),
};

// Expects log2 sides already held to RawTextureMaxLog2: 2^14 = 16384 still fits the 16-bit width
// and height. The caller owns the returned image, but not the pixels it points to.
RawImage* MakeImage(const PixelFormat& format, uint32_t log2Width, uint32_t log2Height, uint32_t apparentWidth,
                    uint32_t apparentHeight, const uint8_t* data, uint32_t dataSize)
{
    RawImage* image = new RawImage;
    image->format = format;
    image->textureType = ImageTexture2D;
    image->width = uint16_t(1u << log2Width);
    image->height = uint16_t(1u << log2Height);
    image->apparentWidth = apparentWidth;
    image->apparentHeight = apparentHeight;
    image->data = data;
    image->dataSize = dataSize;
    return image;
}

} // namespace

ImageData* ReadRawTexture16(const uint8_t* bytes, uint32_t size)
{
    // The size test comes before the tag is loaded, and it also ensures that every header offset
    // read below exists and at least one pixel byte follows.
    if (bytes == nullptr || size <= 16 || LoadLE16(bytes + 2) != 4)
    {
        return nullptr;
    }
    // The low four bits give the layout and bits 8 to 11 the kind: 1 is uncompressed, 2 is PVRTC
    // at 2 bits a pixel, 3 at 4 bits. A word of 0x0205 is layout 5 (no alpha) and kind 2, so
    // PVRTC_RGB_2.
    const uint32_t formatWord = LoadLE32(bytes + 4);
    const uint32_t layout = formatWord & 0xF;
    const uint32_t kind = (formatWord >> 8) & 0xF;
    const uint32_t log2Width = bytes[8];
    const uint32_t log2Height = bytes[9];
    const uint32_t levels = bytes[11];
    if (log2Width > RawTextureMaxLog2 || log2Height > RawTextureMaxLog2)
    {
        PELVANE_LOG_ERROR("raw16: sides 2^%u x 2^%u are too large", log2Width, log2Height);
        return nullptr;
    }
    // A full chain halves the longer side down to 1, so 8 x 4 has at most 3 + 1 = 4 levels.
    if (levels > std::max(log2Width, log2Height) + 1 || kind < 1 || kind > 3)
    {
        return nullptr;
    }
    // Four bits can hold 0 to 15, so this keeps the table index in range. It applies to PVRTC too,
    // whose alpha is looked up in the same table.
    if (layout < 1 || layout > 11)
    {
        PELVANE_LOG_ERROR("raw16: unknown layout %u", layout);
        return nullptr;
    }
    PixelFormat format = kLayouts16[layout - 1];
    uint32_t bitsPerPixel = format.GetBitsPerPixel();
    if (kind != 1)
    {
        // PVRTC data: the layout tells only whether the picture has alpha.
        const bool alpha = format.HasChannel(ChannelAlpha);
        bitsPerPixel = kind == 2 ? 2 : 4;
        format = kind == 2 ? (alpha ? PVRTC_RGBA_2 : PVRTC_RGB_2) : (alpha ? PVRTC_RGBA_4 : PVRTC_RGB_4);
    }
    // Summed in 64 bits, since 16384 * 16384 pixels of 32 bits are 2^33 bits. A 4 x 4 picture in
    // layout 5 with 3 levels needs 16 + 32 + 8 + 2 = 58 bytes. With 0 levels the sum stays 16,
    // which no accepted size equals.
    uint64_t expected = 16;
    uint64_t w = 1u << log2Width;
    uint64_t h = 1u << log2Height;
    for (uint32_t level = 0; level < levels; ++level)
    {
        expected += (w * bitsPerPixel * h) / 8;
        w = std::max<uint64_t>(1, w / 2);
        h = std::max<uint64_t>(1, h / 2);
    }
    if (expected != size)
    {
        return nullptr;
    }
    return MakeImage(format, log2Width, log2Height, LoadLE16(bytes + 12), LoadLE16(bytes + 14), bytes + 16, size - 16);
}

ImageData* ReadRawTexture12(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr || size <= 12)
    {
        return nullptr;
    }
    const uint32_t log2Width = bytes[0];
    const uint32_t log2Height = bytes[1];
    const uint32_t number = bytes[2];
    if (number > 17)
    {
        return nullptr;
    }
    if (log2Width > RawTextureMaxLog2 || log2Height > RawTextureMaxLog2)
    {
        return nullptr;
    }
    const PixelFormat rgba8 = PixelFormat::Uncompressed(4, A(8), B(8), G(8), R(8));
    const PixelFormat abgr1555 = PixelFormat::Uncompressed(2, A(1), B(5), G(5), R(5));
    const PixelFormat abgr4444 = PixelFormat::Uncompressed(2, A(4), B(4), G(4), R(4));
    // The channels stay those of a palette entry, while variant takes the bits of an index: number
    // 6 is 4-bit indices with RGBA8 entries.
    auto paletted = [](uint8_t bits, PixelFormat entries) {
        entries.family = PixelFamilyPaletted;
        entries.variant = bits;
        entries.packing = 0;
        return entries;
    };
    PixelFormat format;
    switch (number)
    {
    case 0: format = PixelFormat::Uncompressed(1, R(8), G(8), B(8)); break;
    case 1:
    case 2: format = rgba8; break;
    case 3: format = abgr1555; break;
    case 4: format = abgr4444; break;
    case 5: format = paletted(8, rgba8); break;
    case 6: format = paletted(4, rgba8); break;
    case 7: format = paletted(8, abgr1555); break;
    case 8: format = paletted(4, abgr1555); break;
    case 9: format = paletted(8, abgr4444); break;
    case 10: format = paletted(4, abgr4444); break;
    case 11: format = PVRTC_RGBA_2; break;
    case 12: format = PVRTC_RGBA_4; break;
    case 13: format = PVRTC_RGB_2; break;
    case 14: format = PVRTC_RGB_4; break;
    case 15: format = PixelFormat::Uncompressed(2, R(5), G(5), B(5), A(1)); break;
    case 16: format = PixelFormat::Uncompressed(2, R(4), G(4), B(4), A(4)); break;
    // Only 17 arrives here, as larger numbers were refused above.
    default: format = PixelFormat::Uncompressed(2, R(5), G(6), B(5)); break;
    }
    const uint64_t width = 1u << log2Width;
    const uint64_t height = 1u << log2Height;
    uint64_t expected;
    if (format.family == PixelFamilyUncompressed)
    {
        // An 8 x 4 picture of 16-bit pixels has 16-byte rows and 64 pixel bytes, so its file must
        // be 76 bytes long.
        expected = (format.GetBitsPerPixel() * width + 7) / 8 * height;
    }
    else
    {
        // Paletted files carry only the indices; PVRTC levels have a minimum size.
        expected = format.GetLevelByteSize(uint32_t(width), uint32_t(height));
    }
    if (12 + expected != size)
    {
        return nullptr;
    }
    return MakeImage(format, log2Width, log2Height, LoadLE16(bytes + 4), LoadLE16(bytes + 6), bytes + 12, size - 12);
}

} // namespace Pelvane
