// The model component: loading by name, the matrix it draws with, and on the
// offscreen GL context the generated bomb of the "model" fixture screen
// turned by "rotation", compared with its picture, with the depth state left
// as it was. The same screen shows the debug outlines: one line draw per
// layer, one pixel wide, on the rectangles' edges.
#include "UI/Components/UIFramebufferTest.h"

#include "Image/TextureManager.h"
#include "Picture/Formats/PngFile.h"
#include "Render/Device/GLES2.h"
#include "Render/Device/RenderDevice.h"
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/Visual/ComponentModel.h"
#include "UI/Components/Visual/VisualTreeFixture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using KestUI::ComponentModel;
using KestUI::UIManager;
using Pelvane::Matrix4;
using Pelvane::Vector3;
using UITestSupport::RGB;

namespace
{

void SetModelSize(ComponentModel* model, const Vector3& size)
{
    model->GetPropertyList(KestUI::UIPT_vector3).GetOrAdd<Vector3>("modelSize", {})->SetValue(size);
}

void SetRotation(KestUI::Component* model, const KestUI::UIRotation& rotation)
{
    model->GetPropertyList(KestUI::UIPT_rotation).GetOrAdd<KestUI::UIRotation>("rotation", {})->SetValue(rotation);
}

void SetModelName(KestUI::Component* model, const char* name)
{
    model->GetPropertyList(KestUI::UIPT_string)
        .GetOrAdd<Pelvane::AsciiString>("model", Pelvane::AsciiString())
        ->SetValue(Pelvane::AsciiString(name));
}

void ExpectRows(const Matrix4& m, const std::vector<std::vector<float>>& rows, const char* what,
                float tolerance = 1e-4f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.At(r, c), rows[r][c], tolerance) << what << ": row " << r << ", column " << c;
}

using ModelMatrix = PelvaneTest::VisualTree;

TEST_F(ModelMatrix, SizeScaleOriginAndRotationPlaceTheModel)
{
    auto* model = Add<ComponentModel>(root.get(), {100, 50, 0}, 40, 40);
    UpdateAll();
    Matrix4 m;

    // The default size collapses the model to a point at the position.
    model->BuildModelMatrix(m);
    ExpectRows(m, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {100, 50, 0, 1}}, "default size");

    // The quarter turn: model y into the screen, model z up it; the size
    // scales the turned columns; the origin is added back to the corner.
    SetModelSize(model, {2, 3, 4});
    model->SetOrigin({10, 20, 0});
    UpdateAll();
    model->BuildModelMatrix(m);
    ExpectRows(m, {{2, 0, 0, 0}, {0, 0, 4, 0}, {0, -3, 0, 0}, {100, 50, 0, 1}}, "sized");

    // A quarter turn about z (16380 units, a little short) turns every row,
    // the origin's offset included: model z points right, and the offset
    // (10, 20) becomes (-20, 10) from the turned corner.
    SetRotation(model, {0, 0, 90});
    UpdateAll();
    model->BuildModelMatrix(m);
    const Vector3 corner = model->GetAbsolutePosition();
    ExpectRows(m, {{0, 2, 0, 0}, {0, 0, 4, 0}, {3, 0, 0, 0}, {corner.x - 20, corner.y + 10, 0, 1}}, "turned 90",
               0.2f);

    // Degrees become binary angles as the camera makes them: 360 degrees is
    // 65520, not a whole turn, so the model stays a little turned.
    EXPECT_EQ(ComponentModel::DegreesToAngle(360.0f), 65520u);
    EXPECT_EQ(ComponentModel::DegreesToAngle(90.0f), 16380u);
    EXPECT_EQ(ComponentModel::DegreesToAngle(-90.0f), 65536u - 16380u);
    SetRotation(model, {0, 0, 360});
    model->SetOrigin({0, 0, 0});
    UpdateAll();
    model->BuildModelMatrix(m);
    EXPECT_EQ(m.At(0, 1), 2.0f * Pelvane::AngleSin(65520));
    EXPECT_LT(m.At(0, 1), 0.0f);
}

// ---- On the GL context --------------------------------------------------------------

constexpr int kCropLeft = 500, kCropTop = 184, kCropSide = 400;
// The bomb's centre on screen.
constexpr int kCentreX = 700, kCentreY = 384;
const RGB kBackground{64, 64, 64};
const RGB kYellow{255, 255, 0};
const std::string kPicture = std::string(PELVANE_SOURCE_DIR) + "/tests/fixtures/ui/model-bomb.png";

