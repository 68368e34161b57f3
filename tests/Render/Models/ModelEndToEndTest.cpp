// The generated models drawn headless on Mesa through Model::Load,
// Model::Render and a perspective camera: where the silhouette lands, how
// the lit model is shaded, the cut face of a half, the unlit ".binmodel", a
// texture swapped between frames and a model without a texture drawn after
// a textured one.
#include "Render/RenderTestSupport.h"
#include "support/Graphics/TestTexture.h"

#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Render/Drawing/Camera.h"
#include "Render/Drawing/RenderTransforms.h"
#include "Render/Models/Model.h"
#include "Render/Models/ModelTextures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;

namespace
{

Colour g_textureColour = Colour::White;

// The generated texture every model asks for: one colour, chosen per test.
SmartPtr<Texture> GeneratedTexture(const char*)
{
    return SmartPtr<Texture>(new TestTexture(g_textureColour));
}

struct Silhouette
{
    double x = 0, y = 0, radius = 0;
    int pixels = 0;
};

class ModelEndToEndTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        data = new NativeFileSystem;
        data->SetRoot(PELVANE_BINARY_DIR "/data", true);
        FileSystemRegistry::GetInstance().Mount(data, 0, 5);
        previous = SetModelTextureLookup(&GeneratedTexture);
        g_textureColour = Colour::White;

        camera.SetPerspective(1.0f, 100.0f, 30.0f, 30.0f);
        const float position[3] = {0, 0, 5}, target[3] = {0, 0, 0};
        camera.SetPosition(position);
        camera.SetTarget(target);
        camera.Apply();
        device.SetDepthTest(true);
    }
    void TearDown() override
    {
        device.SetDepthTest(false);
        SetModelTextureLookup(previous);
        FileSystemRegistry::GetInstance().Unmount(data);
        RenderTest::TearDown();
    }

    void Clear()
    {
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1.0f);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    SmartPtr<Model> Load(const char* name)
    {
        SmartPtr<Model> model;
        Model::Load(model, ModelCache::GetInstance(), name);
        return model;
    }

    // The fruit models are written 52 model units to a length unit of their
    // description (the game draws them at a hundredth of their type's
    // scale): world places a fruit of the described size.
    std::array<uint8_t, 4> Draw(Model& model, const Matrix4& world, int x = 32, int y = 32)
    {
        constexpr float kFruitUnit = 52.0f;
        Matrix4 sized = world;
        for (int i = 0; i < 12; ++i)
            sized.m[i] /= kFruitUnit;
        Clear();
        model.Render(sized);
        return gl->ReadPixel(x, y);
    }

    // Every pixel drawn (alpha above 0) with its centre and the radius of a
    // disc of the same area.
    Silhouette Measure() const
    {
        const std::vector<uint8_t> pixels = gl->ReadPixels(0, 0, 64, 64);
        Silhouette s;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                if (pixels[static_cast<size_t>(y * 64 + x) * 4 + 3] == 0)
                    continue;
                s.x += x + 0.5;
                s.y += y + 0.5;
                ++s.pixels;
            }
        }
        if (s.pixels > 0)
        {
            s.x /= s.pixels;
            s.y /= s.pixels;
        }
        s.radius = std::sqrt(s.pixels / 3.14159265358979);
        return s;
    }

    // Mean brightness of the drawn pixels of one quadrant (left or right,
    // top or bottom of the window).
    double Brightness(bool left, bool top) const
    {
        const std::vector<uint8_t> pixels = gl->ReadPixels(0, 0, 64, 64);
        double sum = 0;
        int count = 0;
        for (int y = top ? 32 : 0; y < (top ? 64 : 32); ++y)
        {
            for (int x = left ? 0 : 32; x < (left ? 32 : 64); ++x)
            {
                const uint8_t* p = &pixels[static_cast<size_t>(y * 64 + x) * 4];
                if (p[3] == 0)
                    continue;
                sum += p[0] + p[1] + p[2];
                ++count;
            }
        }
        return count > 0 ? sum / count : 0;
    }

    NativeFileSystem* data = nullptr;
    ModelTextureLookup previous = nullptr;
    Camera camera;
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
};

