// The profiling report screen: the panel, close button and pager it builds
// when its screen loads; one page for each display of each name that has a
// channel; closing hands every display back before anything is destroyed.
#include "UI/Components/Scrolling/ScrollingTestSupport.h"

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/Debug/ProfilingReportingScreen.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Scrolling/ComponentSwipiePage.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentWindow.h"
#include "UI/Debug/Profiler.h"
#include "UI/Definitions/ComponentType.h"

#include <memory>
#include <string>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;

namespace
{

// Ignores whatever it receives. For the report it matters only that a name has a channel that is
// not null.
struct NullChannel : IProfilerChannel
{
    void OnValue(const Json::Value&) override {}
    void OnFrameEnd() override {}
};

// A listener whose display is a visual of the given size (or none).
struct TestDisplay : IProfilerDisplay
{
    // Without a display the component stays null, which stands for a listener that has nothing to
    // show on a page.
    TestDisplay(UIManager& manager, bool hasDisplay, float width = 50.0f, float height = 80.0f)
    {
        if (!hasDisplay)
            return;
        component = static_cast<ComponentVisual*>(manager.CreateByType("ComponentVisual"));
        component->SetSize(width, height);
        component->SetName("display");
    }
    // The component is deleted here only while it has no parent. Once it sits in a tree the tree
    // owns it, and deleting it here as well would free it twice.
    ~TestDisplay() override
    {
        if (component != nullptr && component->GetParent() == nullptr)
            delete component;
    }
    Component* GetDisplayComponent() override { return component; }
    // Records the state at the moment of the call, because by the time a test can look, the panel
    // is already gone. The display must arrive detached, or it would be destroyed together with
    // the page that held it.
    void ReleaseDisplayComponent(Component* released) override
    {
        ++releases;
        releasedDetached = released == component && released->GetParent() == nullptr;
        // The report's panel still stands when the display comes back.
        panelStood = report != nullptr && report->GetRoot() != nullptr && report->GetPager() != nullptr;
    }
    void OnSample(uint32_t, const AsciiString&, const Json::Value&) override {}

    // Not owned while it has a parent; the report borrows it for a page and hands it back on
    // closing.
    ComponentVisual* component = nullptr;
    ProfilingReportingScreen* report = nullptr;
    int releases = 0;
    bool releasedDetached = false;
    bool panelStood = false;
};

// Adds the opening of the report screen and the reading of a page title to the scrolling fixture.
class ProfilingReportTest : public ScrollingFixture
{
protected:
    void Open() { ASSERT_NE(manager->DisplayOrCreateScreen(Profiler::GetReportScreenName()), nullptr); }

    // A missing title, a wrong type and a missing text property all answer "(none)", so a test
    // fails on a readable comparison instead of a null pointer.
    static AsciiString TitleOf(Component* page)
    {
        Component* title = page->FindComponent(AsciiString("pageBacking.title"));
        if (title == nullptr || !title->IsOfType(&ComponentTypes::ComponentText))
            return AsciiString("(none)");
        auto* text = static_cast<StringProperty*>(title->GetPropertyList(UIPT_string).Find("text"));
        return text != nullptr ? text->GetValue() : AsciiString("(none)");
    }
};

} // namespace

