/*
 * Converts the first level of each face of an image into an uncompressed target format. S3TC and
 * ETC data is first decoded to a plain layout; little-endian words are then reversed so that the
 * first channel's bits come first, and ConvertPixels reads each pixel as a bit stream, matches
 * channels by kind and writes the target's stream. Targets with multi-byte words are reversed back
 * at the end. The result owns one block with the faces one after another, and a table through
 * which GetLevel finds them.
 */
#include "Picture/Pixels/PixelFormatConverter.h"

#include "Core/Log.h"
#include "Picture/Formats/BlockDecoders.h"

#include <cstring>
#include <new>

namespace Pelvane
{

namespace
{

// Covers the kinds ChannelNone to ChannelLuminance, so that a kind can index the value array
// directly.
constexpr int kKinds = 6;

// Reads and writes bit fields most significant bit first across a byte run.
struct BitCursor
{
    uint64_t position = 0;

    uint64_t Read(const uint8_t* bytes, uint32_t bits)
    {
        uint64_t value = 0;
        while (bits > 0)
        {
            // Takes at most the rest of the current byte per turn. A 6-bit field at position 5 is
            // read as the low 3 bits of the first byte, then the top 3 bits of the next.
            const uint32_t offset = uint32_t(position & 7);
            const uint32_t take = bits < 8 - offset ? bits : 8 - offset;
            const uint32_t byte = bytes[position >> 3];
            value = (value << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
            position += take;
            bits -= take;
        }
        return value;
    }

    // Writes the low `bits` bits of value (bits above 64 are written as 0).
    void Write(uint8_t* bytes, uint32_t bits, uint64_t value)
    {
        while (bits > 0)
        {
            const uint32_t offset = uint32_t(position & 7);
            const uint32_t take = bits < 8 - offset ? bits : 8 - offset;
            const uint32_t shift = bits - take;
            const uint32_t part = shift >= 64 ? 0 : uint32_t(value >> shift) & ((1u << take) - 1);
            const uint32_t place = 8 - offset - take;
            uint8_t& byte = bytes[position >> 3];
            // Clears just the field's own bits before setting them, so neighbouring channels in
            // the same byte survive.
            byte = uint8_t((byte & ~(((1u << take) - 1) << place)) | (part << place));
            position += take;
            bits -= take;
        }
    }
};

struct Channel
{
    uint64_t value;
    uint32_t width;
};

uint64_t LeftAligned(const Channel& c)
{
    // Width 0 is handled apart because shifting a 64-bit value by 64 is undefined.
    return c.width == 0 ? 0 : (c.width >= 64 ? c.value : c.value << (64 - c.width));
}

// Changes a channel's width. Narrowing drops the low bits, so 8-bit 255 becomes 5-bit 31. Widening
// shifts up and fills the new bits with ones, so 5-bit 31 becomes 255 and 1 becomes 15, while zero
// stays zero. A channel of width 0 has value 0 and therefore gives 0.
uint64_t Rescale(const Channel& c, uint32_t bits)
{
    if (c.width >= bits)
    {
        const uint32_t shift = c.width - bits;
        return shift >= 64 ? 0 : c.value >> shift;
    }
    if (c.value == 0)
        return 0;
    const uint32_t grow = bits - c.width;
    const uint64_t ones = grow >= 64 ? ~0ull : (1ull << grow) - 1;
    return (grow >= 64 ? 0 : c.value << grow) | ones;
}

// Returns one bit per colour kind present, bit number equal to the kind. Alpha is left out, so it
// does not affect the luminance decisions.
uint32_t ColourKinds(const PixelFormat& format)
{
    uint32_t mask = 0;
    for (uint8_t kind = ChannelRed; kind <= ChannelLuminance; ++kind)
    {
        if (format.HasChannel(kind))
            mask |= 1u << kind;
    }
    return mask;
}

// BitCursor gathers a channel in 64 bits; a wider one would lose its top bits.
bool ChannelsFit(const PixelFormat& format)
{
    for (const PixelChannel& channel : format.channels)
    {
        if (channel.bits > 64)
            return false;
    }
    return true;
}

// Re-packs count pixels from one byte-ordered layout into another.
void ConvertPixels(const uint8_t* in, const PixelFormat& from, uint8_t* out, const PixelFormat& to, uint64_t count)
{
    const uint32_t present = ColourKinds(from);
    const uint32_t missing = ColourKinds(to) & ~present;
    const uint32_t rgb = (1u << ChannelRed) | (1u << ChannelGreen) | (1u << ChannelBlue);
    const uint32_t lum = 1u << ChannelLuminance;
    // Luminance is derived just when the source's colours are exactly red, green and blue. The
    // reverse applies when luminance is the source's sole colour and the target lacks nothing but
    // some of red, green and blue.
    const bool deriveLuminance = present == rgb && missing == lum;
    const bool spreadLuminance = present == lum && missing != 0 && (missing & ~rgb) == 0;

    BitCursor reader;
    BitCursor writer;
    std::memset(out, 0, size_t((count * to.GetBitsPerPixel() + 7) / 8));
    for (uint64_t i = 0; i < count; ++i)
    {
        Channel values[kKinds] = {};
        // A source without alpha yields opaque pixels: 32 one-bits rescale to all ones at any
        // width. Other absent kinds start at zero width and come out as 0.
        values[ChannelAlpha] = {0xFFFFFFFFu, 32};
        for (const PixelChannel& channel : from.channels)
        {
            if (channel.bits == 0)
                continue;
            const uint32_t kind = channel.kind & 0x7F;
            // Read before the kind is checked, because unknown or unused channels must still move
            // the cursor past their bits.
            const uint64_t value = reader.Read(in, channel.bits);
            if (kind < kKinds)
                values[kind] = {value, channel.bits};
        }
        if (deriveLuminance)
        {
            // Aligning to the top of 64 bits makes channels of different widths comparable, and
            // dividing before adding keeps the sum from overflowing. For 8-bit white each third
            // has the top byte 0x55, and the sum has 0xFF.
            values[ChannelLuminance] = {LeftAligned(values[ChannelRed]) / 3 + LeftAligned(values[ChannelGreen]) / 3 +
                                            LeftAligned(values[ChannelBlue]) / 3,
                                        64};
        }
        else if (spreadLuminance)
        {
            for (uint8_t kind = ChannelRed; kind <= ChannelBlue; ++kind)
            {
                if ((missing & (1u << kind)) != 0)
                    values[kind] = values[ChannelLuminance];
            }
        }
        for (const PixelChannel& channel : to.channels)
        {
            if (channel.bits == 0)
                continue;
            const uint32_t kind = channel.kind & 0x7F;
            const Channel source = kind < kKinds ? values[kind] : Channel{0, 0};
            writer.Write(out, channel.bits, Rescale(source, channel.bits));
        }
    }
}

} // namespace

const uint8_t* ConvertedImage::GetLevel(uint32_t face, uint32_t level, uint32_t& size)
{
    size = 0;
    const size_t index = size_t(face) * levels + level;
    if (face >= faces || level >= levels || index >= table.size())
        return nullptr;
    size = table[index].size;
    return table[index].data;
}

// Reverses the order of the units in each word and leaves the bytes inside a unit alone. Packing
// 0x3000 means 4 units of 1 byte, so R, G, B, A becomes A, B, G, R. Applying it twice restores the
// input, which is why it serves both before and after ConvertPixels.
void ReverseWordUnits(uint8_t* destination, const uint8_t* source, uint64_t count, uint16_t packing)
{
    const uint32_t wordSize = uint32_t(packing >> 12) + 1;
    const uint32_t unitSize = uint32_t((packing >> 9) & 7) + 1;
    const uint64_t group = uint64_t(wordSize) * unitSize;
    uint64_t done = 0;
    if (wordSize > 1)
    {
        // Room for the largest word, 16 units of 8 bytes. Gathering a word here first lets source
        // and destination be the same buffer.
        uint8_t scratch[16 * 8];
        for (; done + group <= count; done += group)
        {
            for (uint32_t u = 0; u < wordSize; ++u)
            {
                std::memcpy(scratch + size_t(wordSize - 1 - u) * unitSize, source + done + size_t(u) * unitSize,
                            unitSize);
            }
            std::memcpy(destination + done, scratch, size_t(group));
        }
    }
    // Bytes that do not fill a word keep their order; with word size 1 that is the whole run.
    if (destination != source && done < count)
    {
        std::memmove(destination + done, source + done, size_t(count - done));
    }
}

// Names the layout the block decoders' output is stored in, so it must change together with the
// decoding in ConvertPixelFormat. For other families it returns false and leaves decoded
// untouched.
bool GetDecodedFormat(const PixelFormat& compressed, PixelFormat& decoded)
{
    if (compressed.family == PixelFamilyS3tc)
    {
        // Alpha is always written: DXT1's three-colour blocks hold a
        // transparent black.
        decoded = PixelFormatBGRA8;
        return true;
    }
    if (compressed.family == PixelFamilyEtc)
    {
        decoded = PixelFormatRGB8;
        return true;
    }
    return false;
}

// Returns a new image that the caller must delete, or null when no conversion is needed, possible
// or completed. The source image is not modified, and its polygon is not copied to the result.
ImageData* ConvertPixelFormat(ImageData& image, const PixelFormat& target)
{
    const uint32_t sourceBits = image.format.GetBitsPerPixel();
    // These cases return null without a log entry, including a target equal to the present format.
    if (target == image.format || target.family != PixelFamilyUncompressed ||
        (image.format.family != PixelFamilyUncompressed && image.format.family != PixelFamilyS3tc &&
         image.format.family != PixelFamilyEtc) ||
        sourceBits == 0 || sourceBits % 8 != 0)
    {
        return nullptr;
    }
    const uint32_t targetBits = target.GetBitsPerPixel();
    if (targetBits == 0 || targetBits % 8 != 0 || !ChannelsFit(target) || !ChannelsFit(image.format))
    {
        PELVANE_LOG_ERROR("ConvertPixelFormat: target pixels of %u bits are not whole bytes", targetBits);
        return nullptr;
    }

    const uint64_t pixels = uint64_t(image.width) * image.height;
    const uint64_t faceBytes = pixels * (targetBits / 8);
    if (faceBytes * image.faces > 0xFFFFFFFFu)
    {
        PELVANE_LOG_ERROR("ConvertPixelFormat: %llu bytes is too large", (unsigned long long)(faceBytes * image.faces));
        return nullptr;
    }
    auto result = std::make_unique<ConvertedImage>();
    result->CopyHeader(image);
    result->format = target;
    // With a single level, the index computed in GetLevel is simply the face number, which is how
    // the table is filled below.
    result->levels = 1;
    // The trailing parentheses zero the block, so pixels that a short source level does not reach
    // are 0.
    result->block.reset(new (std::nothrow) uint8_t[faceBytes * image.faces]());
    if (!result->block)
        return nullptr;
    result->table.resize(image.faces);

    std::unique_ptr<uint8_t[]> decoded;
    std::unique_ptr<uint8_t[]> reversed;
    std::unique_ptr<uint8_t[]> packed;
    for (uint32_t face = 0; face < image.faces; ++face)
    {
        uint32_t size = 0;
        const uint8_t* data = image.GetLevel(face, 0, size);
        if (data == nullptr)
            return nullptr;
        PixelFormat dataFormat = image.format;
        uint64_t dataSize = size;
        if (image.format.family != PixelFamilyUncompressed)
        {
            GetDecodedFormat(image.format, dataFormat);
            dataSize = pixels * dataFormat.GetBytesPerPixel();
            decoded.reset(new (std::nothrow) uint8_t[dataSize]);
            if (!decoded)
                return nullptr;
            bool ok;
            if (image.format.family == PixelFamilyS3tc)
            {
                // The words are built in host order; the layout is little-endian.
                std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[pixels]);
                ok = words && DecodeDxtImage(data, size, image.width, image.height, image.format.variant, words.get());
                for (uint64_t i = 0; ok && i < pixels; ++i)
                {
                    const uint32_t w = words[i];
                    uint8_t* p = decoded.get() + i * 4;
                    p[0] = uint8_t(w);
                    p[1] = uint8_t(w >> 8);
                    p[2] = uint8_t(w >> 16);
                    p[3] = uint8_t(w >> 24);
                }
            }
            else
            {
                ok = DecodeEtc1Image(data, size, image.width, image.height, decoded.get());
            }
            if (!ok)
            {
                PELVANE_LOG_ERROR("ConvertPixelFormat: face %u holds too few blocks (%u bytes)", face, size);
                return nullptr;
            }
            data = decoded.get();
        }
        // The count comes from the bytes supplied, not from the sides; an incomplete last pixel is
        // dropped by the division.
        const uint64_t count = dataSize / dataFormat.GetBytesPerPixel();
        // More pixels than the sides allow would run into the next face or past the end of the
        // block.
        if (count * (targetBits / 8) > faceBytes)
        {
            PELVANE_LOG_ERROR("ConvertPixelFormat: face %u holds more pixels than its sides", face);
            return nullptr;
        }
        // Channels are listed from the top of the word, but memory holds its low byte first. Pure
        // red in RGB565 is stored as 00 F8; reversed to F8 00, it reads as red 31, green 0, blue
        // 0.
        if (dataFormat.GetWordSize() > 1)
        {
            reversed.reset(new (std::nothrow) uint8_t[dataSize]);
            if (!reversed)
                return nullptr;
            ReverseWordUnits(reversed.get(), data, dataSize, dataFormat.GetPackingWord());
            data = reversed.get();
        }
        uint8_t* out = result->block.get() + faceBytes * face;
        const uint64_t outSize = count * (targetBits / 8);
        ConvertPixels(data, dataFormat, out, target, count);
        // Continuing to BGRA8, the stream is written as FF FF 00 00 (A, R, G, B) and reversed in
        // place to 00 00 FF FF.
        if (target.GetWordSize() > 1)
            ReverseWordUnits(out, out, outSize, target.GetPackingWord());
        // Records the full face size even if fewer pixels were converted.
        result->table[face] = {out, uint32_t(faceBytes)};
    }
    return result.release();
}

} // namespace Pelvane
