// The paged scroller: its definition, page geometry, the motion of a drag,
// release, drift and snap against an independent model, the state table and
// the events in order through the input pass, taps, the scrollbar, the page
// array and the mended faults of its limits and factors.
#include "ScrollingTestSupport.h"
#include "SwipieReference.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Definitions/ComponentType.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;
using State = ComponentSwipie::State;

namespace
{

// Names the events in the order the scroller raises them.
struct EventLog
{
    explicit EventLog(ComponentSwipie* s) : swipie(s)
    {
        s->onScrollStartedEvent.Register({this, &EventLog::Started});
        s->onScrollStoppedEvent.Register({this, &EventLog::Stopped});
        s->onCurrentPageChangedEventEx.Register({this, &EventLog::Current});
        s->onTargetPageChangedEvent.Register({this, &EventLog::Target});
        s->onPageTappedEvent.Register({this, &EventLog::Tapped});
        s->onHighlightedPageTappedEvent.Register({this, &EventLog::HighlightedTapped});
        s->onPageArrayChangedEvent.Register({this, &EventLog::ArrayChanged});
    }
    ~EventLog()
    {
        swipie->onScrollStartedEvent.UnRegister({this, &EventLog::Started});
        swipie->onScrollStoppedEvent.UnRegister({this, &EventLog::Stopped});
        swipie->onCurrentPageChangedEventEx.UnRegister({this, &EventLog::Current});
        swipie->onTargetPageChangedEvent.UnRegister({this, &EventLog::Target});
        swipie->onPageTappedEvent.UnRegister({this, &EventLog::Tapped});
        swipie->onHighlightedPageTappedEvent.UnRegister({this, &EventLog::HighlightedTapped});
        swipie->onPageArrayChangedEvent.UnRegister({this, &EventLog::ArrayChanged});
    }
    void Started(Component*, bool&) { names.push_back("started"); }
    void Stopped(Component*, bool&) { names.push_back("stopped"); }
    void Current(Component*, int32_t from, int32_t to)
    {
        names.push_back("current " + std::to_string(from) + ">" + std::to_string(to));
    }
    void Target(Component*, int32_t from, int32_t to)
    {
        names.push_back("target " + std::to_string(from) + ">" + std::to_string(to));
    }
    void Tapped(Component*, int32_t page, bool&) { names.push_back("tapped " + std::to_string(page)); }
    void HighlightedTapped(Component*, bool&) { names.push_back("highlightedTapped"); }
    void ArrayChanged(Component*) { names.push_back("array"); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(names);
        return taken;
    }

    ComponentSwipie* swipie;
    std::vector<std::string> names;
};

class SwipieTest : public ScrollingFixture
{
protected:
    // A scroller at (100, 100) of pages as wide as the pane; extra is more
    // XML inside it (properties or children).
    ComponentSwipie* Pager(int pages = 5, const std::string& extra = "", float paneWidth = 400,
                           float pageWidth = 400)
    {
        const std::string xml =
            "<component type=\"ComponentSwipie\" Id=\"pager\">"
            "<property name=\"position\" value=\"100,100,0\"/>"
            "<property name=\"width\" value=\"" + std::to_string(paneWidth) + "\"/>"
            "<property name=\"height\" value=\"120\"/>"
            "<property name=\"inputEnabled\" value=\"True\"/>"
            "<property name=\"numPages\" value=\"" + std::to_string(pages) + "\"/>" + extra +
            "<component type=\"ComponentSwipiePage\" Id=\"SwipiePageTemplate\">"
            "<property name=\"width\" value=\"" + std::to_string(pageWidth) + "\"/>"
            "<property name=\"height\" value=\"120\"/>"
            "<property name=\"inputEnabled\" value=\"True\"/>"
            "<component type=\"ComponentQuad\" Id=\"fill\"><property name=\"dock\" value=\"Fill\"/></component>"
            "</component></component>";
        auto* swipie = Build<ComponentSwipie>(xml.c_str());
        Settle(swipie);
        return swipie;
    }

    void Settle(ComponentSwipie* swipie)
    {
        for (int i = 0; i < 200 && (i < 3 || swipie->GetState() != State::Idle); ++i)
            Frame();
    }

    static float Pos(ComponentSwipie* s) { return s->GetAxisScroll(); }
};

TEST_F(SwipieTest, DefinitionsMatchTheConstructors)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentSwipie");
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentSwipiePage");
    EXPECT_EQ(ComponentTypes::ComponentSwipie.GetId(), 23u);
}

