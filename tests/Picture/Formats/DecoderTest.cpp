/*
 * Feeds the picture readers small files built in memory and checks the format, size and bytes they
 * return. DdsHeader and ImageTest::MakePng make the input; the readers return an image the caller
 * owns, or null when they refuse. The DDS tests lean on damaged or untruthful headers, the
 * FreeImage ones on channel order and on 16-bit samples. One test covers the chain in
 * TextureLoader::Decode, where a refusal by the reader that recognises the format must be final.
 */
#include "ImageTestSupport.h"

#include "Picture/Formats/DdsReader.h"
#include "Picture/Formats/FreeImageReader.h"
#include "Picture/Formats/TexContainer.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

// A DDS header; fourCC 0 means an uncompressed layout from the masks.
Bytes DdsHeader(uint32_t width, uint32_t height, uint32_t mipCount, const char* fourCC, uint32_t bitCount = 0,
                uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0, uint32_t flags = 0x1007,
                uint32_t pitch = 0)
{
    Bytes h;
    // Height comes before width in a DDS header. These eight fields and the 44 reserved bytes fill
    // the first 76 bytes; the pixel format starts there.
    h.U32(DdsMagic).U32(124).U32(flags).U32(height).U32(width).U32(pitch).U32(0).U32(mipCount);
    h.Fill(44);
    h.U32(32);
    // Both branches write 8 bytes, so the masks land at the same offset either way. Without a
    // code, 0x40 marks RGB masks and 1 adds alpha.
    if (fourCC != nullptr)
        h.U32(0x4).U8(fourCC[0]).U8(fourCC[1]).U8(fourCC[2]).U8(fourCC[3]);
    else
        h.U32(0x40 | (a != 0 ? 1 : 0)).U32(0);
    h.U32(bitCount).U32(r).U32(g).U32(b).U32(a);
    h.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
    EXPECT_EQ(h.data.size(), 128u);
    return h;
}

std::unique_ptr<ImageData> Dds(const Bytes& b)
{
    // Takes ownership of the reader's result, which is null when the file is refused.
    return std::unique_ptr<ImageData>(ReadDdsImage(b.data.data(), uint32_t(b.data.size())));
}

} // namespace

TEST(DdsReaderTest, FourCharacterCodesNameTheS3tcFormats)
{
    struct Case
    {
        const char* code;
        PixelFormat format;
        // DXT2 and DXT4 differ from DXT3 and DXT5 in premultiplied alpha, not in block layout, so
        // they share those formats.
        size_t blockBytes;
    } cases[] = {{"DXT1", DXT1, 8}, {"DXT2", DXT3, 16}, {"DXT3", DXT3, 16}, {"DXT4", DXT5, 16}, {"DXT5", DXT5, 16}};
    for (const Case& c : cases)
    {
        // A picture of 4 x 4 is a single block, and a mip count of 0 still means one level.
        Bytes b = DdsHeader(4, 4, 0, c.code);
        b.Fill(c.blockBytes, 0x11);
        std::unique_ptr<ImageData> image = Dds(b);
        ASSERT_NE(image, nullptr) << c.code;
        EXPECT_EQ(image->format, c.format) << c.code;
        uint32_t size = 0;
        EXPECT_NE(image->GetLevel(0, 0, size), nullptr);
        EXPECT_EQ(size, c.blockBytes);
    }
    Bytes unknown = DdsHeader(4, 4, 0, "ATI2");
    unknown.Fill(16);
    EXPECT_EQ(Dds(unknown), nullptr);
}

