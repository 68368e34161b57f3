/*
 * Checks the ".tex" container from both ends: a PNG is built into a container, read and written
 * back, and hand-made containers with one thing wrong each must be refused by the reader. A
 * container is a header, a counted point list, a counted index list, a table with one size per
 * face and level, and then the level data in the same order as the table. The damaged cases break
 * these parts one after another, and a good container made from the same header shows that the
 * damage is what gets them refused.
 */
#include "ImageTestSupport.h"

#include "Picture/Formats/TexBuilder.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

// A ".tex" header for a w x h RGBA8 picture, up to the point count.
Bytes Header(uint32_t width, uint32_t height, uint32_t faces = 1, uint32_t levels = 1)
{
    // The header comes to 40 bytes, and a caller goes on with the point count. The sides are
    // written twice, first as 16-bit and later as 32-bit values, and the four 8-bit channels add
    // up to the 4-byte word.
    Bytes b;
    b.U32(TexContainerMagic).U8(0).U8(0).U8(0).U8(0x03); // word size 4, stored order
    b.U8(8).U8(ChannelAlpha).U8(8).U8(ChannelBlue).U8(8).U8(ChannelGreen).U8(8).U8(ChannelRed);
    b.U32(0).U16(width).U16(height).U16(faces).U16(levels).U32(width).U32(height).U32(0);
    return b;
}

} // namespace

TEST(TexContainerTest, PictureRoundTripsWithItsOutline)
{
    // A 4 x 4 picture whose left column is transparent.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    // Starting at x = 1 leaves column 0 all zero, alpha included. Red grows with x and green with
    // y, so swapped axes or channels would show: pixel (3, 2) is 30, 20, 7, 255 at offset (2 * 4 +
    // 3) * 4 = 44.
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 4; ++x)
        {
            uint8_t* p = &pixels[(y * 4 + x) * 4];
            p[0] = uint8_t(10 * x);
            p[1] = uint8_t(10 * y);
            p[2] = 7;
            p[3] = 255;
        }
    const std::vector<uint8_t> png = ImageTest::MakePng(4, 4, pixels);
    std::vector<uint8_t> tex;
    ASSERT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));

    std::unique_ptr<ImageData> image(ReadTexContainer(tex.data(), uint32_t(tex.size())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormatRGBA8);
    EXPECT_EQ(image->format.packing, PixelFormatRGBA8.packing);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 4);
    uint32_t size = 0;
    const uint8_t* data = image->GetLevel(0, 0, size);
    ASSERT_EQ(size, 64u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), pixels);

    // The hull of the opaque pixels is the rectangle x 0.25..1, y 0..1.
    ASSERT_EQ(image->points.size(), 4u);
    // Comparing floats exactly works here because 1/4 has an exact binary form.
    for (const ImagePoint& p : image->points)
    {
        EXPECT_TRUE(p.x == 0.25f || p.x == 1.0f);
        EXPECT_TRUE(p.y == 0.0f || p.y == 1.0f);
    }
    // Two triangles share the diagonal from point 0 to point 2.
    EXPECT_EQ(image->indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // What was read writes back byte for byte.
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteTexContainer(*image, again));
    EXPECT_EQ(again, tex);
}