TEST_F(SwipieTest, PagesAreClonedIntoARowAndRestOnTheDetent)
{
    ComponentSwipie* swipie = Pager(5, "", 200, 200);
    ASSERT_EQ(swipie->GetPageCount(), 5);
    EXPECT_FLOAT_EQ(swipie->GetScrollableSpace()->GetWidth(), 1000.0f);
    EXPECT_FLOAT_EQ(swipie->GetPageScrollOffset(3), -600.0f);
    EXPECT_FLOAT_EQ(swipie->GetMaxScroll(), 0.0f);
    EXPECT_FLOAT_EQ(swipie->GetMinScroll(), -800.0f);
    for (int32_t i = 0; i < 5; ++i)
    {
        ComponentSwipiePage* page = swipie->GetPage(i);
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->GetName().CStr(), ("SwipiePage_" + std::to_string(i)).c_str());
        EXPECT_EQ(page->GetPageIndex(), i);
        EXPECT_EQ(page->GetOwner(), swipie);
        EXPECT_FLOAT_EQ(page->GetPosition().x, 200.0f * i);
        EXPECT_NE(page->FindChild(AsciiString("fill")), nullptr);
    }
    EXPECT_EQ(swipie->GetPage(5), nullptr);
    EXPECT_EQ(swipie->GetPage(-1), nullptr);
    EXPECT_FALSE(swipie->GetPageTemplate()->GetEnabledValue());
    EXPECT_NE(swipie->FindComponent(AsciiString("scrollableSpace.SwipiePagesRoot.SwipiePage_4.fill")), nullptr);
    EXPECT_EQ(swipie->GetCurrentPage(), 0);
    EXPECT_FLOAT_EQ(Pos(swipie), 0.0f);

    // Jumping places page 3 on the detent in the same call, at rest.
    swipie->SetCurrentPage(3, true);
    EXPECT_FLOAT_EQ(Pos(swipie), -600.0f);
    EXPECT_EQ(swipie->GetState(), State::Idle);
}

TEST_F(SwipieTest, TheBottomMarginCountsOnceInTheContentLimit)
{
    // Without snapping the limit comes from the content: 1000 of pages in a
    // 200 pane plus a bottom margin of 30 allows scrolling to -830.
    ComponentSwipie* swipie = Pager(5,
                                    "<property name=\"snapToPages\" value=\"False\"/>"
                                    "<property name=\"scrollableSpaceMarginsBottom\" value=\"30\"/>"
                                    "<property name=\"scrollableSpaceMarginsTop\" value=\"10\"/>",
                                    200, 200);
    EXPECT_FLOAT_EQ(swipie->GetMinScroll(), -830.0f);
    EXPECT_FLOAT_EQ(swipie->GetMaxScroll(), 10.0f);
}

TEST_F(SwipieTest, DragReleaseAndSnapFollowTheModelUpdateByUpdate)
{
    struct Scenario
    {
        const char* name;
        bool snap;
        // Finger x in the pane, frame by frame, after the touch-down at 300.
        std::vector<float> moves;
        int heldFrames;
    };
    const Scenario scenarios[] = {
        // A slow drag of 250 held still: the next page by position.
        {"drag held still", true, {250, 200, 150, 100, 50}, 30},
        // A fling of 60 in three frames, released at once: flicked on.
        {"fling", true, {280, 260, 240}, 0},
        // Backwards past the first page: pulled back.
        {"overshoot", true, {330, 360, 390}, 0},
        // No snapping: the content drifts and stops where it slows down.
        {"drift", false, {270, 230, 180, 120}, 0},
    };
    for (const Scenario& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        std::string extra = scenario.snap ? "" : "<property name=\"snapToPages\" value=\"False\"/>";
        ComponentSwipie* swipie = Pager(5, extra);
        PelvaneTest::SwipieReference model(5, 400, 400, scenario.snap);
        ASSERT_FLOAT_EQ(Pos(swipie), 0.0f);
        const float y = 160;
        int frame = 0;
        auto check = [&] {
            Frame();
            model.Step();
            ++frame;
            ASSERT_NEAR(Pos(swipie), model.pos, 1e-4f) << "frame " << frame;
        };
        Down(400, y);
        model.Down(300);
        check();
        for (float x : scenario.moves)
        {
            Move(100 + x, y);
            model.Move(x);
            check();
        }
        for (int i = 0; i < scenario.heldFrames; ++i)
            check();
        Up(100 + scenario.moves.back(), y);
        model.Up();
        for (int i = 0; i < 300 && !(swipie->GetState() == State::Idle && model.state == model.Idle); ++i)
            check();
        EXPECT_EQ(swipie->GetState(), State::Idle);
        EXPECT_EQ(model.state, model.Idle);
        if (scenario.snap)
        {
            EXPECT_EQ(swipie->GetCurrentPage(), model.Nearest(model.pos));
        }
        swipie->RequestDestroy();
        Frame();
    }
}

TEST_F(SwipieTest, FlingsGoOnePageAtLeastAndReleasesPickTheirPage)
{
    // From page 1 (rest -400) and released with a velocity: the page that
    // comes out of "targetPage", as the model's prediction gives it.
    struct Case
    {
        float pos, velocity;
        bool flick;
        int32_t page;
    };
    const Case cases[] = {
        {-400, 0.0f, true, 1},     // still: the nearest page
        {-420, -10.0f, true, 2},   // would stop on page 1: flicked on to 2
        {-420, -10.0f, false, 1},  // without flicks: back to page 1
        {-380, 10.0f, true, 0},    // the other way
        {-400, -300.0f, true, 2},  // predicted on page 2
        {-400, -1000.0f, true, 4}, // far past the end: the last page
        {-790, -10.0f, true, 2},   // predicted on page 2 already
        {20, 0.0f, true, 0},       // beyond the first page
        {-1700, 0.0f, true, 4},    // beyond the last
    };
    ComponentSwipie* swipie = Pager(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pos << " at " << c.velocity);
        swipie->FindProperty(AsciiString("allowSwipieFlick"))->FromString(c.flick ? "True" : "False");
        swipie->SetScrollPosition(c.pos, 0);
        // The velocity is the last step's delta: a step of a drift.
        PelvaneTest::SwipieReference model(5, 400, 400, true);
        model.pos = c.pos;
        model.v = c.velocity;
        model.flick = c.flick;
        model.Up();
        EventLog log(swipie);
        // Drive the velocity through the real motion: a drag step that
        // moves by exactly the velocity.
        swipie->SetScrollPosition(c.pos - c.velocity, 0);
        Down(300, 160);
        Move(300 + c.velocity / 0.95f, 160);
        Frame();
        Up(300 + c.velocity / 0.95f, 160);
        EXPECT_NEAR(swipie->GetAxisVelocity(), c.velocity, 1e-3f);
        const std::vector<std::string> names = log.Take();
        bool found = false;
        for (const std::string& name : names)
            if (name.rfind("target ", 0) == 0)
            {
                found = true;
                EXPECT_EQ(name.substr(name.find('>') + 1), std::to_string(c.page)) << name;
            }
        EXPECT_TRUE(found);
        EXPECT_EQ(model.Nearest(model.snapTarget), c.page);
        EXPECT_EQ(swipie->GetTargetPage(), -1);
        Settle(swipie);
        EXPECT_EQ(swipie->GetCurrentPage(), c.page);
    }
}