TEST(DdsReaderTest, MasksBecomeChannelEntries)
{
    Bytes b = DdsHeader(2, 1, 0, nullptr, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    b.U32(0x80112233).U32(0x01020304);
    std::unique_ptr<ImageData> image = Dds(b);
    ASSERT_NE(image, nullptr);
    // The masks put blue in the lowest byte, which comes first in little-endian memory; hence
    // BGRA.
    EXPECT_EQ(image->format, PixelFormatBGRA8);

    Bytes rgb = DdsHeader(1, 1, 0, nullptr, 24, 0xFF0000, 0xFF00, 0xFF);
    rgb.U8(1).U8(2).U8(3);
    image = Dds(rgb);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format.GetWordSize(), 3u);
    // Channel entries run from the highest bits of the pixel down, so red, with the top mask, is
    // first. In the case below the spare top byte takes that place.
    EXPECT_EQ(image->format.channels[0].kind, ChannelRed);

    // 32-bit pixels without alpha: the spare byte is an entry of kind none.
    Bytes x8 = DdsHeader(1, 1, 0, nullptr, 32, 0xFF0000, 0xFF00, 0xFF);
    x8.U32(0);
    image = Dds(x8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format.channels[0].kind, ChannelNone);
    EXPECT_EQ(image->format.channels[0].bits, 8);
}

TEST(DdsReaderTest, TruncatedDataKeepsTheWholeLevels)
{
    PelvaneTest::LogCapture capture;
    // 8 x 8 DXT1 with 4 levels: 32, 8, 8, 8 bytes; the data ends inside level 2.
    Bytes b = DdsHeader(8, 8, 4, "DXT1");
    // Levels 0 and 1 are whole, and level 2 has 4 of its 8 bytes.
    b.Fill(32 + 8 + 4, 0x22);
    std::unique_ptr<ImageData> image = Dds(b);
    ASSERT_NE(image, nullptr);
    // The count drops to the levels that are complete, so asking for level 2 below gives null
    // instead of a block with missing bytes.
    EXPECT_EQ(image->levels, 2);
    EXPECT_EQ(image->faces, 1);
    uint32_t size = 0;
    EXPECT_EQ(image->GetLevel(0, 2, size), nullptr);

    Bytes nothing = DdsHeader(8, 8, 1, "DXT1");
    // Not even the first level, 32 bytes, is complete, so no picture is left to return.
    nothing.Fill(4);
    EXPECT_EQ(Dds(nothing), nullptr);
}

TEST(DdsReaderTest, PitchAndLinearSizeOfTheHeaderAreNotTrusted)
{
    PelvaneTest::LogCapture capture;
    // A linear size far beyond the file, and a pitch that would read 4 GB.
    Bytes lying = DdsHeader(4, 4, 0, "DXT5", 0, 0, 0, 0, 0, 0x81007, 0xFFFFFFF0);
    lying.Fill(16, 0x33);
    std::unique_ptr<ImageData> image = Dds(lying);
    ASSERT_NE(image, nullptr);
    uint32_t size = 0;
    image->GetLevel(0, 0, size);
    // One DXT5 block of 16 bytes: the size is worked out from the sides and the format, not from
    // the header's field.
    EXPECT_EQ(size, 16u);

    Bytes pitched = DdsHeader(2, 2, 0, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x100F, 0x7FFFFFFF);
    pitched.Fill(16, 0x44);
    image = Dds(pitched);
    ASSERT_NE(image, nullptr);
    image->GetLevel(0, 0, size);
    // 2 x 2 pixels of 4 bytes, as if the rows were packed; the pitch in the header has no effect.
    EXPECT_EQ(size, 16u);

    // Masks that overlap do not describe a pixel.
    Bytes overlapping = DdsHeader(1, 1, 0, nullptr, 32, 0xFFFF0000, 0x00FFFF00, 0xFF, 0);
    overlapping.U32(0);
    // Red and green both claim the bits 0x00FF0000.
    EXPECT_EQ(Dds(overlapping), nullptr);
}

