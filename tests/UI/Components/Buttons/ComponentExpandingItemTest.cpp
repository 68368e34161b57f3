// The expanding item through the UI input pass: a tap eases the height,
// turns the drop arrow and fades the hidden component; paths that name
// nothing, a release outside, a tap mid-animation and a long frame.
#include "ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Buttons/ComponentExpandingItem.h"
#include "UI/Values/UIValue.h"

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

class ComponentExpandingItemTest : public ButtonFixture
{
protected:
    // A loaded item at (100, 100), 300 wide, with a visual "arrow" and a
    // visual "details" (alpha 200 before loading) and a plain component
    // "plain", the two paths set before loading.
    ComponentExpandingItem* Item(const char* arrowPath, const char* hiddenPath)
    {
        auto* item = static_cast<ComponentExpandingItem*>(manager->CreateByType("ComponentExpandingItem"));
        EXPECT_NE(item, nullptr);
        item->SetName("item");
        Place(item, 100, 100, 300, 40);
        // The item takes the focus, and so hears the finger lifted, only
        // when it holds input.
        item->FindProperty(AsciiString("holdsInput"))->FromString("true");
        for (const char* name : {"arrow", "details"})
        {
            auto* child = static_cast<ComponentVisual*>(manager->CreateByType("ComponentVisual"));
            child->SetName(name);
            child->SetColour(Pelvane::Colour{10, 20, 30, 200});
            item->AddChild(child);
        }
        Component* plain = manager->CreateByType("Component");
        plain->SetName("plain");
        item->AddChild(plain);
        item->FindProperty(AsciiString("dropArrowComp"))->FromString(arrowPath);
        item->FindProperty(AsciiString("hiddenComponent"))->FromString(hiddenPath);
        item->onButtonPressedEvent.Register({this, &ComponentExpandingItemTest::Pressed});
        screen->AddChild(item);
        item->FinishLoading();
        return item;
    }

    static ComponentVisual* Child(Component* item, const char* name)
    {
        return static_cast<ComponentVisual*>(item->FindComponent(AsciiString(name)));
    }

    static float Turn(ComponentVisual* visual) { return visual->GetLocalRotation(); }

    void Pressed(Component*, bool&) { ++presses; }

    int presses = 0;
};

} // namespace

TEST_F(ComponentExpandingItemTest, TheFactoryMakesItemsAsTheirDefinitionDeclares)
{
    Component* made = manager->CreateByType("ComponentExpandingItem");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType()->GetId(), 20u);
    EXPECT_TRUE(made->IsOfType(&ComponentTypes::ComponentWindow));
    EXPECT_NE(made->FindEvent(AsciiString("OnButtonPressed")), nullptr);
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentExpandingItem");
}

TEST_F(ComponentExpandingItemTest, ATapEasesTheHeightTurnsTheArrowAndFadesTheHiddenPartInAndTheNextReverses)
{
    ComponentExpandingItem* item = Item("arrow", "details");
    ComponentVisual* arrow = Child(item, "arrow");
    ComponentVisual* details = Child(item, "details");
    EXPECT_EQ(item->GetHeight(), 100.0f); // "regularHeight" once loaded
    EXPECT_EQ(details->GetColour().a, 0); // fully transparent, its colour kept
    EXPECT_EQ(details->GetColour().r, 30);

    ASSERT_TRUE(Tap(150, 150));
    EXPECT_EQ(presses, 1);
    const struct
    {
        float advance; // seconds since the previous row
        float height, degrees;
        uint8_t alpha;
    } expanding[] = {
        // t = 0.1: e = 1 - (2/3)^5
        {0.1f, 100 + 100 * (1 - 32.0f / 243), -90 * (1 - 32.0f / 243), static_cast<uint8_t>(255 * (1 - 32.0f / 243))},
        {0.05f, 196.875f, -87.1875f, 247}, // t = 0.15, halfway: 1 - 0.5^5
        {0.15f, 200, -90, 255},            // t = 0.3
    };
    for (const auto& step : expanding)
    {
        for (float left = step.advance; left > 1e-4f; left -= 0.05f)
            manager->Update(0.05f);
        SCOPED_TRACE(step.height);
        EXPECT_NEAR(item->GetHeight(), step.height, 1e-3f);
        EXPECT_NEAR(Turn(arrow), step.degrees, 1e-3f);
        EXPECT_EQ(details->GetColour().a, step.alpha);
    }
    EXPECT_TRUE(item->IsExpanded());
    EXPECT_FALSE(item->IsAnimating());

    ASSERT_TRUE(Tap(150, 150));
    for (int i = 0; i < 20; ++i)
        manager->Update(1.0f / 60.0f);
    EXPECT_EQ(presses, 2);
    EXPECT_NEAR(item->GetHeight(), 100.0f, 1e-3f);
    EXPECT_NEAR(Turn(arrow), 0.0f, 1e-3f);
    EXPECT_EQ(details->GetColour().a, 0);
}