TEST_F(SwipieTest, TheStateTableWalkedWithItsEventsInOrder)
{
    ComponentSwipie* swipie = Pager(5, "<property name=\"snapToPages\" value=\"False\"/>");
    EventLog log(swipie);
    using Names = std::vector<std::string>;

    // Idle -> Dragged on a touch-down, started.
    Down(300, 160);
    EXPECT_EQ(swipie->GetState(), State::Dragged);
    EXPECT_EQ(log.Take(), Names{"started"});
    Move(250, 160);
    Frame();
    // Dragged -> Drifting once no finger is down; Drifting -> Idle when it
    // slows down, stopped.
    Up(250, 160);
    Frame();
    EXPECT_EQ(swipie->GetState(), State::Drifting);
    Settle(swipie);
    EXPECT_EQ(swipie->GetState(), State::Idle);
    const Names drift = log.Take();
    ASSERT_FALSE(drift.empty());
    EXPECT_EQ(drift.back(), "stopped");

    // Without snapping a target scrolls: Idle -> ScrollTo, started; arrival
    // -> Idle, stopped. The target reads -1 at once.
    swipie->FindProperty(AsciiString("targetPage"))->FromString("2");
    EXPECT_EQ(swipie->GetTargetPage(), -1);
    EXPECT_EQ(swipie->GetState(), State::ScrollTo);
    Settle(swipie);
    EXPECT_NEAR(Pos(swipie), -800.0f, 0.01f);
    const Names scrolled = log.Take();
    ASSERT_GE(scrolled.size(), 3u);
    EXPECT_EQ(scrolled[0], "target -1>2");
    EXPECT_EQ(scrolled[1], "started");
    EXPECT_EQ(scrolled.back(), "stopped");

    // ScrollTo from beyond the first page overshoots at once: -> Idle,
    // stopped, pulled back by the bounce alone.
    swipie->SetScrollPosition(100, 0);
    swipie->FindProperty(AsciiString("targetPage"))->FromString("0");
    EXPECT_EQ(swipie->GetState(), State::ScrollTo);
    log.Take();
    Frame();
    EXPECT_EQ(swipie->GetState(), State::Idle);
    EXPECT_EQ(log.Take(), (Names{"stopped", "current 2>0"}));
    EXPECT_FLOAT_EQ(Pos(swipie), 100.0f + 0.4f * (0.0f - (100.0f - 25.0f)));

    // A touch-down in ScrollTo -> Dragged without a second started.
    swipie->FindProperty(AsciiString("targetPage"))->FromString("0");
    log.Take();
    Down(300, 160);
    EXPECT_EQ(swipie->GetState(), State::Dragged);
    EXPECT_EQ(log.Take(), Names{});
    Up(300, 160);
    Settle(swipie);

    // With snapping: Drifting -> SnapToPage -> Idle; a target -> SnapToPage.
    swipie->FindProperty(AsciiString("snapToPages"))->FromString("True");
    swipie->FindProperty(AsciiString("targetPage"))->FromString("1");
    EXPECT_EQ(swipie->GetState(), State::SnapToPage);
    Settle(swipie);
    EXPECT_FLOAT_EQ(Pos(swipie), -400.0f);
    log.Take();

    // A jump from a moving state -> Idle, stopped.
    swipie->FindProperty(AsciiString("targetPage"))->FromString("3");
    log.Take();
    swipie->SetCurrentPage(4, true);
    EXPECT_EQ(swipie->GetState(), State::Idle);
    EXPECT_FLOAT_EQ(Pos(swipie), -1600.0f);
    const Names jumped = log.Take();
    ASSERT_FALSE(jumped.empty());
    EXPECT_EQ(jumped.back(), "stopped");
}

TEST_F(SwipieTest, TargetPagePassesThroughThePagesInBetween)
{
    ComponentSwipie* swipie = Pager(5);
    EventLog log(swipie);
    swipie->FindProperty(AsciiString("targetPage"))->FromString("2");
    EXPECT_EQ(swipie->GetTargetPage(), -1);
    Settle(swipie);
    EXPECT_EQ(swipie->GetCurrentPage(), 2);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"target -1>2", "started", "current 0>1", "current 1>2",
                                                    "stopped"}));
}

