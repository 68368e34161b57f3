/*
 * Reads a DDS picture from memory into a DdsImage that holds its own copy of the pixels.
 * ReadDdsImage checks the header, works out the pixel format from a four-character code or from
 * channel masks, then copies level after level for as long as the data lasts. Each level has one
 * buffer with its faces back to back, which GetLevel indexes. Data cut short gives a smaller image
 * instead of a failure, provided at least one whole face was read.
 */
#include "Picture/Formats/DdsReader.h"

#include "Core/Log.h"
#include "Core/Memory/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Pelvane
{

namespace
{

// The first character lands in the lowest byte, matching LoadLE32 on the file's bytes: "DXT1" is
// 0x31545844. The casts keep a negative char from spreading its sign into the other bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

struct MaskEntry
{
    uint32_t mask;
    uint8_t kind;
};

// Channel entries from bit masks: largest mask first, equal masks in the
// order given, the first four kept.
PixelFormat FormatFromMasks(MaskEntry (&entries)[5])
{
    // For masks that do not overlap, larger means higher in the pixel, so the channels end up
    // ordered from the top bits down and empty masks go last.
    std::stable_sort(std::begin(entries), std::end(entries),
                     [](const MaskEntry& a, const MaskEntry& b) { return a.mask > b.mask; });
    PixelFormat format{};
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t width = MaskWidth(entries[i].mask);
        format.channels[i] = {width, width == 0 ? uint8_t(ChannelNone) : entries[i].kind};
        bits += width;
    }
    // Masks F800, 07E0 and 001F give widths 5, 6 and 5, so 16 bits, a word size of 2 and a packing
    // of 1 << 4. With no bits at all the size stays 0 instead of wrapping below it.
    const uint32_t wordSize = bits / 8;
    format.packing = uint8_t(((wordSize == 0 ? 0 : wordSize - 1) & 15) << 4);
    return format;
}

} // namespace

// An index out of range gives null and a size of 0. The pointer refers to the image's own buffer
// and is valid as long as the image is.
const uint8_t* DdsImage::GetLevel(uint32_t face, uint32_t level, uint32_t& size)
{
    size = 0;
    if (face >= faces || level >= levels || level >= buffers.size())
        return nullptr;
    size = levelSizes[level];
    return buffers[level].get() + size_t(face) * levelSizes[level];
}

