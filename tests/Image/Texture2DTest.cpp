/*
 * Checks how source pixels become a GL texture. The format table tests build tables from literal
 * format lists and extension strings, so their results do not depend on the driver. The Texture2D
 * tests wrap byte vectors in memory sources, hand these to CreateFromSource and check the outcome
 * through the texture's fields, the log, GL queries or a drawn frame. The table and the current
 * texture are shared state, so a test that swaps the table has to put it back.
 */
#include "ImageGLFixture.h"

#include "Image/GlExtensionList.h"
#include "Image/GpuFormatTable.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Image/Texture2D.h"
#include "Render/Device/GLES2.h"

#include <algorithm>
#include <cstdlib>

using namespace Pelvane;

namespace
{

// Passes on the vector's pointer, so each test declares the vector before the source and thereby
// destroys it later. The sides are 16 bits wide, which limits a picture to 65535 pixels a side.
SmartPtr<MemoryBlockTextureSource> MakeSource(const PixelFormat& format, uint16_t w, uint16_t h,
                                              const std::vector<uint8_t>& bytes, uint8_t ownership = 1)
{
    MemoryBlockImage header;
    header.format = format;
    header.width = w;
    header.height = h;
    header.apparentWidth = w;
    header.apparentHeight = h;
    return SmartPtr<MemoryBlockTextureSource>(
        new MemoryBlockTextureSource(header, bytes.data(), uint32_t(bytes.size()), ownership));
}

// The pixel can have any number of bytes: 16 pixels of RGBA give 64 bytes, 16 of RGB give 48.
std::vector<uint8_t> Solid(size_t pixels, std::initializer_list<uint8_t> pixel)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels; ++i)
        out.insert(out.end(), pixel);
    return out;
}

// Allows each colour channel to be off by 2, for rounding in conversion and drawing. Alpha is not
// compared. The bytes promote to int, so the differences can go below zero before abs.
bool Near(const std::array<uint8_t, 4>& p, int r, int g, int b)
{
    return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
}

} // namespace