TEST_F(SwipieTest, TapsOnPagesRaiseTheirEvents)
{
    struct Case
    {
        bool scrollToTapped;
        float x;
        std::vector<std::string> events;
        int32_t page;
    };
    // Pages 200 wide in a 400 pane with the detent a quarter in: page 0
    // centred on it, page 1 beside it in view. A tap chooses a target page
    // unless the tapped page became the target.
    const Case cases[] = {
        {false, 50, {"highlightedTapped", "target -1>0"}, 0},
        {false, 350, {"tapped 1", "target -1>0"}, 0},
        {true, 350, {"tapped 1", "target -1>1", "current 0>1"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        ComponentSwipie* swipie = Pager(5,
                                        std::string("<property name=\"detentNotchParent\" value=\"0.25\"/>") +
                                            (c.scrollToTapped ? "<property name=\"scrollToTappedPage\" value=\"True\"/>" : ""),
                                        400, 200);
        EXPECT_FLOAT_EQ(Pos(swipie), 0.0f);
        {
            EventLog log(swipie);
            Down(100 + c.x, 160);
            Up(100 + c.x, 160);
            Settle(swipie);
            std::vector<std::string> names = log.Take();
            // The touch itself starts and stops the motion.
            std::erase_if(names, [](const std::string& n) { return n == "started" || n == "stopped"; });
            EXPECT_EQ(names, c.events);
            EXPECT_EQ(swipie->GetCurrentPage(), c.page);
        }
        swipie->RequestDestroy();
        Frame();
    }
}

TEST_F(SwipieTest, PageCountChangesKeepContentAndRefuseHostileCounts)
{
    ComponentSwipie* swipie = Pager(5);
    swipie->GetPage(1)->FindChild(AsciiString("fill"))->SetName(AsciiString("kept"));
    EventLog log(swipie);
    swipie->SetNumPages(3);
    EXPECT_EQ(swipie->GetPageCount(), 3);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"array"});
    Frame();
    Component* root = swipie->GetPagesRoot();
    EXPECT_EQ(root->GetChildCount(), 3u);
    EXPECT_NE(swipie->GetPage(1)->FindChild(AsciiString("kept")), nullptr);
    swipie->SetNumPages(5);
    EXPECT_EQ(root->GetChildCount(), 5u);
    EXPECT_NE(swipie->GetPage(4)->FindChild(AsciiString("fill")), nullptr);

    // More pages than any list needs would clone until memory runs out.
    swipie->SetNumPages(ComponentSwipie::kMaxPages + 1);
    EXPECT_EQ(swipie->GetNumPages(), 5);
    EXPECT_EQ(swipie->GetPageCount(), 5);
    swipie->SetNumPages(-4);
    EXPECT_EQ(swipie->GetPageCount(), 0);
    EXPECT_EQ(swipie->GetPage(0), nullptr);
}

TEST_F(SwipieTest, AForeignComponentUnderThePageNameBecomesAPageInPlace)
{
    const std::string xml =
        "<component type=\"ComponentSwipie\" Id=\"pager\">"
        "<property name=\"width\" value=\"400\"/><property name=\"height\" value=\"120\"/>"
        "<property name=\"numPages\" value=\"3\"/>"
        "<component type=\"ComponentScrollableSpace\" Id=\"scrollableSpace\">"
        "<component type=\"Component\" Id=\"SwipiePagesRoot\">"
        "<component type=\"ComponentVisual\" Id=\"SwipiePage_1\">"
        "<property name=\"width\" value=\"300\"/>"
        "<component type=\"ComponentQuad\" Id=\"inside\"/></component>"
        "<component type=\"ComponentQuad\" Id=\"stray\"/>"
        "</component></component>"
        "<component type=\"ComponentVisual\" Id=\"SwipiePageTemplate\">"
        "<property name=\"width\" value=\"400\"/></component>"
        "</component>";
    auto* swipie = Build<ComponentSwipie>(xml.c_str());
    Settle(swipie);
    ASSERT_EQ(swipie->GetPageCount(), 3);
    ComponentSwipiePage* converted = swipie->GetPage(1);
    EXPECT_FLOAT_EQ(converted->GetWidth(), 300.0f);
    EXPECT_NE(converted->FindChild(AsciiString("inside")), nullptr);
    EXPECT_EQ(swipie->GetPageTemplate()->GetComponentType(), &ComponentTypes::ComponentSwipiePage);
    EXPECT_FLOAT_EQ(swipie->GetScrollableSpace()->GetWidth(), 1100.0f);
    Component* root = swipie->GetPagesRoot();
    EXPECT_EQ(root->GetChildCount(), 3u);
    EXPECT_EQ(root->FindChild(AsciiString("stray")), nullptr);
}

TEST_F(SwipieTest, MotionFactorsOutOfRangeStillComeToRest)
{
    // A drift factor of 1 or more never slowed down, one above 1 sped up
    // without end, and a threshold of 0 was never reached.
    struct Case
    {
        const char* drift;
        const char* threshold;
    };
    const Case cases[] = {{"1", "0.0001"}, {"1.5", "0.0001"}, {"0.65", "0"}, {"0.65", "-2"}, {"nan", "0.0001"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.drift << " / " << c.threshold);
        for (bool snap : {true, false})
        {
            ComponentSwipie* swipie = Pager(5, std::string("<property name=\"driftDelta\" value=\"") + c.drift +
                                                   "\"/><property name=\"stopMovementThreshold\" value=\"" +
                                                   c.threshold + "\"/><property name=\"snapToPages\" value=\"" +
                                                   (snap ? "True" : "False") + "\"/>");
            Down(400, 160);
            Move(380, 160);
            Frame();
            Move(340, 160);
            Frame();
            Up(340, 160);
            for (int i = 0; i < 5000 && swipie->GetState() != State::Idle; ++i)
                Frame();
            EXPECT_EQ(swipie->GetState(), State::Idle);
            EXPECT_TRUE(std::isfinite(Pos(swipie)));
            EXPECT_GE(Pos(swipie), swipie->GetMinScroll() - 1.0f);
            EXPECT_LE(Pos(swipie), swipie->GetMaxScroll() + 1.0f);
            swipie->RequestDestroy();
            Frame();
        }
    }
}

