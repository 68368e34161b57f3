// The credits pane: its pages, limits and wrap, the motion states through
// the UI input pass (drag, drift, auto-scroll, the wheel) and ten hours of
// looped credits against a double-precision reference.
#include "UI/Components/Buttons/ButtonTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Scrolling/ComponentCredits.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"

#include <cmath>
#include <initializer_list>
#include <string>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector2;
using Pelvane::Vector3;
using State = ComponentCredits::MotionState;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

class ComponentCreditsTest : public ButtonFixture
{
protected:
    // A loaded credits pane at (100, 100), 400 x 300, whose template page is
    // pageWidth x pageHeight, with the property values given as flattened
    // name, value pairs set before its pages are made.
    ComponentCredits* Credits(float pageWidth, float pageHeight, std::initializer_list<const char*> values)
    {
        auto* credits = static_cast<ComponentCredits*>(manager->CreateByType("ComponentCredits"));
        EXPECT_NE(credits, nullptr);
        credits->SetName("credits");
        Place(credits, 100, 100, 400, 300);
        auto* page = static_cast<ComponentVisual*>(manager->CreateByType("ComponentVisual"));
        page->SetName("SwipiePageTemplate");
        page->SetSize(pageWidth, pageHeight);
        credits->AddChild(page);
        Set(credits, values);
        credits->OnDescriptionApplied();
        screen->AddChild(credits);
        credits->FinishLoading();
        credits->onScrollStartedEvent.Register({this, &ComponentCreditsTest::Started});
        credits->onScrollStoppedEvent.Register({this, &ComponentCreditsTest::Stopped});
        return credits;
    }

    static void Set(Component* component, std::initializer_list<const char*> values)
    {
        for (auto it = values.begin(); it != values.end(); it += 2)
        {
            ComponentProperty* property = component->FindProperty(AsciiString(*it));
            ASSERT_NE(property, nullptr) << *it;
            property->FromString(*(it + 1));
        }
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->Update(kFrame);
    }

    // Wheel notches turned over the pane's middle, through the input pass.
    bool Wheel(float notches)
    {
        Pelvane::InputEvent event;
        event.eventType = Pelvane::InputEvent::AXIS | Pelvane::InputEvent::MOVED;
        event.body.axis.code = static_cast<uint16_t>(Pelvane::InputControl::MouseAxisZ);
        event.body.axis.value = 300.0f / 1024.0f;
        event.body.axis.pointerY = 250.0f / 768.0f;
        event.body.axis.delta = notches;
        manager->BeginInputFrame();
        const bool consumed = manager->HandleInputEvent(event);
        manager->EndInputFrame();
        return consumed;
    }

    void Started(Component*, bool&) { events += "started "; }
    void Stopped(Component*, bool&) { events += "stopped "; }

    ComponentCredits* credits = nullptr;
    std::string events;
};

} // namespace

TEST_F(ComponentCreditsTest, TheFactoryMakesCreditsAsTheirDefinitionDeclares)
{
    Component* made = manager->CreateByType("ComponentCredits");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType()->GetId(), 24u);
    EXPECT_TRUE(made->IsOfType(&ComponentTypes::ComponentGenericScrollingPane));
    EXPECT_TRUE(made->GetHandlesTouchDownWhenObscured());
    EXPECT_TRUE(made->GetHandlesTouchMovedWhenObscured());
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentCredits");
}

