// The "scrolling" screen in the shell's real window on a virtual X server
// (Xvfb), driven like a person with the mouse through the server's test
// extension: a 250-unit drag on the pager held still and let go, a fling of
// 60 units in three frames and one notch of the wheel (button 5). The pager
// must come to rest on the pages the headless run of the same touches
// gives (0, 1, at least 2, then one more) with one target taken for each
// release and the notch.
//
// The driver runs on a thread of its own, in step with the game: after each
// frame's update the game waits until the driver has sent that frame's
// input (or nothing) and said so, so that each move of a drag reaches the
// game in the frame after the one before it however slowly either side
// runs. Every wait has a generous deadline.
#include "ShellRunCheck.h"

#include "Core/Shell/ProgramName.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Scrolling/ComponentSwipie.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define names such as None.
#include "support/Runs/VirtualDisplay.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace UITestSupport;
using KestUI::ComponentSwipie;
using Clock = std::chrono::steady_clock;

namespace
{

// A sanitizer build drawing a window on a busy machine is slow.
constexpr auto kDeadline = 240s;
// The pager's row: 400 x 120 at (40, 40).
constexpr int kPagerY = 100;
constexpr int64_t kFrames = 600;

// What the game shows after a frame's update.
struct Seen
{
    int64_t frame = 0;
    bool pagerFound = false;
    bool idle = false;
    int32_t page = -1;
    float scroll = 0.0f;
    bool touchHeld = false;
    float touchX = 0.0f;
};

// The game and the driver in step: the game stops after each frame's
// update until the driver lets that frame go, for as long as the driver
// drives. A driver that stops answering is given up on, and the game runs
// on to its end.
class FrameGate
{
public:
    // Game side, after a frame's update.
    void Updated(const Seen& seen)
    {
        std::unique_lock lock(mutex);
        latest = seen;
        changed.notify_all();
        if (!changed.wait_for(lock, kDeadline, [&] { return !driving || released >= seen.frame; }))
        {
            driving = false;
            gaveUp = true;
        }
    }

    // Game side: the run is over.
    void Ended()
    {
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }

    // Driver side: the first frame after the given one, the game held after
    // its update; false when the run ended or the deadline passed.
    bool Next(int64_t after, Seen& seen)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kDeadline, [&] { return ended || latest.frame > after; });
        if (latest.frame <= after)
            return false;
        seen = latest;
        return true;
    }

    // Driver side: the frame's input is sent; the game may go on.
    void Release(int64_t frame)
    {
        std::lock_guard lock(mutex);
        released = frame;
        changed.notify_all();
    }

    // Driver side: the game goes on by itself from now on.
    void StopDriving()
    {
        std::lock_guard lock(mutex);
        driving = false;
        changed.notify_all();
    }

    bool GaveUp()
    {
        std::lock_guard lock(mutex);
        return gaveUp;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    Seen latest;
    int64_t released = 0;
    bool driving = true;
    bool ended = false;
    bool gaveUp = false;
};

// The pager's target-page changes, counted on the game's thread.
struct TargetLog
{
    int changes = 0;
    void Changed(KestUI::Component*, int32_t, int32_t) { ++changes; }
};

// The mouse on the game's window, one step a frame. The driver always
// holds the game after one frame's update (seen): what it sends then
// reaches the game in the next frame.
class Driver
{
public:
    Driver(const PelvaneTest::VirtualDisplay& x, FrameGate& gate) : x(x), gate(gate) {}

    // Finds the game's window while the game waits after its first frame.
    bool FindWindow()
    {
        if (!gate.Next(0, seen))
            return Fail("the game ended before its first frame");
        for (const Clock::time_point deadline = Clock::now() + kDeadline; Clock::now() < deadline;)
            if ((window = x.FindWindow(Pelvane::ProgramTitle())) != 0)
                return true;
        return Fail(std::string("no window named ") + Pelvane::ProgramTitle());
    }

    // The action (X input, sent and synchronised with the server) after the
    // frame the game is held at; then the game goes on to the next frame
    // and is held there.
    bool Step(const std::function<void()>& action = nullptr)
    {
        if (action)
            action();
        const int64_t frame = seen.frame;
        gate.Release(frame);
        if (!gate.Next(frame, seen))
            return Fail("the game ended or stalled after frame " + std::to_string(frame));
        return true;
    }

    // Frames without input until what the game shows passes the check;
    // the frame it first did is kept in arrivedAt.
    bool Await(const std::function<bool(const Seen&)>& check, int64_t frames, const std::string& what)
    {
        for (int64_t i = 0; i < frames; ++i)
        {
            if (check(seen))
            {
                arrivedAt.push_back(seen.frame);
                return true;
            }
            if (!Step())
                return Fail(failure + " waiting for " + what);
        }
        return Fail("no " + what + " within " + std::to_string(frames) + " frames");
    }

    bool AwaitRest() { return Await([](const Seen& s) { return s.pagerFound && s.idle; }, 300, "rest"); }

