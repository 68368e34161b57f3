// Blast rays: the random angle and its two unit vectors, growth and ageing
// by the frame time, the two triangles of a ray, and drawing every ray in
// one call: nothing without rays or without the texture, a full object
// heap that gives no ray, more rays than the batch holds, and a picture of
// a cut bomb's rays.
#include "BombFixture.h"
#include "support/Graphics/PlayfieldLayer.h"

#include "Core/Math/BinaryAngle.h"
#include "Render/Device/ShaderManager.h"
#include "Render/Drawing/DrawHelpers.h"

#include <array>
#include <cmath>
#include <string>

using namespace BombTesting;
using Pelvane::Vector3;

namespace
{

using Pixel = std::array<uint8_t, 4>;

// The virtual screen the camera shows across the 64-pixel window.
constexpr float kVirtualSide = 80.0f;

class BlastTest : public BombFixture
{
protected:
    void SetUp() override
    {
        BombFixture::SetUp();
        camera.SetVirtualScreenSize(kVirtualSide, kVirtualSide);
    }

    Blast* MakeBlast(const Vector3& at = {})
    {
        auto* blast = static_cast<Blast*>(objects.CreateObject(kObjectBlast));
        if (blast == nullptr)
            return nullptr;
        blast->position = at;
        blast->Init(0, 0, nullptr);
        return blast;
    }

    // The rays drawn on black as the scene draws them; keeps the pixels and
    // the number of draw calls made.
    void DrawFrame() { draws = PelvaneTest::DrawPlayfieldLayer(gl, camera, frame, &Blast::DrawAll); }

    Pixel At(float x, float y) const { return PelvaneTest::PlayfieldPixelAt(frame, kVirtualSide, x, y); }

    // The bomb's blast texture, loaded by the first bomb.
    void LoadBlastTexture()
    {
        ASSERT_NE(Throw(), nullptr);
        ASSERT_TRUE(Bomb::IsBlastTextureLoaded());
        objects.ClearAll();
    }

    std::vector<uint8_t> frame;
    uint32_t draws = 0;
};

TEST_F(BlastTest, StartsAtARandomAngleNeverAFullTurn)
{
    // The generator's next output, forced: its fraction f picks the angle
    // f x 360 x 182.
    Pelvane::RandomGenerator& random = Pelvane::RandomGenerator::Global();
    const struct
    {
        uint64_t nextState;
        uint16_t rotation;
    } cases[] = {{0, 0}, {0x8000000000000000ull, 32759}, {0xFFFFFFFF00000000ull, 65519}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rotation);
        random.multiplier = 0;
        random.increment = c.nextState;
        Blast* blast = MakeBlast(Vector3{10.0f, 20.0f, 0.0f});
        ASSERT_NE(blast, nullptr);
        EXPECT_EQ(blast->rotation, c.rotation);
        EXPECT_FLOAT_EQ(blast->sideUnit.x, 0.5f * Pelvane::AngleCos(c.rotation));
        EXPECT_FLOAT_EQ(blast->sideUnit.y, 0.5f * Pelvane::AngleSin(c.rotation));
        const uint32_t along = (c.rotation + 16380u) & 0xFFFFu;
        EXPECT_FLOAT_EQ(blast->lengthUnit.x, Pelvane::AngleCos(along));
        EXPECT_FLOAT_EQ(blast->lengthUnit.y, Pelvane::AngleSin(along));
        EXPECT_EQ(blast->side.x, blast->sideUnit.x);
        EXPECT_EQ(blast->reach.y, blast->lengthUnit.y);
        EXPECT_EQ(blast->scale.x, 5.0f);
        EXPECT_EQ(blast->scale.y, 50.0f);
        EXPECT_EQ(blast->age, 0.0f);
        objects.ClearAll();
    }
    random.Seed(1234);
}

