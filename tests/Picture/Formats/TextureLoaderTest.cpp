/*
 * Checks how a texture loader finds a decoder for its bytes, how long it keeps the decoded image,
 * and when it lets go of a memory block. A loader is made from a file on the mounted temporary
 * folder or from a block in memory, and decoding waits until GetImage is called. Successful
 * GetImage calls are counted and need a matching ReleaseImage; the image is dropped when the count
 * returns to zero, and a failed call leaves the count alone.
 */
#include "ImageTestSupport.h"

#include "Core/Strings/StringHash.h"
#include "Picture/Formats/TexBuilder.h"
#include "Picture/Formats/TextureLoader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Pelvane;
using ImageTest::Bytes;

namespace
{

// TEST_F takes the suite name from the fixture class, so this empty class gives the tests their
// own name over the shared folder fixture.
class TextureLoaderTest : public ImageTest::MountedFolderTest
{
};

std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height)
{
    return ImageTest::MakePng(width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0x80));
}

} // namespace

TEST_F(TextureLoaderTest, FirstDecoderThatAcceptsTheBytesWins)
{
    PelvaneTest::LogCapture capture;
    std::vector<uint8_t> tex;
    const std::vector<uint8_t> png = SolidPng(2, 2);
    ASSERT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));
    Bytes dds;
    // The DDS header is 4 bytes of magic plus the 124 it states as its own size, 128 in all; the
    // 16 bytes after it are the single DXT5 block of a 4 x 4 picture.
    dds.U32(0x20534444).U32(124).U32(0x1007).U32(4).U32(4).U32(0).U32(0).U32(0).Fill(44);
    dds.U32(32).U32(4).U8('D').U8('X').U8('T').U8('5').Fill(20).U32(0x1000).Fill(16).Fill(16, 0xAB);
    Bytes raw16;
    raw16.U16(0).U16(4).U32(2 | (1 << 8)).U8(0).U8(0).U8(0).U8(1).U16(1).U16(1).U32(0x11223344);
    Bytes raw12;
    raw12.U8(0).U8(0).U8(0).U8(0).U16(1).U16(1).U32(0).U8(1).U8(2).U8(3);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        PixelFormat format;
    } cases[] = {
        {"tex", tex, PixelFormatRGBA8}, {"dds", dds.data, DXT5},          {"raw16", raw16.data, PixelFormatRGBA8},
        {"raw12", raw12.data, PixelFormatRGB8}, {"png", png, PixelFormatBGRA8},
    };
    for (const Case& c : cases)
    {
        // All samples get the same extension, so the choice of decoder has to come from the bytes.
        Write(std::string(c.name) + ".bin", c.bytes);
        SmartPtr<TextureLoader> loader = TextureLoader::CreateFromFile((std::string(c.name) + ".bin").c_str());
        ASSERT_TRUE(loader) << c.name;
        ImageData* image = loader->GetImage();
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->format, c.format) << c.name;
        loader->ReleaseImage(image);
    }
    // Decoders that pass on bytes meant for another one must do so without logging.
    EXPECT_EQ(capture.Count(), 0);
}

TEST_F(TextureLoaderTest, DamagedTexIsNotHandedToTheOtherDecoders)
{
    PelvaneTest::LogCapture capture;
    std::vector<uint8_t> tex;
    const std::vector<uint8_t> png = SolidPng(4, 4);
    ASSERT_TRUE(BuildTexFromPicture(png.data(), uint32_t(png.size()), tex));
    // One missing byte keeps the header intact, so the file is still recognised as a ".tex" and
    // the failure is reported as damage.
    tex.resize(tex.size() - 1); // the last level now runs past the end
    uint8_t* copy = new uint8_t[tex.size()];
    std::memcpy(copy, tex.data(), tex.size());
    SmartPtr<TextureLoader> loader = TextureLoader::CreateFromMemory(copy, uint32_t(tex.size()));
    EXPECT_EQ(loader->GetImage(), nullptr);
    EXPECT_EQ(loader->GetCount(), 0u);
    EXPECT_TRUE(capture.Contains("runs past the end"));
    EXPECT_TRUE(capture.Contains("damaged picture"));
    EXPECT_TRUE(capture.Contains("no decoder accepts"));
}

TEST_F(TextureLoaderTest, FileIsReadOnceWhileHeldAndDroppedAfter)
{
    Write("textures/x.png", SolidPng(2, 2));
    // The backslash is turned into a slash before the name is hashed or described, so both
    // spellings name the same texture.
    SmartPtr<TextureLoader> loader = TextureLoader::CreateFromFile("textures\\x.png");
    ASSERT_TRUE(loader);
    EXPECT_EQ(loader->GetNameHash(), HashPath("textures/x.png"));
    AsciiString text;
    loader->Describe(text);
    EXPECT_STREQ(text.CStr(), "(TextureLoader)textures/x.png");
    EXPECT_FALSE(loader->IsLoaded());

    ImageData* first = loader->GetImage();
    ASSERT_NE(first, nullptr);
    // While held, the file on disk no longer matters.
    std::filesystem::remove(folder / "textures/x.png");
    ImageData* second = loader->GetImage();
    EXPECT_EQ(first, second);
    // Two holds are open, so the first release leaves a count of 1 and the image stays.
    loader->ReleaseImage(first);
    EXPECT_TRUE(loader->IsLoaded());
    loader->ReleaseImage(second);
    EXPECT_FALSE(loader->IsLoaded());

    // Gone from disk: the next load fails and the loader stays idle.
    PelvaneTest::LogCapture capture;
    EXPECT_EQ(loader->GetImage(), nullptr);
    EXPECT_EQ(loader->GetCount(), 0u);
    EXPECT_FALSE(TextureLoader::CreateFromFile("textures/missing.png"));
}

TEST_F(TextureLoaderTest, MemoryLoaderFreesItsBlockThroughTheDeleter)
{
    // A member function of a local struct cannot use the enclosing function's automatic variables,
    // so the counter has to be static.
    static int freed = 0;
    struct Free
    {
        static void Block(uint8_t* block)
        {
            ++freed;
            delete[] block;
        }
    };
    const std::vector<uint8_t> png = SolidPng(1, 1);
    uint8_t* copy = new uint8_t[png.size()];
    std::memcpy(copy, png.data(), png.size());
    {
        SmartPtr<TextureLoader> loader =
            TextureLoader::CreateFromMemory(copy, uint32_t(png.size()), TextureLoader::Deleter(&Free::Block));
        EXPECT_EQ(loader->GetNameHash(), 0u);
        AsciiString text;
        loader->Describe(text);
        char expected[64];
        // The cast keeps the low 32 bits of the address: 0x7f0012345678 would print as 0x12345678.
        std::snprintf(expected, sizeof(expected), "(TextureLoader) mem: 0x%08x", unsigned(uintptr_t(copy)));
        EXPECT_STREQ(text.CStr(), expected);
        ImageData* image = loader->GetImage();
        ASSERT_NE(image, nullptr);
        loader->ReleaseImage(image);
        // Releasing the image does not free the source block; that happens when the loader goes at
        // the end of this scope.
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);
}