TEST(DdsReaderTest, SidesAboveTheLargestTextureAreRefused)
{
    PelvaneTest::LogCapture capture;
    // 70000 once kept its low 16 bits and read as 4464.
    for (uint32_t side : {70000u, MaxPictureSide + 4})
    {
        Bytes wide = DdsHeader(side, 4, 0, "DXT1");
        // One row of side / 4 blocks at 8 bytes each is side * 2 bytes. The data is complete, so
        // the refusal is due to the side and not to truncation.
        wide.Fill(size_t(side) * 2, 0);
        EXPECT_EQ(Dds(wide), nullptr) << side;
        Bytes tall = DdsHeader(4, side, 0, "DXT1");
        tall.Fill(size_t(side) * 2, 0);
        EXPECT_EQ(Dds(tall), nullptr) << side;
    }
    EXPECT_TRUE(capture.Contains("larger than any texture"));
    // The limit itself is still accepted; both edges have to be tested to fix where it lies.
    Bytes largest = DdsHeader(MaxPictureSide, 4, 0, "DXT1");
    largest.Fill(size_t(MaxPictureSide) * 2, 0);
    EXPECT_NE(Dds(largest), nullptr);
}

TEST(TexContainerTest, SidesAboveTheLargestTextureAreRefused)
{
    PelvaneTest::LogCapture capture;
    for (uint16_t side : {uint16_t(MaxPictureSide), uint16_t(MaxPictureSide + 1)})
    {
        // One row of RGBA8 pixels. It is declared before the image that points into it, and so
        // outlives it.
        std::vector<uint8_t> pixels(size_t(side) * 4, 0x7F);
        MemoryBlockImage image;
        image.format = PixelFormatRGBA8;
        image.width = side;
        image.height = 1;
        image.apparentWidth = side;
        image.apparentHeight = 1;
        image.data = pixels.data();
        image.dataSize = uint32_t(pixels.size());
        std::vector<uint8_t> tex;
        // The writer accepts both sides, so the null expected for the larger one is the reader's
        // decision.
        ASSERT_TRUE(WriteTexContainer(image, tex));
        std::unique_ptr<ImageData> read(ReadTexContainer(tex.data(), uint32_t(tex.size())));
        EXPECT_EQ(read != nullptr, side <= MaxPictureSide) << side;
    }
}

// A decoder that knows its format by its signature and refuses the bytes
// ends the chain: no later decoder makes a picture out of a damaged file.
TEST(DecoderChainTest, ARefusedDdsFileIsNotHandedOn)
{
    PelvaneTest::LogCapture capture;
    // An uncompressed DDS whose masks leave bits of the pixel unnamed: the
    // engine's reader refuses it, though a general decoder would read it.
    Bytes damaged = DdsHeader(4, 4, 0, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xF0000000);
    damaged.Fill(4 * 4 * 4, 0x80);
    // The masks cover 0xF0FFFFFF, which leaves the bits 0x0F000000 without a channel.
    ASSERT_EQ(Dds(damaged), nullptr);
    // Shows that FreeImage can read these bytes. Without this, the null from Decode might just
    // mean that no decoder knew them.
    std::unique_ptr<ImageData> general(ReadImageWithFreeImage(damaged.data.data(), uint32_t(damaged.data.size())));
    ASSERT_NE(general, nullptr) << "the fixture must be one a later decoder would take";

    std::unique_ptr<ImageData> image(TextureLoader::Decode(damaged.data.data(), uint32_t(damaged.data.size())));
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(capture.Contains("damaged picture"));
}

TEST(FreeImageReaderTest, PngBecomesBgraRowsTopFirst)
{
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128, // row 0: red, green
                                         0, 0, 255, 255, 1, 2, 3, 0};   // row 1: blue, (1,2,3,0)
    const std::vector<uint8_t> png = ImageTest::MakePng(2, 2, pixels);
    std::unique_ptr<ImageData> image(ReadImageWithFreeImage(png.data(), uint32_t(png.size())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format, PixelFormatBGRA8);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->apparentHeight, 2u);
    uint32_t size = 0;
    const uint8_t* data = image->GetLevel(0, 0, size);
    ASSERT_EQ(size, 16u);
    // Red (255, 0, 0, 255) becomes 0, 0, 255, 255, and the first row of the PNG stays first,
    // although FreeImage keeps its rows bottom up. The last pixel keeps its colour 3, 2, 1
    // although its alpha is 0.
    EXPECT_EQ(std::vector<uint8_t>(data, data + 16),
              (std::vector<uint8_t>{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255, 3, 2, 1, 0}));
}

