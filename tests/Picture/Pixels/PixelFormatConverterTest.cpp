/*
 * Checks the block decoders for DXT and ETC1, the general pixel format converter built around
 * them, and the routine that reverses units within words. Decoder tests use single blocks whose
 * colours can be worked out by hand; DXT output is one 32-bit value per pixel with alpha on top,
 * then red, green and blue, while ETC1 output is three bytes per pixel. Converter tests wrap bytes
 * in a borrowed image, convert them and compare the first level, with null as the answer when no
 * conversion is made.
 */
#include "Picture/Formats/BlockDecoders.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Pixels/PixelFormatConverter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace Pelvane;

namespace
{

std::unique_ptr<ImageData> Convert(const PixelFormat& from, const std::vector<uint8_t>& bytes, uint16_t width,
                                   uint16_t height, const PixelFormat& to)
{
    // The source image borrows the caller's bytes, which therefore have to live until the
    // conversion returns; the result is owned by the returned pointer.
    RawImage image;
    image.format = from;
    image.width = width;
    image.height = height;
    image.data = bytes.data();
    image.dataSize = uint32_t(bytes.size());
    return std::unique_ptr<ImageData>(ConvertPixelFormat(image, to));
}

std::vector<uint8_t> Level0(ImageData& image)
{
    // Copying the level lets the bytes outlive the image. The image must not be null, so callers
    // assert that first.
    uint32_t size = 0;
    const uint8_t* data = image.GetLevel(0, 0, size);
    return std::vector<uint8_t>(data, data + size);
}

} // namespace

TEST(DxtDecodeTest, ColourBlocksFollowStandardS3tc)
{
    uint32_t out[16];
    // c0 = pure red 0xF800, c1 = pure blue 0x001F: c0 > c1, four colours;
    // indices 0, 1, 2, 3 on the first row.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    // Indices are two bits each, lowest bits first: 0xE4 is binary 11 10 01 00, so pixels 0 to 3
    // take 0, 1, 2 and 3. The next index byte is 0, which gives pixel 4 the first colour again.
    DecodeDxtBlock(four, out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFFAA0055u); // 2/3 red, 1/3 blue
    EXPECT_EQ(out[3], 0xFF5500AAu);
    EXPECT_EQ(out[4], 0xFFFF0000u);

    // c0 == c1 is three-colour mode: index 3 is transparent black.
    const uint8_t equal[8] = {0x10, 0x84, 0x10, 0x84, 0xE4, 0, 0, 0};
    DecodeDxtBlock(equal, out);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0], out[2]);
    // 0x8410 holds red 16, green 32 and blue 16. Five bits widen to (16 << 3) | (16 >> 2) = 132 =
    // 0x84, six bits to (32 << 2) | (32 >> 4) = 130 = 0x82.
    EXPECT_EQ(out[0], 0xFF848284u); // 5- and 6-bit channels widened by bit replication
    EXPECT_EQ(out[3], 0u);

    // c0 < c1: three colours, the third halfway.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    DecodeDxtBlock(three, out);
    // Halfway between 0 and 255 is rounded down to 127 = 0x7F.
    EXPECT_EQ(out[2], 0xFF7F007Fu);
    EXPECT_EQ(out[3], 0u);
}

