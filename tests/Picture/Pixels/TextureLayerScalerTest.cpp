/*
 * Checks how pictures are stretched to power-of-two sizes, first through ResampleLevel on raw
 * bytes, then through TextureLayerScaler wrapped around an inner source. GetImage on the scaler
 * fetches the inner picture and either hands it on unchanged or builds a stretched one, decoding
 * DXT1 on the way. Each image obtained goes back through ReleaseImage on the same scaler, which in
 * the pass-through case also drops the inner source's count. The other tests cover what the scaler
 * takes over from its inner source: outline, description, name hash and change events.
 */
#include "Picture/Formats/ImageTestSupport.h"

#include "Core/Memory/SmartPtr.h"
#include "Picture/Formats/TexBuilder.h"
#include "Picture/Formats/TextureLoader.h"
#include "Picture/Pixels/BufferImage.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Picture/Pixels/TextureLayerScaler.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace Pelvane;

namespace
{

// Wraps raw bytes in a memory source. The BufferImage serves just as a description of format and
// size, so Layout is not called on it; the pixels come from the byte vector.
SmartPtr<MemoryBlockTextureSource> Source(const PixelFormat& format, uint16_t width, uint16_t height,
                                          const std::vector<uint8_t>& bytes, uint16_t levels = 1)
{
    BufferImage header;
    header.format = format;
    header.width = width;
    header.height = height;
    header.levels = levels;
    return SmartPtr<MemoryBlockTextureSource>(
        new MemoryBlockTextureSource(header, bytes.data(), uint32_t(bytes.size())));
}

// Copies one level of face 0 into a vector so that it can be compared as a whole. A level that
// does not exist yields a null pointer and size 0, hence an empty vector.
std::vector<uint8_t> Level(ImageData& image, uint32_t level)
{
    uint32_t size = 0;
    const uint8_t* data = image.GetLevel(0, level, size);
    return std::vector<uint8_t>(data, data + size);
}

struct Listener
{
    // All four values are kept as int64_t, because the height is unsigned and the others are
    // signed; one wider type holds both without loss.
    void OnRegion(int32_t x, int32_t y, int32_t w, uint32_t h) { last = {x, y, w, int64_t(h)}; }
    void OnChanged() { ++changes; }
    std::array<int64_t, 4> last{};
    int changes = 0;
};

} // namespace

TEST(TextureLayerScalerTest, RowsBlendLinearly)
{
    std::vector<uint8_t> out(4);
    const uint8_t row[3] = {0, 100, 200};
    // Output x reads from position x * 3 / 4, giving 0, 0.75, 1.5 and 2.25. At 1.5 the result is
    // halfway between 100 and 200, and 2.25 lies past the last pixel, so it stays at 200.
    ASSERT_TRUE(ResampleLevel(PixelFormatA8, row, 3, 1, out.data(), 4, 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 75, 150, 200}));

    // 4 x 3 becomes 4 x 4 by blending rows; channels of a packed word stay apart.
    const std::vector<uint8_t> column = {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180};
    std::vector<uint8_t> tall(16);
    ASSERT_TRUE(ResampleLevel(PixelFormatA8, column.data(), 4, 3, tall.data(), 4, 4));
    EXPECT_EQ(tall[0], 0);
    EXPECT_EQ(tall[4], 67); // row 0.75: 67.5, truncated when stored
    EXPECT_EQ(tall[8], 135);
    EXPECT_EQ(tall[12], 180);

    // RGB565: red 31 and blue 31 meet halfway, green stays 0.
    const uint8_t wide[4] = {0x00, 0xF8, 0x1F, 0x00}; // red, blue
    uint8_t halves[8];
    // Halfway between 31 and 0 is 15.5, stored as 15 in both red and blue. Blending the 16-bit
    // words as plain numbers would let bits of one channel run into its neighbour.
    ASSERT_TRUE(ResampleLevel(PixelFormatRGB565, wide, 2, 1, halves, 4, 1));
    const uint16_t mid = uint16_t(halves[2] | (halves[3] << 8)); // x = 1 at position 0.5
    EXPECT_EQ(mid >> 11, 15);
    EXPECT_EQ((mid >> 5) & 63, 0);
    EXPECT_EQ(mid & 31, 15);
}

