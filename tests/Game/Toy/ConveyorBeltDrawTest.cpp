// The conveyor belt drawn by the renderer through the UI's batched draw
// pass, with the game's belt and roller art, over a white backdrop: the
// belt's colour shows on its inner side between the rollers, the top strip
// lies light over the rest, the shadow darkens inside it and nothing lies
// further in. A quad drawn after the belt lands where it is placed, not
// moved by the belt's own transform.
#include "Game/Toy/ComponentConveyorBelt.h"

#include "Core/Math/Colour.h"
#include "Render/Device/GLES2.h"
#include "UI/Components/UIFramebufferTest.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{

constexpr float kPivotX = 300.0f;
constexpr float kPivotY = 384.0f;

class ConveyorBeltDrawTest : public UITestSupport::UIFramebufferTest
{
protected:
    void SetUp() override
    {
        UIFramebufferTest::SetUp();
        if (HasFatalFailure())
            return;
        StartBatchedUI();
        holder = Holder(1);
    }

    void DrawFrame()
    {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        KestUI::UIManager::GetInstance().Update(1.0f / 60.0f);
        KestUI::UIManager::GetInstance().DrawLayer(1, 0, true, false);
        ReadBack();
    }

    // The pixel at a distance from the belt's own centre (the pivot moved by
    // the belt's sideways offset of -12) and an angle below the x axis.
    UITestSupport::RGB AtBelt(float radius, float angle) const
    {
        const float x = kPivotX - 12.0f + radius * std::cos(angle);
        const float y = kPivotY + radius * std::sin(angle);
        return At(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }

    KestUI::Component* holder = nullptr;
};

bool Near(const UITestSupport::RGB& pixel, int r, int g, int b, int tolerance)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

::testing::AssertionResult Is(const UITestSupport::RGB& pixel, int r, int g, int b, int tolerance)
{
    if (Near(pixel, r, g, b, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                         << int(pixel[2]) << "), expected (" << r << ", " << g << ", " << b
                                         << ") within " << tolerance;
}

TEST_F(ConveyorBeltDrawTest, BeltTopStripAndShadowLieAtTheirRadii)
{
    auto* belt = new ComponentConveyorBelt();
    belt->SetPosition(Pelvane::Vector3{kPivotX, kPivotY, 0.0f});
    belt->SetBeltTextureName(Pelvane::AsciiString("textures/conveyor_belt.tex"));
    belt->SetRollerTextureName(Pelvane::AsciiString("textures/conveyor_roller.tex"));
    holder->AddChild(belt);
    auto* quad = static_cast<KestUI::ComponentQuad*>(KestUI::UIManager::GetInstance().CreateByType("ComponentQuad"));
    ASSERT_NE(quad, nullptr);
    quad->SetPosition(Pelvane::Vector3{20.0f, 20.0f, 0.0f});
    quad->SetSize(40.0f, 40.0f);
    quad->SetColour(Pelvane::Colour::Red);
    holder->AddChild(quad);
    belt->FinishLoading();
    quad->FinishLoading();
    ASSERT_TRUE(belt->GetBeltTexture());
    ASSERT_TRUE(belt->GetRollerTexture());
    DrawFrame();
    DrawFrame();

    // Halfway between the rollers at 0 and pi/16.
    const float between = 3.14159265f / 32.0f;
    // Past the top strip's inner edge, under the belt alone.
    EXPECT_TRUE(Is(AtBelt(341.0f, between), 120, 70, 49, 6)) << "belt";
    EXPECT_TRUE(Is(AtBelt(341.0f, -between), 120, 70, 49, 6)) << "belt, above the axis";
    // The top strip: light, near white.
    const UITestSupport::RGB top = AtBelt(385.0f, 0.0f);
    EXPECT_GT(top[0], 200) << "top strip";
    EXPECT_LT(std::abs(top[0] - top[2]), 40) << "top strip is not tinted brown";
    // The shadow halfway across: a quarter dark over the white backdrop.
    EXPECT_TRUE(Is(AtBelt(330.0f, between), 191, 191, 191, 12)) << "shadow";
    // Further in, and beyond the belt, the backdrop.
    EXPECT_TRUE(Is(AtBelt(300.0f, between), 255, 255, 255, 2)) << "inside";
    EXPECT_TRUE(Is(AtBelt(430.0f, between), 255, 255, 255, 2)) << "outside";
    // The other side of the pivot is empty: the belt is a quarter ring.
    EXPECT_TRUE(Is(At(static_cast<int>(kPivotX - 350.0f), static_cast<int>(kPivotY)), 255, 255, 255, 2))
        << "left of the pivot";

    // The quad after the belt: at its own place, and not at the belt's pivot.
    EXPECT_TRUE(Is(At(40, 40), 255, 0, 0, 2)) << "quad";
    EXPECT_TRUE(Is(At(static_cast<int>(kPivotX) + 40, static_cast<int>(kPivotY) + 40), 255, 255, 255, 2))
        << "quad moved to the belt's pivot";
}

} // namespace