TEST_F(ModelEndToEndTest, LitFruitLandsWhereTheProjectionPutsItAndIsShaded)
{
    SmartPtr<Model> orange = Load("models/Fruit/Orange_single.mmd");
    ASSERT_TRUE(orange);
    Draw(*orange, Matrix4::Identity());
    const Silhouette s = Measure();
    // A unit sphere 5 units away: its outline is the cone tangent to it.
    const double distance = 5.0, radius = 1.0;
    const double expected = radius / std::sqrt(distance * distance - radius * radius) * camera.projection.m[5] * 32.0;
    EXPECT_NEAR(s.x, 32.0, 2.0);
    EXPECT_NEAR(s.y, 32.0, 2.0);
    EXPECT_NEAR(s.radius, expected, 2.0);
    EXPECT_GT(s.radius, 10.0);

    // The light comes from the upper left front.
    EXPECT_GT(Brightness(true, true), 1.5 * Brightness(false, false));

    // Moved right by one unit, it lands where the projection says.
    Matrix4 moved = Matrix4::Identity();
    moved.m[12] = 1.0f;
    Draw(*orange, moved);
    const Silhouette right = Measure();
    const double shift = camera.projection.m[0] * 1.0 / distance * 32.0;
    EXPECT_NEAR(right.x, 32.0 + shift, 2.0);
    EXPECT_FALSE(Logged({"not drawn"}));
}

TEST_F(ModelEndToEndTest, HalfShowsItsFleshColouredCutFace)
{
    SmartPtr<Model> half = Load("models/fruit/orange_o_piece_1.mmd");
    ASSERT_TRUE(half);
    // Turn the cut face (facing -y) towards the camera (+z).
    Matrix4 turn = Matrix4::Identity();
    turn.m[5] = 0, turn.m[6] = -1, turn.m[9] = 1, turn.m[10] = 0;
    const std::array<uint8_t, 4> face = Draw(*half, turn);
    // Flesh (252, 190, 90) shaded, against skin (246, 140, 20).
    ASSERT_GT(face[0], 100);
    EXPECT_NEAR(face[1] / double(face[0]), 190.0 / 252.0, 0.08);
    EXPECT_NEAR(face[2] / double(face[0]), 90.0 / 252.0, 0.08);

    // From behind, the same half shows its skin.
    Matrix4 back = Matrix4::Identity();
    back.m[5] = 0, back.m[6] = 1, back.m[9] = -1, back.m[10] = 0;
    const std::array<uint8_t, 4> skin = Draw(*half, back);
    ASSERT_GT(skin[0], 60);
    EXPECT_LT(skin[2] / double(skin[0]), 0.2);
}

TEST_F(ModelEndToEndTest, BinModelDrawsTextureTimesVertexColourUnshaded)
{
    g_textureColour = Colour{.b = 255, .g = 255, .r = 128, .a = 255};
    SmartPtr<Model> orange = Load("models/fruit/orange_single.binmodel");
    ASSERT_TRUE(orange);
    Draw(*orange, Matrix4::Identity());
    const Silhouette s = Measure();
    EXPECT_NEAR(s.x, 32.0, 2.0);
    EXPECT_NEAR(s.y, 32.0, 2.0);
    const double expected = 1.0 / std::sqrt(24.0) * camera.projection.m[5] * 32.0;
    EXPECT_NEAR(s.radius, expected, 2.0);
    // Every drawn pixel is the same colour: skin (246, 140, 20) x texture.
    for (const auto& at : {std::pair{32, 32}, std::pair{26, 38}, std::pair{38, 26}})
    {
        const std::array<uint8_t, 4> p = gl->ReadPixel(at.first, at.second);
        EXPECT_NEAR(p[0], 246 * 128 / 255, 2) << at.first << "," << at.second;
        EXPECT_NEAR(p[1], 140, 2);
        EXPECT_NEAR(p[2], 20, 2);
    }
}