bool Near(const RGB& a, const RGB& b, int tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

class ModelScreenTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        // The model needs a depth buffer beside the UI's colour.
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // The models find their textures as the game's do.
        Pelvane::TextureManager::GetInstance().Init();
        UIManager& manager = UIManager::GetInstance();
        ASSERT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
        ASSERT_NE(manager.DisplayScreen("model"), nullptr);
        bomb = static_cast<ComponentModel*>(manager.FindComponent("model.bomb"));
        ASSERT_NE(bomb, nullptr);
        ASSERT_EQ(bomb->GetComponentType(), &KestUI::ComponentTypes::ComponentModel);
    }

    void TearDown() override
    {
        UIManager::GetInstance().SetOutlinesEnabled(false);
        Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
        device.SetDepthTest(false);
        device.SetDepthWrite(true);
        UIFramebufferTest::TearDown();
        glDeleteRenderbuffers(1, &depth);
    }

    // One frame: update, layer 1 (the rectangles) without depth, then layer 2
    // (the bomb) with the depth state given; the state after is kept.
    void Frame(bool depthTest = false, bool depthWrite = false)
    {
        Clear();
        glDepthMask(GL_TRUE);
        glClearDepthf(1.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();
        UIManager& manager = UIManager::GetInstance();
        manager.Update(1.0f / 60.0f);
        device.SetDepthTest(false);
        device.SetDepthWrite(false);
        manager.DrawLayer(1, 0, true, false);
        device.SetDepthTest(depthTest);
        device.SetDepthWrite(depthWrite);
        manager.DrawLayer(2, 0, true, false);
        depthTestAfter = device.GetDepthTest();
        depthWriteAfter = device.GetDepthWrite();
        device.SetDepthTest(false);
        ReadBack();
    }

    // The square round the bomb, top row first.
    std::vector<RGB> Crop() const
    {
        std::vector<RGB> crop;
        for (int y = kCropTop; y < kCropTop + kCropSide; ++y)
            for (int x = kCropLeft; x < kCropLeft + kCropSide; ++x)
                crop.push_back(At(x, y));
        return crop;
    }

    // How far the drawn bomb reaches from its centre: left, right, up, down.
    static std::array<int, 4> Reach(const std::vector<RGB>& crop)
    {
        std::array<int, 4> reach{0, 0, 0, 0};
        for (int y = 0; y < kCropSide; ++y)
        {
            for (int x = 0; x < kCropSide; ++x)
            {
                if (Near(crop[static_cast<size_t>(y * kCropSide + x)], kBackground, 16))
                    continue;
                const int dx = kCropLeft + x - kCentreX, dy = kCropTop + y - kCentreY;
                reach[0] = std::max(reach[0], -dx);
                reach[1] = std::max(reach[1], dx);
                reach[2] = std::max(reach[2], -dy);
                reach[3] = std::max(reach[3], dy);
            }
        }
        return reach;
    }

    // How many pixels of the row (or column) from..to are exactly yellow.
    int YellowAcross(int fixed, int from, int to, bool alongX) const
    {
        int count = 0;
        for (int i = from; i <= to; ++i)
            count += (alongX ? At(i, fixed) : At(fixed, i)) == kYellow ? 1 : 0;
        return count;
    }

    ComponentModel* bomb = nullptr;
    uint32_t depth = 0;
    bool depthTestAfter = false;
    bool depthWriteAfter = false;
};

} // namespace

TEST(ComponentModelDefinition, MatchesTheConstructor)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentModel");
    EXPECT_EQ(KestUI::ComponentTypes::ComponentModel.GetId(), 17u);
    EXPECT_EQ(KestUI::ComponentTypes::ComponentModel.GetParent(), &KestUI::ComponentTypes::ComponentVisual);
}