TEST(FreeImageReaderTest, SixteenBitChannelsComeDownToEight)
{
    const std::vector<uint8_t> pixels = {200, 100, 50, 255, 10, 20, 30, 40};
    const std::vector<uint8_t> png = ImageTest::MakePng(2, 1, pixels, 4, 16);
    std::unique_ptr<ImageData> image(ReadImageWithFreeImage(png.data(), uint32_t(png.size())));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format.GetBitsPerPixel(), 32u);
    uint32_t size = 0;
    const uint8_t* data = image->GetLevel(0, 0, size);
    ASSERT_EQ(size, 8u);
    // Each 16-bit value is byte * 257, so its top byte is the byte again.
    EXPECT_EQ(data[2], 200);
    EXPECT_EQ(data[1], 100);
    EXPECT_EQ(data[0], 50);
    EXPECT_EQ(data[3], 255);

    // Three-channel 16-bit pictures become 24-bit pixels with rows padded by
    // the library and handed out packed.
    const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> png3 = ImageTest::MakePng(3, 1, rgb, 3, 16);
    std::unique_ptr<ImageData> image3(ReadImageWithFreeImage(png3.data(), uint32_t(png3.size())));
    ASSERT_NE(image3, nullptr);
    EXPECT_EQ(image3->format.GetBitsPerPixel(), 24u);
    data = image3->GetLevel(0, 0, size);
    // 3 pixels of 3 bytes are 9; FreeImage pads the row to 12, and those 3 bytes must not come
    // through.
    ASSERT_EQ(size, 9u);
    EXPECT_EQ(data[2], 1);
    // Index 6 is where the third pixel starts, and in BGR order its blue, 9, is there.
    EXPECT_EQ(data[8 - 2], 9);
}

// Greyscale, alone or with alpha, at 16 bits a sample: read as 8-bit grey
// in every colour channel (the top byte), alpha kept.
TEST(FreeImageReaderTest, SixteenBitGreyComesDownToEight)
{
    struct Case
    {
        int channels;
        std::vector<uint8_t> samples;
        uint8_t alpha[2];
    };
    // With one channel the samples are two greys, and alpha is filled in as 255. With two they
    // alternate grey and alpha: grey 0 with alpha 10, then grey 200 with alpha 220.
    const Case cases[] = {{1, {0, 200}, {255, 255}}, {2, {0, 10, 200, 220}, {10, 220}}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> png = ImageTest::MakePng(2, 1, c.samples, c.channels, 16);
        std::unique_ptr<ImageData> image(ReadImageWithFreeImage(png.data(), uint32_t(png.size())));
        ASSERT_NE(image, nullptr) << c.channels << " channels";
        ASSERT_EQ(image->format.GetBitsPerPixel(), 32u) << c.channels << " channels";
        uint32_t size = 0;
        const uint8_t* data = image->GetLevel(0, 0, size);
        ASSERT_EQ(size, 8u);
        EXPECT_EQ(std::vector<uint8_t>(data, data + 8),
                  (std::vector<uint8_t>{0, 0, 0, c.alpha[0], 200, 200, 200, c.alpha[1]}))
            << c.channels << " channels";
    }
}

TEST(FreeImageReaderTest, GifAndNonsenseAreRefused)
{
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                           ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'};
    // The bytes begin with a GIF signature, and the reader turns the format down.
    EXPECT_EQ(ReadImageWithFreeImage(gif, sizeof(gif)), nullptr);
    const uint8_t noise[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ReadImageWithFreeImage(noise, sizeof(noise)), nullptr);
    const std::vector<uint8_t> png = ImageTest::MakePng(2, 2, std::vector<uint8_t>(16, 9));
    // Half a PNG still has its signature, but it must give null and not a picture with rows
    // missing.
    EXPECT_EQ(ReadImageWithFreeImage(png.data(), uint32_t(png.size() / 2)), nullptr);
}