TEST_F(ModelEndToEndTest, TextureParameterChangesTheNextFrame)
{
    SmartPtr<Model> orange = Load("models/fruit/orange_single.mmd");
    ASSERT_TRUE(orange);
    const std::array<uint8_t, 4> before = Draw(*orange, Matrix4::Identity());
    ASSERT_GT(before[0], 100);
    SmartPtr<EffectDrawer> drawer = orange->GetPart(0)->GetDrawItem(0);
    ASSERT_TRUE(drawer);
    ParameterTableEntry* map = drawer->FindParameter("DiffuseMap");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->block->SetTextureParameter(map->def.type, map->index,
                                                SmartPtr<Texture>(new TestTexture(Colour{.b = 255, .g = 0, .r = 0, .a = 255}))));
    const std::array<uint8_t, 4> after = Draw(*orange, Matrix4::Identity());
    EXPECT_LT(after[0], before[0] / 4) << "a blue texture takes the red out";
    EXPECT_EQ(after[3], before[3]);
}

// A geometry lets go of the textures it bound: a model whose material has
// no texture looks the same whether or not a textured model was drawn just
// before it.
TEST_F(ModelEndToEndTest, ModelWithoutTextureLooksTheSameAfterATexturedOne)
{
    SmartPtr<Model> textured = Load("models/fruit/orange_single.mmd");
    SmartPtr<Model> bare = Load("models/fruit/lemon_single.mmd");
    ASSERT_TRUE(textured);
    ASSERT_TRUE(bare);
    SmartPtr<EffectDrawer> drawer = bare->GetPart(0)->GetDrawItem(0);
    ASSERT_TRUE(drawer);
    ParameterTableEntry* map = drawer->FindParameter("DiffuseMap");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->block->SetTextureParameter(map->def.type, map->index, SmartPtr<Texture>()));

    glBindTexture(GL_TEXTURE_2D, 0);
    Draw(*bare, Matrix4::Identity());
    const std::vector<uint8_t> alone = gl->ReadPixels(0, 0, 64, 64);
    const std::array<uint8_t, 4> lit = Draw(*textured, Matrix4::Identity());
    ASSERT_GT(lit[0], 100) << "the white texture shows on the orange";
    Draw(*bare, Matrix4::Identity());
    const std::vector<uint8_t> after = gl->ReadPixels(0, 0, 64, 64);
    ASSERT_EQ(after.size(), alone.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differing += after[i] != alone[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "bytes that changed after the textured model";
    EXPECT_FALSE(Logged({"not drawn"}));
}

TEST_F(ModelEndToEndTest, EveryGeneratedModelLoads)
{
    const std::filesystem::path root = PELVANE_BINARY_DIR "/data/models";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != ".mmd" && extension != ".binmodel")
            continue;
        const std::string name = "models/" + std::filesystem::relative(entry.path(), root).string();
        SmartPtr<Model> model = Load(name.c_str());
        ASSERT_TRUE(model) << name;
        EXPECT_GT(model->GetPartCount(), 0u) << name;
        ++count;
    }
    // Per fruit type single, two pieces and outline, the super fruit's six
    // more pieces and jiblet, four bombs and three slice flashes, each twice.
    EXPECT_EQ(count, 2 * (20 * 4 + 6 + 1 + 4 + 3));
    for (const char* name : {"models/fruit/bomb.mmd", "models/Fruit/Bomb_purple.mmd"})
    {
        SmartPtr<Model> bomb = Load(name);
        ASSERT_TRUE(bomb) << name;
        ASSERT_GE(bomb->GetPartCount(), 3u);
        EXPECT_EQ(bomb->GetPart(0)->GetName(), "sphere");
        EXPECT_EQ(bomb->GetPart(1)->GetName(), "fuse");
        EXPECT_EQ(bomb->GetPart(2)->GetName(), "spark");
    }
}