TEST(TextureLayerScalerTest, ThreeByFiveBecomesFourByEightWithItsLevels)
{
    // Level 0 (3 x 5) then level 1 (1 x 2) of RGBA8.
    std::vector<uint8_t> bytes(3 * 5 * 4 + 1 * 2 * 4, 0xC8);
    SmartPtr<MemoryBlockTextureSource> inner = Source(PixelFormatRGBA8, 3, 5, bytes, 2);
    // The memory image hands out one block for every level; fine for the sizes here.
    SmartPtr<TextureLayerScaler> scaler(new TextureLayerScaler(inner.Get()));
    ImageData* image = scaler->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(scaler->IsPassThrough());
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 8);
    // Level sizes follow from the stretched 4 x 8, giving 2 x 4, and not from the inner level of 1
    // x 2.
    EXPECT_EQ(image->GetLevelWidth(1), 2u);
    EXPECT_EQ(image->GetLevelHeight(1), 4u);
    EXPECT_EQ(Level(*image, 0), std::vector<uint8_t>(4 * 8 * 4, 0xC8));
    EXPECT_EQ(Level(*image, 1), std::vector<uint8_t>(2 * 4 * 4, 0xC8));
    scaler->ReleaseImage(image);
}

TEST(TextureLayerScalerTest, PowerOfTwoPicturesPassThrough)
{
    // Declared outside the block because the scaler and the count checks below still need it once
    // the vectors used to build it are gone.
    SmartPtr<TextureLoader> inner;
    {
        std::vector<uint8_t> tex;
        const std::vector<uint8_t> png = ImageTest::MakePng(4, 4, std::vector<uint8_t>(64, 0xFF));
        ASSERT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));
        // The loader is given its own new[] block, which the test does not free; the vector's
        // memory ends with this scope.
        uint8_t* copy = new uint8_t[tex.size()];
        std::memcpy(copy, tex.data(), tex.size());
        inner = TextureLoader::CreateFromMemory(copy, uint32_t(tex.size()));
    }
    SmartPtr<TextureLayerScaler> scaler(new TextureLayerScaler(inner.Get()));
    ImageData* image = scaler->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(scaler->IsPassThrough());
    // The scaler holds one reference on the inner image while its own caller has the picture.
    EXPECT_EQ(inner->GetCount(), 1u);
    scaler->ReleaseImage(image);
    EXPECT_EQ(inner->GetCount(), 0u); // handed back to the inner source
    EXPECT_FALSE(inner->IsLoaded());
}

TEST(TextureLayerScalerTest, KeepsTheOutlineAndNameOfItsInnerSource)
{
    // A 3 x 3 picture with an outline goes through a file so that it has a name.
    std::vector<uint8_t> tex;
    const std::vector<uint8_t> png = ImageTest::MakePng(3, 3, std::vector<uint8_t>(36, 0xFF));
    ASSERT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));
    uint8_t* copy = new uint8_t[tex.size()];
    std::memcpy(copy, tex.data(), tex.size());
    SmartPtr<TextureLoader> inner = TextureLoader::CreateFromMemory(copy, uint32_t(tex.size()));
    SmartPtr<TextureLayerScaler> scaler(new TextureLayerScaler(inner.Get()));
    ImageData* image = scaler->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);
    // The outline survives the stretch from 3 x 3 to 4 x 4: four points, and six indices for two
    // triangles.
    EXPECT_EQ(image->points.size(), 4u);
    EXPECT_EQ(image->indices.size(), 6u);
    scaler->ReleaseImage(image);

    AsciiString text;
    scaler->Describe(text);
    // Calling rfind with position 0 tests for a prefix. The rest of the text is an address that
    // differs from run to run, so it is left out of the comparison.
    EXPECT_EQ(std::string(text.CStr()).rfind("TextureLayerScaler((TextureLoader) mem: 0x", 0), 0u);
}

