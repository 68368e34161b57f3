// The juice splats on a GL context: landed splats go to the screen in one
// draw with the build's "white_splash.tex", in their juice colours times the
// background tint, behind the playfield in the game camera's view; flying
// splats stay unseen; every shape finds its picture where the texture's
// layout puts it.
#include "SplatFixture.h"
#include "support/Graphics/PlayfieldLayer.h"

#include "support/Graphics/GLTestContext.h"

#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Hud/HudControlList.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/DrawHelpers.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using Pelvane::RenderDeviceGLES;
using Pelvane::Vector3;

namespace
{

using Pixel = std::array<uint8_t, 4>;

// The virtual screen the camera shows across the 64-pixel window.
constexpr float kVirtualSide = 160.0f;

class SplatDrawTest : public SplatTesting::SplatFixture
{
protected:
    void SetUp() override
    {
        SplatFixture::SetUp();
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        // The shaders from the source tree, the splat texture from the build.
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            Pelvane::FileSystemRegistry::GetInstance().Mount(fs, 0, static_cast<int32_t>(1 + data.size()));
            data.push_back(fs);
        }
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.Initialise(0, 0, 0);
        }
        Pelvane::TextureManager::GetInstance().Init();
        // The splats take their colour factors from the HUD list's
        // background tint.
        game_work.hudControls = &hud;
        camera.SetVirtualScreenSize(kVirtualSide, kVirtualSide);
    }

    void TearDown() override
    {
        game_work.hudControls = nullptr;
        // The texture goes before the cache that made it.
        SplatFixture::TearDown();
        Pelvane::TextureManager::GetInstance().Shutdown();
        for (Pelvane::IFileSystem* fs : data)
            Pelvane::FileSystemRegistry::GetInstance().Unmount(fs);
    }

    // The splats drawn on black as the scene draws them: the playfield
    // view, depth test on, depth writes off. Keeps the pixels and the number
    // of draw calls made.
    void Frame() { draws = PelvaneTest::DrawPlayfieldLayer(gl, camera, frame, &Splat::DrawAll); }

    Pixel At(float x, float y) const { return PelvaneTest::PlayfieldPixelAt(frame, kVirtualSide, x, y); }

    static void ExpectColour(const Pixel& pixel, int r, int g, int b, const std::string& where)
    {
        const int expected[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(pixel[static_cast<size_t>(i)] - expected[i]), 4)
                << where << " channel " << i << ": " << int(pixel[static_cast<size_t>(i)]) << " against "
                << expected[i];
    }

    static void ExpectBlack(const Pixel& pixel, const std::string& where) { ExpectColour(pixel, 0, 0, 0, where); }

    GLTestContext* gl = nullptr;
    std::vector<Pelvane::IFileSystem*> data;
    GameCamera camera;
    HudControlList hud;
    std::vector<uint8_t> frame;
    uint32_t draws = 0;
};

} // namespace

TEST_F(SplatDrawTest, LandedSplatsDrawInOneCallInTheirTintedJuiceColours)
{
    Splat::LoadTexture();
    hud.backgroundTint[1] = 0.5f;
    ASSERT_NE(ThrowKept(TypeOf("coconut"), Vector3{-45.0f, 40.0f, 0.0f}), nullptr);
    ASSERT_NE(ThrowKept(TypeOf("kiwi"), Vector3{45.0f, 40.0f, 0.0f}), nullptr);
    ASSERT_NE(ThrowKept(TypeOf("sprinkle"), Vector3{0.0f, -40.0f, 0.0f}), nullptr);
    LandAll();
    Splat* flying = ThrowKept(TypeOf("coconut"), Vector3{-60.0f, -60.0f, 0.0f});
    ASSERT_NE(flying, nullptr);
    ASSERT_LT(flying->shape, 0);

    Frame();
    EXPECT_EQ(Splat::GetQuadCount(), 3);
    EXPECT_EQ(draws, 1u);
    // The landing update's fall moved them down by a hair.
    ExpectColour(At(-45.0f, 40.0f), 240, 120, 230, "coconut");
    ExpectColour(At(45.0f, 40.0f), 60, 100, 40, "kiwi");
    ExpectColour(At(0.0f, -40.0f), 90, 20, 200, "sprinkle");
    ExpectBlack(At(-60.0f, -60.0f), "the flying splat");
    ExpectBlack(At(70.0f, -70.0f), "an empty corner");
}

TEST_F(SplatDrawTest, EveryShapeFindsItsPictureInBothHalvesOfTheTexture)
{
    Splat::LoadTexture();
    Splat* splat = ThrowKept(TypeOf("coconut"));
    ASSERT_NE(splat, nullptr);
    LandAll();
    // A fixed quad 100 units across, turned by nothing.
    constexpr float kSize = 100.0f;
    splat->size[0] = kSize;
    splat->size[1] = -kSize;
    splat->position = Vector3{0.0f, 0.0f, Splat::kLandingDepth};
    splat->velocity = Vector3{};
    splat->mirrored = 0;
    for (int32_t shape = 0; shape < 6; ++shape)
    {
        for (uint8_t seeded : {uint8_t{0}, uint8_t{1}})
        {
            const std::string name = "shape " + std::to_string(shape) + (seeded != 0 ? " seeded" : " plain");
            splat->shape = shape;
            splat->seeded = seeded;
            const bool streak = shape >= 4;
            splat->axisA[0] = 0.5f;
            splat->axisA[1] = 0.0f;
            splat->axisB[0] = 0.0f;
            splat->axisB[1] = streak ? 0.25f : 0.5f;
            Frame();
            ExpectColour(At(0.0f, 0.0f), 240, 240, 230, name + " centre");
            if (streak)
            {
                // A streak runs along x, widest towards its head at +x.
                ExpectColour(At(0.3f * kSize, 0.0f), 240, 240, 230, name + " head");
                ExpectBlack(At(0.0f, 0.17f * kSize), name + " above");
                ExpectBlack(At(0.0f, -0.17f * kSize), name + " below");
            }
            else
            {
                // A blot leaves its cell's corners clear.
                ExpectBlack(At(0.45f * kSize, 0.45f * kSize), name + " corner");
                ExpectBlack(At(-0.45f * kSize, -0.45f * kSize), name + " opposite corner");
            }
        }
    }
}

TEST_F(SplatDrawTest, WithoutTheTextureNothingIsDrawn)
{
    ASSERT_NE(ThrowKept(TypeOf("coconut")), nullptr);
    LandAll();
    Frame();
    EXPECT_EQ(Splat::GetQuadCount(), 1);
    EXPECT_EQ(draws, 0u);
    ExpectBlack(At(0.0f, 0.0f), "centre");
}
