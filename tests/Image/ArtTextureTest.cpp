// The art the build rasterises from Data/art loads through the texture cache.
#include "ImageGLFixture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"

#include <filesystem>

using namespace Pelvane;

TEST_F(ImageGLTest, BuiltFruitShadowLoads)
{
    const std::filesystem::path built = PELVANE_BINARY_DIR "/data";
    // Without the built texture the checks below would have nothing to load, so the test stops
    // here.
    ASSERT_TRUE(std::filesystem::exists(built / "textures/fruit_shadow.tex")) << "the build did not rasterise the art";
    auto* data = new NativeFileSystem;
    data->SetRoot(built.c_str(), false);
    FileSystemRegistry::GetInstance().Mount(data, 0, 2);

    TextureManager& cache = TextureManager::GetInstance();
    cache.Init();
    {
        // The inner block ends this smart pointer's hold on the texture before the cache is shut
        // down below.
        SmartPtr<Texture> texture = cache.GetTexture("textures/fruit_shadow.tex");
        ASSERT_TRUE(texture);
        auto* texture2D = static_cast<Texture2D*>(texture.Get());
        EXPECT_FALSE(texture2D->IsUnsupported());
        EXPECT_NE(texture2D->GetGLName(), 0u);

        // A soft shadow: opaque-ish in the middle, clear at the corners.
        TextureSource* source = texture2D->GetSource();
        ASSERT_NE(source, nullptr);
        ImageData* image = source->GetImage();
        ASSERT_NE(image, nullptr);
        uint32_t size = 0;
        const uint8_t* pixels = image->GetLevel(0, 0, size);
        const uint32_t w = image->width, h = image->height;
        // Four bytes a texel: this keeps the two alpha reads below inside the level.
        ASSERT_EQ(size, w * h * 4);
        // Alpha is a texel's fourth byte. In a 64 by 64 image the middle one would be at (32 * 64
        // + 32) * 4 + 3 = 8323; index 3 is the first texel's.
        const uint8_t centre = pixels[((h / 2) * w + w / 2) * 4 + 3];
        const uint8_t corner = pixels[3];
        EXPECT_GT(centre, 100);
        EXPECT_EQ(corner, 0);
        // The pixels came from this image, so it goes back only after the last read of them.
        source->ReleaseImage(image);
    }
    cache.Shutdown();
}