TEST_F(ModelScreenTest, TheModelLoadsByNameWhileLoadingAndAnEmptyNameReleasesIt)
{
    // The screen's bomb loaded from its description.
    ASSERT_TRUE(bomb->GetModel());
    EXPECT_GE(bomb->GetModel()->GetPartCount(), 3u);

    // A new component is not loaded yet, and still loads its model.
    auto* fresh = static_cast<ComponentModel*>(UIManager::GetInstance().CreateByType("ComponentModel"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsLoaded());
    EXPECT_FALSE(fresh->GetModel());
    SetModelName(fresh, "models/fruit/bomb_red.mmd");
    EXPECT_TRUE(fresh->GetModel());
    SetModelName(fresh, "models/fruit/no_such_model.mmd");
    EXPECT_FALSE(fresh->GetModel());
    delete fresh;

    // Emptied, the bomb is let go and nothing of it is drawn.
    SetModelName(bomb, "");
    EXPECT_FALSE(bomb->GetModel());
    Frame();
    for (const RGB& pixel : Crop())
        ASSERT_EQ(pixel, kBackground);
}

TEST_F(ModelScreenTest, TheBombTurnsWithRotationMatchesItsPictureAndLeavesTheDepthStateAsItWas)
{
    // Upright: the fuse stands up the screen.
    Frame();
    const std::vector<RGB> upright = Crop();
    const std::array<int, 4> uprightReach = Reach(upright);
    EXPECT_GT(uprightReach[2], uprightReach[3] + 40) << "the fuse does not point up";
    EXPECT_NEAR(uprightReach[0], uprightReach[1], 6);
    EXPECT_NEAR(uprightReach[3], 104, 8) << "the body's radius, two units of 52";

    // A quarter turn: the fuse points right.
    SetRotation(bomb, {0, 0, 90});
    Frame();
    const std::vector<RGB> turned = Crop();
    const std::array<int, 4> turnedReach = Reach(turned);
    EXPECT_GT(turnedReach[1], turnedReach[0] + 40) << "the fuse does not point right";
    EXPECT_NEAR(turnedReach[2], turnedReach[3], 6);
    int differing = 0;
    for (size_t i = 0; i < turned.size(); ++i)
        differing += Near(turned[i], upright[i], 8) ? 0 : 1;
    EXPECT_GT(differing, 500);

    // The turned bomb as its picture shows it (KIVASTOREL_WRITE_GOLDEN=1
    // writes the picture afresh).
    if (std::getenv("KIVASTOREL_WRITE_GOLDEN") != nullptr)
    {
        std::vector<uint8_t> rgba;
        for (const RGB& p : turned)
            rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
        ASSERT_TRUE(Pelvane::PngFile::WriteRGBA8(kPicture.c_str(), rgba.data(), kCropSide, kCropSide));
    }
    std::vector<uint8_t> picture;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(kPicture.c_str(), picture, width, height)) << kPicture;
    ASSERT_EQ(width, static_cast<uint32_t>(kCropSide));
    ASSERT_EQ(height, static_cast<uint32_t>(kCropSide));
    int unlike = 0;
    for (size_t i = 0; i < turned.size(); ++i)
        unlike += Near(turned[i], RGB{picture[i * 4], picture[i * 4 + 1], picture[i * 4 + 2]}, 8) ? 0 : 1;
    EXPECT_EQ(unlike, 0) << "pixels unlike " << kPicture;

    // Depth testing and writing are on while the model draws and as they
    // were afterwards; the picture is the same whatever they were.
    const struct
    {
        bool test, write;
    } states[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto& s : states)
    {
        Frame(s.test, s.write);
        EXPECT_EQ(depthTestAfter, s.test) << "test " << s.test << ", write " << s.write;
        EXPECT_EQ(depthWriteAfter, s.write) << "test " << s.test << ", write " << s.write;
        EXPECT_TRUE(Crop() == turned) << "test " << s.test << ", write " << s.write;
    }
}

TEST_F(ModelScreenTest, OutlinesAreOnePixelLinesOnTheRectanglesDrawnOncePerLayer)
{
    UIManager& manager = UIManager::GetInstance();
    Pelvane::RenderDevice& device = Pelvane::RenderDevice::GetInstance();

    // The draws each layer makes, with the outlines off and on.
    auto draws = [&](int32_t layer) {
        manager.Update(1.0f / 60.0f);
        const uint64_t before = device.GetDrawCallCount();
        manager.DrawLayer(layer, 0, true, false);
        return device.GetDrawCallCount() - before;
    };
    const uint64_t rectanglesOff = draws(1), bombOff = draws(2);
    manager.SetOutlinesEnabled(true);
    EXPECT_EQ(draws(1), rectanglesOff + 1) << "three rectangles, one line draw";
    EXPECT_EQ(draws(2), bombOff + 1);

    // Each edge of the red (100, 100)-(300, 200) and green (150, 400)-(270,
    // 560) rectangles is one yellow pixel across, over the fill; the middles
    // keep their colour.
    const struct
    {
        int fixed, from, to;
        bool alongX;
        const char* edge;
    } edges[] = {
        {150, 96, 104, true, "red left"},    {150, 296, 304, true, "red right"},
        {200, 96, 104, false, "red top"},    {200, 196, 204, false, "red bottom"},
        {480, 146, 154, true, "green left"}, {480, 266, 274, true, "green right"},
        {210, 396, 404, false, "green top"}, {210, 556, 564, false, "green bottom"},
    };
    Frame();
    for (const auto& e : edges)
        EXPECT_EQ(YellowAcross(e.fixed, e.from, e.to, e.alongX), 1) << e.edge;
    EXPECT_EQ(At(200, 150), UITestSupport::kRed);
    EXPECT_EQ(At(210, 480), UITestSupport::kGreen);

    // Off again: no line.
    manager.SetOutlinesEnabled(false);
    Frame();
    for (const auto& e : edges)
        EXPECT_EQ(YellowAcross(e.fixed, e.from, e.to, e.alongX), 0) << e.edge;
}