TEST_F(ComponentCreditsTest, PagesAreClonedNamedLaidEndToEndAndTrimmed)
{
    credits = Credits(120, 50, {"numPages", "3", "orientation", "HORIZONTAL", "contentIsLooped", "false"});
    EXPECT_EQ(credits->GetOrientation(), ComponentCredits::Orientation::Horizontal);
    ASSERT_EQ(credits->GetPageCount(), 3);
    Frames(1);
    for (int32_t i = 0; i < 3; ++i)
    {
        ComponentVisual* page = credits->GetPage(i);
        EXPECT_STREQ(page->GetName().CStr(), ("SwipiePage_" + std::to_string(i)).c_str());
        EXPECT_EQ(page->GetParent(), credits->GetPagesRoot());
        EXPECT_TRUE(page->IsEnabled());
        EXPECT_FALSE(page->IsDeletable());
        EXPECT_EQ(page->GetPosition().x, 120.0f * static_cast<float>(i));
    }
    EXPECT_FALSE(credits->GetPageTemplate()->GetEnabledValue());
    // The space spans the pages along the axis and the pane across it.
    EXPECT_EQ(credits->GetScrollableSpace()->GetWidth(), 360.0f);
    EXPECT_EQ(credits->GetScrollableSpace()->GetHeight(), 300.0f);

    Set(credits, {"numPages", "1"});
    EXPECT_EQ(credits->GetPageCount(), 1);
    EXPECT_EQ(credits->GetPagesRoot()->GetChildren().size(), 1u);
    // A count no screen needs is refused: the pages stay.
    Set(credits, {"numPages", "100001"});
    EXPECT_EQ(credits->GetPageCount(), 1);
    Set(credits, {"numPages", "-4"});
    EXPECT_EQ(credits->GetPageCount(), 0);
    Frames(1);
    EXPECT_EQ(credits->GetScrollableSpace()->GetWidth(), 0.0f);

    // A screen's own page is used; a non-visual of a page's name is not.
    Component* given = manager->CreateComponent(credits->GetPagesRoot(), ComponentTypes::ComponentVisual, "SwipiePage_0");
    Component* plain = manager->CreateComponent(credits->GetPagesRoot(), ComponentTypes::Component, "SwipiePage_1");
    Set(credits, {"numPages", "2"});
    EXPECT_EQ(credits->GetPage(0), given);
    EXPECT_NE(static_cast<Component*>(credits->GetPage(1)), plain);
    EXPECT_TRUE(credits->GetPage(1)->IsOfType(&ComponentTypes::ComponentVisual));
}

TEST_F(ComponentCreditsTest, TheLimitsFollowLoopingAndShortContentRestsAtTheStart)
{
    const struct
    {
        const char* looped;
        const char* pages;
        float minimum, maximum;
    } cases[] = {
        {"true", "4", -800, 300},  // looped: the whole space and the pane
        {"false", "4", -500, 0},   // the content's end at the pane's end
        {"false", "1", 0, 0},      // shorter than the pane: both at the start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pages);
        credits = Credits(400, 200, {"orientation", "vertical", "contentIsLooped", c.looped, "numPages", c.pages});
        Frames(1);
        EXPECT_EQ(credits->GetMinScroll(), c.minimum);
        EXPECT_EQ(credits->GetMaxScroll(), c.maximum);
        delete credits;
    }

    // Flung either way, short content settles at 0 and stops.
    credits = Credits(400, 200, {"orientation", "vertical", "contentIsLooped", "false", "numPages", "1"});
    Frames(2);
    for (float notches : {-3.0f, 3.0f})
    {
        ASSERT_TRUE(Wheel(notches));
        Frames(120);
        EXPECT_EQ(credits->GetMotionState(), State::Idle);
        EXPECT_NEAR(credits->GetAxisScroll(), 0.0f, 1e-3f);
    }
}

