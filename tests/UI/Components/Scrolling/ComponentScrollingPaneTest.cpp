// The scrolling pane and its scrollable space: binding the space, the
// scroll position against the space's position and the pane's origin, the
// visible window and the count of the space's moves.
#include "ScrollingTestSupport.h"
#include "UI/Components/DefinitionCheck.h"

#include "UI/Components/Scrolling/ComponentGenericScrollingPane.h"
#include "UI/Components/Scrolling/ComponentScrollableSpace.h"
#include "UI/Definitions/ComponentType.h"

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::Vector3;

namespace
{

// Checks how a pane and the space that carries its content are tied together, on panes that are
// mostly built from small XML descriptions and run through one frame. The pane has a scroll
// position of its own only in terms of the space: reading it adds the pane's origin to the space's
// position, and writing it moves the space. The tests therefore change one of the two and read the
// result from the other. Binding comes first in any order of calls, since without a bound space a
// scroll position is ignored and reads as zero.
class ScrollingPaneTest : public ScrollingFixture
{
protected:
    // The text in children goes inside the pane's element, so an empty string describes a pane
    // with no space of its own. The 200 x 100 size matters to callers: the visible window's
    // expected far corner is its near corner plus this size.
    ComponentGenericScrollingPane* Pane(const char* children = "")
    {
        std::string xml = "<component type=\"ComponentGenericScrollingPane\" Id=\"pane\">"
                          "<property name=\"width\" value=\"200\"/><property name=\"height\" value=\"100\"/>";
        xml += children;
        xml += "</component>";
        auto* pane = Build<ComponentGenericScrollingPane>(xml.c_str());
        Frame();
        return pane;
    }
};

TEST_F(ScrollingPaneTest, DefinitionsMatchTheConstructors)
{
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentGenericScrollingPane");
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentScrollableSpace");
    // The ids are pinned as plain numbers, so renumbering the component types fails here even when
    // definitions and constructors still agree.
    EXPECT_EQ(ComponentTypes::ComponentGenericScrollingPane.GetId(), 21u);
    EXPECT_EQ(ComponentTypes::ComponentScrollableSpace.GetId(), 22u);
}

TEST_F(ScrollingPaneTest, APaneWithoutSpaceGainsAProtectedOne)
{
    ComponentGenericScrollingPane* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ComponentScrollableSpace* space = pane->GetScrollableSpace();
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->GetParent(), pane);
    EXPECT_EQ(space->GetComponentType(), &ComponentTypes::ComponentScrollableSpace);
    EXPECT_EQ(pane->FindChild(AsciiString("scrollableSpace")), space);

    // The manager may neither rename nor destroy it.
    space->SetName(AsciiString("other"));
    EXPECT_STREQ(space->GetName().CStr(), "scrollableSpace");
    manager->QueueDestroy(space);
    // Destruction is only queued by the call before, so a frame has to run before the space's
    // survival proves anything.
    Frame();
    EXPECT_FALSE(space->IsDestroyed());
    EXPECT_EQ(pane->GetScrollableSpace(), space);

    // Binding again keeps it.
    pane->BindScrollableSpace();
    EXPECT_EQ(pane->GetScrollableSpace(), space);
    // A second binding that made another space would leave two children here.
    EXPECT_EQ(pane->GetChildCount(), 1u);
}

