// The 12-byte descriptor of a pixel layout: the single vocabulary in which
// decoders, the converter, the scaler and the GPU format table speak.
//
// Compressed layouts are named by family and variant; uncompressed ones are
// described channel by channel, from the most significant bits of a
// little-endian pixel word (word size above 1) or in memory order (word
// size 1). Empty channel entries (0 bits) follow the used ones. The struct is
// exactly the on-disk/in-memory 12 bytes and is copied by value.
#pragma once

#include <cstdint>

namespace Pelvane
{

enum PixelFamily : uint8_t
{
    PixelFamilyUncompressed = 0,
    PixelFamilyS3tc = 1,
    PixelFamilyPvrtc = 2,
    PixelFamilyEtc = 3,
    PixelFamilyPaletted = 4,
    PixelFamilyAtc = 5,
};

enum ChannelKind : uint8_t
{
    ChannelNone = 0,
    ChannelAlpha = 1,
    ChannelRed = 2,
    ChannelGreen = 3,
    ChannelBlue = 4,
    ChannelLuminance = 5,
};

struct PixelChannel
{
    uint8_t bits;
    uint8_t kind; // bits 0-6 the kind, bit 7 a flag carried with it
};

struct PixelFormat
{
    uint8_t family;
    uint8_t variant;
    uint8_t reserved;
    uint8_t packing; // bit 0 flag, bits 1-3 unit size - 1, bits 4-7 word size - 1
    PixelChannel channels[4];

    // An uncompressed layout of the given word size (bytes) from up to four
    // (bits, kind) entries listed from the top of the word.
    static PixelFormat Uncompressed(uint8_t wordSize, PixelChannel c0, PixelChannel c1 = {0, 0},
                                    PixelChannel c2 = {0, 0}, PixelChannel c3 = {0, 0});

    uint32_t GetBitsPerPixel() const;
    uint32_t GetBytesPerPixel() const { return GetBitsPerPixel() / 8; }
    uint32_t GetWordSize() const { return uint32_t(packing >> 4) + 1; }
    uint32_t GetUnitSize() const { return uint32_t((packing >> 1) & 7) + 1; }
    // Bytes 2-3 read as a little-endian u16, as ReverseWordUnits takes them.
    uint16_t GetPackingWord() const { return uint16_t(reserved | (packing << 8)); }
    bool HasChannel(uint8_t kind) const;
    bool IsCompressed() const { return family != PixelFamilyUncompressed; }

    // The byte size of one w x h level in this layout; 0 when the layout's
    // size cannot be known (unknown family or variant, channels that do not
    // fill whole bytes in an uncompressed layout).
    uint64_t GetLevelByteSize(uint32_t width, uint32_t height) const;

    // The total order used to sort and search GPU formats: negative, zero or
    // positive like memcmp. Entries of width 0 compare equal whatever their kind.
    static int Compare(const PixelFormat& a, const PixelFormat& b);

    friend bool operator==(const PixelFormat& a, const PixelFormat& b) { return Compare(a, b) == 0; }
};

static_assert(sizeof(PixelFormat) == 12, "PixelFormat is a 12-byte on-disk record");

// The built-in compressed formats; the channel entries name the decoded channels.
extern const PixelFormat DXT1;
extern const PixelFormat DXT3;
extern const PixelFormat DXT5;
extern const PixelFormat PVRTC_RGB_2;
extern const PixelFormat PVRTC_RGBA_2;
extern const PixelFormat PVRTC_RGB_4;
extern const PixelFormat PVRTC_RGBA_4;
extern const PixelFormat ETC1_RGB;
extern const PixelFormat ATC_RGB;
extern const PixelFormat ATC_RGBA_EXPLICIT;
extern const PixelFormat ATC_RGBA_INTERPOLATED;

// Common uncompressed layouts, named by their memory order.
extern const PixelFormat PixelFormatRGBA8;   // bytes R, G, B, A: A8 B8 G8 R8, word 4
extern const PixelFormat PixelFormatBGRA8;   // bytes B, G, R, A: A8 R8 G8 B8, word 4
extern const PixelFormat PixelFormatRGB8;    // bytes R, G, B: R8 G8 B8, word 1
extern const PixelFormat PixelFormatRGB565;  // R5 G6 B5, word 2
extern const PixelFormat PixelFormatRGBA4444; // R4 G4 B4 A4, word 2
extern const PixelFormat PixelFormatRGBA5551; // R5 G5 B5 A1, word 2
extern const PixelFormat PixelFormatA8;      // A8, word 1
extern const PixelFormat PixelFormatLA8;     // bytes L, A: A8 L8, word 2

// The number of bit positions from the lowest to the highest set bit of a
// channel mask: the channel's width.
inline uint8_t MaskWidth(uint32_t mask)
{
    return mask == 0 ? 0 : uint8_t(32 - __builtin_clz(mask) - __builtin_ctz(mask));
}

} // namespace Pelvane
