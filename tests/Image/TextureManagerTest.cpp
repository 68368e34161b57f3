/*
 * Follows textures from a file path through the cache to drawn pixels. Small builders produce 4 x
 * 4 files of one colour, WriteFile puts them in the mounted temporary folder, and the cache loads
 * them by name. The cache is a singleton that holds on to entries while somebody refers to them,
 * so the tests control lifetime through the held pointer and extra references. It starts after the
 * file systems are mounted and shuts down before they go.
 */
#include "ImageGLFixture.h"
#include "Picture/Formats/ImageTestSupport.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "Picture/Outline/GeometryArenaRegistry.h"
#include "Picture/Formats/TexBuilder.h"
#include "Picture/Pixels/TextureLayerScaler.h"
#include "Picture/Formats/TextureLoader.h"
#include "Image/TextureManager.h"
#include "Render/Models/ModelTextures.h"

#include <cstdlib>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

class TextureManagerTest : public ImageGLTest
{
protected:
    void SetUp() override
    {
        ImageGLTest::SetUp();
        cache.Init();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the cache closes while its files are still mounted and the
        // GL context is still there.
        cache.Shutdown();
        ImageGLTest::TearDown();
    }

    // Keeps the reference in held, so the raw pointer stays good until the next Get or until held
    // is cleared, unless the test holds another reference. A failed request comes back as null.
    Texture2D* Get(const char* name)
    {
        held = cache.GetTexture(name);
        return static_cast<Texture2D*>(held.Get());
    }

    bool Near(const std::array<uint8_t, 4>& p, int r, int g, int b)
    {
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    }

    TextureManager& cache = TextureManager::GetInstance();
    SmartPtr<Texture> held;
};

// 4 x 4 pixels of one colour in each of the formats the loader reads.
std::vector<uint8_t> SolidRgba(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 16; ++i)
        out.insert(out.end(), {r, g, b, 255});
    return out;
}

std::vector<uint8_t> Dds(uint8_t r, uint8_t g, uint8_t b, uint32_t caps2 = 0)
{
    // The header after the first word is 28 + 44 + 32 + 8 + 12 = 124 bytes, the size that the
    // second word states. The counts passed to Fill must change with the fields around them.
    Bytes dds;
    dds.U32(0x20534444).U32(124).U32(0x1007).U32(4).U32(4).U32(0).U32(0).U32(0).Fill(44);
    dds.U32(32).U32(0x41).U32(0).U32(32).U32(0x00FF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000);
    dds.U32(0x1000).U32(caps2).Fill(12);
    // The red mask 0x00FF0000 selects the third byte of a little-endian word, so blue is written
    // first.
    for (int i = 0; i < 16; ++i)
        dds.U8(b).U8(g).U8(r).U8(255);
    return dds.data;
}

// A 16-byte header followed by RGBA pixels. Raw12 has a 12-byte header and RGB pixels. Both are
// stored as .raw, so the loader has to tell them apart by content.
std::vector<uint8_t> Raw16(uint8_t r, uint8_t g, uint8_t b)
{
    Bytes raw;
    raw.U16(0).U16(4).U32(0x102).U8(2).U8(2).U8(0).U8(1).U16(4).U16(4);
    return raw.Append(SolidRgba(r, g, b)).data;
}

std::vector<uint8_t> Raw12(uint8_t r, uint8_t g, uint8_t b)
{
    Bytes raw;
    raw.U8(2).U8(2).U8(0).U8(0).U16(4).U16(4).U32(0);
    for (int i = 0; i < 16; ++i)
        raw.U8(r).U8(g).U8(b);
    return raw.data;
}

std::vector<uint8_t> Tex(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> tex;
    const std::vector<uint8_t> png = ImageTest::MakePng(4, 4, SolidRgba(r, g, b));
    // EXPECT is used because ASSERT needs a function that returns void. A failed build therefore
    // still returns whatever is in tex.
    EXPECT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));
    return tex;
}

} // namespace

