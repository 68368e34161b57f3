// The whole online match of the headless run, in two real windows, each on
// a virtual display of its own (Xvfb, on a display number it picks itself,
// a screen just the window's size), driven like two people each with a mouse
// of their own: a game stops its frames when its window loses the focus, so
// the two windows never share a server where one would take the focus from
// the other, and the pointer never leaves a window. The driver follows each
// game's trace as the program writes it and drags only after the line it
// waits for: through each title menu's versus fruit (again until the mode
// screen shows), through each mode screen's match maker fruit (again until
// the match maker shows), then, once A's waves run, down the middle of A's
// field again and again until A's end screen shows. B is never touched
// after the match maker. The checks are the headless run's.
#include "VersusRunSupport.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define names such as None.
#include "support/Runs/VirtualDisplay.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace VersusRun;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr auto kDeadline = 360s;
// The longest wait for one frame while a drag goes on (only a still screen
// waits this long: the menu fruit turn in every frame).
constexpr auto kFrameWait = 30s;
constexpr int kWidth = 480;
constexpr int kHeight = 320;
// The menu fruit the drivers cut: the title menu's way to the versus
// modes, and the mode screen's online match.
constexpr const char* kVersusFruit = "versusMode.menuButton";
constexpr const char* kMatchFruit = "vsOnline.menuButton";

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The rectangle of the button named name in a show line, if it has one.
std::optional<Rect> ButtonRect(const TraceLine& show, const std::string& name)
{
    for (const std::string& word : show.words)
    {
        const size_t colon = word.find(':');
        const size_t equals = word.rfind('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon ||
            word.substr(colon + 1, equals - colon - 1) != name)
            continue;
        Rect r;
        if (std::sscanf(word.c_str() + equals + 1, "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4)
            return r;
    }
    return std::nullopt;
}

class OnlineVersusWindowTest : public OnlineVersusRunTest
{
protected:
    void SetUp() override
    {
        if (!PelvaneTest::VirtualDisplay::ToolsPresent())
            GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
        OnlineVersusRunTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (auto& [side, x] : {std::pair<std::string, PelvaneTest::VirtualDisplay*>{"a", &xa}, {"b", &xb}})
        {
            const std::filesystem::path errors = folder / ("xvfb-errors-" + side);
            ASSERT_TRUE(x->Start(errors.string(), 60s, kWidth, kHeight)) << x->Error() << ":\n"
                                                                          << PelvaneTest::ReadAll(errors);
        }
    }

    // The game in a window on the display x, with the headless run's
    // settings but no touch script and a longer wait for a silent opponent;
    // its window moved to the screen's top
    // left corner, where it fills the screen.
    void StartInWindow(ChildProcess& game, const PelvaneTest::VirtualDisplay& x, const std::string& name,
                       const std::string& alias, const std::string& seed, Window& window)
    {
        std::filesystem::create_directories(folder / name);
        GameCommand command = Command(name, alias, seed, "");
        command.options.erase(command.options.begin()); // --headless
        for (size_t i = 0; i + 1 < command.options.size(); ++i)
            if (command.options[i] == "--touch-script")
                command.options.erase(command.options.begin() + static_cast<std::ptrdiff_t>(i),
                                      command.options.begin() + static_cast<std::ptrdiff_t>(i + 2));
        command.Set("DISPLAY", x.Name()).Niced();
        ASSERT_TRUE(Start(game, name, command));
        ASSERT_TRUE(WaitFor([&] { return (window = x.FindWindow("Kivastorel")) != 0; }, kDeadline)) << Log(name);
        ASSERT_TRUE(x.Xdotool("windowmove " + std::to_string(window) + " 0 0"));
    }

    // A drag of the left button along the points (window pixels), each step
    // held until the window drew another picture: the game sees each step
    // in a frame of its own however fast or slow it draws.
    void Drag(const PelvaneTest::VirtualDisplay& x, Window window, const std::vector<std::pair<int, int>>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            x.MovePointer(window, points[i].first, points[i].second);
            if (i == 0)
                x.SetButton(1, true);
            if (i + 1 == points.size())
                x.SetButton(1, false);
            std::vector<uint8_t> before;
            std::vector<uint8_t> now;
            x.ReadWindow(window, kWidth, kHeight, before);
            for (const auto end = Clock::now() + kFrameWait;
                 x.ReadWindow(window, kWidth, kHeight, now) && now == before && Clock::now() < end;)
            {
            }
        }
    }

    // Through the button of the side's last show line of the screen, left to
    // right through its middle, until the trace shows the next screen.
    void CutUntil(const PelvaneTest::VirtualDisplay& x, Window window, const std::string& side,
                  const std::string& screen, const std::string& button, const std::string& next)
    {
        std::optional<TraceLine> show;
        ASSERT_TRUE(WaitFor([&] { return (show = First(Trace(side), "show", screen)).has_value(); }, kDeadline))
            << Log(side);
        const std::optional<Rect> r = ButtonRect(*show, button);
        ASSERT_TRUE(r.has_value()) << "no " << button << " in " << show->text;
        const int y = (r->top + r->bottom) / 2;
        const auto end = Clock::now() + kDeadline;
        while (!First(Trace(side), "show", next).has_value())
        {
            ASSERT_LT(Clock::now(), end) << "cutting " << button << " never showed " << next << "\n" << Log(side);
            std::vector<std::pair<int, int>> points;
            for (int step = 0; step <= 10; ++step)
                points.emplace_back(r->left - 20 + (r->right - r->left + 40) * step / 10, y);
            Drag(x, window, points);
        }
    }

    PelvaneTest::VirtualDisplay xa;
    PelvaneTest::VirtualDisplay xb;
};

} // namespace

TEST_F(OnlineVersusWindowTest, AWholeMatchInTwoWindows)
{
    ChildProcess a;
    ChildProcess b;
    Window windowA = 0;
    Window windowB = 0;
    StartInWindow(a, xa, "a", "Ada", "11", windowA);
    ASSERT_FALSE(HasFatalFailure());
    StartInWindow(b, xb, "b", "Bea", "22", windowB);
    ASSERT_FALSE(HasFatalFailure());

    struct Side
    {
        std::string name;
        const PelvaneTest::VirtualDisplay& x;
        Window window;
    };
    for (const Side& side : {Side{"a", xa, windowA}, Side{"b", xb, windowB}})
    {
        CutUntil(side.x, side.window, side.name, "mainscreen", kVersusFruit, "modeScreen");
        ASSERT_FALSE(HasFatalFailure());
        CutUntil(side.x, side.window, side.name, "modeScreen", kMatchFruit, "matchmakerView");
        ASSERT_FALSE(HasFatalFailure());
    }
    // A cuts down the middle of its field while its waves run.
    const auto end = Clock::now() + kDeadline;
    while (!First(Trace("a"), "show", "multiOnlineEnd").has_value())
    {
        ASSERT_LT(Clock::now(), end) << Log("a") << Log("b");
        if (!First(Trace("a"), "wave-sync").has_value())
        {
            std::this_thread::sleep_for(50ms);
            continue;
        }
        std::vector<std::pair<int, int>> points;
        for (int step = 0; step <= 6; ++step)
            points.emplace_back(kWidth / 2, kHeight * (12 + step * 6) / 100);
        Drag(xa, windowA, points);
    }
    ASSERT_TRUE(WaitFor([&] { return First(Trace("b"), "show", "multiOnlineEnd").has_value(); }, 60s)) << Log("b");
    ExpectWholeMatch("a", "b");

    Finish(a, "a");
    Finish(b, "b");
    ExpectOnlyTheWinnerCounted("a", "b");
}
