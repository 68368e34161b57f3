// The blade trail on a GL context: the ribbon over the stroke's path with
// the build's trail texture, red after a bomb freeze, and the trail flash
// brightest toward the head.
#include "Game/Session/Blades/BladeTrail.h"

#include "support/Graphics/GLTestContext.h"

#include "Core/Math/Colour.h"
#include "Core/Math/Matrix4.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/RenderTransforms.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr float kDt = 1.0f / 60.0f;

// The GL window showing -32 to 32 units both ways on black, with the
// shaders from the source tree and the build's trail textures.
class BladeTrailDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new NativeFileSystem;
            fs->SetRoot(root, true);
            FileSystemRegistry::GetInstance().Mount(fs, 0, static_cast<int32_t>(mounted.size()));
            mounted.push_back(fs);
        }
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
            device.SetGLView(gl);
            device.Initialise(0, 0, 0);
        }
        TextureManager::GetInstance().Init();
        BladeStyle::ResetToDefaults();
        BladeTrail::ResetFlashes();
        game_work.Reset();
        game_work.updateTime = kDt;
        BladeTrail::LoadTextures();
        trail.Init();
    }

    void TearDown() override
    {
        trail.Release();
        BladeTrail::ReleaseTextures();
        BladeStyle::ResetToDefaults();
        game_work.Reset();
        TextureManager::GetInstance().Shutdown();
        for (NativeFileSystem* fs : mounted)
            FileSystemRegistry::GetInstance().Unmount(fs);
    }

    // A rightward stroke across the window along y = 0, still held.
    void Stroke()
    {
        for (float x = -40.0f; x <= 40.0f; x += 10.0f)
            trail.AddSample(Vector3{x, 0.0f, 0.0f});
        trail.UpdateTrail(kDt, nullptr);
    }

    void DrawFrame(const std::function<void()>& draw)
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.SetClearColour(Colour::Black);
        device.SetDepthTest(false);
        device.SetCullMode(CullNone);
        ShaderManager::GetInstance().UnbindProgram();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        Matrix4 projection = Matrix4::Identity();
        projection.m[0] = 2.0f / GLTestContext::DefaultWidth;
        projection.m[5] = 2.0f / GLTestContext::DefaultHeight;
        projection.m[10] = 1.0f / 10000.0f; // the flashes sit 5400 units back
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(RenderTransforms::ViewSlot);
        transforms.Apply(false);
        device.BeginFrame();
        draw();
        frame = gl->ReadPixels(0, 0, GLTestContext::DefaultWidth, GLTestContext::DefaultHeight);
        device.EndScene();
        device.EndFrame();
    }

    // A pixel at a position in units (origin at the window's centre).
    std::array<uint8_t, 4> At(int x, int y) const
    {
        const size_t index = (static_cast<size_t>(y + GLTestContext::DefaultHeight / 2) * GLTestContext::DefaultWidth +
                              static_cast<size_t>(x + GLTestContext::DefaultWidth / 2)) * 4;
        return {frame[index], frame[index + 1], frame[index + 2], frame[index + 3]};
    }

    GLTestContext* gl = nullptr;
    std::vector<NativeFileSystem*> mounted;
    std::vector<uint8_t> frame;
    BladeTrail trail;
};

TEST_F(BladeTrailDrawTest, RibbonCoversTheStrokeAndNothingBeside)
{
    ASSERT_TRUE(BladeTrail::TexturesLoaded());
    Stroke();
    DrawFrame([&] { trail.Draw(Vector3{40.0f, 0.0f, 0.0f}); });
    // The trail runs one sample behind the finger: points from -40 to 30,
    // the tip ahead of 30.
    for (int x : {-25, -10, 0, 10, 25})
    {
        const auto centre = At(x, 0);
        EXPECT_GT(centre[0], 200) << "x " << x;
        EXPECT_GT(centre[1], 200) << "x " << x;
        EXPECT_GT(centre[2], 200) << "x " << x;
        const auto beside = At(x, 16);
        EXPECT_LT(beside[0], 16) << "x " << x;
        EXPECT_LT(At(x, -16)[0], 16) << "x " << x;
    }
    // Softer toward the edges.
    EXPECT_LT(At(0, 7)[1], At(0, 0)[1]);
}

TEST_F(BladeTrailDrawTest, BombStruckTrailIsDrawnRed)
{
    Stroke();
    trail.bombStruck = 1;
    game_work.updateTime = 0.0f;
    game_work.explosionTimer = 1.5f;
    trail.UpdateTrail(0.0f, nullptr);
    DrawFrame([&] { trail.Draw(Vector3{40.0f, 0.0f, 0.0f}); });
    const auto centre = At(0, 0);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 16);
    EXPECT_LT(centre[2], 16);
}

TEST_F(BladeTrailDrawTest, FlashIsBrightestTowardTheHead)
{
    Stroke();
    trail.StartFlash();
    BladeTrail::AgeFlashes(kDt);
    trail.Cut(); // only the flash shows
    DrawFrame([&] {
        trail.Draw(Vector3{});
        BladeTrail::DrawFlashes();
    });
    const auto head = At(25, 0);
    const auto tail = At(-30, 0);
    // The head point's alpha is 200 x its index over twice the count: about
    // 90 here, against about 12 near the tail.
    EXPECT_GT(head[0], 50);
    EXPECT_LT(tail[0] * 3, head[0]);
    EXPECT_LT(At(0, 20)[0], 16);
}

} // namespace