TEST(DxtDecodeTest, Dxt3AndDxt5ColourBlocksAlwaysHaveFourColours)
{
    // The colour half of every case: indices 0, 1, 2, 3 on the first row.
    // c0 < c1 (blue before red) and c0 == c1 would select the three-colour
    // mode in DXT1; the alpha formats interpolate four colours regardless.
    struct Case
    {
        const char* name;
        uint8_t colour[8];
        uint32_t rgb[4];
    };
    const Case cases[] = {
        {"c0 < c1", {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}, {0x0000FF, 0xFF0000, 0x5500AA, 0xAA0055}},
        {"c0 == c1", {0x10, 0x84, 0x10, 0x84, 0xE4, 0, 0, 0}, {0x848284, 0x848284, 0x848284, 0x848284}},
        {"c0 > c1", {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0}, {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA}},
    };
    for (const Case& c : cases)
    {
        // Alpha fills the first 8 bytes and colour the last 8. All-ones nibbles make the DXT3
        // pixels opaque, so a transparent index 3 would stand out in the comparison.
        uint8_t dxt3[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        uint8_t dxt5[16] = {255, 255}; // a0 == a1 == 255, every index 0: opaque
        std::copy(std::begin(c.colour), std::end(c.colour), dxt3 + 8);
        std::copy(std::begin(c.colour), std::end(c.colour), dxt5 + 8);
        uint32_t out3[16];
        uint32_t out5[16];
        DecodeDxt3Block(dxt3, out3);
        DecodeDxt5Block(dxt5, out5);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(out3[i], 0xFF000000u | c.rgb[i]) << "DXT3 " << c.name << " index " << i;
            EXPECT_EQ(out5[i], 0xFF000000u | c.rgb[i]) << "DXT5 " << c.name << " index " << i;
        }
    }
}

