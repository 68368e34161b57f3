/*
 * Checks that atlas files survive the way from writer to reader, and that damaged ones are refused
 * with a logged reason. Files come from the packing tool, from the builder or from a small
 * hand-made description, and are written into the test's folder. They are then loaded into an
 * atlas, whose nodes, names and pixels are compared with what went in. The damage cases start from
 * one valid description or its bytes and break one thing at a time, so the logged words show which
 * check refused the file. A page picture that is absent or of the wrong size does not fail the
 * load.
 */
#include "ImageGLFixture.h"
#include "Picture/Formats/ImageTestSupport.h"

#include "IO/Files/File.h"
#include "Picture/Atlas/AtlasBuilder.h"
#include "Picture/Atlas/AtlasFile.h"
#include "Picture/Pixels/BorrowedImages.h"
#include "Picture/Formats/TexContainer.h"
#include "Image/Texture2D.h"
#include "Image/GpuTextureAtlas.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

class AtlasFileTest : public ImageGLTest
{
protected:
    // The file is closed on return, so whatever a test reads from the atlas afterwards must
    // already have been taken out of it.
    bool Load(TextureAtlas& atlas, const char* path)
    {
        File file(path);
        return atlas.LoadAtlasFile(file);
    }
};

// Makes w * h opaque RGBA texels of one colour, row after row with no padding. Since each texel is
// the same, a test can sample a picture anywhere inside it.
std::vector<uint8_t> Solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < w * h; ++i)
        out.insert(out.end(), {r, g, b, 255});
    return out;
}

// A valid one-page atlas file whose records the cases below then damage.
AtlasFileData OnePage()
{
    AtlasFileData data;
    data.pageWidth = 16;
    data.pageHeight = 16;
    data.formatCode = TextureAtlas::FormatRGBA8;
    AtlasFilePage page;
    AtlasFileNode root, a, b;
    // A rectangle is left, top, right, bottom, with the right and bottom ends exclusive. The root
    // covers the 16 by 16 page and splits at x = 4: node 1 is the left column, node 2 the
    // remaining 12 columns. A node's index must equal its place in the list.
    root.rect[2] = 16, root.rect[3] = 16, root.childA = 1, root.childB = 2;
    a.index = 1, a.rect[2] = 4, a.rect[3] = 16, a.width = 4, a.height = 4;
    b.index = 2, b.rect[0] = 4, b.rect[2] = 16, b.rect[3] = 16;
    page.nodes = {root, a, b};
    AtlasFileEntry entry;
    entry.keyLength = 4;
    TextureAtlas::KeyForName("a", entry.key);
    // The entry names node 1, a leaf. Pointing it at the root, an inner node, is one of the damage
    // cases.
    entry.node = 1;
    page.entries = {entry};
    page.pictureName = "p.tex";
    data.pages = {page};
    return data;
}

} // namespace

