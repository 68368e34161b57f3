/*
 * Tests how TextureAtlas packs pictures into pages, and how AtlasKeyBuilder gathers the bits of a
 * key. Allocate takes pixels, a size and a 12-byte key, looks for room in the pages it has, opens
 * another when none fits, and returns the node that holds the picture. A page is a tree of
 * rectangles, split as pictures come in. FindByName later derives the same key from a name and
 * searches the pages for it.
 */
#include "Picture/Atlas/AtlasKeyBuilder.h"
#include "Picture/Atlas/AtlasPage.h"
#include "Picture/Atlas/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Pelvane;

namespace
{
struct Key
{
    // Used as a temporary, a Key lives until the end of the full expression, which covers the
    // Allocate call it is passed to.
    explicit Key(const char* name) { TextureAtlas::KeyForName(name, bytes); }
    uint8_t bytes[12];
};

std::vector<uint8_t> Filled(int32_t w, int32_t h, uint32_t bytesPerPixel, uint8_t value)
{
    // The cast widens the product before it is formed, so it is not computed in 32 bits.
    return std::vector<uint8_t>(static_cast<size_t>(w) * h * bytesPerPixel, value);
}
} // namespace

TEST(AtlasPackTest, PaddedEntryTakesItsNodeAndTextureRange)
{
    TextureAtlas atlas(512, 512, 1, TextureAtlas::FormatA8);
    const auto picture = Filled(10, 12, 1, 9);
    AtlasNode* node = atlas.Allocate(picture.data(), 10, 12, Key("a").bytes);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x0, 0);
    EXPECT_EQ(node->y0, 0);
    // The node covers the padding as well: 10 + 2 * 1 = 12 wide and 12 + 2 * 1 = 14 high. The
    // texture range leaves the padding out and runs from 1 to 11 and from 1 to 13.
    EXPECT_EQ(node->x1, 12);
    EXPECT_EQ(node->y1, 14);
    EXPECT_FLOAT_EQ(node->uMin, 1.0f / 512);
    EXPECT_FLOAT_EQ(node->vMin, 1.0f / 512);
    EXPECT_FLOAT_EQ(node->uMax, 11.0f / 512);
    EXPECT_FLOAT_EQ(node->vMax, 13.0f / 512);
    // The picture sits inside the padding, which stays zero.
    const uint8_t* pixels = node->page->GetPixels();
    EXPECT_EQ(pixels[0], 0);
    // The picture fills columns 1 to 10 and rows 1 to 12, so these are its first and last pixels.
    // Column 11 of row 13 is the far corner of the padding.
    EXPECT_EQ(pixels[1 * 512 + 1], 9);
    EXPECT_EQ(pixels[12 * 512 + 10], 9);
    EXPECT_EQ(pixels[13 * 512 + 11], 0);
}

TEST(AtlasPackTest, SplitsFollowTheLeftoverSpace)
{
    TextureAtlas atlas(512, 512, 0, TextureAtlas::FormatA8);
    const auto picture = Filled(12, 14, 1, 1);
    AtlasNode* node = atlas.Allocate(picture.data(), 12, 14, Key("a").bytes);
    ASSERT_NE(node, nullptr);
    const std::vector<AtlasNode*>& nodes = node->page->GetNodes();
    // The root and two pairs of children. Node 1 is the strip as wide as the picture; it is cut
    // again at height 14 into nodes 3 and 4, and the picture takes node 3.
    ASSERT_EQ(nodes.size(), 5u);
    auto rect = [](const AtlasNode* n) { return std::vector<int32_t>{n->x0, n->y0, n->x1, n->y1}; };
    // dw 500 > dh 498: a vertical cut first, then a horizontal one.
    EXPECT_EQ(rect(nodes[1]), (std::vector<int32_t>{0, 0, 12, 512}));
    EXPECT_EQ(rect(nodes[2]), (std::vector<int32_t>{12, 0, 512, 512}));
    EXPECT_EQ(rect(nodes[3]), (std::vector<int32_t>{0, 0, 12, 14}));
    EXPECT_EQ(rect(nodes[4]), (std::vector<int32_t>{0, 14, 12, 512}));
    EXPECT_EQ(node, nodes[3]);
    // A node's index is its place in the page's list, which must hold after each split.
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->index, i);
}