TEST_F(BlastTest, GrowsAndAgesByTheFrameTime)
{
    const struct
    {
        const char* name;
        float age, frameTime;
        bool removed;
    } cases[] = {
        {"2.99 s and a frame of 0.02 s", 2.99f, 0.02f, true},
        {"exactly 3 s stays a frame more", 2.5f, 0.5f, false},
        {"a frozen frame", 2.999f, 0.0f, false},
        {"young", 0.0f, 0.1f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Blast* blast = MakeBlast();
        ASSERT_NE(blast, nullptr);
        blast->age = c.age;
        // The dt argument is ignored: the frame time rules.
        game_work.frameTime = c.frameTime;
        objects.UpdateAll(0.25f);
        EXPECT_EQ(Removed(blast) || LiveBlasts() == 0, c.removed);
        if (!c.removed)
        {
            EXPECT_FLOAT_EQ(blast->age, c.age + c.frameTime);
            EXPECT_FLOAT_EQ(blast->scale.x, 5.0f + 100.0f * c.frameTime);
            EXPECT_FLOAT_EQ(blast->scale.y, 50.0f + 2500.0f * c.frameTime);
            EXPECT_FLOAT_EQ(blast->side.x, blast->scale.x * blast->sideUnit.x);
            EXPECT_FLOAT_EQ(blast->reach.y, blast->scale.y * blast->lengthUnit.y);
            EXPECT_EQ(blast->scale.z, 1.0f);
        }
        objects.ClearAll();
    }

    Blast* blast = MakeBlast();
    ASSERT_NE(blast, nullptr);
    blast->age = 2.5f;
    Frame(0.5f);
    EXPECT_EQ(LiveBlasts(), 1);
    Frame(0.001f);
    EXPECT_EQ(LiveBlasts(), 0);
}

TEST_F(BlastTest, NothingIsDrawnWithoutRaysOrWithoutTheTexture)
{
    // No bomb has loaded the texture: rays grow and expire unseen.
    Blast* blast = MakeBlast();
    ASSERT_NE(blast, nullptr);
    ASSERT_FALSE(Bomb::IsBlastTextureLoaded());
    Frame(0.5f);
    DrawFrame();
    EXPECT_EQ(draws, 0u);
    EXPECT_EQ(Blast::GetBlastCount(), 0);
    EXPECT_GT(blast->scale.y, 50.0f);
    for (int i = 0; i < 6; ++i)
        Frame(0.5f);
    EXPECT_EQ(LiveBlasts(), 0);

    LoadBlastTexture();
    DrawFrame();
    EXPECT_EQ(draws, 0u);
    EXPECT_EQ(Blast::GetBlastCount(), 0);
}

TEST_F(BlastTest, ARayIsTwoTrianglesNarrowAtTheBomb)
{
    LoadBlastTexture();
    Blast* blast = MakeBlast(Vector3{10.0f, 20.0f, 0.0f});
    ASSERT_NE(blast, nullptr);
    blast->side = Vector3{2.0f, 0.0f, 0.0f};
    blast->reach = Vector3{0.0f, 40.0f, 0.0f};
    DrawFrame();
    EXPECT_EQ(draws, 1u);
    ASSERT_EQ(Blast::GetBlastCount(), 1);
    const struct
    {
        float x, y, u, v;
    } expected[] = {{12.0f, 60.0f, 1.0f, 0.0f}, {8.0f, 60.0f, 0.0f, 0.0f}, {10.5f, 20.0f, 1.0f, 1.0f},
                    {10.5f, 20.0f, 1.0f, 1.0f}, {8.0f, 60.0f, 0.0f, 0.0f}, {9.5f, 20.0f, 0.0f, 1.0f}};
    const Pelvane::MeshVertex* batch = Blast::GetBatch();
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const Pelvane::MeshVertex& vertex = batch[i];
        EXPECT_FLOAT_EQ(vertex.position[0], expected[i].x);
        EXPECT_FLOAT_EQ(vertex.position[1], expected[i].y);
        EXPECT_EQ(vertex.position[2], 0.0f);
        EXPECT_EQ(vertex.normal[2], 1.0f);
        EXPECT_EQ(vertex.uv[0], expected[i].u);
        EXPECT_EQ(vertex.uv[1], expected[i].v);
        for (float channel : vertex.colour)
            EXPECT_EQ(channel, 255.0f);
    }
}

TEST_F(BlastTest, AFullHeapGivesNoRayAndRaysBeyondTheBatchAreLeftOut)
{
    LoadBlastTexture();
    Bomb* bomb = Throw(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    bomb->OnSlice(&blade, 0, 0, nullptr);
    ASSERT_EQ(bomb->hit, 1);

    // Rays until the object heap has no room for another.
    int32_t made = 0;
    while (made < 100000 && MakeBlast(Vector3{static_cast<float>(made % 100), 0.0f, 0.0f}) != nullptr)
        ++made;
    ASSERT_GT(made, Blast::kBatchBlasts);
    ASSERT_EQ(LiveBlasts(), made);

    // The bomb's ray is due: none can be made, the next is due 0.05 s on.
    bomb->blastTimer = 0.001f;
    Frame(0.01f);
    EXPECT_EQ(LiveBlasts(), made);
    EXPECT_FLOAT_EQ(bomb->blastTimer, 0.05f);

    // One draw of the first 512; the rest are left out of the frame.
    DrawFrame();
    EXPECT_EQ(draws, 1u);
    EXPECT_EQ(Blast::GetBlastCount(), Blast::kBatchBlasts);

    // Room again: the next ray is made.
    ObjectManager::Cursor cursor;
    objects.GetFirstObject(kObjectBlast, cursor)->flags |= GameObject::kFlagRemove;
    Frame(0.01f);
    EXPECT_EQ(LiveBlasts(), made - 1);
    Frame(0.05f);
    EXPECT_EQ(LiveBlasts(), made);
}

TEST_F(BlastTest, ACutBombsRaysShowInOneDraw)
{
    Bomb* bomb = Throw(Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(bomb, nullptr);
    bomb->OnSlice(&blade, 0, 0, nullptr);
    ASSERT_FLOAT_EQ(game_work.explosionTimer, 3.2f);
    // The explosion freezes the bomb but not its rays' clock.
    int frames = 0;
    while (LiveBlasts() < 4 && frames < 120)
    {
        Frame(kFrame);
        ++frames;
    }
    ASSERT_EQ(LiveBlasts(), 4);

    DrawFrame();
    EXPECT_EQ(draws, 1u);
    EXPECT_EQ(Blast::GetBlastCount(), 4);
    // Halfway along each ray, on its axis, the picture is lit.
    ObjectManager::Cursor cursor;
    for (GameObject* obj = objects.GetFirstObject(kObjectBlast, cursor); obj != nullptr;
         obj = objects.GetNextObject(kObjectBlast, cursor))
    {
        const auto* blast = static_cast<const Blast*>(obj);
        const float reach = std::min(25.0f, 0.5f * blast->scale.y);
        const Pixel lit = At(reach * blast->lengthUnit.x, reach * blast->lengthUnit.y);
        SCOPED_TRACE(blast->rotation);
        EXPECT_GT(lit[0], 40);
        EXPECT_GT(lit[1], 40);
    }

    // Without rays the same frame stays black there.
    objects.ClearAll();
    DrawFrame();
    EXPECT_EQ(draws, 0u);
    const Pixel dark = At(20.0f, 20.0f);
    EXPECT_LT(dark[0], 10);
}

} // namespace