TEST_F(ComponentCreditsTest, AutoScrollingApproachesItsSpeedAndDragsHandBackToIt)
{
    credits = Credits(400, 100, {"orientation", "vertical", "numPages", "10", "autoScrollEnabled", "true",
                                 "autoScrollSpeed", "-30"});
    // Looped content enters from the pane's far edge.
    EXPECT_EQ(credits->GetAxisScroll(), 300.0f);
    Frames(240);
    EXPECT_EQ(credits->GetMotionState(), State::AutoScrolling);
    float before = credits->GetAxisScroll();
    Frames(1);
    EXPECT_NEAR(credits->GetAxisScroll() - before, -0.5f, 1e-4f);
    EXPECT_TRUE(events.empty());

    // A drag the way it scrolls hands straight back on release.
    ASSERT_TRUE(Down(300, 300));
    EXPECT_EQ(credits->GetMotionState(), State::Dragged);
    Move(300, 280);
    Frames(3);
    Up(300, 280);
    Frames(1);
    EXPECT_EQ(credits->GetMotionState(), State::AutoScrolling);

    // A drag against it drifts until the drift dies out; auto-scrolling
    // resumes in the update that stops it.
    ASSERT_TRUE(Down(300, 200));
    Move(300, 260);
    Frames(3);
    Up(300, 260);
    Frames(1);
    EXPECT_EQ(credits->GetMotionState(), State::Drifting);
    int frames = 0;
    while (credits->GetMotionState() == State::Drifting && frames < 600)
    {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(credits->GetMotionState(), State::AutoScrolling);
    EXPECT_EQ(events, "started started stopped ");
}

TEST_F(ComponentCreditsTest, ADragFollowsTheFingerAndATouchWithinThreeAndAHalfUnitsLeavesAButtonItsFocus)
{
    credits = Credits(400, 100, {"orientation", "vertical", "numPages", "10", "contentIsLooped", "false"});
    auto* button = static_cast<ComponentButton*>(
        manager->CreateComponent(credits->GetPage(0), ComponentTypes::ComponentButton, "button"));
    Place(button, 0, 0, 400, 100);
    Frames(1);

    ASSERT_TRUE(Down(200, 150));
    EXPECT_EQ(manager->GetFocusedComponent(), button);
    Move(200, 153);
    Frames(2);
    EXPECT_EQ(manager->GetFocusedComponent(), button);
    EXPECT_FALSE(credits->IsDragged());

    // Past the threshold the pane takes the drag and the content follows
    // 95 % of the way to the finger each step.
    Move(200, 110);
    EXPECT_EQ(manager->GetFocusedComponent(), credits);
    EXPECT_TRUE(credits->IsDragged());
    const float before = credits->GetAxisScroll();
    Frames(1);
    EXPECT_NEAR(credits->GetAxisScroll(), before + 0.95f * (-40.0f - before), 1e-3f);
    Frames(30);
    EXPECT_NEAR(credits->GetAxisScroll(), -40.0f, 1e-3f);
    Up(200, 110);
    EXPECT_FALSE(credits->IsDragged());
    EXPECT_EQ(manager->GetFocusedComponent(), nullptr);
}

TEST_F(ComponentCreditsTest, AWheelNotchAddsATenthOfThePaneToTheVelocityAndDrifts)
{
    credits = Credits(400, 100, {"orientation", "vertical", "numPages", "10", "contentIsLooped", "false"});
    // The pane's hit bounds come from the clip polygon of the frame before.
    Frames(2);
    Pelvane::InputEvent pointer;
    pointer.eventType = Pelvane::InputEvent::AXIS | Pelvane::InputEvent::MOVED;
    pointer.body.axis.code = static_cast<uint16_t>(Pelvane::InputControl::MouseAxisX);
    EXPECT_FALSE(credits->WantsInputEvent(pointer));
    // Towards the user: on towards the end of the content.
    ASSERT_TRUE(Wheel(-2));
    EXPECT_EQ(credits->GetMotionState(), State::Drifting);
    EXPECT_FLOAT_EQ(credits->GetAxisVelocity(), -60.0f);
    Frames(1);
    EXPECT_NEAR(credits->GetAxisScroll(), -60.0f * 0.65f, 1e-3f);
    Frames(120);
    EXPECT_NEAR(credits->GetAxisScroll(), -60.0f * 0.65f / 0.35f, 1e-2f);
    EXPECT_EQ(credits->GetMotionState(), State::Idle);
}

TEST_F(ComponentCreditsTest, LoopedContentComesBackAtTheFarEdgeOnceItHasLeftTheNearOne)
{
    // 1000 high in a pane 300 high: the period is 1330.
    credits = Credits(400, 250, {"orientation", "vertical", "numPages", "4"});
    credits->SetSize(400, 300);
    Frames(1);
    ComponentScrollableSpace* space = credits->GetScrollableSpace();
    ASSERT_EQ(space->GetHeight(), 1000.0f);
    const struct
    {
        float scroll;    // the content's top, set by script
        float afterWrap; // where it is once laid out again
    } cases[] = {
        {-1030.0f, -1030.0f},           // its bottom 30 above the pane's top: still out of view
        {-1030.2f, -1030.2f + 1330.0f}, // past 30.13: back, its top at the pane's bottom
        {1500.0f, 1500.0f - 1330.0f},   // far below the pane: back by a period
        {4200.0f, 4200.0f - 3 * 1330.0f},
    };
    for (const auto& c : cases)
    {
        credits->SetScrollPosition(0, c.scroll);
        manager->Update(0.0f);
        EXPECT_NEAR(credits->GetScrollPosition().y, c.afterWrap, 1e-2f) << c.scroll;
        // The pages stay at their places in the space.
        EXPECT_EQ(credits->GetPage(0)->GetPosition().y, 0.0f);
    }
}

TEST_F(ComponentCreditsTest, TenHoursOfFastLoopedCreditsKeepThePictureOfADoublePrecisionReference)
{
    credits = Credits(400, 250, {"orientation", "vertical", "numPages", "4", "autoScrollEnabled", "true",
                                 "autoScrollSpeed", "10000"});
    // Ten motion steps a frame: 216,000 frames make ten hours.
    constexpr float kLongFrame = 10 * ComponentCredits::kStepTime;
    constexpr int kFrames = 10 * 3600 * 6;
    const double pane = 300.0;
    const double content = 1000.0;
    const double period = 1.1 * static_cast<double>(static_cast<float>(pane)) + content;

    // The content's top as the pane moves it, never wrapped, and the shift
    // of the pages that brings it back into the pane, laid out once a frame.
    double position = 300.0, velocity = 0.0, shift = 0.0;
    bool scrolling = false;
    double worst = 0.0, farthest = 0.0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        const double top = position, bottom = position + content;
        double d = 0.0;
        shift = 0.0;
        if (top > pane)
            d = bottom;
        else if (bottom < 0.0)
            d = top - pane;
        if (d != 0.0)
            shift = -std::trunc(d / period + 0.0001) * period;
        for (int step = 0; step < 10; ++step)
        {
            const double delta =
                scrolling ? 10000.0 * static_cast<double>(ComponentCredits::kStepTime) * 0.05 + velocity * 0.95 : 0.0;
            scrolling = true;
            velocity = delta;
            position += delta;
        }
        manager->Update(kLongFrame);
        const double shown = credits->GetScrollPosition().y + credits->GetPage(0)->GetPosition().y;
        // A wrap taken a frame apart moves content that is out of view by a
        // whole period: the same picture.
        double apart = shown - (position + shift);
        apart -= std::round(apart / period) * period;
        worst = std::max(worst, std::fabs(apart));
        farthest = std::max(farthest, std::fabs(shown));
    }
    EXPECT_LT(worst, 0.05);
    EXPECT_LT(farthest, 2 * period);
    EXPECT_GT(std::fabs(position), 3.5e8);
}

TEST_F(ComponentCreditsTest, AFastDisplayScrollsLikeASixtyHertzOne)
{
    // One second of auto-scrolling at 60, 144 and 30 frames a second, and
    // a frame that is no number at all.
    float reached[3] = {};
    const int rates[3] = {60, 144, 30};
    for (int i = 0; i < 3; ++i)
    {
        credits = Credits(400, 100, {"orientation", "vertical", "numPages", "10", "autoScrollEnabled", "true",
                                     "autoScrollSpeed", "-30"});
        const float start = credits->GetAxisScroll();
        manager->Update(std::nanf(""));
        for (int frame = 0; frame < rates[i]; ++frame)
            manager->Update(1.0f / static_cast<float>(rates[i]));
        reached[i] = credits->GetAxisScroll() - start;
        delete credits;
    }
    EXPECT_LT(reached[0], -1.0f);
    // Within one step (under half a unit at this speed) of each other.
    EXPECT_NEAR(reached[1], reached[0], 0.5f);
    EXPECT_NEAR(reached[2], reached[0], 0.5f);
}