TEST_F(SwipieTest, MotionRunsPerSixtiethWhateverTheFrameRate)
{
    // The same drag and release at 60 and 144 updates a second settles the
    // same way; at 144 Hz, one update in 2.4 moves.
    std::vector<float> at60, at144;
    for (float hz : {60.0f, 144.0f})
    {
        ComponentSwipie* swipie = Pager(5);
        swipie->SetScrollPosition(-200, 0);
        swipie->FindProperty(AsciiString("targetPage"))->FromString("1");
        std::vector<float>& trace = hz == 60.0f ? at60 : at144;
        float clock = 0;
        float sampled = 0;
        for (int i = 0; i < 400; ++i)
        {
            Frame(1.0f / hz);
            clock += 1.0f / hz;
            while (sampled + 1.0f / 60.0f <= clock + 1e-5f)
            {
                sampled += 1.0f / 60.0f;
                trace.push_back(Pos(swipie));
            }
        }
        swipie->RequestDestroy();
        Frame();
    }
    ASSERT_GE(at144.size(), 100u);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_NEAR(at144[i], at60[i], 1e-3f) << i;
}

TEST_F(SwipieTest, TheScrollbarSpansAndFadesWithTheScroll)
{
    ComponentSwipie* swipie = Pager(5, "<component type=\"ComponentQuad\" Id=\"scrollbar\">"
                                       "<property name=\"height\" value=\"6\"/>"
                                       "<property name=\"colour\" value=\"10,20,30,255\"/></component>");
    auto* bar = static_cast<ComponentVisual*>(swipie->FindChild(AsciiString("scrollbar")));
    ASSERT_NE(bar, nullptr);
    // At rest on page 0: the bar at the start, a fifth of the track long,
    // faded out.
    EXPECT_FLOAT_EQ(bar->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(bar->GetWidth(), 80.0f);
    EXPECT_EQ(bar->GetColour().a, 0);
    EXPECT_EQ(bar->GetColour().r, 10);

    // Moving: fades in at 2 a second, placed by the scroll fraction.
    swipie->FindProperty(AsciiString("targetPage"))->FromString("2");
    Frame();
    EXPECT_EQ(bar->GetColour().a, static_cast<uint8_t>(2.0f / 60.0f * 255.0f));
    Settle(swipie);
    EXPECT_FLOAT_EQ(bar->GetPosition().x, 400 * 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(bar->GetWidth(), 80.0f);
    const uint8_t shown = bar->GetColour().a;
    EXPECT_GT(shown, 0);
    // At rest: held for half a second, then fading at 2 a second.
    for (int i = 0; i < 29; ++i)
        Frame();
    EXPECT_EQ(bar->GetColour().a, shown);
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(bar->GetColour().a, 0);

    // Content no longer than the pane fills the track and never shows.
    ComponentSwipie* single = Pager(1, "<component type=\"ComponentQuad\" Id=\"scrollbar\">"
                                       "<property name=\"height\" value=\"6\"/></component>");
    auto* full = static_cast<ComponentVisual*>(single->FindChild(AsciiString("scrollbar")));
    Down(300, 160);
    Move(250, 160);
    Frame();
    EXPECT_FLOAT_EQ(full->GetWidth(), 400.0f);
    EXPECT_EQ(full->GetColour().a, 0);
    Up(250, 160);
}

TEST_F(SwipieTest, AnEmptySpaceShowsTheWholeTrack)
{
    ComponentSwipie* swipie = Pager(0, "<property name=\"scrollbarFadeOutRate\" value=\"0\"/>"
                                       "<component type=\"ComponentQuad\" Id=\"scrollbar\">"
                                       "<property name=\"height\" value=\"6\"/></component>");
    auto* bar = static_cast<ComponentVisual*>(swipie->FindChild(AsciiString("scrollbar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(swipie->GetScrollableSpace()->GetWidth(), 0.0f);
    EXPECT_FLOAT_EQ(bar->GetWidth(), 400.0f);
    EXPECT_TRUE(std::isfinite(bar->GetPosition().x));
    // Always shown with a fade-out rate of 0.
    EXPECT_EQ(bar->GetColour().a, 255);
    EXPECT_EQ(swipie->GetCurrentPage(), -1);
    // Once pages exist, the next layout moves it to page 0.
    swipie->SetNumPages(3);
    Settle(swipie);
    EXPECT_EQ(swipie->GetCurrentPage(), 0);
    EXPECT_FLOAT_EQ(Pos(swipie), 0.0f);
}

TEST_F(SwipieTest, PagesDimByDistanceAndOnlyPagesInViewStayEnabled)
{
    ComponentSwipie* swipie = Pager(8, "<property name=\"pageDimmingEnabled\" value=\"True\"/>", 400, 100);
    swipie->SetCurrentPage(0, true);
    Settle(swipie);
    struct Case
    {
        int32_t page;
        float factor;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f / 6}, Case{2, 2.0f / 6}, Case{6, 1.0f}})
    {
        EXPECT_FLOAT_EQ(swipie->GetPage(c.page)->GetDimFactor(), c.factor) << c.page;
    }
    float rate = 0;
    const Pelvane::Colour target = swipie->GetPage(1)->GetDimTarget(rate);
    EXPECT_EQ(target.r, 169);
    EXPECT_EQ(target.a, 255);
    EXPECT_FLOAT_EQ(rate, 0.15f);
    for (int i = 0; i < 300; ++i)
        Frame();
    EXPECT_EQ(swipie->GetPage(1)->GetColour().r, 169);
    EXPECT_EQ(swipie->GetPage(0)->GetColour().r, 255);

    // Page 0 centred in a 400 pane of 100-wide pages: -150 .. 250 in view,
    // pages 0 to 2 enabled, the rest not.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(swipie->GetPage(i)->GetEnabledValue(), i <= 2) << i;
    swipie->SetCurrentPage(5, true);
    Frame();
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(swipie->GetPage(i)->GetEnabledValue(), i >= 3 && i <= 7) << i;
}

TEST_F(SwipieTest, OrientationWordsAndTheStateDump)
{
    ComponentSwipie* swipie = Pager(3, "<property name=\"orientation\" value=\"VERTICAL\"/>");
    EXPECT_EQ(swipie->GetOrientation(), ComponentSwipie::Orientation::Vertical);
    AsciiString word;
    swipie->FindProperty(AsciiString("orientation"))->ToString(word);
    EXPECT_STREQ(word.CStr(), "Vertical");
    EXPECT_FLOAT_EQ(swipie->GetScrollableSpace()->GetHeight(), 360.0f);
    swipie->FindProperty(AsciiString("orientation"))->FromString("diagonal");
    swipie->FindProperty(AsciiString("orientation"))->ToString(word);
    EXPECT_STREQ(word.CStr(), "unknown");
    EXPECT_EQ(swipie->GetOrientation(), ComponentSwipie::Orientation::Neither);

    AsciiString dump;
    swipie->DumpState(dump);
    const std::string text = dump.CStr();
    EXPECT_NE(text.find("\nswipieState = Idle"), std::string::npos) << text;
    EXPECT_NE(text.find("\nscrolledPos = "), std::string::npos);
    EXPECT_NE(text.find("\nsnPDesScroll = "), std::string::npos);
}

TEST_F(SwipieTest, NestedScrollersMoveOnlyTheDraggedInnerOne)
{
    ComponentSwipie* outer = Pager(3, "", 400, 400);
    const std::string inner =
        "<component type=\"ComponentSwipie\" Id=\"inner\">"
        "<property name=\"width\" value=\"400\"/><property name=\"height\" value=\"120\"/>"
        "<property name=\"inputEnabled\" value=\"True\"/><property name=\"numPages\" value=\"4\"/>"
        "<component type=\"ComponentSwipiePage\" Id=\"SwipiePageTemplate\">"
        "<property name=\"width\" value=\"400\"/><property name=\"height\" value=\"120\"/></component>"
        "</component>";
    auto* nested = Build<ComponentSwipie>(inner.c_str(), outer->GetPage(0));
    Settle(nested);
    Settle(outer);
    Down(400, 160);
    for (float x : {380.f, 340.f, 300.f, 260.f})
    {
        Move(x, 160);
        Frame();
    }
    EXPECT_LT(nested->GetAxisScroll(), -100.0f);
    EXPECT_FLOAT_EQ(outer->GetAxisScroll(), 0.0f);
    Up(260, 160);
    Settle(nested);
    Settle(outer);
    EXPECT_EQ(nested->GetCurrentPage(), 1);
    EXPECT_EQ(outer->GetCurrentPage(), 0);
}

TEST_F(SwipieTest, DrawOrderHighlightPaddingAndLayoutKeepTheirPage)
{
    ComponentSwipie* swipie = Pager(5);
    // Sorted around the current page: it on top, its neighbours next.
    swipie->SetCurrentPage(2, true);
    Frame();
    swipie->SortPagesForDrawing();
    std::vector<int32_t> order;
    for (Component* child : swipie->GetPagesRoot()->GetChildren())
        order.push_back(static_cast<ComponentSwipiePage*>(child)->GetPageIndex());
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 4, 3, 2}));

    // The highlight stays on page 2 until the detent point leaves it by
    // more than 5 units, although page 3 is nearer before that.
    struct Case
    {
        float scroll;
        int32_t highlighted;
    };
    for (const Case& c : {Case{-1004, 2}, Case{-1006, 3}, Case{-997, 3}, Case{-994, 2}})
    {
        swipie->SetScrollPosition(c.scroll, 0);
        Frame();
        EXPECT_EQ(swipie->GetHighlightedPage(), c.highlighted) << c.scroll;
        EXPECT_EQ(swipie->GetCurrentPage(), c.highlighted) << c.scroll;
    }

    // Fewer pages than the one last moved to: the layout moves to the last.
    swipie->SetCurrentPage(4, true);
    Frame();
    swipie->SetNumPages(3);
    Settle(swipie);
    EXPECT_EQ(swipie->GetCurrentPage(), 2);
    EXPECT_FLOAT_EQ(Pos(swipie), -800.0f);
}