TEST(AtlasPackTest, FullWidthPictureGetsNoHorizontalPadding)
{
    TextureAtlas atlas(64, 64, 2, TextureAtlas::FormatA8);
    const auto picture = Filled(64, 4, 1, 1);
    AtlasNode* node = atlas.Allocate(picture.data(), 64, 4, Key("bar").bytes);
    ASSERT_NE(node, nullptr);
    // With 2 pixels on each side the picture would need 68 of 64 columns. Since it spans the whole
    // page, the horizontal padding is dropped and the vertical kept.
    EXPECT_FLOAT_EQ(node->uMin, 0.0f);
    EXPECT_FLOAT_EQ(node->uMax, 1.0f);
    EXPECT_FLOAT_EQ(node->vMin, 2.0f / 64);
}

TEST(AtlasPackTest, RefusedRequests)
{
    TextureAtlas atlas(32, 32, 1, TextureAtlas::FormatRGBA8);
    // Large enough for the sizes asked for below, so a request that wrongly got through would
    // still read inside the buffer.
    const auto picture = Filled(33, 33, 4, 1);
    const uint8_t zero[12] = {};
    EXPECT_EQ(atlas.Allocate(picture.data(), 4, 4, zero), nullptr);
    EXPECT_EQ(atlas.Allocate(picture.data(), 33, 4, Key("a").bytes), nullptr);
    EXPECT_EQ(atlas.Allocate(picture.data(), 0, 4, Key("a").bytes), nullptr);
    // These requests are turned down before a page is opened for them.
    EXPECT_EQ(atlas.GetPageCount(), 0u);
    // 31 wide plus padding on both sides cannot fit even an empty page.
    EXPECT_EQ(atlas.Allocate(picture.data(), 31, 4, Key("a").bytes), nullptr);
}

TEST(AtlasPackTest, NewPagesOpenWhenFullAndFindSearchesEveryPage)
{
    TextureAtlas atlas(16, 16, 0, TextureAtlas::FormatRGBA8);
    const auto big = Filled(16, 12, 4, 1);
    const auto small = Filled(8, 4, 4, 2);
    AtlasNode* a = atlas.Allocate(big.data(), 16, 12, Key("big").bytes);
    AtlasNode* b = atlas.Allocate(big.data(), 16, 12, Key("big2").bytes);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The first picture leaves a strip of 16 x 4, too low for another of height 12, so a second
    // page opens.
    EXPECT_EQ(atlas.GetPageCount(), 2u);
    EXPECT_NE(a->page, b->page);
    // Still fits the first page's leftover strip.
    AtlasNode* c = atlas.Allocate(small.data(), 8, 4, Key("small").bytes);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->page, a->page);
    EXPECT_EQ(atlas.FindByName("big"), a);
    EXPECT_EQ(atlas.FindByName("BIG2"), b); // names hash without case
    EXPECT_EQ(atlas.FindByName("small"), c);
    EXPECT_EQ(atlas.FindByName("missing"), nullptr);
}

TEST(AtlasPackTest, KeyBuilderAppendsBitsLowestFirstAndStopsAt96)
{
    AtlasKeyBuilder builder;
    const uint8_t three = 0b101;
    builder.AppendBits(&three, 3);
    const uint8_t ones = 0xFF;
    builder.AppendBits(&ones, 6);
    EXPECT_EQ(builder.bitCount, 9u);
    // The six ones go in from bit 3 up: five complete the first byte and the sixth starts the
    // next.
    EXPECT_EQ(builder.key[0], 0b11111101);
    EXPECT_EQ(builder.key[1], 0b1);
    const uint8_t many[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // 9 bits are taken, so 96 - 9 = 87 of the 128 are used and the rest are dropped. Those 87 come
    // from the ones at the front of the array.
    builder.AppendBits(many, 128);
    EXPECT_EQ(builder.bitCount, 96u);
    builder.Reset();
    EXPECT_EQ(builder.bitCount, 0u);
    // The long append had set this last byte, so Reset must clear the key and not just the count.
    EXPECT_EQ(builder.key[11], 0);
}