TEST(GpuFormatTableTest, SelectionFollowsTheDriversListsAndExtensions)
{
    const PixelFormat bgr3 = PixelFormat::Uncompressed(3, {8, ChannelRed}, {8, ChannelGreen}, {8, ChannelBlue});
    struct Case
    {
        const char* what;
        std::vector<uint32_t> compressed;
        const char* extensions;
        PixelFormat format;
        uint32_t glFormat;
        uint32_t glType;
    };
    // The compressed picks expect glType 0, the uncompressed ones a real GL type. With the dxt1
    // extension alone, DXT3 and DXT5 fall back to RGBA bytes. The srgb extension name begins with
    // the whole s3tc name, so a prefix search would wrongly accept DXT1 there.
    const Case cases[] = {
        {"dxt1 extension takes DXT1", {}, "GL_A GL_EXT_texture_compression_dxt1", DXT1, 0x83F1, 0},
        {"dxt1 extension converts DXT3", {}, "GL_EXT_texture_compression_dxt1", DXT3, GL_RGBA, GL_UNSIGNED_BYTE},
        {"dxt1 extension converts DXT5", {}, "GL_EXT_texture_compression_dxt1", DXT5, GL_RGBA, GL_UNSIGNED_BYTE},
        {"s3tc takes DXT5", {}, "GL_X\tGL_EXT_texture_compression_s3tc", DXT5, 0x83F3, 0},
        // DXT1 has no alpha channel, so the cheapest layout is RGB.
        {"no extension converts DXT1", {}, "GL_EXT_texture_compression_s3tc_srgb", DXT1, GL_RGB, GL_UNSIGNED_BYTE},
        {"listed PVRTC is taken", {0x8C02}, "", PVRTC_RGBA_4, 0x8C02, 0},
        {"listed ETC1 is taken", {0x8D64, 0x8C00}, "", ETC1_RGB, 0x8D64, 0},
        {"luminance-alpha exact", {}, "", PixelFormatLA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {"BGRA bytes to RGBA", {}, "", PixelFormatBGRA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {"BGR word to RGB", {}, "", bgr3, GL_RGB, GL_UNSIGNED_BYTE},
        {"565 exact", {}, "", PixelFormatRGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {"alpha exact", {}, "", PixelFormatA8, GL_ALPHA, GL_UNSIGNED_BYTE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GpuFormatTable table(c.compressed, GlExtensionList(c.extensions));
        const GpuFormatEntry* entry = table.FindBest(c.format);
        // A null entry has to end the test here, since the next lines read through it.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->glFormat, c.glFormat);
        EXPECT_EQ(entry->glType, c.glType);
    }
    // The table is sorted, so that exact formats are found by binary search.
    const GpuFormatTable all({0x8C00, 0x8C01, 0x8C02, 0x8C03, 0x8D64, 0x8C92, 0x8C93, 0x87EE},
                             GlExtensionList("GL_EXT_texture_compression_s3tc"));
    // The 8 listed formats plus 11 that come from the s3tc extension and the uncompressed layouts.
    EXPECT_EQ(all.GetEntries().size(), 19u);
    EXPECT_TRUE(std::is_sorted(all.GetEntries().begin(), all.GetEntries().end(),
                               [](const GpuFormatEntry& a, const GpuFormatEntry& b) {
                                   return PixelFormat::Compare(a.format, b.format) < 0;
                               }));
}

TEST(GpuFormatTableTest, ExtensionListMatchesWholeNamesOnly)
{
    // Leading, trailing and repeated blanks and tabs must not count as empty names, so this string
    // holds 3 names.
    const GlExtensionList list("  GL_B GL_A\t\tGL_EXT_texture_compression_s3tc ");
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_TRUE(list.Contains("GL_A"));
    EXPECT_TRUE(list.Contains("GL_EXT_texture_compression_s3tc"));
    // A beginning of a listed name is not a match, and the next but one line shows that case
    // matters.
    EXPECT_FALSE(list.Contains("GL_EXT_texture_compression"));
    EXPECT_FALSE(list.Contains("gl_a"));
}

class Texture2DTest : public ImageGLTest
{
};

TEST_F(Texture2DTest, DriversTableHoldsWhatMesaReports)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
    // The first query gives the number of formats, which sizes the buffer for the second. A
    // negative count is treated as an empty list.
    std::vector<GLint> listed(static_cast<size_t>(std::max(count, 0)));
    if (count > 0)
        glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, listed.data());
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const GpuFormatTable& table = GpuFormatTable::GetInstance();
    for (uint32_t glFormat : {0x8C00u, 0x8C01u, 0x8C02u, 0x8C03u, 0x8D64u, 0x8C92u, 0x8C93u, 0x87EEu})
    {
        const bool reported = std::find(listed.begin(), listed.end(), GLint(glFormat)) != listed.end();
        // Compared in both directions: a format missing from the table although the driver lists
        // it fails just like one present without being listed.
        EXPECT_EQ(table.FindGL(glFormat) != nullptr, reported) << std::hex << glFormat;
    }
    const bool s3tc = GlExtensionList(extensions.c_str()).Contains("GL_EXT_texture_compression_s3tc");
    EXPECT_EQ(table.FindGL(0x83F3) != nullptr, s3tc);
    // Needed whatever the driver reports, because it is the layout that DXT3, DXT5 and BGRA
    // pictures are converted to.
    EXPECT_NE(table.FindGL(GL_RGBA, GL_UNSIGNED_BYTE), nullptr);
}

TEST_F(Texture2DTest, UploadsScaledAndReleasesOnRequest)
{
    // 3 x 5 = 15 pixels. Neither side is a power of two, so the upload has to scale: 3 becomes 4
    // and 5 becomes 8.
    const std::vector<uint8_t> pixels = Solid(15, {200, 20, 20, 255});
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(PixelFormatRGBA8, 3, 5, pixels);
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    ASSERT_TRUE(texture);
    EXPECT_NE(texture->glName, 0u);
    EXPECT_EQ(texture->width, 4u);
    EXPECT_EQ(texture->height, 8u);
    EXPECT_EQ(texture->hasAlpha, 1u);
    AsciiString text;
    texture->Describe(text);
    EXPECT_STREQ(text.CStr(), "Texture2D(TextureLayerScaler(<MemoryBlockTextureSource>))");

    // Its size as any texture tells it: the uploaded sides, none once
    // released.
    const Texture& resident = *texture;
    uint32_t w = 0;
    uint32_t h = 0;
    EXPECT_TRUE(resident.GetPixelSize(w, h));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 8u);

    texture->ReleaseGPU();
    // A second release in a row must leave the texture as it was, with name 0.
    texture->ReleaseGPU();
    EXPECT_EQ(texture->glName, 0u);
    EXPECT_FALSE(resident.GetPixelSize(w, h));
    // The glName field just shows the present state, while GetGLName uploads a released texture
    // again. The draw after it proves that the pixels came back too.
    EXPECT_NE(texture->GetGLName(), 0u);
    DrawFullWindow(texture);
    EXPECT_TRUE(Near(Pixel(32, 32), 200, 20, 20));
    EXPECT_EQ(Texture2D::CreateFromSource(nullptr), nullptr);
}

TEST_F(Texture2DTest, ChangedSourcePixelsUploadAtOnce)
{
    std::vector<uint8_t> pixels = Solid(16, {255, 0, 0, 255});
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(PixelFormatRGBA8, 4, 4, pixels, 0);
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    ASSERT_TRUE(texture);
    DrawFullWindow(texture);
    EXPECT_TRUE(Near(Pixel(32, 32), 255, 0, 0));
    pixels = Solid(16, {0, 0, 255, 255});
    // The texture is not told about the change directly; the new pixels have to reach it through
    // its source.
    source->SetData(pixels.data(), uint32_t(pixels.size()), 0);
    EXPECT_NE(texture->glName, 0u);
    DrawFullWindow(texture);
    EXPECT_TRUE(Near(Pixel(32, 32), 0, 0, 255));
}

TEST_F(Texture2DTest, UploadTellsWhetherEveryPixelIsOpaque)
{
    std::vector<uint8_t> lastSeeThrough = Solid(16, {9, 9, 9, 255});
    // Byte 63 is 15 * 4 + 3, the alpha of the last of 16 pixels. A scan that stops early would
    // call the picture opaque.
    lastSeeThrough[63] = 254;
    const struct
    {
        const char* what;
        PixelFormat format;
        std::vector<uint8_t> pixels;
        uint32_t opaque;
    } cases[] = {
        {"RGBA, every alpha 255", PixelFormatRGBA8, Solid(16, {9, 9, 9, 255}), 1},
        {"RGBA, the last alpha 254", PixelFormatRGBA8, lastSeeThrough, 0},
        {"RGB, no alpha at all", PixelFormatRGB8, Solid(16, {9, 9, 9}), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPtr<MemoryBlockTextureSource> source = MakeSource(c.format, 4, 4, c.pixels, 0);
        SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->opaquePixels, c.opaque);
    }

    // New pixels are looked at again when they upload.
    std::vector<uint8_t> pixels = Solid(16, {9, 9, 9, 255});
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(PixelFormatRGBA8, 4, 4, pixels, 0);
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->opaquePixels, 1u);
    source->SetData(lastSeeThrough.data(), uint32_t(lastSeeThrough.size()), 0);
    // There is no draw in between, so the flag has to be renewed by the upload that SetData sets
    // off.
    EXPECT_EQ(texture->opaquePixels, 0u);
}