ImageData* ReadDdsImage(const uint8_t* bytes, uint32_t size)
{
    // The size test comes before the magic is loaded and covers the fixed header offsets read
    // further down.
    if (bytes == nullptr || size < DdsHeaderSize || LoadLE32(bytes) != DdsMagic)
        return nullptr;

    PixelFormat format{};
    uint32_t code = 0;
    const uint32_t pixelFlags = LoadLE32(bytes + 80);
    const uint32_t bitCount = LoadLE32(bytes + 88);
    if ((pixelFlags & 0x4) != 0)
    {
        code = LoadLE32(bytes + 84);
        if (code == FourCC('D', 'X', 'T', '1'))
            format = DXT1;
        else if (code == FourCC('D', 'X', 'T', '2') || code == FourCC('D', 'X', 'T', '3'))
            format = DXT3;
        else if (code == FourCC('D', 'X', 'T', '4') || code == FourCC('D', 'X', 'T', '5'))
            format = DXT5;
        else
            return nullptr;
    }
    else
    {
        if (bitCount == 0 || bitCount > 32 || bitCount % 8 != 0)
        {
            PELVANE_LOG_ERROR("DDS: %u bits per pixel is not a layout the engine reads", bitCount);
            return nullptr;
        }
        const uint32_t r = LoadLE32(bytes + 92);
        const uint32_t g = LoadLE32(bytes + 96);
        const uint32_t b = LoadLE32(bytes + 100);
        const uint32_t a = LoadLE32(bytes + 104);
        // 32 bits need their own case because shifting a 32-bit value by 32 is undefined; 24 bits
        // give 0xFFFFFF.
        const uint32_t word = bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
        // The fifth entry collects the bits no channel claims. In a 32-bit pixel with three 8-bit
        // colours and no alpha it is an 8-bit filler, without which the widths would add up to 24.
        MaskEntry entries[5] = {{r, ChannelRed},
                                {g, ChannelGreen},
                                {b, ChannelBlue},
                                {a, ChannelAlpha},
                                {word & ~(r | g | b | a), ChannelNone}};
        format = FormatFromMasks(entries);
        // Masks that overlap or leave the pixel word do not describe it.
        if (format.GetBitsPerPixel() != bitCount || ((r | g | b | a) & ~word) != 0)
        {
            PELVANE_LOG_ERROR("DDS: channel masks do not fill the %u-bit pixel", bitCount);
            return nullptr;
        }
    }

    auto image = std::make_unique<DdsImage>();
    image->format = format;
    const uint32_t caps2 = LoadLE32(bytes + 112);
    image->textureType = (caps2 & 0x200) != 0 ? ImageTextureCube : ((caps2 >> 21) & 1);
    const uint32_t width = LoadLE32(bytes + 16);
    const uint32_t height = LoadLE32(bytes + 12);
    // Tested at full width, before the casts to 16 bits could turn a huge side into a small one.
    if (width > MaxPictureSide || height > MaxPictureSide)
    {
        PELVANE_LOG_ERROR("DDS: %u x %u is larger than any texture (%u)", width, height, MaxPictureSide);
        return nullptr;
    }
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    const uint32_t depth = LoadLE32(bytes + 24);
    const uint32_t mipCount = LoadLE32(bytes + 28);
    image->faces = uint16_t(depth <= 1 ? 1 : std::min<uint32_t>(depth, 0xFFFF));
    image->levels = uint16_t(mipCount <= 1 ? 1 : std::min<uint32_t>(mipCount, 32));
    image->apparentWidth = image->width;
    image->apparentHeight = image->height;
    if (image->width == 0 || image->height == 0)
    {
        PELVANE_LOG_ERROR("DDS: empty picture");
        return nullptr;
    }

    // Sizes come from the format alone; the header's pitch and linear size
    // are not trusted.
    const uint8_t* cursor = bytes + DdsHeaderSize;
    uint64_t left = size - DdsHeaderSize;
    uint32_t completed = 0;
    for (uint32_t level = 0; level < image->levels; ++level)
    {
        const uint64_t levelSize = format.GetLevelByteSize(image->GetLevelWidth(level), image->GetLevelHeight(level));
        // A level's size is stored in 32 bits, so a larger one ends the reading, and the levels
        // already copied are kept.
        if (levelSize == 0 || levelSize > 0xFFFFFFFFu)
            break;
        // Only faces the file holds are kept.
        const uint64_t wholeFaces = std::min<uint64_t>(image->faces, left / levelSize);
        if (wholeFaces == 0)
            break;
        // A failed allocation yields null instead of throwing, so it ends the loop like missing
        // data does.
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[wholeFaces * levelSize]);
        if (!buffer)
            break;
        std::memcpy(buffer.get(), cursor, size_t(wholeFaces * levelSize));
        cursor += wholeFaces * levelSize;
        left -= wholeFaces * levelSize;
        image->buffers.push_back(std::move(buffer));
        image->levelSizes.push_back(uint32_t(levelSize));
        ++completed;
        if (wholeFaces < image->faces)
        {
            // Cut short at a later face: keep the faces every kept level has.
            image->faces = uint16_t(wholeFaces);
            break;
        }
    }
    if (completed == 0)
    {
        PELVANE_LOG_ERROR("DDS: no whole level in %u bytes", size);
        return nullptr;
    }
    // The header may promise more levels than were read; the count must match the buffers.
    image->levels = uint16_t(completed);
    // Ownership passes to the caller here; on the earlier failure returns the unique_ptr frees the
    // image.
    return image.release();
}

} // namespace Pelvane