TEST_F(SwipieTest, ADeferredDragStartsOnlyPastTheThreshold)
{
    ComponentSwipie* swipie = Pager(5, "<property name=\"deferScrollingTillDragged\" value=\"True\"/>");
    EventLog log(swipie);
    Down(400, 160);
    EXPECT_EQ(swipie->GetState(), State::Idle);
    Move(398, 160);
    Frame();
    EXPECT_EQ(swipie->GetState(), State::Idle);
    EXPECT_FLOAT_EQ(Pos(swipie), 0.0f);
    Move(390, 160);
    EXPECT_EQ(swipie->GetState(), State::Dragged);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"started"});
    // The drag counts from where it started: the next 20 units move it.
    Move(370, 160);
    Frame();
    EXPECT_NEAR(Pos(swipie), -20.0f * 0.95f, 1e-3f);
    // Released while moving: a flick, one page on.
    Up(370, 160);
    Settle(swipie);
    EXPECT_EQ(swipie->GetCurrentPage(), 1);
}

TEST_F(SwipieTest, APageHoldingInputReportsItsOwnTaps)
{
    ComponentSwipie* swipie = Pager(5, "", 400, 200);
    for (ComponentSwipiePage* page : swipie->GetPages())
        page->FindProperty(AsciiString("holdsInput"))->FromString("True");
    Frame();
    EventLog log(swipie);
    // Page 0 (200 wide) is centred in the 400 pane at (100, 100): it spans
    // 200 to 400 on screen, page 1 the rest.
    Down(250, 160);
    EXPECT_EQ(manager->GetFocusedComponent(), swipie->GetPage(0));
    Up(250, 160);
    Down(450, 160);
    Up(450, 160);
    Settle(swipie);
    std::vector<std::string> names = log.Take();
    std::erase_if(names, [](const std::string& n) { return n == "started" || n == "stopped"; });
    EXPECT_EQ(names, (std::vector<std::string>{"highlightedTapped", "tapped 1"}));
}