TEST_F(Texture2DTest, CompressedPictureDrawsWhetherTakenOrConverted)
{
    // One DXT1 block: c0 = c1 = pure red (5:6:5), every index 0.
    const std::vector<uint8_t> block = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(DXT1, 4, 4, block);
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    ASSERT_TRUE(texture);
    DrawFullWindow(texture);
    // 248 when converted in software, 255 when the GPU expands the bits.
    const std::array<uint8_t, 4> red = Pixel(32, 32);
    // The colour word is 0xF800, low byte first, which is red 31 of 31. Shifting it left by 3
    // gives 248, and the limit of 247 leaves one step for rounding.
    EXPECT_GE(red[0], 247);
    EXPECT_LE(red[1], 2);
    EXPECT_LE(red[2], 2);
}

TEST_F(Texture2DTest, PictureThatCannotBeConvertedGivesNoTexture)
{
    const GpuFormatTable plain({}, GlExtensionList(""));
    // The table is static state and points to a local here, so it must be reset before plain goes
    // out of scope. With no compressed formats in it, PVRTC can neither be taken as it is nor
    // converted.
    Texture2D::SetFormatTable(&plain);
    // 8 x 8 pixels at 4 bits each are 32 bytes.
    const std::vector<uint8_t> bytes(32, 0x55);
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(PVRTC_RGBA_4, 8, 8, bytes);
    PelvaneTest::LogCapture capture;
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    Texture2D::SetFormatTable(nullptr);
    EXPECT_EQ(texture, nullptr);
    // One failed creation should log one error, not one for each step that gives up.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains("cannot be uploaded or converted"));
}

TEST_F(Texture2DTest, UploadingLeavesTheCurrentTextureBound)
{
    // Code that draws checks Texture::GetCurrent before binding, so what GL
    // has bound must stay the texture the engine believes is current.
    const std::vector<uint8_t> red = Solid(16, {255, 0, 0, 255});
    const std::vector<uint8_t> blue = Solid(16, {0, 0, 255, 255});
    SmartPtr<MemoryBlockTextureSource> redSource = MakeSource(PixelFormatRGBA8, 4, 4, red);
    SmartPtr<MemoryBlockTextureSource> blueSource = MakeSource(PixelFormatRGBA8, 4, 4, blue);
    SmartPtr<Texture2D> first = Texture2D::CreateFromSource(redSource.Get());
    ASSERT_TRUE(first);
    // Makes first current both in GL and in the engine's record, which the last two checks compare
    // separately.
    first->Bind();
    // An upload has to bind its own texture to fill it, so the earlier binding must be restored
    // afterwards.
    SmartPtr<Texture2D> second = Texture2D::CreateFromSource(blueSource.Get());
    ASSERT_TRUE(second);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), first->glName);
    EXPECT_EQ(Texture::GetCurrent(), first.Get());
}

TEST_F(Texture2DTest, PixelsTheDriverRefusesGiveNoTexture)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    // The source stores its width in 16 bits. A limit of 16384 gives a width of 32768, which fits;
    // a limit of 32768 would give 65536, which does not, so the test is skipped.
    if (largest * 2 > 65535)
        GTEST_SKIP() << "the driver takes textures wider than a picture can be";
    const uint16_t width = uint16_t(largest * 2);
    const std::vector<uint8_t> row = Solid(width, {9, 9, 9, 255});
    SmartPtr<MemoryBlockTextureSource> source = MakeSource(PixelFormatRGBA8, width, 1, row);
    PelvaneTest::LogCapture capture;
    SmartPtr<Texture2D> texture = Texture2D::CreateFromSource(source.Get());
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(capture.Contains("the driver refused"));
    // glGetError hands out a recorded error once and clears it. No error here means the upload
    // code collected the refusal itself and left nothing for later GL calls to trip over.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