TEST(TextureLayerScalerTest, PassesOnTheInnerNameHash)
{
    // A source with a fixed hash and no picture. Its Load returns null, which also shows that the
    // scaler answers GetNameHash without an image and passes a failed load on as null.
    struct Named : public LazyTextureSource
    {
        explicit Named(uint32_t hash) : hash(hash) {}
        uint32_t GetNameHash() override { return hash; }
        ImageData* Load() override { return nullptr; }
        void Unload(ImageData*) override {}
        uint32_t hash;
    };
    SmartPtr<TextureLayerScaler> a(new TextureLayerScaler(new Named(0x1234)));
    SmartPtr<TextureLayerScaler> b(new TextureLayerScaler(new Named(0x5678)));
    EXPECT_EQ(a->GetNameHash(), 0x1234u);
    EXPECT_EQ(b->GetNameHash(), 0x5678u);
    EXPECT_EQ(a->GetImage(), nullptr);
}

TEST(TextureLayerScalerTest, ForwardsTheInnerSourcesChanges)
{
    std::vector<uint8_t> bytes(4, 1);
    SmartPtr<MemoryBlockTextureSource> inner = Source(PixelFormatRGBA8, 1, 1, bytes);
    Listener listener;
    {
        SmartPtr<TextureLayerScaler> scaler(new TextureLayerScaler(inner.Get()));
        scaler->regionChanged.Register(
            TextureSource::RegionChangedEvent::DelegateType(&listener, &Listener::OnRegion));
        scaler->changed.Register(Event0::DelegateType(&listener, &Listener::OnChanged));
        // The inner rectangle is not forwarded as it is. Listeners of the scaler are told that the
        // whole picture changed, from 0, 0 with the largest signed extent.
        inner->RaiseRegionChanged(1, 2, 3, 4);
        EXPECT_EQ(listener.last, (std::array<int64_t, 4>{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}));
        inner->RaiseChanged();
        EXPECT_EQ(listener.changes, 1);
    }
    // The scaler is gone and has left the inner source's events.
    EXPECT_EQ(inner->changed.GetEntryCount(), 0);
    EXPECT_EQ(inner->regionChanged.GetEntryCount(), 0);
}

TEST(TextureLayerScalerTest, CompressedPicturesAreDecodedBeforeStretching)
{
    // Set up before the first load so that the final count of 1 covers both pictures: DXT1 logs
    // nothing, the refused PVRTC one logs once.
    PelvaneTest::LogCapture capture;
    // A 6 x 4 DXT1 picture, two red blocks.
    const std::vector<uint8_t> blocks = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    SmartPtr<MemoryBlockTextureSource> inner = Source(DXT1, 6, 4, blocks);
    SmartPtr<TextureLayerScaler> scaler(new TextureLayerScaler(inner.Get()));
    ImageData* image = scaler->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->format, PixelFormatBGRA8);
    // Byte 2 of a BGRA8 pixel is red. The block colour 0xF800 has red 31 of 31, which decodes to
    // 255.
    EXPECT_EQ(Level(*image, 0)[2], 255);
    scaler->ReleaseImage(image);

    SmartPtr<MemoryBlockTextureSource> pvrtc = Source(PVRTC_RGBA_4, 6, 4, std::vector<uint8_t>(64));
    SmartPtr<TextureLayerScaler> refused(new TextureLayerScaler(pvrtc.Get()));
    EXPECT_EQ(refused->GetImage(), nullptr);
    EXPECT_EQ(capture.Count(), 1);
}
