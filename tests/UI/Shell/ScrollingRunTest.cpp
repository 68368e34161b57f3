// The "scrolling" screen through the whole shell, headless at the fixed
// step: a touch script's wheel lines turn pages, and the same script
// replays to the same scroll positions frame by frame; a drag, a fling and
// a wheel notch move the pager frame by frame as an independent model of
// its motion says (tests/UI/Components/Scrolling/SwipieReference.h), its scrollbar
// where and as faded as the model puts it, and the screen's pictures show
// the pages only inside the pager, the clipper's child only inside its
// ellipse and the expanding item grown to twice its height by a tap.
#include "ShellRunCheck.h"
#include "UI/Components/Scrolling/SwipieReference.h"

#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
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

namespace
{

// The view is 1024 x 768, one pixel a UI unit. The pager: 400 x 120 at
// (40, 40), five 400-wide pages of flat colours, its 4-high bar at the
// bottom; the expanding item 300 x 100 at (380, 360); the clipper 128 x 128
// at (720, 220), an ellipse over a green texture.
constexpr float kView[2] = {1024.0f, 768.0f};
constexpr float kPagerY = 100.0f;
constexpr int kPagerLeft = 40, kPagerTop = 40, kPagerRight = 440, kPagerBottom = 160;
constexpr float kBarThickness = 4.0f;
constexpr int kFrames = 300;
constexpr float kDt = 1.0f / 60.0f;

// One touch of the script, in UI units.
struct Touch
{
    int frame;
    const char* action; // "down", "move", "up", "wheel"
    float x;
    float y;
    int notches = 0;
};

// A 250-unit drag, held still and let go; a fling of 60 units in three
// frames; a notch of the wheel over the pager; a tap on the expanding item.
std::vector<Touch> Touches()
{
    std::vector<Touch> touches{{20, "down", 340, kPagerY}};
    for (int i = 1; i <= 10; ++i)
        touches.push_back({20 + i, "move", 340.0f - 25.0f * static_cast<float>(i), kPagerY});
    touches.push_back({41, "up", 90, kPagerY});
    touches.push_back({120, "down", 340, kPagerY});
    for (int i = 1; i <= 3; ++i)
        touches.push_back({120 + i, "move", 340.0f - 20.0f * static_cast<float>(i), kPagerY});
    touches.push_back({124, "up", 280, kPagerY});
    touches.push_back({220, "wheel", 240, kPagerY, -1});
    touches.push_back({240, "down", 450, 400});
    touches.push_back({241, "up", 450, 400});
    return touches;
}

std::string Script(const std::vector<Touch>& touches)
{
    std::ostringstream out;
    for (const Touch& t : touches)
    {
        out << t.frame << " " << t.action << " ";
        if (std::string(t.action) != "wheel")
            out << "0 ";
        out << t.x / kView[0] << " " << t.y / kView[1];
        if (t.notches != 0)
            out << " " << t.notches;
        out << "\n";
    }
    return out.str();
}

// What the pager and its bar show after a frame's update.
struct Shown
{
    float scroll = 0.0f;
    int state = 0;
    int32_t page = -1;
    float barStart = 0.0f;
    float barLength = 0.0f;
    int barAlpha = 0;
};

// The bar the model's position and state give (the pane 400 long, the
// space 2000: a fifth of the track), with its fade carried from frame to
// frame: in at 2 a second while the scroller moves, held half a second,
// then out at 2 a second.
struct BarModel
{
    float fade = 0.0f;
    float wait = 0.0f;

    void Step(const PelvaneTest::SwipieReference& m, Shown& out)
    {
        const float share = 400.0f / 2000.0f;
        const float f = (m.pos - m.Max()) / (m.Min() - m.Max());
        const float start = std::clamp(400.0f * f * (1.0f - share), 0.0f, 400.0f - kBarThickness);
        const float end = std::clamp(400.0f * (share + f * (1.0f - share)), kBarThickness, 400.0f);
        if (m.state != m.Idle)
        {
            wait = 0.5f;
            fade = std::min(1.0f, fade + 2.0f * kDt);
        }
        else if (wait > 0.0f)
            wait -= kDt;
        else
            fade = std::max(0.0f, fade - 2.0f * kDt);
        out.barStart = start;
        out.barLength = end - start;
        out.barAlpha = std::clamp(static_cast<int>(fade * 255.0f), 0, 255);
    }
};

// The pager's target-page changes.
struct TargetLog
{
    int changes = 0;
    void Changed(KestUI::Component*, int32_t, int32_t) { ++changes; }
};

// A page's flat colour.
bool PageColour(const RGB& c)
{
    for (const RGB& page : {kRed, kGreen, kBlue, RGB{255, 255, 0}, RGB{255, 0, 255}})
        if (NearColour(c, page, 8))
            return true;
    return false;
}

} // namespace