TEST_F(ScrollingPaneTest, TheDescribedSpaceIsBoundAndAWrongTypeGetsOneBesideIt)
{
    // The described Id differs in case from the name a generated space gets, yet the space is
    // still bound. The row child shows it is the described one, and the count of one shows that
    // none was added.
    ComponentGenericScrollingPane* pane =
        Pane("<component type=\"ComponentScrollableSpace\" Id=\"ScrollableSpace\">"
             "<component type=\"ComponentQuad\" Id=\"row\"/></component>");
    ASSERT_NE(pane->GetScrollableSpace(), nullptr);
    EXPECT_NE(pane->GetScrollableSpace()->FindChild(AsciiString("row")), nullptr);
    EXPECT_EQ(pane->GetChildCount(), 1u);

    ComponentGenericScrollingPane* other =
        Build<ComponentGenericScrollingPane>("<component type=\"ComponentGenericScrollingPane\" Id=\"other\">"
                                             "<component type=\"ComponentQuad\" Id=\"scrollableSpace\"/>"
                                             "</component>");
    ASSERT_NE(other->GetScrollableSpace(), nullptr);
    EXPECT_EQ(other->GetScrollableSpace()->GetComponentType(), &ComponentTypes::ComponentScrollableSpace);
    // The quad holding the expected name is neither replaced nor bound: it stays as one child and
    // the generated space is the second.
    EXPECT_EQ(other->GetChildCount(), 2u);
}

TEST_F(ScrollingPaneTest, ScrollPositionAndVisibleWindowFollowSpaceAndOrigin)
{
    struct Case
    {
        Vector3 origin;
        Vector3 space;
        float scrollX, scrollY;
        float minX, minY, maxX, maxY;
    };
    // Scroll is origin plus space, the window's near corner is the negated scroll, and its far
    // corner adds the pane's size. In the first row x gives 10 - 50 = -40, so the window runs from
    // 40 to 40 + 200 = 240; y gives 20 + 0 = 20, so it runs from -20 to 80.
    const Case cases[] = {
        {{10, 20, 0}, {-50, 0, 0}, -40, 20, 40, -20, 240, 80},
        {{0, 0, 0}, {0, 0, 0}, 0, 0, 0, 0, 200, 100},
        {{0, 0, 0}, {-300, -25, 0}, -300, -25, 300, 25, 500, 125},
        {{-5, 0, 0}, {12.5f, 0, 0}, 7.5f, 0, -7.5f, 0, 192.5f, 100},
    };
    ComponentGenericScrollingPane* pane = Pane();
    ComponentScrollableSpace* space = pane->GetScrollableSpace();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin.x << "," << c.origin.y << " space " << c.space.x);
        pane->SetOrigin(c.origin);
        space->SetPosition(c.space);
        EXPECT_FLOAT_EQ(pane->GetScrollPosition().x, c.scrollX);
        EXPECT_FLOAT_EQ(pane->GetScrollPosition().y, c.scrollY);
        EXPECT_FLOAT_EQ(pane->GetVisibleMin().x, c.minX);
        EXPECT_FLOAT_EQ(pane->GetVisibleMin().y, c.minY);
        EXPECT_FLOAT_EQ(pane->GetVisibleMax().x, c.maxX);
        EXPECT_FLOAT_EQ(pane->GetVisibleMax().y, c.maxY);

        // Setting the scroll position back puts the space where it was, z 0.
        space->SetPosition(Vector3{1, 2, 3});
        // The inverse takes the origin off again: -40 - 10 = -50 in the first row. The space was
        // just moved to 1, 2, 3, so a call that did nothing, or that left z alone, would fail the
        // checks below.
        pane->SetScrollPosition(c.scrollX, c.scrollY);
        EXPECT_FLOAT_EQ(space->GetPosition().x, c.space.x);
        EXPECT_FLOAT_EQ(space->GetPosition().y, c.space.y);
        EXPECT_FLOAT_EQ(space->GetPosition().z, 0.0f);
    }
}