TEST_F(SwipieTest, TheWheelMovesTheInnermostScrollerUnderThePointer)
{
    // An outer vertical scroller of three rows, the first holding a
    // horizontal pager of four pages; a plain pane beside them.
    ComponentSwipie* outer = Pager(3, "<property name=\"orientation\" value=\"vertical\"/>", 400, 400);
    const std::string inner =
        "<component type=\"ComponentSwipie\" Id=\"inner\">"
        "<property name=\"width\" value=\"400\"/><property name=\"height\" value=\"100\"/>"
        "<property name=\"inputEnabled\" value=\"True\"/><property name=\"numPages\" value=\"4\"/>"
        "<component type=\"ComponentSwipiePage\" Id=\"SwipiePageTemplate\">"
        "<property name=\"width\" value=\"400\"/><property name=\"height\" value=\"100\"/></component>"
        "</component>";
    auto* nested = Build<ComponentSwipie>(inner.c_str(), outer->GetPage(0));
    Settle(nested);
    Settle(outer);
    ASSERT_EQ(outer->GetOrientation(), ComponentSwipie::Orientation::Vertical);

    // Over the inner pager: a notch towards the user is one page on, only
    // there.
    EXPECT_TRUE(Wheel(300, 150, -1));
    Settle(nested);
    EXPECT_EQ(nested->GetCurrentPage(), 1);
    EXPECT_FLOAT_EQ(nested->GetAxisScroll(), -400.0f);
    EXPECT_EQ(outer->GetCurrentPage(), 0);
    EXPECT_FLOAT_EQ(outer->GetAxisScroll(), 0.0f);
    // Two notches at once: two pages; back past the start: page 0.
    Wheel(300, 150, -2);
    Settle(nested);
    EXPECT_EQ(nested->GetCurrentPage(), 3);
    Wheel(300, 150, -1);
    Settle(nested);
    EXPECT_EQ(nested->GetCurrentPage(), 3);
    Wheel(300, 150, 5);
    Settle(nested);
    EXPECT_EQ(nested->GetCurrentPage(), 0);

    // Below the inner pager (100 high in a page of 120), still in the
    // outer one: the outer moves.
    EXPECT_TRUE(Wheel(300, 210, -1));
    Settle(outer);
    EXPECT_EQ(outer->GetCurrentPage(), 1);
    EXPECT_EQ(nested->GetCurrentPage(), 0);
    // Outside every scroller: nobody takes it.
    EXPECT_FALSE(Wheel(900, 700, -1));
    // A disabled scroller lets it through to the one around it.
    nested->SetEnabled(false);
    outer->SetCurrentPage(0, true);
    Frame();
    Wheel(300, 150, -1);
    Settle(outer);
    EXPECT_EQ(outer->GetCurrentPage(), 1);
}

TEST_F(SwipieTest, WithoutSnappingAWheelNotchPushesATenthOfThePane)
{
    ComponentSwipie* swipie = Pager(5, "<property name=\"snapToPages\" value=\"False\"/>");
    EXPECT_TRUE(Wheel(300, 150, -1));
    EXPECT_EQ(swipie->GetState(), State::Drifting);
    EXPECT_FLOAT_EQ(swipie->GetAxisVelocity(), -40.0f);
    // The push drifts at 0.65 a step: the content travels 40 x 0.65 / 0.35.
    Settle(swipie);
    EXPECT_NEAR(Pos(swipie), -40.0f * 0.65f / 0.35f, 0.01f);
    EXPECT_EQ(swipie->GetState(), State::Idle);
}