TEST_F(TextureManagerTest, EveryFileFormatDecodesUploadsAndDraws)
{
    struct Case
    {
        const char* path;
        std::vector<uint8_t> bytes;
        int r, g, b;
    };
    // Each file has a different colour, so a picture left over from the previous case cannot pass.
    const Case cases[] = {
        {"t/a.tex", Tex(250, 10, 10), 250, 10, 10},
        {"t/b.dds", Dds(10, 250, 10), 10, 250, 10},
        {"t/c.raw", Raw16(10, 10, 250), 10, 10, 250},
        {"t/d.raw", Raw12(250, 250, 10), 250, 250, 10},
        {"t/e.png", ImageTest::MakePng(4, 4, SolidRgba(10, 250, 250)), 10, 250, 250},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        WriteFile(c.path, c.bytes);
        Texture2D* texture = Get(c.path);
        ASSERT_NE(texture, nullptr);
        EXPECT_NE(texture->glName, 0u);
        EXPECT_EQ(texture->width, 4u);
        // The loader gave its image back after the upload.
        auto* scaler = static_cast<TextureLayerScaler*>(texture->GetSource());
        // The texture's source is a scaler around the loader, so the loader is reached through two
        // casts.
        EXPECT_FALSE(static_cast<TextureLoader*>(scaler->GetInner())->IsLoaded());
        DrawFullWindow(held);
        EXPECT_TRUE(Near(Pixel(32, 32), c.r, c.g, c.b));
    }
}

TEST_F(TextureManagerTest, TexFromTheToolDrawsThePixelsOfItsPng)
{
    // An 8 x 8 picture with a different colour in every pixel.
    const std::vector<uint8_t> rgba = TestPicture(8, 8);
    WriteFile("p/pic.png", ImageTest::MakePng(8, 8, rgba));
    const std::string tool = PELVANE_BINARY_DIR "/tools/texwrite/texwrite";
    const std::string command = tool + " " + (folder / "p/pic.png").string() + " " + (folder / "p/pic.tex").string();
    // Stops here if the tool fails, because there would be no .tex file to compare.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    Get("p/pic.png");
    ASSERT_TRUE(held);
    DrawFullWindow(held);
    // Copied, because the next draw overwrites frame. The comparison below has no tolerance.
    const std::vector<uint8_t> direct = frame;
    Get("p/pic.tex");
    ASSERT_TRUE(held);
    DrawFullWindow(held);
    const std::vector<uint8_t> converted = frame;
    EXPECT_EQ(direct, converted);
    // And they are the picture, right way up: its dark first pixel at the
    // window's top left, its bright last one at the bottom right.
    const std::array<uint8_t, 4> topLeft = Pixel(4, 59);
    // Each texel covers 8 x 8 window pixels, so column 4 and row 59, which is 4 from the top, fall
    // near the middle of the first one. Its colour is (0, 0, 200).
    EXPECT_LT(topLeft[0], 20);
    EXPECT_LT(topLeft[1], 20);
    EXPECT_GT(topLeft[2], 150);
    // The last texel is (255, 255, 200).
    const std::array<uint8_t, 4> bottomRight = Pixel(59, 4);
    EXPECT_GT(bottomRight[0], 235);
    EXPECT_GT(bottomRight[1], 235);
}

TEST_F(TextureManagerTest, NameVariantsShareOneEntryWhileHeld)
{
    WriteFile("textures/a.tex", Tex(1, 2, 3));
    Texture2D* first = Get("textures/a.tex");
    ASSERT_NE(first, nullptr);
    // Keeps the entry alive on its own, since each Get replaces held.
    SmartPtr<Texture> keep = held;
    EXPECT_EQ(Get("textures\\A.TEX"), first);
    // The folder x does not exist, so the name has to be tidied as text rather than looked up on
    // disk.
    EXPECT_EQ(Get("./textures/x/../a.tex"), first);

    // Once nobody holds it, the next request loads the file again.
    keep = nullptr;
    held = nullptr;
    Texture2D* again = Get("textures/a.tex");
    ASSERT_NE(again, nullptr);
    // The new pointer is not compared with first, because a new object may get the old address.
    EXPECT_NE(again->glName, 0u);
}