// The mean colour of the drawn pixels within radius of the window's centre
// (leaving out the middle rows, where a bomb wears its kind's stripe), and
// the number of bright, warm pixels above that disc.
struct BodyLook
{
    double r = 0, g = 0, b = 0;
    int burning = 0;
    double Brightness() const { return 0.3 * r + 0.59 * g + 0.11 * b; }
    double Chroma() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

BodyLook LookAt(const std::vector<uint8_t>& pixels, int radius)
{
    BodyLook look;
    int count = 0;
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            const uint8_t* p = &pixels[static_cast<size_t>(y * 64 + x) * 4];
            if (p[3] == 0)
                continue;
            const int dx = x - 32, dy = y - 32;
            if (dx * dx + dy * dy <= radius * radius)
            {
                if (dy >= -2 && dy <= 2)
                    continue;
                look.r += p[0];
                look.g += p[1];
                look.b += p[2];
                ++count;
            }
            // Rows run upwards here: above the body is y > 32 + radius.
            else if (dy > radius && p[0] > 200 && p[1] > 110 && p[2] < 140)
                ++look.burning;
        }
    }
    if (count > 0)
    {
        look.r /= count;
        look.g /= count;
        look.b /= count;
    }
    return look;
}

// Every bomb kind drawn as the game turns it (its fuse to the screen's up)
// beside every fruit, each on the same white texture: a bomb's body is dark
// and nearly grey, each fruit plainly brighter or more coloured, and the
// fuse burns above the body.
TEST_F(ModelEndToEndTest, EveryBombReadsAsABombBesideEveryFruit)
{
    // Three fifths of the described size, so a fuse of 1.73 fits the view.
    constexpr float kShown = 0.6f;
    constexpr int kBodyPixels = 10;
    Matrix4 upright = Matrix4::Identity();
    Matrix4::ScaleXYZ(upright, kShown, kShown, kShown);
    Matrix4::RotateX(upright, -1.0f, 0.0f);
    Matrix4 fruitPose = Matrix4::Identity();
    Matrix4::ScaleXYZ(fruitPose, kShown, kShown, kShown);

    std::vector<std::pair<std::string, BodyLook>> fruit;
    const std::filesystem::path folder = PELVANE_BINARY_DIR "/data/models/fruit";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string file = entry.path().filename().string();
        const std::string suffix = "_single.mmd";
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        SmartPtr<Model> model = Load(("models/fruit/" + file).c_str());
        ASSERT_TRUE(model) << file;
        Draw(*model, fruitPose);
        fruit.emplace_back(file, LookAt(gl->ReadPixels(0, 0, 64, 64), kBodyPixels));
    }
    ASSERT_GE(fruit.size(), 16u);

    for (const char* name : {"models/Fruit/Bomb.mmd", "models/Fruit/Bomb_blue.mmd", "models/Fruit/Bomb_red.mmd",
                             "models/Fruit/Bomb_purple.mmd"})
    {
        SmartPtr<Model> bomb = Load(name);
        ASSERT_TRUE(bomb) << name;
        Draw(*bomb, upright);
        const BodyLook look = LookAt(gl->ReadPixels(0, 0, 64, 64), kBodyPixels);
        EXPECT_LT(look.Brightness(), 60.0) << name << ": " << look.r << "," << look.g << "," << look.b;
        EXPECT_GE(look.burning, 4) << name << " has no burning fuse above its body";
        for (const auto& [file, other] : fruit)
            EXPECT_TRUE(other.Brightness() > look.Brightness() + 25.0 || other.Chroma() > look.Chroma() + 40.0)
                << name << " looks like " << file << ": " << look.r << "," << look.g << "," << look.b << " and "
                << other.r << "," << other.g << "," << other.b;
    }
}

} // namespace