TEST_F(SwipieTest, AFlungLongListKeepsOnlyTheRowsInViewEnabled)
{
    auto* list = BuildFromFixture<ComponentSwipie>("longlist.xml", "list");
    ASSERT_NE(list, nullptr);
    Frame();
    list->SetNumPages(1000);
    Settle(list);
    ASSERT_EQ(list->GetPageCount(), 1000);
    EXPECT_FLOAT_EQ(list->GetScrollableSpace()->GetHeight(), 40000.0f);

    // A row in view is its page's one-row table laid out: the text, the
    // texture and the quad side by side inside the 4-unit margins, the
    // row's height, stretched together to the inner 392.
    const auto expectRowLaidOut = [](ComponentSwipiePage* page) {
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(page->GetName().CStr());
        Component* table = page->FindChild(AsciiString("table"));
        ASSERT_NE(table, nullptr);
        Component* row = table->FindChild(AsciiString("row"));
        ASSERT_TRUE(row != nullptr && row->IsOfType(&ComponentTypes::ComponentTableRow));
        EXPECT_FLOAT_EQ(static_cast<ComponentVisual*>(row)->GetPosition().x, 4.0f);
        EXPECT_FLOAT_EQ(static_cast<ComponentVisual*>(row)->GetPosition().y, 4.0f);
        const ComponentType* types[] = {&ComponentTypes::ComponentText, &ComponentTypes::ComponentTexture,
                                        &ComponentTypes::ComponentQuad};
        ASSERT_EQ(row->GetChildren().size(), 3u);
        float x = 0.0f;
        for (size_t i = 0; i < 3; ++i)
        {
            auto* cell = static_cast<ComponentVisual*>(row->GetChildren()[i]);
            EXPECT_TRUE(cell->IsOfType(types[i])) << i;
            EXPECT_NEAR(cell->GetPosition().x, x, 1e-3f) << i;
            EXPECT_FLOAT_EQ(cell->GetHeight(), 32.0f) << i;
            x += cell->GetWidth();
        }
        EXPECT_NEAR(x, 392.0f, 1e-3f);
    };
    expectRowLaidOut(list->GetPages()[3]);

    // Flings down the list and back, a three-frame flick every 40 frames.
    size_t mostEnabled = 0;
    int framesChecked = 0;
    float lowest = 0.0f;
    size_t deepRow = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        const int phase = frame % 40;
        const float direction = frame < 400 ? -1.0f : 1.0f;
        if (phase == 0)
            Down(300, 400);
        else if (phase <= 3)
            Move(300, 400 + direction * 100.0f * static_cast<float>(phase));
        else if (phase == 4)
            Up(300, 400 + direction * 300.0f);
        Frame();

        // The rows that reach into the pane's window are exactly those
        // enabled.
        const float a = list->GetVisibleMin().y;
        const float b = list->GetVisibleMax().y;
        size_t enabled = 0;
        bool exact = true;
        for (int32_t i = 0; i < 1000; ++i)
        {
            ComponentSwipiePage* row = list->GetPages()[static_cast<size_t>(i)];
            const float start = 40.0f * static_cast<float>(i);
            const bool inView = start <= b && start + 40.0f >= a;
            if (row->GetEnabledValue())
                ++enabled;
            exact = exact && row->GetEnabledValue() == inView;
        }
        EXPECT_TRUE(exact) << "frame " << frame << " window " << a << " .. " << b;
        mostEnabled = std::max(mostEnabled, enabled);
        if (list->GetAxisScroll() < lowest)
        {
            lowest = list->GetAxisScroll();
            deepRow = static_cast<size_t>(std::clamp(-lowest / 40.0f + 5.0f, 0.0f, 999.0f));
        }
        ++framesChecked;
    }
    EXPECT_EQ(framesChecked, 600);
    // A row that came into view far down the list was laid out as the
    // first.
    expectRowLaidOut(list->GetPages()[deepRow]);
    // 600 of view in rows of 40: 16 rows, 17 when cut at both ends.
    EXPECT_LE(mostEnabled, 17u);
    EXPECT_GE(mostEnabled, 15u);
    // The flings went a long way down.
    EXPECT_LT(lowest, -3000.0f);
}

TEST_F(SwipieTest, TheScreenFixturesPagerHoldsItsFivePages)
{
    auto* pager = BuildFromFixture<ComponentSwipie>("scrolling.xml", "pager");
    ASSERT_NE(pager, nullptr);
    Settle(pager);
    ASSERT_EQ(pager->GetPageCount(), 5);
    EXPECT_FLOAT_EQ(pager->GetScrollableSpace()->GetWidth(), 2000.0f);
    const uint8_t reds[] = {255, 0, 0, 255, 255};
    for (int32_t i = 0; i < 5; ++i)
    {
        auto* fill = static_cast<ComponentVisual*>(pager->GetPage(i)->FindChild(AsciiString("fill")));
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->GetColour().r, reds[i]) << i;
    }
    // Only the page in view is enabled, and so laid out.
    EXPECT_FLOAT_EQ(static_cast<ComponentVisual*>(pager->GetPage(0)->FindChild(AsciiString("fill")))->GetWidth(),
                    400.0f);
    EXPECT_FALSE(pager->GetPage(2)->GetEnabledValue());
    EXPECT_NE(pager->FindChild(AsciiString("scrollbar")), nullptr);
    EXPECT_EQ(pager->GetCurrentPage(), 0);
}

} // namespace