TEST_F(ComponentExpandingItemTest, PathsThatNameNoVisualLeaveTheHeightChangingAlone)
{
    ComponentExpandingItem* item = Item("missing", "plain");
    EXPECT_EQ(item->GetDropArrow(), nullptr);
    EXPECT_EQ(item->GetHiddenComponent(), nullptr);
    ASSERT_TRUE(Tap(150, 150));
    manager->Update(0.3f);
    EXPECT_EQ(item->GetHeight(), 200.0f);

    // Named later, the arrow turns with the next toggle; emptied, it stays.
    item->FindProperty(AsciiString("dropArrowComp"))->FromString("arrow");
    ASSERT_EQ(item->GetDropArrow(), Child(item, "arrow"));
    ASSERT_TRUE(Tap(150, 150));
    manager->Update(0.1f);
    const float turned = Turn(Child(item, "arrow"));
    EXPECT_LT(turned, -1.0f);
    item->FindProperty(AsciiString("dropArrowComp"))->FromString("");
    EXPECT_EQ(item->GetDropArrow(), nullptr);
    manager->Update(0.3f);
    EXPECT_EQ(Turn(Child(item, "arrow")), turned);
    EXPECT_EQ(item->GetHeight(), 100.0f);
}

TEST_F(ComponentExpandingItemTest, AFingerLiftedOutsideTogglesNothing)
{
    ComponentExpandingItem* item = Item("arrow", "details");
    ASSERT_TRUE(Down(150, 150));
    EXPECT_TRUE(item->IsPressed());
    Move(600, 600);
    Up(600, 600);
    EXPECT_FALSE(item->IsPressed());
    manager->Update(0.3f);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(item->GetHeight(), 100.0f);
}

TEST_F(ComponentExpandingItemTest, ATapMidAnimationStartsFromTheStatesEndAndALongFrameLandsOnTheEnd)
{
    ComponentExpandingItem* item = Item("arrow", "details");
    ASSERT_TRUE(Tap(150, 150));
    manager->Update(0.1f);
    EXPECT_GT(item->GetHeight(), 150.0f);
    // Collapsing starts from 200, the expanded height, not the height shown.
    ASSERT_TRUE(Tap(150, 150));
    manager->Update(1.0f / 600.0f);
    EXPECT_NEAR(item->GetHeight(), 200.0f - 100.0f * (1.0f - std::pow(1.0f - 1.0f / 180.0f, 5.0f)), 1e-2f);
    // A frame far longer than the animation ends exactly at the target.
    item->FindProperty(AsciiString("expandMult"))->FromString("3");
    manager->Update(1.0f);
    ASSERT_TRUE(Tap(150, 150));
    manager->Update(0.5f);
    EXPECT_EQ(item->GetHeight(), 300.0f);
    EXPECT_EQ(Turn(Child(item, "arrow")), -90.0f);
    EXPECT_EQ(Child(item, "details")->GetColour().a, 255);
}