TEST_F(AtlasFileTest, ToolMadeAtlasLoadsBackWithPagesNodesAndEntries)
{
    WriteFile("src/red.png", ImageTest::MakePng(20, 10, Solid(20, 10, 250, 0, 0)));
    WriteFile("src/green.png", ImageTest::MakePng(12, 30, Solid(12, 30, 0, 250, 0)));
    WriteFile("src/blue.png", ImageTest::MakePng(30, 30, Solid(30, 30, 0, 0, 250)));
    // Red and green cannot stack on a 32 by 32 page, as 10 + 30 rows are more than 32.
    const std::string command = std::string(PELVANE_BINARY_DIR "/tools/atlaspack/atlaspack") + " --page 32x32 " +
                                (folder / "ui/icons.atlas").string() + " " + (folder / "src/red.png").string() +
                                " " + (folder / "src/green.png").string() + " " +
                                (folder / "src/blue.png").string();
    std::filesystem::create_directories(folder / "ui");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(std::filesystem::exists(folder / "ui/icons_0.tex"));

    const char* names[3] = {"red", "green", "blue"};
    GpuTextureAtlas atlas;
    ASSERT_TRUE(Load(atlas, "ui/icons.atlas"));
    EXPECT_STREQ(atlas.GetName().CStr(), "ui/icons.atlas");
    EXPECT_EQ(atlas.GetPageWidth(), 32);
    // Green does not fit below red in the packing tree; blue fills a page.
    ASSERT_EQ(atlas.GetPageCount(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        AtlasNode* node = atlas.FindByName(names[i]);
        ASSERT_NE(node, nullptr) << names[i];
        // A node's index is also its place in its page's list, and loading must keep that true.
        EXPECT_EQ(node->page->GetNodes()[node->index], node);
        EXPECT_GT(node->uMax, node->uMin);
    }
    AtlasNode* red = atlas.FindByName("red");
    EXPECT_EQ(red->width, 20);
    EXPECT_EQ(red->height, 10);
    // The page pixels came back from the page picture.
    const uint8_t* pixels = red->page->GetPixels();
    // One texel in from the node's corner, so the sample falls inside the picture. For a node at
    // 0, 0 the offset is (1 * 32 + 1) * 4 = 132, the red byte.
    const size_t at = (size_t(red->y0 + 1) * 32 + size_t(red->x0 + 1)) * 4;
    EXPECT_EQ(pixels[at], 250);
    EXPECT_EQ(pixels[at + 1], 0);
    // And the page texture draws them.
    SmartPtr<Texture> page = GpuTextureAtlas::GetGpuPage(atlas.FindByName("blue")->page)->GetTexture();
    ASSERT_TRUE(page);
    DrawFullWindow(page);
    const std::array<uint8_t, 4> centre = Pixel(32, 32);
    // Blue covers 30 by 30 of the 32 by 32 page, so the middle of the window shows it. The bounds
    // leave room for rounding in the drawing.
    EXPECT_GT(centre[2], 240);
    EXPECT_LT(centre[0], 10);
}

TEST_F(AtlasFileTest, EmbeddedPagesRoundTripAndKeepTheTree)
{
    std::vector<AtlasPicture> pictures = {{"one", ImageTest::MakePng(5, 7, Solid(5, 7, 1, 2, 3))},
                                          {"two", ImageTest::MakePng(9, 3, Solid(9, 3, 4, 5, 6))}};
    AtlasBuildOptions options;
    options.pageWidth = 32;
    options.pageHeight = 32;
    // With the pages embedded the atlas file carries their pictures itself, so the builder returns
    // no page files.
    options.embedPages = true;
    AtlasBuildResult result;
    ASSERT_TRUE(BuildAtlas(pictures, options, result));
    EXPECT_TRUE(result.pageFiles.empty());
    WriteFile("e.atlas", result.atlasFile);

    TextureAtlas atlas;
    ASSERT_TRUE(Load(atlas, "e.atlas"));
    ASSERT_EQ(atlas.GetPageCount(), 1u);
    AtlasFileData reread;
    // The loaded atlas is described again and compared with a direct read of the same bytes, so a
    // node lost or moved by loading shows up.
    atlas.Describe(reread);
    AtlasFileData original;
    ASSERT_TRUE(ReadAtlasFile(result.atlasFile.data(), uint32_t(result.atlasFile.size()), original));
    // The loop indexes both lists by one counter, so their sizes must match first.
    ASSERT_EQ(reread.pages[0].nodes.size(), original.pages[0].nodes.size());
    for (size_t i = 0; i < original.pages[0].nodes.size(); ++i)
    {
        EXPECT_EQ(reread.pages[0].nodes[i].childA, original.pages[0].nodes[i].childA);
        EXPECT_EQ(std::memcmp(reread.pages[0].nodes[i].rect, original.pages[0].nodes[i].rect, 16), 0);
    }
    AtlasNode* two = atlas.FindByName("two");
    ASSERT_NE(two, nullptr);
    // Picture two is filled with 4, 5, 6, so its red byte is 4.
    EXPECT_EQ(two->page->GetPixels()[(size_t(two->y0 + 1) * 32 + size_t(two->x0 + 1)) * 4], 4);
    // A loaded page stays open to new pictures, which avoid the loaded ones.
    const std::vector<uint8_t> more = Solid(4, 4, 9, 9, 9);
    uint8_t key[12];
    TextureAtlas::KeyForName("three", key);
    AtlasNode* three = atlas.Allocate(more.data(), 4, 4, key);
    ASSERT_NE(three, nullptr);
    // Two rectangles are apart when one ends at or before the other's start on either axis. Ends
    // are exclusive, so an end at 9 and a start at 9 share no texel.
    EXPECT_TRUE(three->x0 >= two->x1 || three->y0 >= two->y1 || three->x1 <= two->x0 || three->y1 <= two->y0);
}

TEST_F(AtlasFileTest, SeparatePageNamesJoinTheAtlasFolder)
{
    AtlasFileData data = OnePage();
    // The leading slash does not make the name absolute: joined to the atlas's folder it becomes
    // ui/pages/p0.tex, where the picture is written below.
    data.pages[0].pictureName = "/pages/p0.tex";
    WriteFile("ui/a.atlas", WriteAtlasFile(data));
    MemoryBlockImage image;
    std::vector<uint8_t> pixels = Solid(16, 16, 7, 8, 9);
    image.format = PixelFormatRGBA8;
    image.width = image.height = 16;
    // The image only points at the pixels, so the vector must live until the container is written.
    image.data = pixels.data();
    image.dataSize = uint32_t(pixels.size());
    std::vector<uint8_t> tex;
    ASSERT_TRUE(WriteTexContainer(image, tex));
    WriteFile("ui/pages/p0.tex", tex);

    TextureAtlas atlas;
    ASSERT_TRUE(Load(atlas, "ui/a.atlas"));
    ASSERT_EQ(atlas.GetPageCount(), 1u);
    // A page whose picture was not found would read 0 here, not 7.
    EXPECT_EQ(atlas.GetPage(0)->GetPixels()[0], 7);
    EXPECT_NE(atlas.FindByName("a"), nullptr);
}

TEST_F(AtlasFileTest, DamagedFilesAreRefusedWithAReason)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*damage)(AtlasFileData&);
        const char* logged;
    };
    // Each case must reach its own check. The early child gets two children, or the rule against a
    // single child could answer first; the case without nodes also drops the entries, which would
    // otherwise name a missing node.
    const Case cases[] = {
        {"index differs from position", [](AtlasFileData& d) { d.pages[0].nodes[2].index = 5; }, "index differs"},
        {"child outside the nodes", [](AtlasFileData& d) { d.pages[0].nodes[0].childB = 3; }, "child index"},
        {"child before its parent", [](AtlasFileData& d) { d.pages[0].nodes[1].childA = 0, d.pages[0].nodes[1].childB = 2; },
         "child index"},
        {"one child only", [](AtlasFileData& d) { d.pages[0].nodes[0].childB = -1; }, "one child"},
        {"entry on a missing node", [](AtlasFileData& d) { d.pages[0].entries[0].node = 9; }, "does not exist"},
        {"entry on an inner node", [](AtlasFileData& d) { d.pages[0].entries[0].node = 0; }, "not a leaf"},
        {"rectangle outside the page", [](AtlasFileData& d) { d.pages[0].nodes[2].rect[2] = 17; }, "outside the page"},
        {"no nodes", [](AtlasFileData& d) { d.pages[0].nodes.clear(), d.pages[0].entries.clear(); }, "no root"},
        {"page name climbs out", [](AtlasFileData& d) { d.pages[0].pictureName = "../../secret.tex"; }, "leaves"},
        {"page name climbs out with backslashes", [](AtlasFileData& d) { d.pages[0].pictureName = "a\\..\\..\\x"; },
         "leaves"},
        {"zero page width", [](AtlasFileData& d) { d.pageWidth = 0; }, "page size"},
        {"huge page", [](AtlasFileData& d) { d.pageHeight = 100000; }, "page size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AtlasFileData data = OnePage();
        c.damage(data);
        WriteFile("bad.atlas", WriteAtlasFile(data));
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        PelvaneTest::LogCapture capture;
        TextureAtlas atlas;
        EXPECT_FALSE(Load(atlas, "bad.atlas"));
        EXPECT_TRUE(capture.Contains(c.logged));
        // A refused file leaves no pages behind in the atlas.
        EXPECT_EQ(atlas.GetPageCount(), 0u);
    }

    // Hand-made bytes: counts larger than the file, long keys, a cut header.
    const std::vector<uint8_t> good = WriteAtlasFile(OnePage());
    struct Raw
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    // The picture name is the last thing in the file, so dropping three bytes ends it inside
    // "p.tex".
    std::vector<uint8_t> hugeNodes = good, longKey = good, cut(good.begin(), good.end() - 3);
    // The header is four 4-byte fields, one single byte and a 4-byte page count, 21 bytes in all,
    // so the first page's node count starts at offset 21.
    hugeNodes[21] = 0xFF, hugeNodes[22] = 0xFF, hugeNodes[23] = 0xFF; // node count
    // Past the header come the node count, three node records and the entry count. The first entry
    // then opens with its key length, and 13 is one more than the limit.
    const size_t entryAt = 21 + 4 + 3 * AtlasFileData::NodeRecordSize + 4;
    longKey[entryAt] = 13;
    const Raw raws[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "header"},
        {"node count beyond the file", hugeNodes, "node count"},
        {"key longer than 12", longKey, "longer than 12"},
        {"picture name cut", cut, "cut short"},
        {"page count beyond the file", Bytes().U32(4).U32(4).U32(0).U32(2).U8(0).U32(1000).data, "pages cannot fit"},
    };
    for (const Raw& r : raws)
    {
        SCOPED_TRACE(r.what);
        PelvaneTest::LogCapture capture;
        AtlasFileData data;
        // The bytes go straight to the reader, without a file or an atlas.
        EXPECT_FALSE(ReadAtlasFile(r.bytes.data(), uint32_t(r.bytes.size()), data));
        EXPECT_TRUE(capture.Contains(r.logged));
    }

    // A page picture of no bytes: embedded, it reads as empty; as a name,
    // it is refused.
    AtlasFileData empty = OnePage();
    empty.pages[0].pictureName.clear();
    const std::vector<uint8_t> named = WriteAtlasFile(empty);
    // Set only after the named form has been written: the two files differ in this flag alone, and
    // it decides whether the empty picture is accepted.
    empty.pagesEmbedded = 1;
    const std::vector<uint8_t> embedded = WriteAtlasFile(empty);
    AtlasFileData data;
    PelvaneTest::LogCapture capture;
    EXPECT_FALSE(ReadAtlasFile(named.data(), uint32_t(named.size()), data));
    EXPECT_TRUE(capture.Contains("leaves the atlas's folder"));
    ASSERT_TRUE(ReadAtlasFile(embedded.data(), uint32_t(embedded.size()), data));
    EXPECT_TRUE(data.pages[0].pictureBytes.empty());
}