TEST_F(ProfilingReportTest, WithoutAProfilerThePanelHasNoPages)
{
    // The report exists before its screen is shown, so the panel is built in response to the
    // screen opening.
    ProfilingReportingScreen report(nullptr);
    Open();
    ASSERT_NE(report.GetScreen(), nullptr);
    ASSERT_NE(report.GetRoot(), nullptr);
    EXPECT_EQ(report.GetRoot()->GetName(), AsciiString("profilingScreen_root"));
    // The panel is 40 smaller than the viewport each way, 984 x 728.
    EXPECT_FLOAT_EQ(report.GetRoot()->GetWidth(), 1024.0f - 40.0f);
    EXPECT_FLOAT_EQ(report.GetRoot()->GetHeight(), 768.0f - 40.0f);
    EXPECT_TRUE(report.GetRoot()->GetBlocksInputFromGame());
    ASSERT_NE(report.GetPagerWindow(), nullptr);
    ASSERT_NE(report.GetPager(), nullptr);
    EXPECT_EQ(report.GetPager()->GetPageCount(), 0);
    Component* close = report.GetRoot()->FindChild(AsciiString("closeBtn"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsOfType(&ComponentTypes::ComponentButton));
    EXPECT_TRUE(report.GetPanelTexture());
    EXPECT_TRUE(report.GetCloseTexture());
}

TEST_F(ProfilingReportTest, PagesOnlyForDisplaysOfNamesWithAChannel)
{
    // Listeners outlive the profiler, whose report hands displays back as
    // it goes.
    NullChannel channel;
    TestDisplay frameBar(*manager, true, 50.0f, 80.0f);
    TestDisplay frameWithout(*manager, false);
    TestDisplay uiDrawBar(*manager, true, 2000.0f, 40.0f);
    TestDisplay renderBar(*manager, true);
    TestDisplay updateBar(*manager, true);
    // Declared after the listeners, so it is destroyed before them and they are still there to
    // take their displays back.
    Profiler profiler;
    auto* report = static_cast<ProfilingReportingScreen*>(profiler.GetReport());
    ASSERT_NE(report, nullptr);
    profiler.SetChannel("frame", &channel);
    profiler.SetChannel("uiDraw", &channel);
    profiler.SetChannel("render", nullptr); // a null channel
    // Added ahead of frameBar on purpose: a listener without a display must not use up a page, so
    // page 0 still belongs to frameBar.
    profiler.AddListener("frame", &frameWithout);
    profiler.AddListener("frame", &frameBar);
    profiler.AddListener("uiDraw", &uiDrawBar);
    profiler.AddListener("render", &renderBar);
    profiler.AddListener("update", &updateBar); // no channel at all

    Open();
    Frame();
    ComponentSwipie* pager = report->GetPager();
    ASSERT_NE(pager, nullptr);
    // Five listeners give two pages. frameWithout has no display, the channel of render is null
    // and update has none at all.
    ASSERT_EQ(pager->GetNumPages(), 2);
    ASSERT_EQ(report->GetShownDisplays().size(), 2u);
    EXPECT_EQ(TitleOf(pager->GetPage(0)), AsciiString("frame"));
    EXPECT_EQ(TitleOf(pager->GetPage(1)), AsciiString("uiDraw"));
    EXPECT_EQ(frameBar.component->GetParent()->GetName(), AsciiString("displayArea"));
    EXPECT_EQ(frameBar.component->GetParentScreen(), report->GetScreen());
    // A display without a page is never borrowed, so it has no parent and its TestDisplay deletes
    // it.
    EXPECT_EQ(renderBar.component->GetParent(), nullptr);
    EXPECT_EQ(updateBar.component->GetParent(), nullptr);

    // A narrow display is widened to the pager; a page is as large as its
    // display plus the title.
    EXPECT_FLOAT_EQ(frameBar.component->GetWidth(), pager->GetWidth());
    // Wider than the pager already, so it keeps its 2000 and its page grows to match.
    EXPECT_FLOAT_EQ(uiDrawBar.component->GetWidth(), 2000.0f);
    // 80 for the display and 30 for the title make 110.
    EXPECT_FLOAT_EQ(static_cast<ComponentVisual*>(pager->GetPage(0))->GetHeight(), 80.0f + 30.0f);
    EXPECT_FLOAT_EQ(static_cast<ComponentVisual*>(pager->GetPage(1))->GetWidth(), 2000.0f);
}

TEST_F(ProfilingReportTest, ClosingHandsTheDisplaysBackBeforeTheScreenGoes)
{
    NullChannel channel;
    TestDisplay bar(*manager, true);
    Profiler profiler;
    auto* report = static_cast<ProfilingReportingScreen*>(profiler.GetReport());
    ASSERT_NE(report, nullptr);
    // Lets the listener look at the report's panel from within the release call.
    bar.report = report;
    profiler.SetChannel("frame", &channel);
    profiler.AddListener("frame", &bar);

    Open();
    Frame();
    ASSERT_NE(bar.component->GetParent(), nullptr);
    Component* close = report->GetRoot()->FindChild(AsciiString("closeBtn"));
    ASSERT_NE(close, nullptr);
    bool handled = false;
    // Raises the event directly, so the test does not depend on where the close button lies. The
    // frame that follows lets the closing finish before the screen is looked up.
    static_cast<ComponentButton*>(close)->onButtonPressedEvent.Raise(static_cast<ComponentButton*>(close), handled);
    Frame();
    EXPECT_EQ(manager->FindScreen(Profiler::GetReportScreenName()), nullptr);
    // Exactly one release: a second would hand back a display that the report no longer holds.
    EXPECT_EQ(bar.releases, 1);
    EXPECT_TRUE(bar.releasedDetached);
    EXPECT_TRUE(bar.panelStood);
    EXPECT_EQ(report->GetRoot(), nullptr);
    EXPECT_TRUE(report->GetShownDisplays().empty());

    // Opened again, the report builds afresh and borrows the display again.
    Open();
    Frame();
    ASSERT_NE(report->GetRoot(), nullptr);
    // One and not two: the list was emptied on closing, so the reopened report does not count the
    // display twice.
    EXPECT_EQ(report->GetShownDisplays().size(), 1u);
    EXPECT_NE(bar.component->GetParent(), nullptr);
}

TEST_F(ProfilingReportTest, ComponentsAlreadyInTheScreenStay)
{
    // The screen and its root exist before the report does, the reverse of the other tests, so the
    // report has to adopt what it finds when it is constructed.
    ComponentScreen* screen = manager->DisplayOrCreateScreen(Profiler::GetReportScreenName());
    ASSERT_NE(screen, nullptr);
    auto* root = static_cast<ComponentVisual*>(manager->CreateComponent(screen, ComponentTypes::ComponentVisual,
                                                                         "profilingScreen_root"));
    ASSERT_NE(root, nullptr);
    root->SetSize(300.0f, 200.0f);
    ProfilingReportingScreen report(nullptr);
    ASSERT_EQ(report.GetRoot(), root);
    // The adopted root keeps its 300 x 200 and is not resized to 984 x 728, while the missing
    // pager is still added.
    EXPECT_FLOAT_EQ(root->GetWidth(), 300.0f);
    EXPECT_FLOAT_EQ(root->GetHeight(), 200.0f);
    EXPECT_NE(report.GetPager(), nullptr);
}