TEST_F(ScrollingPaneTest, OnlyRealMovesOfTheSpaceAreCounted)
{
    ComponentGenericScrollingPane* pane = Pane();
    ComponentScrollableSpace* space = pane->GetScrollableSpace();
    ASSERT_TRUE(pane->IsLoaded());
    struct Step
    {
        const char* what;
        // A plain function pointer accepts only lambdas without captures, which is why both
        // objects are passed to every step.
        void (*change)(ComponentScrollableSpace*, ComponentGenericScrollingPane*);
        uint32_t counted;
    };
    // The rows share one pane and run in order, each starting from the position the last one left.
    // A row expected to count must therefore set a position different from the one before it.
    const Step steps[] = {
        {"same position", [](ComponentScrollableSpace* s, ComponentGenericScrollingPane*) { s->SetPosition(s->GetPosition()); }, 0},
        {"new position", [](ComponentScrollableSpace* s, ComponentGenericScrollingPane*) { s->SetPosition(Vector3{-10, 0, 0}); }, 1},
        {"through the pane", [](ComponentScrollableSpace*, ComponentGenericScrollingPane* p) { p->SetScrollPosition(-20, 0); }, 1},
        {"by its text form", [](ComponentScrollableSpace* s, ComponentGenericScrollingPane*) { s->FindProperty(AsciiString("position"))->FromString("-30,5,0"); }, 1},
        {"width", [](ComponentScrollableSpace* s, ComponentGenericScrollingPane*) { s->SetSize(900, 100); }, 0},
        {"colour", [](ComponentScrollableSpace* s, ComponentGenericScrollingPane*) { s->SetColour(Pelvane::Colour{1, 2, 3, 4}); }, 0},
        {"the pane's own position", [](ComponentScrollableSpace*, ComponentGenericScrollingPane* p) { p->SetPosition(Vector3{5, 5, 0}); }, 0},
    };
    for (const Step& step : steps)
    {
        // Comparing against the count just before the step keeps moves made during set-up or by
        // earlier rows out of the result.
        const uint32_t before = pane->GetSpaceMoveCount();
        step.change(space, pane);
        EXPECT_EQ(pane->GetSpaceMoveCount() - before, step.counted) << step.what;
    }
}

TEST_F(ScrollingPaneTest, EventsRunTheirScriptThenTheDelegates)
{
    ComponentGenericScrollingPane* pane = Pane();
    EXPECT_NE(pane->FindEvent(AsciiString("OnScrollStartedEvent")), nullptr);
    EXPECT_NE(pane->FindEvent(AsciiString("OnScrollStoppedEvent")), nullptr);
    struct Listener
    {
        void Started(Component* c, bool& result)
        {
            order.push_back(c);
            // The delegate's result becomes the return value of the raise: true for the started
            // event, while the stopped event, with no delegate registered, returns false.
            result = true;
        }
        std::vector<Component*> order;
    } listener;
    pane->onScrollStartedEvent.Register({&listener, &Listener::Started});
    EXPECT_TRUE(pane->RaiseScrollStarted());
    EXPECT_FALSE(pane->RaiseScrollStopped());
    EXPECT_EQ(listener.order, (std::vector<Component*>{pane}));
    // The listener is a local of this test, so its delegate is taken off before it goes out of
    // scope.
    pane->onScrollStartedEvent.UnRegister({&listener, &Listener::Started});
}

TEST_F(ScrollingPaneTest, AnUnboundPaneScrollsNowhere)
{
    // Constructed directly instead of from a description, so nothing has bound a space yet.
    ComponentGenericScrollingPane pane;
    EXPECT_EQ(pane.GetScrollableSpace(), nullptr);
    pane.SetScrollPosition(-40, 5);
    EXPECT_FLOAT_EQ(pane.GetScrollPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(pane.GetScrollPosition().y, 0.0f);
    // A space deleted under the pane is no longer bound.
    pane.BindScrollableSpace();
    ASSERT_NE(pane.GetScrollableSpace(), nullptr);
    // Unlike a queued destroy, which the bound space survives, a direct delete really removes it.
    // The pane must then report null instead of a dangling pointer, and the next binding makes a
    // new space.
    delete pane.GetScrollableSpace();
    EXPECT_EQ(pane.GetScrollableSpace(), nullptr);
    pane.BindScrollableSpace();
    EXPECT_NE(pane.GetScrollableSpace(), nullptr);
}

} // namespace