TEST_F(AtlasFileTest, MissingOrMismatchedPagePictureLeavesThePageBlank)
{
    WriteFile("m.atlas", WriteAtlasFile(OnePage()));
    PelvaneTest::LogCapture capture;
    TextureAtlas atlas;
    // No p.tex exists yet. The load still succeeds and the entry is found, but the page's pixels
    // stay 0.
    ASSERT_TRUE(Load(atlas, "m.atlas"));
    ASSERT_EQ(atlas.GetPageCount(), 1u);
    EXPECT_EQ(atlas.GetPage(0)->GetPixels()[0], 0);
    EXPECT_NE(atlas.FindByName("a"), nullptr);

    // A page picture of the wrong size is not copied.
    WriteFile("p.tex", [] {
        MemoryBlockImage image;
        // The page is 16 by 16 and this picture 8 by 8. Filled with 77, it would show in the first
        // byte if any of it were copied.
        std::vector<uint8_t> pixels(8 * 8 * 4, 77);
        image.format = PixelFormatRGBA8;
        image.width = image.height = 8;
        image.data = pixels.data();
        image.dataSize = uint32_t(pixels.size());
        std::vector<uint8_t> tex;
        WriteTexContainer(image, tex);
        return tex;
    }());
    TextureAtlas second;
    ASSERT_TRUE(Load(second, "m.atlas"));
    EXPECT_EQ(second.GetPage(0)->GetPixels()[0], 0);
    EXPECT_TRUE(capture.Contains("does not match"));
}
