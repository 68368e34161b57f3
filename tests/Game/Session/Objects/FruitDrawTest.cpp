// The fruit drawn on a GL window with the models and textures the build
// makes: a whole fruit as large as it collides, what a waiting or a cut
// super fruit draws, and the shadow strip, read back pixel by pixel.
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitRay.h"

#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include "Render/Collision/CollisionSphere.h"
#include "Core/Math/Matrix4.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/StringHash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/ObjectHeap.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Blades/SliceFlashes.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Image/TextureManager.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Device/ShaderManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace Pelvane;

namespace
{

constexpr int kSize = GLTestContext::DefaultWidth;

class FruitDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        log.emplace();
        gl = GLTestContext::Get();
        ASSERT_NE(gl, nullptr) << GLTestContext::LastError();
        // The sources (the fruit list, the shaders) and, as "content", what
        // the build made of them.
        auto* sources = new NativeFileSystem;
        sources->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
        FileSystemRegistry::GetInstance().Mount(sources, 0, 0);
        auto* built = new NativeFileSystem;
        built->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(built, HashString("content", 7), 1);
        mounted[0] = sources;
        mounted[1] = built;
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        static bool ready = false;
        if (!ready)
        {
            ready = true;
            device.Initialise(0, 0, 0);
        }
        TextureManager::GetInstance().Init();
        ASSERT_TRUE(Fruit::LoadInfo());

        game_work.Reset();
        ASSERT_TRUE(ObjectHeap::Create(ObjectHeap::kDefaultSize));
        ASSERT_TRUE(objects.Setup(kObjectTypeCount, ObjectManager::kDefaultArenaSize));
        objects.SetCreator(&GameObjectFactory);
        InstallFruit();
        InstallJibletsAndRays();
        RandomGenerator::Global().Seed(5);
    }

    void TearDown() override
    {
        objects.ClearAll();
        objects.Reset();
        ObjectHeap::Destroy();
        UnregisterGameObjectKind(-1);
        ResetGameHooks();
        game_work.Reset();
        Fruit::UnloadInfo();
        TextureManager::GetInstance().Shutdown();
        for (IFileSystem* fs : mounted)
            FileSystemRegistry::GetInstance().Unmount(fs);
        log.reset();
    }

    // A fruit of the type at (x, y), unturned, whole and in view.
    Fruit* Make(const char* type, float x, float y)
    {
        auto* fruit = static_cast<Fruit*>(objects.CreateObject(kObjectFruit));
        EXPECT_NE(fruit, nullptr);
        if (fruit == nullptr)
            return nullptr;
        fruit->Init(0, Fruit::FindInfoIndex(type, 0), nullptr);
        fruit->position = Vector3{x, y, 0.0f};
        fruit->half1Position = fruit->position;
        return fruit;
    }

    // Draws on a white window (or black), one unit a pixel (or units) with
    // the origin in the middle (z from -10000 to 10000), and keeps what it
    // shows.
    void DrawFrame(const std::function<void()>& draw, const Colour& clear = Colour::White, float units = 1.0f)
    {
        RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
        device.SetGLView(gl);
        device.SetClearColour(clear);
        device.SetDepthTest(false);
        device.SetCullMode(CullNone);
        ShaderManager::GetInstance().UnbindProgram();
        RenderTransforms& transforms = RenderTransforms::GetInstance();
        Matrix4 projection = Matrix4::Identity();
        projection.m[0] = 2.0f / (kSize * units);
        projection.m[5] = 2.0f / (kSize * units);
        projection.m[10] = 1.0f / 10000.0f;
        transforms.SetMatrix(RenderTransforms::ProjectionSlot, projection);
        transforms.LoadIdentity(RenderTransforms::ViewSlot);
        transforms.Apply(false);
        device.BeginFrame();
        draw();
        frame = gl->ReadPixels(0, 0, kSize, kSize);
        device.EndScene();
        device.EndFrame();
    }

    // The pixel at a position in units.
    std::array<uint8_t, 4> At(int x, int y) const
    {
        const size_t index = (static_cast<size_t>(y + kSize / 2) * kSize + static_cast<size_t>(x + kSize / 2)) * 4;
        return {frame[index], frame[index + 1], frame[index + 2], frame[index + 3]};
    }

    bool IsBackground(int x, int y) const
    {
        const std::array<uint8_t, 4> p = At(x, y);
        return p[0] > 250 && p[1] > 250 && p[2] > 250;
    }

    int DrawnPixels() const
    {
        int count = 0;
        for (int y = -kSize / 2; y < kSize / 2; ++y)
            for (int x = -kSize / 2; x < kSize / 2; ++x)
                count += IsBackground(x, y) ? 0 : 1;
        return count;
    }

    std::optional<PelvaneTest::LogCapture> log;
    GLTestContext* gl = nullptr;
    IFileSystem* mounted[2] = {};
    ObjectManager& objects = ObjectManager::GetInstance();
    std::vector<uint8_t> frame;
};

