/*
 * Defines the built-in pixel formats and the questions asked of a format: its bits per pixel, its
 * channels, the bytes of a level and its place in the sort order. The constants are put together
 * by small constexpr helpers from channel entries, a family and variant, or a word size. Level
 * sizes are worked out per family, because compressed layouts store blocks, whereas uncompressed
 * ones follow from the channel widths. Size 0 stands for a layout whose size is not known.
 */
#include "Picture/Pixels/PixelFormat.h"

namespace Pelvane
{

namespace
{

constexpr PixelChannel A(uint8_t bits) { return {bits, ChannelAlpha}; }
constexpr PixelChannel R(uint8_t bits) { return {bits, ChannelRed}; }
constexpr PixelChannel G(uint8_t bits) { return {bits, ChannelGreen}; }
constexpr PixelChannel B(uint8_t bits) { return {bits, ChannelBlue}; }
constexpr PixelChannel L(uint8_t bits) { return {bits, ChannelLuminance}; }
// N describes bits that occupy room in the pixel but carry no channel, while E is an unused entry
// of zero width that adds nothing to the pixel.
constexpr PixelChannel N(uint8_t bits) { return {bits, ChannelNone}; }
constexpr PixelChannel E() { return {0, 0}; }

constexpr PixelFormat Compressed(uint8_t family, uint8_t variant, PixelChannel c0, PixelChannel c1,
                                 PixelChannel c2, PixelChannel c3)
{
    return PixelFormat{family, variant, 0, 0, {c0, c1, c2, c3}};
}

// The word size must be 1 to 16, since size - 1 is kept in the upper four bits of packing: 4 is
// stored as 0x30, which GetWordSize reads back as 4.
constexpr PixelFormat Plain(uint8_t wordSize, PixelChannel c0, PixelChannel c1, PixelChannel c2, PixelChannel c3)
{
    return PixelFormat{0, 0, 0, uint8_t((wordSize - 1) << 4), {c0, c1, c2, c3}};
}

// Partial 4 x 4 blocks count as whole ones: 5 x 5 pixels need 2 x 2 blocks, which is 32 bytes at 8
// bytes per block.
uint64_t Blocks(uint32_t width, uint32_t height, uint32_t blockBytes)
{
    return uint64_t((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
}

} // namespace

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local. Their initialisers are constant expressions, so they are ready before dynamic
// initialisation in other files runs.
const PixelFormat DXT1 = Compressed(1, 1, B(8), G(8), R(8), N(8));
const PixelFormat DXT3 = Compressed(1, 3, B(8), G(8), R(8), A(8));
const PixelFormat DXT5 = Compressed(1, 5, B(8), G(8), R(8), A(8));
const PixelFormat PVRTC_RGB_2 = Compressed(2, 2, R(8), G(8), B(8), E());
const PixelFormat PVRTC_RGBA_2 = Compressed(2, 2, R(8), G(8), B(8), A(8));
const PixelFormat PVRTC_RGB_4 = Compressed(2, 4, R(8), G(8), B(8), E());
const PixelFormat PVRTC_RGBA_4 = Compressed(2, 4, R(8), G(8), B(8), A(8));
const PixelFormat ETC1_RGB = Compressed(3, 1, R(8), G(8), B(8), E());
const PixelFormat ATC_RGB = Compressed(5, 0, R(8), G(8), B(8), E());
const PixelFormat ATC_RGBA_EXPLICIT = Compressed(5, 1, R(8), G(8), B(8), A(8));
const PixelFormat ATC_RGBA_INTERPOLATED = Compressed(5, 2, R(8), G(8), B(8), A(8));

const PixelFormat PixelFormatRGBA8 = Plain(4, A(8), B(8), G(8), R(8));
const PixelFormat PixelFormatBGRA8 = Plain(4, A(8), R(8), G(8), B(8));
const PixelFormat PixelFormatRGB8 = Plain(1, R(8), G(8), B(8), E());
const PixelFormat PixelFormatRGB565 = Plain(2, R(5), G(6), B(5), E());
const PixelFormat PixelFormatRGBA4444 = Plain(2, R(4), G(4), B(4), A(4));
const PixelFormat PixelFormatRGBA5551 = Plain(2, R(5), G(5), B(5), A(1));
const PixelFormat PixelFormatA8 = Plain(1, A(8), E(), E(), E());
const PixelFormat PixelFormatLA8 = Plain(2, A(8), L(8), E(), E());

PixelFormat PixelFormat::Uncompressed(uint8_t wordSize, PixelChannel c0, PixelChannel c1, PixelChannel c2,
                                      PixelChannel c3)
{
    return Plain(wordSize, c0, c1, c2, c3);
}

uint32_t PixelFormat::GetBitsPerPixel() const
{
    // For a compressed format this is the sum of the decoded channels, not the storage cost: DXT1
    // gives 32. Use GetLevelByteSize for sizes.
    return uint32_t(channels[0].bits) + channels[1].bits + channels[2].bits + channels[3].bits;
}

bool PixelFormat::HasChannel(uint8_t kind) const
{
    for (const PixelChannel& channel : channels)
    {
        // The flag in bit 7 is masked off, and an entry without bits does not count, whatever its
        // kind.
        if (channel.bits != 0 && (channel.kind & 0x7F) == kind)
        {
            return true;
        }
    }
    return false;
}

uint64_t PixelFormat::GetLevelByteSize(uint32_t width, uint32_t height) const
{
    switch (family)
    {
    case PixelFamilyUncompressed:
    {
        const uint32_t bits = GetBitsPerPixel();
        if (bits == 0 || bits % 8 != 0)
        {
            return 0;
        }
        return uint64_t(width) * height * (bits / 8);
    }
    case PixelFamilyS3tc:
        if (variant == 1)
            return Blocks(width, height, 8);
        if (variant >= 2 && variant <= 5)
            return Blocks(width, height, 16);
        return 0;
    case PixelFamilyPvrtc:
        // PVRTC pads every level to its smallest block grid: 8 x 8 pixels at
        // 4 bits per pixel, 16 x 8 at 2.
        if (variant == 4)
            return uint64_t(width < 8 ? 8 : width) * (height < 8 ? 8 : height) / 2;
        if (variant == 2)
            return uint64_t(width < 16 ? 16 : width) * (height < 8 ? 8 : height) / 4;
        return 0;
    case PixelFamilyEtc:
        return variant == 1 ? Blocks(width, height, 8) : 0;
    case PixelFamilyPaletted:
        if (variant != 4 && variant != 8)
            return 0;
        // Each row is rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes. The
        // result covers the indices, with no palette added.
        return (uint64_t(width) * variant + 7) / 8 * height;
    case PixelFamilyAtc:
        if (variant == 0)
            return Blocks(width, height, 8);
        if (variant <= 2)
            return Blocks(width, height, 16);
        return 0;
    default:
        return 0;
    }
}

// Compares field by field, and the first difference decides. PixelFormatRGBA8 and PixelFormatBGRA8
// agree up to the second channel entry, where blue (4) against red (2) gives 2, so RGBA8 sorts
// after BGRA8. Changing the order of the tests changes the sort order, so tables already sorted
// with it would no longer be searchable.
int PixelFormat::Compare(const PixelFormat& a, const PixelFormat& b)
{
    if (a.family != b.family)
        return int(a.family) - int(b.family);
    if (a.variant != b.variant)
        return int(a.variant) - int(b.variant);
    const uint32_t bitsA = a.GetBitsPerPixel();
    const uint32_t bitsB = b.GetBitsPerPixel();
    if (bitsA != bitsB)
        return int(bitsA) - int(bitsB);
    for (int i = 0; i < 4; ++i)
    {
        const PixelChannel& ca = a.channels[i];
        const PixelChannel& cb = b.channels[i];
        if (ca.bits != cb.bits)
            return int(ca.bits) - int(cb.bits);
        // Both widths are zero here, so the kinds are skipped and cannot make equal layouts
        // differ.
        if (ca.bits == 0)
            continue;
        if ((ca.kind & 0x7F) != (cb.kind & 0x7F))
            return int(ca.kind & 0x7F) - int(cb.kind & 0x7F);
        if ((ca.kind & 0x80) != (cb.kind & 0x80))
            return int(ca.kind >> 7) - int(cb.kind >> 7);
    }
    if (a.reserved != b.reserved)
        return int(a.reserved) - int(b.reserved);
    if ((a.packing & 1) != (b.packing & 1))
        return int(a.packing & 1) - int(b.packing & 1);
    if ((a.packing & 0x0E) != (b.packing & 0x0E))
        return int((a.packing >> 1) & 7) - int((b.packing >> 1) & 7);
    return int(a.packing >> 4) - int(b.packing >> 4);
}

} // namespace Pelvane
