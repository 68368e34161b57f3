// The profile bar: its definition with the bar and its three quads, the
// clamping of the value, the peak marker's rise and fall, the bar's
// geometry, and a bar whose screen lacks the children.
#include "UI/Components/DefinitionCheck.h"
#include "UI/Components/Scrolling/ScrollingTestSupport.h"

#include "UI/Components/Debug/ComponentProfileBar.h"
#include "UI/Components/Visual/ComponentQuad.h"
#include "UI/Definitions/ComponentType.h"

using namespace KestUI;

namespace
{

class ProfileBarTest : public ScrollingFixture
{
protected:
    // A bar of the shipped definition, 20 x height, at (100, 100).
    ComponentProfileBar* Bar(float height = 102.0f)
    {
        const std::string xml = "<component type=\"ComponentProfileBar\" Id=\"bar\">"
                                "<property name=\"position\" value=\"100,100,0\"/>"
                                "<property name=\"width\" value=\"20\"/>"
                                "<property name=\"height\" value=\"" +
                                std::to_string(height) + "\"/></component>";
        auto* bar = Build<ComponentProfileBar>(xml.c_str());
        if (bar != nullptr)
            bar->FinishLoading();
        return bar;
    }

    // Sets the value, runs one frame of dt and answers the peak.
    float Step(ComponentProfileBar* bar, float value, float dt)
    {
        bar->SetPercentageValue(value);
        Frame(dt);
        return bar->GetPercentageValuePeak();
    }
};

} // namespace

TEST_F(ProfileBarTest, DefinitionMatchesTheConstructorAndCarriesTheBar)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentProfileBar");
    EXPECT_EQ(ComponentTypes::ComponentProfileBar.GetId(), 28u);
    EXPECT_TRUE(ComponentTypes::ComponentProfileBar.IsA(ComponentTypes::ComponentVisual));

    ComponentProfileBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetPerfBar(), nullptr);
    EXPECT_EQ(bar->GetPerfBar()->GetName(), Pelvane::AsciiString("perfBar"));
    ASSERT_NE(bar->GetPerfBarFg(), nullptr);
    ASSERT_NE(bar->GetSlidingIndicator(), nullptr);
    ASSERT_NE(bar->GetMaxIndicator(), nullptr);
}

TEST_F(ProfileBarTest, ValueIsClampedAndTheBarGrowsFromTheBottom)
{
    ComponentProfileBar* bar = Bar(102.0f);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetPerfBarFg(), nullptr);
    Frame(); // the bar docks into its full size
    ASSERT_FLOAT_EQ(bar->GetPerfBar()->GetHeight(), 102.0f);

    struct Case
    {
        float value;
        float height; // of the foreground, the bar being 102 high
    };
    const Case cases[] = {{1.7f, 100.0f}, {-0.2f, 0.0f}, {0.5f, 50.0f}, {1.0f, 100.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bar->SetPercentageValue(c.value);
        Frame();
        ComponentQuad* fg = bar->GetPerfBarFg();
        EXPECT_FLOAT_EQ(fg->GetHeight(), c.height);
        EXPECT_FLOAT_EQ(fg->GetWidth(), 18.0f);
        UIRect bounds{};
        fg->GetTransformedBounds(bounds);
        EXPECT_FLOAT_EQ(bounds.bottom, 100.0f);
        EXPECT_FLOAT_EQ(bounds.top, 100.0f - c.height);
        EXPECT_FLOAT_EQ(bounds.left, 1.0f);
    }
    EXPECT_FLOAT_EQ(bar->GetMaxIndicator()->GetWidth(), 20.0f);
    EXPECT_FLOAT_EQ(bar->GetSlidingIndicator()->GetWidth(), 18.0f);
}

TEST_F(ProfileBarTest, PeakJumpsWithTheValueAndSinksAThirdASecond)
{
    ComponentProfileBar* bar = Bar(102.0f);
    ASSERT_NE(bar, nullptr);
    Frame();
    EXPECT_FLOAT_EQ(Step(bar, 0.9f, 0.0f), 0.9f); // a value above the peak lifts it at once
    EXPECT_NEAR(Step(bar, 0.3f, 0.6f), 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(Step(bar, 0.3f, 1.5f), 0.3f); // never below the value
    EXPECT_FLOAT_EQ(Step(bar, 0.8f, 0.1f), 0.8f);

    // The marker stands at the peak: h2 + (2 - h2) x peak, the bar 102 high.
    EXPECT_NEAR(bar->GetSlidingIndicator()->GetPosition().y, 100.0f - 98.0f * 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(bar->GetSlidingIndicator()->GetPosition().x, 1.0f);
}

TEST_F(ProfileBarTest, BarWithoutItsChildrenSkipsThem)
{
    // A plain bar without the definition's children, and one whose perfBar
    // has only the foreground (the others of the wrong type).
    auto* bare = static_cast<ComponentProfileBar*>(manager->CreateByType("ComponentProfileBar"));
    ASSERT_NE(bare, nullptr);
    while (bare->GetFirstChild() != nullptr)
    {
        Component* child = bare->GetFirstChild();
        child->RemoveFromParent();
        delete child;
    }
    screen->AddChild(bare);
    bare->FinishLoading();
    EXPECT_EQ(bare->GetPerfBar(), nullptr);
    EXPECT_FLOAT_EQ(Step(bare, 0.6f, 0.1f), 0.6f);
    EXPECT_NEAR(Step(bare, 0.1f, 0.3f), 0.5f, 1e-5f);

    ComponentProfileBar* partial = Bar(52.0f);
    ASSERT_NE(partial, nullptr);
    ASSERT_NE(partial->GetPerfBar(), nullptr);
    for (const char* name : {"slidingIndicator", "maxIndicator"})
    {
        Component* child = partial->GetPerfBar()->FindChild(Pelvane::AsciiString(name));
        ASSERT_NE(child, nullptr) << name;
        child->RemoveFromParent();
        delete child;
    }
    auto* wrongType = static_cast<ComponentVisual*>(manager->CreateByType("ComponentVisual"));
    wrongType->SetName("maxIndicator");
    partial->GetPerfBar()->AddChild(wrongType);
    partial->FinishLoading();
    Frame();
    EXPECT_EQ(partial->GetSlidingIndicator(), nullptr);
    EXPECT_EQ(partial->GetMaxIndicator(), nullptr);
    ASSERT_NE(partial->GetPerfBarFg(), nullptr);
    EXPECT_FLOAT_EQ(Step(partial, 0.5f, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(partial->GetPerfBarFg()->GetHeight(), 25.0f);
    EXPECT_FLOAT_EQ(wrongType->GetWidth(), 100.0f); // left alone
}
