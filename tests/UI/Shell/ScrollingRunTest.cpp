// The "scrolling" screen's pager through the whole shell, headless at the
// fixed step: a touch script's wheel lines turn pages, and the same script
// replays to the same scroll positions frame by frame.
#include "ShellRunCheck.h"

#include "UI/ComponentScreen.h"
#include "UI/ComponentType.h"
#include "UI/Components/ComponentSwipie.h"
#include "UI/UIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace UITestSupport;

namespace
{

struct Sample
{
    float scroll;
    int32_t page;
    bool operator==(const Sample&) const = default;
};

// The pager's scroll position and current page after every frame's update.
std::vector<Sample> RunWheel(const std::string& script)
{
    std::vector<Sample> trace;
    KestUI::ComponentSwipie* pager = nullptr;
    UIShellRun run;
    run.screen = "scrolling";
    run.frames = 130;
    run.touchScript = script;
    run.onDisplayed = [&](KestUI::ComponentScreen* screen) {
        KestUI::Component* found = screen->FindComponent("pager");
        EXPECT_NE(found, nullptr);
        if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie))
            pager = static_cast<KestUI::ComponentSwipie*>(found);
    };
    run.afterUpdate = [&](int64_t) {
        if (pager != nullptr)
            trace.push_back({pager->GetAxisScroll(), pager->GetCurrentPage()});
    };
    EXPECT_EQ(RunUIShell(run), 0);
    EXPECT_TRUE(run.result.screenShown);
    return trace;
}

} // namespace

TEST(ScrollingRun, WheelLinesTurnThePagerAndReplayIdentically)
{
    // The pager is 400 x 120 at (40, 40) of the 1024 x 768 view: two notches
    // towards the user over it, one back later, one beside it (nothing).
    const std::string script = "20 wheel 0.234375 0.130208 -1\n"
                               "55 wheel 0.234375 0.130208 -1\n"
                               "90 wheel 0.234375 0.130208 1\n"
                               "100 wheel 0.8 0.8 -1\n";
    const std::vector<Sample> first = RunWheel(script);
    ASSERT_GE(first.size(), 125u);
    // Before the first notch: page 0 at rest.
    EXPECT_EQ(first[15].page, 0);
    EXPECT_FLOAT_EQ(first[15].scroll, 0.0f);
    // A notch is a page: settled on page 1, then 2, then back to 1.
    EXPECT_EQ(first[50].page, 1);
    EXPECT_FLOAT_EQ(first[50].scroll, -400.0f);
    EXPECT_EQ(first[85].page, 2);
    EXPECT_FLOAT_EQ(first[85].scroll, -800.0f);
    EXPECT_EQ(first.back().page, 1);
    EXPECT_FLOAT_EQ(first.back().scroll, -400.0f);

    const std::vector<Sample> second = RunWheel(script);
    EXPECT_EQ(first, second);
}
