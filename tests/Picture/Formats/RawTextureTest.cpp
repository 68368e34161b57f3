/*
 * Feeds hand-built 12- and 16-byte headers to the two raw texture readers and checks that the
 * pixel data must have exactly the size the header implies. Small builders make the bytes, two
 * helpers reduce a read to accepted or refused for the case tables, and each test then reads good
 * input once more to look at the image's fields. An image can point into the bytes it was read
 * from, so those vectors have to outlive it.
 */
#include "ImageTestSupport.h"

#include "Picture/Formats/RawTexture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

std::vector<uint8_t> Raw12(uint32_t log2w, uint32_t log2h, uint32_t format, size_t pixelBytes)
{
    // Sides are stored as exponents of two; the 3 and 5 are a second pair of sides, which the
    // reader reports as apparentWidth and apparentHeight.
    Bytes b;
    b.U8(log2w).U8(log2h).U8(format).U8(0).U16(3).U16(5).U32(0).Fill(pixelBytes, 0x5A);
    return b.data;
}

std::vector<uint8_t> Raw16(uint32_t layout, uint32_t kind, uint32_t log2w, uint32_t log2h, uint32_t levels,
                           size_t pixelBytes)
{
    // Layout fills the low byte of the 32-bit word and kind the next one, so layout 2 with kind 3
    // is stored as 0x302.
    Bytes b;
    b.U16(0).U16(4).U32(layout | (kind << 8)).U8(log2w).U8(log2h).U8(0).U8(levels).U16(3).U16(5);
    b.Fill(pixelBytes, 0x5A);
    return b.data;
}

bool Accepts12(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<ImageData> image(ReadRawTexture12(bytes.data(), uint32_t(bytes.size())));
    return image != nullptr;
}

bool Accepts16(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<ImageData> image(ReadRawTexture16(bytes.data(), uint32_t(bytes.size())));
    return image != nullptr;
}

} // namespace

TEST(RawTextureTest, TwelveByteHeaderSizesMustMatch)
{
    // The expected size follows from sides and bits per pixel: 4 x 4 at 4 bits is 16 * 4 / 8 = 8
    // bytes. An exponent of 40 has to be refused as such, because shifting a 32-bit 1 by 40 has no
    // defined result.
    struct Case
    {
        uint32_t log2w, log2h, format;
        size_t pixelBytes;
        bool accepted;
    } cases[] = {
        {1, 1, 0, 12, true},    // 2 x 2 RGB8: 24 bytes in all
        {1, 1, 0, 11, false},
        {1, 1, 0, 13, false},
        {1, 1, 17, 8, true},    // RGB565
        {2, 2, 6, 8, true},     // 4-bit indices
        {2, 2, 5, 16, true},    // 8-bit indices
        {2, 2, 18, 16, false},  // no such format
        {3, 3, 12, 32, true},   // PVRTC 4 bpp, 8 x 8
        {3, 3, 12, 7, false},   // PVRTC sizes are checked too
        {2, 2, 11, 32, true},   // PVRTC 2 bpp pads to 16 x 8
        {2, 2, 11, 4, false},
        {15, 0, 0, 3 << 15, false}, // sides above the largest texture, 2^14
        {14, 0, 0, 3 << 14, true},
        {40, 0, 0, 3, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Accepts12(Raw12(c.log2w, c.log2h, c.format, c.pixelBytes)), c.accepted)
            << "log2 " << c.log2w << "x" << c.log2h << " format " << c.format << " bytes " << c.pixelBytes;
    }
    const std::vector<uint8_t> bytes = Raw12(1, 2, 0, 24);
    std::unique_ptr<ImageData> image(ReadRawTexture12(bytes.data(), uint32_t(bytes.size())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 4);
    EXPECT_EQ(image->apparentWidth, 3u);
    EXPECT_EQ(image->apparentHeight, 5u);
    EXPECT_EQ(image->format, PixelFormatRGB8);
    uint32_t size = 0;
    // The level starts right behind the header inside the input itself, so the pixels were not
    // copied.
    EXPECT_EQ(image->GetLevel(0, 0, size), bytes.data() + 12);
    EXPECT_EQ(size, 24u);
}

TEST(RawTextureTest, SixteenByteHeaderSizesMustMatch)
{
    PelvaneTest::LogCapture capture;
    // The row with three levels holds 16 + 4 + 4 = 24 bytes, which would add up if 1 x 1 could
    // repeat, so the level count alone refuses it.
    struct Case
    {
        uint32_t layout, kind, log2w, log2h, levels;
        size_t pixelBytes;
        bool accepted;
    } cases[] = {
        {2, 1, 1, 1, 2, 16 + 4, true}, // RGBA8 2 x 2 and 1 x 1
        {2, 1, 1, 1, 2, 16, false},
        {2, 1, 1, 1, 3, 24, false},    // more levels than the sides allow
        {1, 1, 2, 0, 1, 12, true},
        {5, 1, 1, 1, 1, 8, true},
        {0, 1, 1, 1, 1, 8, false},     // no layout 0
        {12, 1, 1, 1, 1, 8, false},    // nor 12: no guessing of its size
        {2, 3, 3, 3, 1, 32, true},     // PVRTC 4 bpp
        {2, 4, 1, 1, 1, 16, false},    // no kind 4
        {2, 1, 16, 0, 1, 4 << 16, false},
        {2, 1, 255, 0, 1, 4, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Accepts16(Raw16(c.layout, c.kind, c.log2w, c.log2h, c.levels, c.pixelBytes)), c.accepted)
            << "layout " << c.layout << " kind " << c.kind << " log2 " << c.log2w << "x" << c.log2h;
    }
    const std::vector<uint8_t> bytes = Raw16(8, 1, 1, 0, 1, 8);
    std::unique_ptr<ImageData> image(ReadRawTexture16(bytes.data(), uint32_t(bytes.size())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormatBGRA8);
    EXPECT_EQ(image->levels, 1);
    // Layout 2 means RGBA8 with kind 1 but PVRTC here with kind 3: neither number picks the format
    // alone.
    const std::vector<uint8_t> pvr = Raw16(2, 3, 3, 3, 1, 32);
    std::unique_ptr<ImageData> pvrImage(ReadRawTexture16(pvr.data(), uint32_t(pvr.size())));
    ASSERT_NE(pvrImage, nullptr);
    EXPECT_EQ(pvrImage->format, PVRTC_RGBA_4);
}