    // A drag of the left button: down at the first point, then one point a
    // frame, each seen by the game before the next is sent; held still
    // for holdFrames; let go.
    bool Drag(const std::vector<int>& xs, int64_t holdFrames)
    {
        if (!Step([&] {
                x.MovePointer(window, xs.front(), kPagerY);
                x.SetButton(1, true);
            }) ||
            !Await([](const Seen& s) { return s.touchHeld; }, 30, "touch down"))
            return false;
        for (size_t i = 1; i < xs.size(); ++i)
        {
            const float to = static_cast<float>(xs[i]);
            const int64_t previous = seen.frame;
            if (!Step([&] { x.MovePointer(window, xs[i], kPagerY); }) ||
                !Await([to](const Seen& s) { return std::fabs(s.touchX - to) < 1.0f; }, 30,
                       "the move to " + std::to_string(xs[i])))
                return false;
            if (seen.frame != previous + 1)
                ++lateMoves;
        }
        for (int64_t i = 0; i < holdFrames; ++i)
            if (!Step())
                return false;
        return Step([&] { x.SetButton(1, false); }) &&
               Await([](const Seen& s) { return !s.touchHeld; }, 30, "touch up");
    }

    // A notch of the wheel towards the user over the pager.
    bool Notch()
    {
        return Step([&] {
                   x.MovePointer(window, 240, kPagerY);
                   x.SetButton(5, true);
                   x.SetButton(5, false);
               }) &&
               Await([](const Seen& s) { return !s.idle; }, 30, "the pager moved by the wheel");
    }

    bool Fail(const std::string& why)
    {
        failure = why;
        return false;
    }

    const PelvaneTest::VirtualDisplay& x;
    FrameGate& gate;
    Seen seen;
    Window window = 0;
    // The frames at which each awaited thing was first seen.
    std::vector<int64_t> arrivedAt;
    // Moves of a drag that reached the game later than the frame after the
    // one before them.
    int lateMoves = 0;
    std::string failure;
};

} // namespace

TEST(ScrollingWindow, ADragAFlingAndAWheelNotchThroughTheXServerTurnThePagerAsHeadless)
{
    if (!PelvaneTest::VirtualDisplay::ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scrolling-window-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    PelvaneTest::VirtualDisplay x;
    ASSERT_TRUE(x.Start((folder / "xvfb-errors").string(), kDeadline, 1280, 1024)) << x.Error();

    FrameGate gate;
    TargetLog targets;
    std::vector<Seen> shown;
    ComponentSwipie* pager = nullptr;
    UIShellRun run;
    run.screen = "scrolling";
    run.windowed = true;
    run.frames = kFrames;
    run.onDisplayed = [&](KestUI::ComponentScreen* screen) {
        KestUI::Component* found = screen->FindComponent("pager");
        ASSERT_TRUE(found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentSwipie));
        pager = static_cast<ComponentSwipie*>(found);
        pager->onTargetPageChangedEvent.Register({&targets, &TargetLog::Changed});
    };
    run.afterUpdate = [&](int64_t frame) {
        Seen s;
        s.frame = frame;
        const KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        s.touchHeld = manager.IsTouchHeld();
        float touchY = 0.0f;
        manager.GetTouchPosition(s.touchX, touchY);
        if (pager != nullptr)
        {
            s.pagerFound = true;
            s.idle = pager->GetState() == ComponentSwipie::State::Idle;
            s.page = pager->GetCurrentPage();
            s.scroll = pager->GetAxisScroll();
        }
        shown.push_back(s);
        gate.Updated(s);
    };

    // The same touches as the headless run: a drag of 250 in ten steps from
    // (340, 100), held ten frames; a fling of 60 in three steps.
    Driver driver(x, gate);
    std::atomic<bool> driven{false};
    std::thread driving([&] {
        std::vector<int> drag, fling;
        for (int i = 0; i <= 10; ++i)
            drag.push_back(340 - 25 * i);
        for (int i = 0; i <= 3; ++i)
            fling.push_back(340 - 20 * i);
        driven = driver.FindWindow() && driver.AwaitRest() && driver.Drag(drag, 10) && driver.AwaitRest() &&
                 driver.Drag(fling, 0) && driver.AwaitRest() && driver.Notch() && driver.AwaitRest();
        gate.StopDriving();
    });
    const int status = RunUIShell(run);
    gate.Ended();
    driving.join();
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(run.result.screenShown);
    ASSERT_FALSE(gate.GaveUp()) << "the driver stopped answering";
    std::string arrivals;
    for (int64_t frame : driver.arrivedAt)
        arrivals += " " + std::to_string(frame);
    ASSERT_TRUE(driven) << driver.failure << "; seen at frames" << arrivals;
    SCOPED_TRACE("each step seen at frames" + arrivals);
    // As in the headless run, each move of a drag came in a frame of its own,
    // the frames following each other.
    EXPECT_EQ(driver.lateMoves, 0);

    // The pages the pager came to rest on, in order.
    std::vector<int32_t> restPages;
    for (const Seen& s : shown)
        if (s.pagerFound && s.idle && (restPages.empty() || restPages.back() != s.page))
            restPages.push_back(s.page);
    ASSERT_EQ(restPages.size(), 4u);
    EXPECT_EQ(restPages[0], 0);
    EXPECT_EQ(restPages[1], 1);
    EXPECT_GE(restPages[2], 2);
    EXPECT_EQ(restPages[3], restPages[2] + 1);
    EXPECT_FLOAT_EQ(shown.back().scroll, -400.0f * static_cast<float>(restPages[3]));
    // One target taken for each release and the notch, as headless.
    EXPECT_EQ(targets.changes, 3);
    std::filesystem::remove_all(folder);
}