TEST_F(TextureManagerTest, MemoryWarningReleasesAndTheNextBindUploadsAgain)
{
    WriteFile("m/a.raw", Raw16(250, 10, 10));
    Texture2D* texture = Get("m/a.raw");
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->glName, 0u);
    // Releases the GL texture but not the object, which held still keeps alive.
    ApplicationEvents::GetInstance().MemoryWarningEvent.Fire(ApplicationEvents::MemoryWarningLevel);
    EXPECT_EQ(texture->glName, 0u);
    // The file is read again on the bind.
    WriteFile("m/a.raw", Raw16(10, 250, 10));
    // Drawing binds the texture, which uploads it again. Green instead of red proves that the file
    // was read anew.
    DrawFullWindow(held);
    EXPECT_NE(texture->glName, 0u);
    EXPECT_TRUE(Near(Pixel(32, 32), 10, 250, 10));
}

TEST_F(TextureManagerTest, RefusedNamesAndFiles)
{
    WriteFile("r/empty.tex", {});
    WriteFile("r/cube.dds", Dds(1, 2, 3, 0x200));
    WriteFile("r/junk.bin", {1, 2, 3, 4, 5, 6, 7});
    PelvaneTest::LogCapture capture;
    EXPECT_EQ(Get(nullptr), nullptr);
    EXPECT_EQ(Get(""), nullptr);
    EXPECT_EQ(Get("r/missing.tex"), nullptr);
    EXPECT_EQ(Get("r/empty.tex"), nullptr);
    EXPECT_EQ(Get("r/cube.dds"), nullptr);
    EXPECT_EQ(Get("r/junk.bin"), nullptr);
    // A failed request is tried again once the file is good.
    WriteFile("r/empty.tex", Tex(9, 9, 9));
    // This would stay null if the cache remembered the earlier failure under that name.
    EXPECT_NE(Get("r/empty.tex"), nullptr);
}

TEST_F(TextureManagerTest, TexturesKeepTheirOwnPolygonMeshes)
{
    WriteFile("g/a.tex", Tex(1, 1, 1));
    WriteFile("g/b.png", ImageTest::MakePng(8, 4, TestPicture(8, 4)));
    // Two separate references are needed, because held could keep just one of the textures alive.
    SmartPtr<Texture> a = cache.GetTexture("g/a.tex");
    SmartPtr<Texture> b = cache.GetTexture("g/b.png");
    ASSERT_TRUE(a && b);
    auto* ta = static_cast<Texture2D*>(a.Get());
    auto* tb = static_cast<Texture2D*>(b.Get());
    EXPECT_EQ(ta->GetKeyId(), HashPath("g/a.tex"));
    EXPECT_EQ(tb->GetKeyId(), HashPath("g/b.png"));
    GeometryArenaRegistry& arenas = GeometryArenaRegistry::GetInstance();
    EXPECT_NE(arenas.GetArena(*ta), arenas.GetArena(*tb));
}

TEST_F(TextureManagerTest, ModelReadersReachTexturesThroughTheCache)
{
    WriteFile("models/textures/m.tex", Tex(1, 2, 3));
    const SmartPtr<Texture> fromModel = LookUpModelTexture("models/textures/m.tex");
    ASSERT_TRUE(fromModel);
    // The same pointer shows that the model lookup and the cache share one entry.
    EXPECT_EQ(fromModel.Get(), Get("models/textures/m.tex"));
    EXPECT_FALSE(LookUpModelTexture("models/textures/missing.tex"));
}
