// The compiled fixture screen "scrolling" shown through the shipped UI
// project: the credits find the pages the screen gives and scroll by
// themselves, the table lays out its three rows, the expanding item finds
// its arrow and hidden text, and the clipper draws its image only inside
// the ellipse.
#include "UI/Components/UIFramebufferTest.h"

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentExpandingItem.h"
#include "UI/Components/Scrolling/ComponentCredits.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Scrolling/ComponentTableLayout.h"
#include "UI/Components/Visual/ComponentClipper.h"
#include "UI/Components/Visual/ComponentClippingBounds.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <string>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

class ScrollingScreenTest : public UITestSupport::UIFramebufferTest
{
protected:
    void DrawFrame()
    {
        Clear();
        UIManager& manager = UIManager::GetInstance();
        manager.Update(1.0f / 60.0f);
        manager.DrawLayer(1, 0, true, false);
        ReadBack();
    }

    template <typename T>
    static T* Find(Component* screen, const char* path, const ComponentType& type)
    {
        Component* found = screen->FindComponent(AsciiString(path));
        EXPECT_NE(found, nullptr) << path;
        EXPECT_TRUE(found == nullptr || found->IsOfType(&type)) << path;
        return static_cast<T*>(found);
    }
};

} // namespace

TEST_F(ScrollingScreenTest, TheScreensScrollingComponentsComeUpAsWritten)
{
    UIManager& manager = UIManager::GetInstance();
    ASSERT_EQ(manager.StartUp("UserInterface/Kivastorel_SkuLayout.xml", "~iPad"), 0);
    ComponentScreen* screen = manager.DisplayScreen("scrolling");
    ASSERT_NE(screen, nullptr);
    auto* credits = Find<ComponentCredits>(screen, "credits", ComponentTypes::ComponentCredits);
    auto* table = Find<ComponentTableLayout>(screen, "table", ComponentTypes::ComponentTableLayout);
    auto* item = Find<ComponentExpandingItem>(screen, "expanding", ComponentTypes::ComponentExpandingItem);
    auto* clipper = Find<ComponentClipper>(screen, "clipper", ComponentTypes::ComponentClipper);
    ASSERT_FALSE(HasFailure());
    for (int i = 0; i < 3; ++i)
        DrawFrame();

    // The credits use the screen's own pages, laid end to end, and scroll
    // upwards by themselves from the pane's bottom edge.
    ASSERT_EQ(credits->GetPageCount(), 18);
    EXPECT_EQ(credits->GetOrientation(), ComponentCredits::Orientation::Vertical);
    for (int32_t i = 0; i < credits->GetPageCount(); ++i)
    {
        EXPECT_STREQ(credits->GetPage(i)->GetName().CStr(), ("SwipiePage_" + std::to_string(i)).c_str());
        EXPECT_EQ(credits->GetPage(i)->GetParent(), credits->GetPagesRoot());
        EXPECT_EQ(credits->GetPage(i)->GetPosition().y, 64.0f * static_cast<float>(i));
    }
    EXPECT_EQ(credits->GetScrollableSpace()->GetHeight(), 18 * 64.0f);
    EXPECT_EQ(credits->GetMotionState(), ComponentCredits::MotionState::AutoScrolling);
    EXPECT_LT(credits->GetAxisScroll(), 300.0f);

    // Three rows of 30 inside margins of 4, the columns stretched from
    // 120 + 40 + 60 to the inner width of 292.
    EXPECT_EQ(table->GetHeight(), 98.0f);
    ASSERT_EQ(table->GetColumnWidths().size(), 3u);
    auto* swatch = static_cast<ComponentVisual*>(table->FindComponent(AsciiString("row2.swatch")));
    ASSERT_NE(swatch, nullptr);
    EXPECT_NEAR(swatch->GetWidth(), 40.0f * 292.0f / 220.0f, 1e-3f);
    EXPECT_NEAR(swatch->GetPosition().x, 120.0f * 292.0f / 220.0f, 1e-3f);

    EXPECT_NE(item->GetDropArrow(), nullptr);
    ASSERT_NE(item->GetHiddenComponent(), nullptr);
    EXPECT_EQ(item->GetHiddenComponent()->GetColour().a, 0);
    item->ToggleExpand();
    for (int i = 0; i < 20; ++i)
        DrawFrame();
    EXPECT_EQ(item->GetHeight(), 200.0f);
    EXPECT_EQ(item->GetHiddenComponent()->GetColour().a, 255);

    // The image shows at the ellipse's centre, the background at the
    // clipper's corners.
    ASSERT_NE(clipper->GetClippingBounds(), nullptr);
    EXPECT_EQ(clipper->GetClippingBounds()->GetHullShape(), ComponentClippingBounds::HullShape::Ellipse);
    EXPECT_EQ(At(784, 284), UITestSupport::kGreen);
    for (const auto& [x, y] : {std::pair{721, 221}, {846, 221}, {721, 346}, {846, 346}})
        EXPECT_EQ(At(x, y), (UITestSupport::RGB{128, 128, 128})) << x << ", " << y;
}