TEST(ScrollingRun, ADragAFlingAndANotchMoveThePagerAsTheModelSays)
{
    const std::vector<Touch> touches = Touches();
    std::vector<Shown> shown;
    KestUI::ComponentSwipie* pager = nullptr;
    KestUI::ComponentVisual* bar = nullptr;
    KestUI::ComponentVisual* expanding = nullptr;
    TargetLog targets;
    UIShellRun run;
    run.screen = "scrolling";
    run.frames = kFrames;
    run.touchScript = Script(touches);
    // As the drag's snap ends (the bar faded in, the wait not over), while
    // the fling moves, and at the end.
    constexpr int64_t kHeld = 60, kMoving = 128, kLast = kFrames;
    run.pictureFrames = {kHeld, kMoving, kLast};
    run.onDisplayed = [&](KestUI::ComponentScreen* screen) {
        KestUI::Component* found = screen->FindComponent("pager");
        ASSERT_TRUE(found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie));
        pager = static_cast<KestUI::ComponentSwipie*>(found);
        bar = static_cast<KestUI::ComponentVisual*>(pager->FindChild(Pelvane::AsciiString("scrollbar")));
        expanding = static_cast<KestUI::ComponentVisual*>(screen->FindComponent("expanding"));
        pager->onTargetPageChangedEvent.Register({&targets, &TargetLog::Changed});
    };
    float expandedHeight = 0.0f;
    run.afterUpdate = [&](int64_t) {
        if (expanding != nullptr)
            expandedHeight = expanding->GetHeight();
        if (pager == nullptr || bar == nullptr)
            return;
        Shown s;
        s.scroll = pager->GetAxisScroll();
        s.state = static_cast<int>(pager->GetState());
        s.page = pager->GetCurrentPage();
        s.barStart = bar->GetPosition().x;
        s.barLength = bar->GetWidth();
        s.barAlpha = bar->GetColour().a;
        shown.push_back(s);
    };
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);
    ASSERT_GE(shown.size(), static_cast<size_t>(kFrames - 5));

    // The model, fed the same touches before each frame's update. Frames
    // are counted from the first one the pager saw.
    PelvaneTest::SwipieReference model(5, 400, 400, true);
    BarModel barModel;
    const int64_t first = run.result.frames - static_cast<int64_t>(shown.size()) + 1;
    size_t next = 0;
    int32_t restPage = 0;
    std::vector<int32_t> restPages;
    // The pager settles on its first page as it comes up; the model starts
    // from its first frame at rest, before any touch.
    size_t settled = 0;
    while (settled < shown.size() && shown[settled].state != static_cast<int>(KestUI::ComponentSwipie::State::Idle))
        ++settled;
    ASSERT_LT(first + static_cast<int64_t>(settled), touches.front().frame) << "the pager never came to rest";
    ASSERT_EQ(shown[settled].scroll, 0.0f);
    for (size_t i = settled; i < shown.size(); ++i)
    {
        const int64_t frame = first + static_cast<int64_t>(i);
        for (; next < touches.size() && touches[next].frame <= frame; ++next)
        {
            const Touch& t = touches[next];
            if (t.y != kPagerY)
                continue;
            const std::string action = t.action;
            if (action == "down")
                model.Down(t.x);
            else if (action == "move")
                model.Move(t.x);
            else if (action == "up")
                model.Up();
            else if (action == "wheel")
            {
                model.snapTarget = model.Rest(std::min(restPage + 1, 4));
                model.state = model.SnapToPage;
            }
        }
        model.Step();
        Shown expected;
        barModel.Step(model, expected);
        const Shown& s = shown[i];
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_NEAR(s.scroll, model.pos, 1e-3f);
        ASSERT_EQ(s.state == static_cast<int>(KestUI::ComponentSwipie::State::Idle), model.state == model.Idle);
        EXPECT_NEAR(s.barStart, expected.barStart, 1e-2f);
        EXPECT_NEAR(s.barLength, expected.barLength, 1e-2f);
        // The fade within one frame's step of it (the half second's wait
        // may end a frame either side).
        EXPECT_NEAR(s.barAlpha, expected.barAlpha, 9);
        if (model.state == model.Idle)
        {
            EXPECT_EQ(s.page, model.Nearest(model.pos));
            if (restPages.empty() || restPages.back() != s.page)
                restPages.push_back(s.page);
            restPage = s.page;
        }
    }
    // Page 0, then page 1 after the drag, at least one further after the
    // fling, one more after the notch.
    ASSERT_EQ(restPages.size(), 4u);
    EXPECT_EQ(restPages[0], 0);
    EXPECT_EQ(restPages[1], 1);
    EXPECT_GE(restPages[2], 2);
    EXPECT_EQ(restPages[3], restPages[2] + 1);
    // One target taken for each release and the notch.
    EXPECT_EQ(targets.changes, 3);

    // The bar where the model put it as the drag's snap ends: white at its
    // middle, the pager's page colour beside it on the track.
    const UIShellPicture* held = run.result.Picture(kHeld);
    ASSERT_NE(held, nullptr);
    const Shown& atHeld = shown[static_cast<size_t>(kHeld - first)];
    const int barY = kPagerTop + 118;
    const int barMiddle = kPagerLeft + static_cast<int>(atHeld.barStart + atHeld.barLength / 2);
    EXPECT_TRUE(NearColour(held->At(barMiddle, barY), kWhite, 24)) << "no bar at x " << barMiddle;
    EXPECT_FALSE(NearColour(held->At(kPagerLeft + static_cast<int>(atHeld.barStart + atHeld.barLength) + 20, barY),
                            kWhite, 24));

    // The pages' colours only inside the pager.
    for (int64_t frame : {kHeld, kMoving, kLast})
    {
        const UIShellPicture* p = run.result.Picture(frame);
        ASSERT_NE(p, nullptr);
        int inside = 0, outside = 0;
        for (int y = 0; y < 200; y += 2)
            for (int x = 0; x < 700; x += 2)
            {
                const bool in = x >= kPagerLeft && x < kPagerRight && y >= kPagerTop && y < kPagerBottom;
                (in ? inside : outside) += PageColour(p->At(x, y)) ? 1 : 0;
            }
        EXPECT_GT(inside, 8000) << "frame " << frame;
        EXPECT_EQ(outside, 0) << "frame " << frame;
    }

    // The clipper's green child only inside its ellipse of 32 sides: green
    // at the middle and just inside the rim, the background at the corners
    // and just outside the rim.
    const UIShellPicture* last = run.result.Picture(kLast);
    const float cx = 720 + 64, cy = 220 + 64;
    EXPECT_TRUE(NearColour(last->At(784, 284), kGreen, 40));
    for (int k = 0; k < 32; ++k)
    {
        const float a = (static_cast<float>(k) + 0.5f) * 6.2831853f / 32.0f;
        const float rim = 64.0f * std::cos(3.14159265f / 32.0f);
        EXPECT_TRUE(NearColour(last->At(static_cast<int>(cx + (rim - 3) * std::cos(a)),
                                        static_cast<int>(cy + (rim - 3) * std::sin(a))),
                               kGreen, 60))
            << "inside the rim, side " << k;
        EXPECT_TRUE(NearColour(last->At(static_cast<int>(cx + 66 * std::cos(a)), static_cast<int>(cy + 66 * std::sin(a))),
                               kGrey, 3))
            << "outside the rim, side " << k;
    }
    for (const auto& [x, y] : {std::pair{722, 222}, {845, 222}, {722, 345}, {845, 345}})
        EXPECT_TRUE(NearColour(last->At(x, y), kGrey, 3)) << x << "," << y;

    // The tap grew the expanding item to twice its height.
    ASSERT_NE(expanding, nullptr);
    EXPECT_FLOAT_EQ(expandedHeight, 200.0f);
}
