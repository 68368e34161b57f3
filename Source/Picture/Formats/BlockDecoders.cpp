/*
 * Unpacks compressed 4 x 4 pixel blocks in software. The two image functions check that the block
 * data is long enough, then walk it left to right and top to bottom, passing each block to the
 * decoder of its format. The S3TC decoders share one colour routine and fill a 16-pixel buffer
 * that DecodeDxtImage clips into the picture, while the ETC1 decoder clips and writes directly.
 * Blocks do not depend on each other and no state is kept between calls.
 */
#include "Picture/Formats/BlockDecoders.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

// Channels of 0 to 255 held in 32 bits, so that sums such as 2 * a + b do not overflow during
// interpolation.
struct Rgb
{
    uint32_t r, g, b;
};

Rgb Expand565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 31;
    const uint32_t g = (c >> 5) & 63;
    const uint32_t b = c & 31;
    // Copying the top bits into the low ones makes the range reach both ends: 31 becomes 248 | 7 =
    // 255, 0 stays 0, and 16 becomes 128 | 4 = 132.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint32_t Pack(const Rgb& c, uint32_t alpha)
{
    return c.b | (c.g << 8) | (c.r << 16) | (alpha << 24);
}

uint8_t Clamp255(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// The colour half of an S3TC block. DXT1 alone has the three-colour mode
// (c0 <= c1: a midpoint and a transparent black); the colour blocks of DXT3
// and DXT5 always interpolate four colours, as GPUs decode them.
void DecodeColourBlock(const uint8_t* block, uint32_t* out, uint32_t opaqueAlpha, bool threeColourMode)
{
    const uint32_t c0 = uint32_t(block[0] | (block[1] << 8));
    const uint32_t c1 = uint32_t(block[2] | (block[3] << 8));
    // The last byte is widened before its shift, since a value of 128 or more shifted by 24 would
    // not fit a signed int.
    const uint32_t indices = uint32_t(block[4]) | (block[5] << 8) | (block[6] << 16) | (uint32_t(block[7]) << 24);
    const Rgb a = Expand565(c0);
    const Rgb b = Expand565(c1);
    uint32_t colours[4];
    colours[0] = Pack(a, opaqueAlpha);
    colours[1] = Pack(b, opaqueAlpha);
    // The mode depends on the raw 16-bit values, not on the expanded colours, so the order in
    // which a block stores its two colours matters.
    if (c0 > c1 || !threeColourMode)
    {
        // Thirds between the ends: with red 255 in a and 0 in b, entry 2 gets 170 and entry 3 gets
        // 85.
        colours[2] = Pack({(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3}, opaqueAlpha);
        colours[3] = Pack({(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3}, opaqueAlpha);
    }
    else
    {
        colours[2] = Pack({(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}, opaqueAlpha);
        // Zero in the alpha byte too, whatever opaqueAlpha is.
        colours[3] = 0;
    }
    for (uint32_t i = 0; i < 16; ++i)
    {
        // Two bits per pixel from the lowest bit up, row by row: pixel 5, the second of the second
        // row, uses bits 10 and 11.
        out[i] = colours[(indices >> (2 * i)) & 3];
    }
}

} // namespace

void DecodeDxtBlock(const uint8_t* block, uint32_t* out, uint32_t opaqueAlpha)
{
    DecodeColourBlock(block, out, opaqueAlpha, true);
}

void DecodeDxt3Block(const uint8_t* block, uint32_t* out)
{
    // The colours sit in the second 8 bytes. Their alpha is passed as 0 because the loop below
    // replaces it.
    DecodeColourBlock(block + 8, out, 0, false);
    for (uint32_t i = 0; i < 16; ++i)
    {
        // Four bits per pixel, low half of each byte first: pixel 3 takes the high half of byte 1.
        // A value of 9 widens to 0x99, or 153.
        const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
        out[i] = (out[i] & 0x00FFFFFF) | (((a << 4) | a) << 24);
    }
}

void DecodeDxt5Block(const uint8_t* block, uint32_t* out)
{
    DecodeColourBlock(block + 8, out, 0, false);
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1)
    {
        // Six steps between the ends: for 200 and 60, entry 2 is (6 * 200 + 60) / 7 = 180 and
        // entry 7 is (200 + 6 * 60) / 7 = 80.
        for (uint32_t k = 2; k < 8; ++k)
            alphas[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    }
    else
    {
        // Four steps, leaving two entries for fully clear and fully opaque: for 50 and 100, entry
        // 2 is 60 and entry 5 is 90.
        for (uint32_t k = 2; k < 6; ++k)
            alphas[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t bits = 0;
    // Gathers bytes 2 to 7 with byte 2 lowest. One 48-bit value is needed because 3-bit indices
    // cross byte borders: pixel 2 uses bits 6 to 8.
    for (int i = 7; i >= 2; --i)
    {
        bits = (bits << 8) | block[i];
    }
    for (uint32_t i = 0; i < 16; ++i)
    {
        const uint32_t index = uint32_t(bits >> (3 * i)) & 7;
        out[i] = (out[i] & 0x00FFFFFF) | (alphas[index] << 24);
    }
}

bool DecodeDxtImage(const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height, uint32_t variant,
                    uint32_t* out)
{
    if (variant < 1 || variant > 5)
    {
        return false;
    }
    // A side of 0 counts as 1, so out needs room for at least one pixel.
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    const uint32_t blockSize = variant == 1 ? 8 : 16;
    const uint32_t blocksWide = (width + 3) / 4;
    const uint32_t blocksHigh = (height + 3) / 4;
    // Computed in 64 bits and checked before anything is written, so a false answer leaves out
    // untouched. A 5 x 5 DXT1 picture takes 2 x 2 blocks, 32 bytes.
    if (uint64_t(blocksWide) * blocksHigh * blockSize > blockBytes)
    {
        return false;
    }
    uint32_t pixels[16];
    for (uint32_t by = 0; by < blocksHigh; ++by)
    {
        for (uint32_t bx = 0; bx < blocksWide; ++bx)
        {
            if (variant == 1)
                DecodeDxtBlock(blocks, pixels);
            else if (variant <= 3)
                DecodeDxt3Block(blocks, pixels);
            else
                DecodeDxt5Block(blocks, pixels);
            // Edge blocks are stored whole, so the cursor moves a full block even when part of it
            // is clipped.
            blocks += blockSize;
            for (uint32_t j = 0; j < 4; ++j)
            {
                const uint32_t y = by * 4 + j;
                if (y >= height)
                    break;
                for (uint32_t i = 0; i < 4; ++i)
                {
                    const uint32_t x = bx * 4 + i;
                    if (x < width)
                        out[size_t(y) * width + x] = pixels[j * 4 + i];
                }
            }
        }
    }
    return true;
}

void DecodeEtc1Block(uint32_t high, uint32_t low, uint8_t* out, uint32_t stride, uint32_t x, uint32_t y,
                     uint32_t width, uint32_t height)
{
    static const int kModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                                         {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    int base[2][3];
    if ((high & 2) != 0)
    {
        // Differential mode: 5-bit bases with 3-bit signed deltas.
        for (int c = 0; c < 3; ++c)
        {
            const int shift = 27 - 8 * c;
            const int b5 = int((high >> shift) & 31);
            int delta = int((high >> (shift - 3)) & 7);
            // The three bits are two's complement: 7 means -1 and 4 means -4.
            if (delta >= 4)
                delta -= 8;
            // The sum is kept to 5 bits, so it wraps: 30 + 3 gives 1.
            const int b5b = (b5 + delta) & 31;
            base[0][c] = (b5 << 3) | (b5 >> 2);
            base[1][c] = (b5b << 3) | (b5b >> 2);
        }
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            // Each colour byte holds both bases, the first in its high half; 0xA widens to 0xAA.
            const int shift = 28 - 8 * c;
            const int a4 = int((high >> shift) & 15);
            const int b4 = int((high >> (shift - 4)) & 15);
            base[0][c] = (a4 << 4) | a4;
            base[1][c] = (b4 << 4) | b4;
        }
    }
    const uint32_t tables[2] = {(high >> 5) & 7, (high >> 2) & 7};
    const bool flip = (high & 1) != 0;
    for (uint32_t px = 0; px < 4; ++px)
    {
        for (uint32_t py = 0; py < 4; ++py)
        {
            if (x + px >= width || y + py >= height)
                continue;
            // The flip bit splits the block into top and bottom halves instead of left and right
            // ones, each with its own base colour and modifier row.
            const uint32_t sub = flip ? (py >= 2 ? 1 : 0) : (px >= 2 ? 1 : 0);
            // Pixels are numbered down the columns, unlike S3TC: px 1, py 2 is number 6, with its
            // sign in bit 22 and its magnitude choice in bit 6.
            const uint32_t bit = px * 4 + py;
            const uint32_t msb = (low >> (16 + bit)) & 1;
            const uint32_t lsb = (low >> bit) & 1;
            const int magnitude = kModifiers[tables[sub]][lsb];
            const int modifier = msb != 0 ? -magnitude : magnitude;
            uint8_t* pixel = out + size_t(y + py) * stride + size_t(x + px) * 3;
            // Base plus modifier can leave the byte range: 250 + 17 is held at 255 instead of
            // wrapping to 11.
            for (int c = 0; c < 3; ++c)
                pixel[c] = Clamp255(base[sub][c] + modifier);
        }
    }
}

bool DecodeEtc1Image(const uint8_t* blocks, uint64_t blockBytes, uint32_t width, uint32_t height, uint8_t* out)
{
    width = std::max<uint32_t>(width, 1);
    height = std::max<uint32_t>(height, 1);
    const uint32_t blocksWide = (width + 3) / 4;
    const uint32_t blocksHigh = (height + 3) / 4;
    if (uint64_t(blocksWide) * blocksHigh * 8 > blockBytes)
    {
        return false;
    }
    for (uint32_t by = 0; by < blocksHigh; ++by)
    {
        for (uint32_t bx = 0; bx < blocksWide; ++bx)
        {
            // The words are assembled high byte first, the order in which DecodeEtc1Block expects
            // its bit fields.
            const uint32_t high = (uint32_t(blocks[0]) << 24) | (blocks[1] << 16) | (blocks[2] << 8) | blocks[3];
            const uint32_t low = (uint32_t(blocks[4]) << 24) | (blocks[5] << 16) | (blocks[6] << 8) | blocks[7];
            blocks += 8;
            DecodeEtc1Block(high, low, out, width * 3, bx * 4, by * 4, width, height);
        }
    }
    return true;
}

} // namespace Pelvane