TEST(DxtDecodeTest, ExplicitAndInterpolatedAlpha)
{
    uint32_t out[16];
    uint8_t dxt3[16] = {0x10, 0xF0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    DecodeDxt3Block(dxt3, out);
    EXPECT_EQ(out[0] >> 24, 0u);
    // The low nibble belongs to the earlier pixel: byte 0x10 gives pixel 0 alpha 0 and pixel 1
    // alpha 1 * 17 = 17.
    EXPECT_EQ(out[1] >> 24, 17u); // nibble 1
    EXPECT_EQ(out[2] >> 24, 0u);
    EXPECT_EQ(out[3] >> 24, 255u); // nibble 15
    // Zero alpha leaves the colour alone; the pixel is still white.
    EXPECT_EQ(out[0] & 0xFFFFFF, 0xFFFFFFu);

    // a0 = 10 < a1 = 200: six values plus 0 and 255. Pixels 0-7 take indices 0-7.
    uint8_t dxt5[16] = {10, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint64_t indices = 0 | (1u << 3) | (2u << 6) | (3u << 9) | (4u << 12) | (5u << 15) | (6u << 18) | (7u << 21);
    // The 48 index bits follow the two alpha end points, low byte first, with pixel n at bit 3 *
    // n.
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = uint8_t(indices >> (8 * i));
    DecodeDxt5Block(dxt5, out);
    // Divisions round down; the values between the end points are 48, 86, 124 and 162.
    const uint32_t expected[8] = {10, 200, (4 * 10 + 200) / 5, (3 * 10 + 2 * 200) / 5, (2 * 10 + 3 * 200) / 5,
                                  (10 + 4 * 200) / 5, 0, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i] >> 24, expected[i]) << i;

    // With a0 > a1 all eight values are interpolated, so index 7 is no longer 255 but (200 + 60) /
    // 7 = 37, and index 2 is 1210 / 7 = 172.
    dxt5[0] = 200;
    dxt5[1] = 10;
    DecodeDxt5Block(dxt5, out);
    EXPECT_EQ(out[2] >> 24, (6u * 200 + 10) / 7);
    EXPECT_EQ(out[7] >> 24, (200u + 6 * 10) / 7);
}

TEST(DxtDecodeTest, EdgeBlocksAreClippedAndShortDataRefused)
{
    // A 5 x 2 DXT1 picture: two blocks across, one down.
    std::vector<uint8_t> blocks = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    std::vector<uint32_t> out(10, 0xDEADBEEF);
    // The second block supplies just its first column, pixel 4 of row 0 and 5 + 4 = 9 of row 1.
    // Writing the whole block would run past the 10 pixels of the output.
    ASSERT_TRUE(DecodeDxtImage(blocks.data(), blocks.size(), 5, 2, 1, out.data()));
    EXPECT_EQ(out[3], 0xFFFF0000u);
    EXPECT_EQ(out[4], 0xFF0000FFu);
    EXPECT_EQ(out[9], 0xFF0000FFu);
    EXPECT_FALSE(DecodeDxtImage(blocks.data(), 8, 5, 2, 1, out.data()));
    // One 4 x 4 DXT1 block would fit in these 16 bytes, so it is the format number 6 that is
    // refused.
    EXPECT_FALSE(DecodeDxtImage(blocks.data(), blocks.size(), 4, 4, 6, out.data()));
}

TEST(Etc1DecodeTest, IndividualAndDifferentialModes)
{
    // Individual mode, all bases 8 (0x88), table 0, every pixel index 0: +2.
    const uint8_t individual[8] = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    uint8_t out[4 * 4 * 3];
    ASSERT_TRUE(DecodeEtc1Image(individual, 8, 4, 4, out));
    // A 4-bit base widens by 17: 8 * 17 = 136, plus 2 is 138. Byte 47 is the last of 4 * 4 * 3.
    EXPECT_EQ(out[0], 138);
    EXPECT_EQ(out[47], 138);

    // Differential mode: base 16 (132), delta +1 (17 -> 140), table 0, no
    // flip: the right half takes the second colour. Every pixel index 3 (-8).
    const uint8_t differential[8] = {0x81, 0x81, 0x81, 0x02, 0xFF, 0xFF, 0xFF, 0xFF};
    // 0x81 is base 16 in the upper five bits and delta 1 in the lower three. The bases widen to
    // 132 and 140, and less 8 they give 124 and 132.
    ASSERT_TRUE(DecodeEtc1Image(differential, 8, 4, 4, out));
    EXPECT_EQ(out[0], 124);
    EXPECT_EQ(out[3 * 3], 132);
    // With the flip bit the bottom half takes the second colour.
    const uint8_t flipped[8] = {0x81, 0x81, 0x81, 0x03, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(DecodeEtc1Image(flipped, 8, 4, 4, out));
    EXPECT_EQ(out[3 * 3], 124);
    // This is the first pixel of row 3, in the bottom half; the check before it reads pixel 3 of
    // row 0, in the top half.
    EXPECT_EQ(out[3 * 4 * 3], 132);
    EXPECT_FALSE(DecodeEtc1Image(flipped, 7, 4, 4, out));
}

TEST(ConvertPixelFormatTest, ChannelsArePackedBitByBit)
{
    // The 565 word 0xF841 holds red 31, green 2 and blue 1. Green becomes 8 + 3 = 11 and blue 8 +
    // 7 = 15: the new low bits are ones here, while bit replication as in the DXT decoder would
    // give 8 for both. A zero channel stays zero. Derived luminance is the mean, (30 + 60 + 90) /
    // 3 = 60, and 4444 keeps the top nibbles F, 8, 1, 0 as the word 0xF810.
    struct Case
    {
        const char* name;
        PixelFormat from;
        std::vector<uint8_t> in;
        PixelFormat to;
        std::vector<uint8_t> out;
    } cases[] = {
        {"BGRA to RGBA", PixelFormatBGRA8, {1, 2, 3, 4}, PixelFormatRGBA8, {3, 2, 1, 4}},
        {"RGB to RGBA, alpha all ones", PixelFormatRGB8, {10, 20, 30}, PixelFormatRGBA8, {10, 20, 30, 255}},
        {"565 widened", PixelFormatRGB565, {0x41, 0xF8}, PixelFormatRGBA8, {255, 11, 15, 255}},
        {"5551 zero stays zero", PixelFormatRGBA5551, {0x00, 0x00}, PixelFormatRGBA8, {0, 0, 0, 0}},
        {"luminance spread", PixelFormatLA8, {77, 200}, PixelFormatRGBA8, {77, 77, 77, 200}},
        {"luminance derived", PixelFormatRGB8, {30, 60, 90}, PixelFormatLA8, {60, 255}},
        {"RGBA to 4444", PixelFormatRGBA8, {0xFF, 0x80, 0x10, 0x00}, PixelFormatRGBA4444, {0x10, 0xF8}},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ImageData> image = Convert(c.from, c.in, 1, 1, c.to);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(Level0(*image), c.out) << c.name;
        EXPECT_EQ(image->format, c.to) << c.name;
    }
}

TEST(ConvertPixelFormatTest, CompressedPicturesAreDecodedFirst)
{
    // A 4 x 4 DXT1 block, three-colour mode, the first pixel transparent.
    const std::vector<uint8_t> dxt1 = {0x1F, 0x00, 0x00, 0xF8, 0x03, 0, 0, 0};
    std::unique_ptr<ImageData> image = Convert(DXT1, dxt1, 4, 4, PixelFormatRGBA8);
    ASSERT_NE(image, nullptr);
    const std::vector<uint8_t> bytes = Level0(*image);
    ASSERT_EQ(bytes.size(), 64u);
    // Index byte 0x03 gives pixel 0 index 3, transparent black, and pixel 1 index 0, which is
    // blue.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255}));
    EXPECT_EQ(image->levels, 1);

    const std::vector<uint8_t> etc = {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0};
    // A 2 x 2 picture still needs a whole 8-byte block, and the converted alpha is 255 because
    // ETC1 has none.
    image = Convert(ETC1_RGB, etc, 2, 2, PixelFormatRGBA8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Level0(*image), std::vector<uint8_t>({138, 138, 138, 255, 138, 138, 138, 255, 138, 138, 138, 255,
                                                    138, 138, 138, 255}));
}

TEST(ConvertPixelFormatTest, UnsupportedConversionsGiveNull)
{
    PelvaneTest::LogCapture capture;
    const std::vector<uint8_t> bytes(64, 0);
    // Equal formats give null as well, so a caller cannot take null to mean failure without
    // comparing the formats first.
    EXPECT_EQ(Convert(PixelFormatRGBA8, bytes, 2, 2, PixelFormatRGBA8), nullptr);
    // The 64 bytes are more than enough for this picture; it is the format that has no decoder
    // here.
    EXPECT_EQ(Convert(PVRTC_RGBA_4, bytes, 4, 4, PixelFormatRGBA8), nullptr);
    EXPECT_EQ(Convert(PixelFormatRGBA8, bytes, 2, 2, DXT1), nullptr);
    PixelFormat paletted = PixelFormatRGBA8;
    paletted.family = PixelFamilyPaletted;
    EXPECT_EQ(Convert(paletted, bytes, 2, 2, PixelFormatRGBA8), nullptr);
    EXPECT_EQ(Convert(DXT5, std::vector<uint8_t>(8), 4, 4, PixelFormatRGBA8), nullptr); // too few blocks
}

TEST(ReverseWordUnitsTest, ReversesWholeWordsOnly)
{
    const uint8_t in[7] = {1, 2, 3, 4, 5, 6, 7};
    uint8_t out[7] = {};
    // Bytes 5 to 7 do not fill a 4-byte word, so they are copied in their old order.
    ReverseWordUnits(out, in, 7, PixelFormatRGBA8.GetPackingWord());
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), (std::vector<uint8_t>{4, 3, 2, 1, 5, 6, 7}));
    uint8_t same[4] = {1, 2, 3, 4};
    // Source and target are the same array, so the routine has to work in place too. RGB8 has
    // nothing to reverse, which leaves 1, 2, 3, 4 for the next call.
    ReverseWordUnits(same, same, 4, PixelFormatRGB8.GetPackingWord());
    EXPECT_EQ(std::vector<uint8_t>(same, same + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Word of two 2-byte units.
    PixelFormat units = PixelFormatRGBA8;
    units.packing = uint8_t((1 << 4) | (1 << 1));
    // The two units change places while the bytes inside each keep their order.
    ReverseWordUnits(same, same, 4, units.GetPackingWord());
    EXPECT_EQ(std::vector<uint8_t>(same, same + 4), (std::vector<uint8_t>{3, 4, 1, 2}));
}