TEST(TexContainerTest, RefusesDamagedContainers)
{
    PelvaneTest::LogCapture capture;
    const std::vector<uint8_t> pixels(16, 0xFF);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"header cut short", Header(2, 2).data});
    {
        Bytes b = Header(2, 2);
        b.U32(0x10000000); // points the file cannot hold
        cases.push_back({"hostile point count", b.data});
    }
    {
        Bytes b = Header(2, 2);
        b.U32(3).U32(0).U32(0).U32(0).U32(0); // three points, two and a half present
        cases.push_back({"short point list", b.data});
    }
    {
        Bytes b = Header(2, 2);
        b.U32(0).U32(5).U16(0).U16(1); // five indices, two present
        cases.push_back({"short index list", b.data});
    }
    {
        // 65535 * 65535 table entries are 4294836225, which still fits in 32 bits, but four bytes
        // for each do not; size arithmetic that wraps could let this through.
        Bytes b = Header(2, 2, 0xFFFF, 0xFFFF);
        b.U32(0).U32(0).U32(16).Append(pixels);
        cases.push_back({"level table past the end", b.data});
    }
    {
        // Table and data agree on 12 bytes, so just the comparison with the sides can refuse this
        // one.
        Bytes b = Header(2, 2);
        b.U32(0).U32(0).U32(12).Fill(12, 0xFF); // a 2 x 2 RGBA8 level is 16 bytes
        cases.push_back({"level smaller than its sides", b.data});
    }
    {
        Bytes b = Header(2, 2);
        b.U32(0).U32(0).U32(16).Fill(8, 0xFF);
        cases.push_back({"level data past the end", b.data});
    }
    {
        // A zero side needs 0 * 2 * 4 = 0 bytes, which matches the table, so the side itself has
        // to be checked.
        Bytes b = Header(0, 2);
        b.U32(0).U32(0).U32(0);
        cases.push_back({"zero width", b.data});
    }
    for (const Case& c : cases)
    {
        std::unique_ptr<ImageData> image(ReadTexContainer(c.bytes.data(), uint32_t(c.bytes.size())));
        EXPECT_EQ(image, nullptr) << c.name;
    }
    // Refusals must be logged, and one case may log more than one line, hence the lower bound.
    EXPECT_GE(capture.Count(), int(cases.size()));

    Bytes good = Header(2, 2);
    good.U32(0).U32(0).U32(16).Append(pixels);
    std::unique_ptr<ImageData> image(ReadTexContainer(good.data.data(), uint32_t(good.data.size())));
    EXPECT_NE(image, nullptr);
    std::vector<uint8_t> wrongMagic = good.data;
    // Byte 3 is the top byte of the little-endian magic.
    wrongMagic[3] = 2;
    EXPECT_EQ(ReadTexContainer(wrongMagic.data(), uint32_t(wrongMagic.size())), nullptr);
}

TEST(TexContainerTest, EveryFaceAndLevelIsChecked)
{
    PelvaneTest::LogCapture capture;
    // 2 faces x 2 levels of 2 x 2 RGBA8: 16, 4, 16, 4 bytes.
    Bytes b = Header(2, 2, 2, 2);
    b.U32(0).U32(0).U32(16).U32(4).U32(16).U32(4);
    // Each data byte holds its own offset, so the first byte of a level tells where it was found:
    // face 1 level 0 starts at 16 + 4 = 20 and level 1 at 20 + 16 = 36.
    for (int i = 0; i < 40; ++i)
        b.U8(i);
    std::unique_ptr<ImageData> image(ReadTexContainer(b.data.data(), uint32_t(b.data.size())));
    ASSERT_NE(image, nullptr);
    uint32_t size = 0;
    EXPECT_EQ(image->GetLevel(1, 0, size)[0], 20);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(image->GetLevel(1, 1, size)[0], 36);
    EXPECT_EQ(size, 4u);

    Bytes bad = Header(2, 2, 2, 2);
    // The 44 data bytes match the table's sum, 16 + 4 + 16 + 8, which leaves the last entry as the
    // one error: a 1 x 1 level needs 4 bytes.
    bad.U32(0).U32(0).U32(16).U32(4).U32(16).U32(8).Fill(44);
    EXPECT_EQ(ReadTexContainer(bad.data.data(), uint32_t(bad.data.size())), nullptr);
    EXPECT_TRUE(capture.Contains("face 1 level 1"));
}

TEST(TexContainerTest, WriterRefusesLevelsThatDoNotMatchTheirSides)
{
    PelvaneTest::LogCapture capture;
    RawImage image;
    image.format = PixelFormatRGBA8;
    image.width = 4;
    image.height = 4;
    const uint8_t bytes[8] = {};
    image.data = bytes;
    // A 4 x 4 RGBA8 level needs 64 bytes; the writer must notice this before it puts anything into
    // the output.
    image.dataSize = 8;
    std::vector<uint8_t> out;
    EXPECT_FALSE(WriteTexContainer(image, out));
    EXPECT_TRUE(out.empty());
}
