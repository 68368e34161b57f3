/*
 * Checks the order that PixelFormat::Compare defines, the byte size worked out for one picture
 * level, and where BufferImage puts faces and levels inside its block. The format tests need no
 * pixel data, just constants and altered copies of them. The layout tests fill in the header
 * fields first and call Layout before they ask for offsets or pointers.
 */
#include "Picture/Pixels/BufferImage.h"
#include "Picture/Pixels/PixelFormat.h"

#include <gtest/gtest.h>

using namespace Pelvane;

TEST(PixelFormatTest, EmptyEntriesCompareEqualWhateverTheirKind)
{
    PixelFormat a = PixelFormatRGB8;
    PixelFormat b = PixelFormatRGB8;
    // A channel entry with 0 bits counts as empty, so its kind has no effect until it gets 8 bits
    // below.
    b.channels[3].kind = ChannelAlpha;
    EXPECT_EQ(PixelFormat::Compare(a, b), 0);
    b.channels[3].bits = 8;
    EXPECT_LT(PixelFormat::Compare(a, b), 0);
}

TEST(PixelFormatTest, ByteOrderAndThreeByteWordAreDifferentFormats)
{
    PixelFormat word = PixelFormatRGB8;
    word.packing = 2 << 4; // word size 3
    EXPECT_NE(PixelFormat::Compare(PixelFormatRGB8, word), 0);
    EXPECT_EQ(PixelFormat::Compare(PixelFormatRGB8, word), -PixelFormat::Compare(word, PixelFormatRGB8));
}

TEST(PixelFormatTest, OrderFollowsFamilyVariantBitsThenChannels)
{
    EXPECT_LT(PixelFormat::Compare(PixelFormatRGBA8, DXT1), 0);
    EXPECT_LT(PixelFormat::Compare(DXT1, DXT5), 0);
    EXPECT_LT(PixelFormat::Compare(PixelFormatA8, PixelFormatRGB565), 0); // 8 bits before 16
    EXPECT_LT(PixelFormat::Compare(PixelFormatRGBA4444, PixelFormatRGBA5551), 0); // R4 before R5
    EXPECT_EQ(PixelFormatBGRA8.GetBitsPerPixel(), 32u);
    EXPECT_TRUE(PixelFormatLA8.HasChannel(ChannelLuminance));
    EXPECT_FALSE(DXT1.HasChannel(ChannelAlpha));
}

TEST(PixelFormatTest, LevelByteSizes)
{
    EXPECT_EQ(PixelFormatRGBA8.GetLevelByteSize(3, 5), 60u);
    // Sides round up to whole 4 x 4 blocks: 5 x 5 takes 2 x 2 blocks of 8 bytes, 32 in total.
    EXPECT_EQ(DXT1.GetLevelByteSize(5, 5), 32u);
    EXPECT_EQ(DXT5.GetLevelByteSize(1, 1), 16u);
    EXPECT_EQ(ETC1_RGB.GetLevelByteSize(8, 4), 16u);
    // PVRTC has a smallest size: at 4 bits, 4 x 4 is counted as 8 x 8, so 64 * 4 / 8 = 32.
    EXPECT_EQ(PVRTC_RGBA_4.GetLevelByteSize(4, 4), 32u);
    EXPECT_EQ(PVRTC_RGB_2.GetLevelByteSize(32, 32), 256u);
    // A pixel of 4 bits does not fill whole bytes, and the size comes back as 0.
    PixelFormat odd = PixelFormat::Uncompressed(1, {4, ChannelAlpha});
    EXPECT_EQ(odd.GetLevelByteSize(4, 4), 0u);
}

TEST(BufferImageTest, LevelsFollowEachOtherAfterAllFaces)
{
    BufferImage single;
    single.format = PixelFormatRGBA8;
    single.width = 3;
    single.height = 3;
    single.levels = 2;
    ASSERT_TRUE(single.Layout());
    uint32_t size = 0;
    const uint8_t* level0 = single.GetLevel(0, 0, size);
    EXPECT_EQ(size, 36u);
    const uint8_t* level1 = single.GetLevel(0, 1, size);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(level1 - level0, 36);

    BufferImage cube;
    cube.format = PixelFormatRGBA8;
    cube.width = 2;
    cube.height = 2;
    cube.faces = 2;
    cube.levels = 2;
    ASSERT_TRUE(cube.Layout());
    // One face of level 0 takes 2 * 2 * 4 = 16 bytes, so level 1 starts after both faces at 32.
    EXPECT_EQ(cube.GetOffset(0, 0), 0u);
    EXPECT_EQ(cube.GetOffset(1, 0), 16u);
    EXPECT_EQ(cube.GetOffset(0, 1), 32u);
    EXPECT_EQ(cube.GetOffset(1, 1), 36u);
    EXPECT_EQ(cube.GetLevel(2, 0, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cube.GetLevel(0, 2, size), nullptr);
}