TEST_F(FruitDrawTest, AWholeFruitIsDrawnAsLargeAsItCollides)
{
    for (const char* type : {"apple", "orange", "coconut"})
    {
        SCOPED_TRACE(type);
        Fruit* fruit = Make(type, 0.0f, 0.0f);
        ASSERT_NE(fruit, nullptr);
        ASSERT_NE(fruit->collider, nullptr);
        const float collision = static_cast<CollisionSphere*>(fruit->collider)->radius;
        DrawFrame([&] { fruit->Draw(); });
        // The radius of a disc of the drawn area.
        const double radius = std::sqrt(DrawnPixels() / 3.14159265358979);
        EXPECT_NEAR(radius, collision, 0.2 * collision);
        objects.DestroyObject(fruit);
    }
}

TEST_F(FruitDrawTest, AWaitingFruitIsNotDrawnButCastsItsShadow)
{
    Fruit* fruit = Make("apple", 0.0f, 10.0f);
    ASSERT_NE(fruit, nullptr);
    fruit->SetLaunchDelay(1.0f);
    DrawFrame([&] { objects.DrawAll(); });
    EXPECT_EQ(DrawnPixels(), 0);

    DrawFrame([] { Fruit::DrawShadows(); });
    // Below the fruit by 0.65 of its half-size, 82 x its scale.
    const int below = static_cast<int>(std::lround(10.0f - 0.65f * 82.0f * fruit->scale.x));
    EXPECT_LT(At(0, below)[0], 200);
    EXPECT_TRUE(IsBackground(0, 31)) << "nothing far above it";

    // An inactive fruit or one of no size casts none.
    fruit->flags |= GameObject::kFlagInactive;
    DrawFrame([] { Fruit::DrawShadows(); });
    EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(FruitDrawTest, ACutSuperFruitDrawsNothing)
{
    struct Case
    {
        const char* type;
        bool drawn;
    };
    for (const Case& c : {Case{"apple", true}, Case{"super_pomegranate", false}})
    {
        SCOPED_TRACE(c.type);
        Fruit* fruit = Make(c.type, 0.0f, 0.0f);
        ASSERT_NE(fruit, nullptr);
        fruit->sliced = 1;
        fruit->half1Position = Vector3{8.0f, 0.0f, 0.0f};
        DrawFrame([&] { fruit->Draw(); });
        EXPECT_EQ(DrawnPixels() > 0, c.drawn);
        objects.DestroyObject(fruit);
    }
}

TEST_F(FruitDrawTest, TheShadowStripCoversEveryQuadAndNothingBetween)
{
    // Nine fruit on a grid, each casting one quad 13 units wide; the strip
    // of 9 x 6 - 1 vertices joins them with triangles of no area.
    std::vector<Fruit*> fruit;
    for (int row = -1; row <= 1; ++row)
    {
        for (int column = -1; column <= 1; ++column)
        {
            Fruit* f = Make("apple", 20.0f * column, 20.0f * row + 4.0f);
            ASSERT_NE(f, nullptr);
            f->scale = Vector3{0.08f, 0.08f, 0.08f};
            fruit.push_back(f);
        }
    }
    DrawFrame([] { Fruit::DrawShadows(); });
    for (const Fruit* f : fruit)
    {
        // The shadow's middle lies 0.65 of its half-size (6.56) below.
        const int x = static_cast<int>(f->position.x);
        const int y = static_cast<int>(f->position.y) - 4;
        EXPECT_LT(At(x, y)[0], 200) << x << "," << y;
        EXPECT_TRUE(IsBackground(x + 10, y)) << "between the quads at " << x + 10 << "," << y;
        EXPECT_TRUE(IsBackground(x, y + 10)) << "between the quads at " << x << "," << y + 10;
    }
}

TEST_F(FruitDrawTest, ASliceFlashIsAStreakAlongItsAngle)
{
    // One frame in, a flash of size 1 is stretched to 3.8 times its model's
    // length (kind 0; the others, ageing slower, 1.7) and thinned to a
    // quarter of its height (0.3), turned by its angle: 14 units long at
    // least, 6 across at most, and fading toward its ends.
    struct Case
    {
        float angle;
        int32_t kind;
        bool horizontal;
    };
    const Case cases[] = {{0.0f, 0, true}, {90.0f, 0, false}, {0.0f, 1, true}, {90.0f, 3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " kind " << c.kind);
        SliceFlashes::Clear();
        Fruit::SpawnSliceFlash(Vector3{0.0f, 0.0f, 0.0f}, c.angle, 1.0f, c.kind, nullptr, 1.0f);
        DrawFrame(
            [] {
                Fruit::UpdateAndDrawSliceFlashes(1.0f / 60.0f, 1);
                Fruit::UpdateAndDrawSliceFlashes(1.0f / 60.0f, 0);
            },
            Colour::Black);
        // Pixels (x, y) cover x to x + 1: 3 and -4 lie 3.5 units either side.
        const auto lit = [&](int along) { return c.horizontal ? At(along, 0)[0] : At(0, along)[0]; };
        const auto across = [&](int offset) { return c.horizontal ? At(0, offset)[0] : At(offset, 0)[0]; };
        EXPECT_GT(lit(0), 100) << "lit in the middle";
        EXPECT_GT(lit(3), 30) << "and along its length";
        EXPECT_GT(lit(-4), 30);
        EXPECT_LT(across(8), 10) << "thin across";
        EXPECT_LT(across(-9), 10);
    }
    SliceFlashes::Clear();
}

TEST_F(FruitDrawTest, ARayIsASpikeOutOfItsFruitThatStretchesAsItFades)
{
    // Untextured, white on black, four units a pixel; turned a quarter about
    // x, the ray's z axis points up the screen.
    Fruit* fruit = Make("apple", 0.0f, -120.0f);
    ASSERT_NE(fruit, nullptr);
    fruit->orientation[0] = Quaternion::Identity();
    auto* ray = static_cast<FruitRay*>(objects.CreateObject(kObjectFruitRay));
    ASSERT_NE(ray, nullptr);
    const float h = std::sqrt(0.5f);
    ray->Attach(fruit, Quaternion{h, 0.0f, 0.0f, h});
    game_work.frameTime = 0.2f;
    ray->Update(0.2f);
    const float length = ray->targetScale.y;
    ASSERT_EQ(ray->scale.y, length);
    constexpr float kUnits = 4.0f;
    const auto pixel = [&](float x, float y) {
        return At(static_cast<int>(std::floor(x / kUnits)), static_cast<int>(std::floor(y / kUnits)))[0];
    };

    DrawFrame([] { GetGameHooks().drawFruitRays(); }, Colour::Black, kUnits);
    EXPECT_GT(pixel(0.0f, -120.0f + 0.5f * length), 240);
    EXPECT_LT(pixel(0.2f * length, -120.0f + 0.5f * length), 10) << "a quarter of its length wide half way";
    EXPECT_LT(pixel(0.0f, -120.0f + 1.1f * length), 10) << "as long as its scale";

    // Half faded: half as bright, twice as long.
    ray->ending = 1;
    ray->Update(0.5f / FruitRay::kFadeRate);
    EXPECT_EQ(ray->fade, 0.5f);
    DrawFrame([] { GetGameHooks().drawFruitRays(); }, Colour::Black, kUnits);
    EXPECT_NEAR(pixel(0.0f, -120.0f + 1.5f * length), 127, 20);
}

} // namespace
