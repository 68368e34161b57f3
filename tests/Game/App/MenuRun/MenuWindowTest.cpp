// The menu run in the game's real window on a virtual X server (Xvfb,
// started here on a display number it picks itself), driven like a person
// with the mouse (drags through the server's test extension, keys and
// clicks through xdotool). The driver follows the game trace as the
// program writes it and sends each drag only after the line it waits for:
// through the classic menu fruit once the title menu is at rest (again and
// again until the classic game starts), up and down the column of the
// watermelon in play, found by its colour (until it is cut), then nothing
// while three fruit fall, and through the results' fruit that leaves the
// game. On the way it presses Escape and P on the title menu (nothing
// happens), and in the game, after the cut, P (pause) then Escape (resume),
// and the middle (pause) then the right (resume) mouse button. Each stage's picture is
// taken from the X server (the window's image) and checked as in the
// headless run, and the save must hold the game's score as the classic
// best. Every wait is for a line of the trace, a window or a picture, with
// a generous deadline: a sanitizer build in a window on a busy machine is
// slow.
#include "MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include "support/Runs/WindowRun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::ReadAll;
using PelvaneTest::TraceFollower;

namespace
{

constexpr auto kDeadline = 240s;

class MenuWindow : public PelvaneTest::WindowRunTest
{
protected:
    void SetUp() override
    {
        StartDisplay("menu-window");
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeDataFolder(folder / "data");
    }

    // The game in its window, which must have the size asked for: the UI's
    // units are its pixels.
    void StartGame()
    {
        ASSERT_NO_FATAL_FAILURE(WindowRunTest::StartGame(WindowCommand("run", folder / "data", kSeed), "run"));
        int width = 0;
        int height = 0;
        ASSERT_TRUE(x.GetSize(window, width, height));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
    }

    // Keys and mouse clicks the way a person gives them: the pointer over
    // the window's top edge (the window takes the keys where the pointer
    // is; no button is down, so no finger touches), then xdotool's own
    // words ("key Escape", "click 3").
    void Press(const std::string& what)
    {
        // No --sync: it would wait for a move that never comes when the
        // pointer is there already. The server keeps the move before the key.
        const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                                    std::to_string(kWidth / 2) + " 2 " + what;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Across the rectangle, left to right through its middle.
    void DragThrough(const Rect& r)
    {
        std::vector<std::pair<int, int>> points;
        const int y = static_cast<int>(r.CentreY());
        for (int step = 0; step <= 10; ++step)
            points.emplace_back(r.left - 20 + (r.Width() + 40) * step / 10, y);
        Drag(points);
    }

    // Up and down the column of the watermelon in play, found by its green
    // (the middle of the window while none shows), each stroke the
    // playfield's height. The fruit are thrown at random, and the random
    // numbers a game starts from depend on how the title menu was played
    // (its blade and juice draw from them too), so no fixed drag meets
    // every game's fruit. The game draws several frames
    // between two of the driver's on a busy machine, so a drag with short
    // steps may be still when the fruit passes: a stroke the column's height
    // meets the fruit in whichever frame it moves.
    void DragThroughTheWatermelon()
    {
        const Rect playfield{0, 56, kWidth, kHeight - 44};
        constexpr int kGreenPixels = 60;
        const auto seen = SkinCentre(ReadWindow(), playfield, Skin::Green, kGreenPixels);
        const int x = seen ? seen->first : kWidth / 2;
        std::vector<std::pair<int, int>> points;
        for (int stroke = 0; stroke <= 4; ++stroke)
            points.emplace_back(x, stroke % 2 == 0 ? playfield.top : playfield.bottom);
        Drag(points);
    }

    // The window's picture from the X server, kept as stage.png too.
    Picture TakePicture(const std::string& stage)
    {
        Picture picture = ReadWindow();
        KeepPicture(picture, folder, stage);
        return picture;
    }

    // As TakePicture, once every fruit of the buttons shows its colour: the
    // fruit turn and grow in real time, and a turn can put its shine over the
    // middle. Gives the last picture at the deadline.
    Picture TakePictureOfFruit(const std::string& stage, const std::vector<Shown>& buttons)
    {
        const auto shown = [&](const Picture& p) {
            for (const Shown& b : buttons)
            {
                const auto skin = FruitSkins().find(b.name);
                if (skin == FruitSkins().end() || SkinShare(p, Middle(b.rect), skin->second) < kSkinShare)
                    return false;
            }
            return true;
        };
        Picture picture = ReadWindow();
        for (const Clock::time_point giveUp = Clock::now() + kDeadline; !shown(picture) && Clock::now() < giveUp;)
            picture = ReadWindow();
        KeepPicture(picture, folder, stage);
        return picture;
    }

    Picture ReadWindow()
    {
        Picture picture;
        if (x.ReadWindow(window, kWidth, kHeight, picture.pixels))
        {
            picture.width = kWidth;
            picture.height = kHeight;
        }
        return picture;
    }

};

// The cross rectangles of a HUD's show line turned red in a picture,
// against the HUD as it came in.
bool CrossesLit(const Picture& now, const Picture& hud, const std::vector<Shown>& crosses)
{
    for (const Shown& c : crosses)
    {
        const Mean before = MeanColour(hud, c.rect);
        const Mean after = MeanColour(now, c.rect);
        if ((after.r - 0.5f * (after.g + after.b)) - (before.r - 0.5f * (before.g + before.b)) <= 20.0f)
            return false;
    }
    return !crosses.empty();
}

TEST_F(MenuWindow, AMouseDrivenGameFromTheTitleMenuAndBackFollowsTheTrace)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::vector<TraceLine>& t = trace->Lines();

    // The title menu at rest: its fruit show; a drag through the classic
    // fruit, again until the game starts.
    const size_t menu = WaitFor("show", {"mainscreen"}, 0);
    ASSERT_LT(menu, t.size());
    const std::vector<Shown> fruit = Buttons(t[menu], "fruit");
    const Picture menuShot = TakePictureOfFruit("title menu", fruit);
    ASSERT_GE(fruit.size(), 3u) << t[menu].text;
    for (const Shown& b : fruit)
        ExpectFruitShown(menuShot, "title menu", b.name, b.rect);
    const Shown* classic = nullptr;
    for (const Shown& b : fruit)
        if (b.name == kClassicFruit)
            classic = &b;
    ASSERT_NE(classic, nullptr) << "no fruit " << kClassicFruit << " on the title menu: " << t[menu].text;
    const Rect classicRect = classic->rect;
    // Escape and P on the title menu leave it as it is (the game goes on
    // and the next swipe still starts a game there).
    ASSERT_NO_FATAL_FAILURE(Press("key Escape key p"));
    const size_t started =
        WaitFor("command", {"StartGame", "CLASSIC"}, menu, [&] { DragThrough(classicRect); });
    ASSERT_LT(started, t.size());
    EXPECT_EQ(Find(t, "command", {}, menu), started) << "a key on the title menu ran a command:\n" << trace->Text();

    // The classic HUD; strokes through the watermelon in play until it is cut.
    const size_t hud = WaitFor("show", {"ingameHudClassicScreen"}, started);
    ASSERT_LT(hud, t.size());
    const Picture hudShot = TakePicture("classic HUD");
    const std::vector<Shown> crosses = Buttons(t[hud], "cross");
    EXPECT_EQ(crosses.size(), 3u) << t[hud].text;
    for (const Shown& c : crosses)
        EXPECT_GT(ChangedShare(hudShot, menuShot, c.rect, 60), 0.1f) << "the HUD shows no " << c.name;
    const size_t start = WaitFor("start", {"CLASSIC"}, started);
    ASSERT_LT(start, t.size());

    const size_t cut = WaitFor("cut", {"watermelon"}, start, [&] { DragThroughTheWatermelon(); });
    ASSERT_LT(cut, t.size());

    // Once a fruit is cut (no finger is needed any more), P pauses: the
    // pause screen comes and shades the playfield beside its panel; Escape
    // resumes. Then the middle button pauses and the right one resumes.
    ASSERT_NO_FATAL_FAILURE(Press("key p"));
    const size_t paused = WaitFor("command", {"PauseGame", "true"}, cut);
    const size_t pauseShown = WaitFor("show", {"pauseScreen"}, paused);
    ASSERT_LT(pauseShown, t.size());
    const Picture pauseShot = TakePicture("paused");
    const Rect besidePanel{0, 80, 90, 260};
    const Mean lit = MeanColour(hudShot, besidePanel);
    const Mean shaded = MeanColour(pauseShot, besidePanel);
    EXPECT_LT(shaded.r + shaded.g + shaded.b, 0.7f * (lit.r + lit.g + lit.b)) << "no shade beside the pause panel";
    ASSERT_NO_FATAL_FAILURE(Press("key Escape"));
    const size_t resumed = WaitFor("command", {"PauseGame", "false"}, pauseShown);
    const size_t pauseHidden = WaitFor("hide", {"pauseScreen"}, resumed);
    ASSERT_LT(pauseHidden, t.size());
    ASSERT_NO_FATAL_FAILURE(Press("click 2"));
    const size_t pausedAgain = WaitFor("show", {"pauseScreen"}, pauseHidden);
    ASSERT_LT(pausedAgain, t.size());
    ASSERT_NO_FATAL_FAILURE(Press("click 3"));
    const size_t hiddenAgain = WaitFor("hide", {"pauseScreen"}, pausedAgain);
    ASSERT_LT(hiddenAgain, t.size());

    // Hands off: three fruit fall, three crosses light, the game ends.
    const size_t third = WaitFor("miss", {"0", "3"}, cut);
    ASSERT_LT(third, t.size());
    const size_t over = WaitFor("gameover", {"-1"}, cut);
    ASSERT_LT(over, t.size());
    EXPECT_EQ(Find(t, "cut", {}, cut + 1), Find(t, "cut", {}, over)) << "a second fruit was cut:\n" << trace->Text();
    Picture crossShot = ReadWindow();
    for (const Clock::time_point giveUp = Clock::now() + kDeadline;
         !CrossesLit(crossShot, hudShot, crosses) && Clock::now() < giveUp;)
    {
        // Until the crosses are lit, or the results cover them.
        trace->ReadNew();
        if (Find(t, "show", {"resultsScreen"}, over) < t.size())
            break;
        crossShot = ReadWindow();
    }
    KeepPicture(crossShot, folder, "three crosses");
    EXPECT_TRUE(CrossesLit(crossShot, hudShot, crosses)) << "the three crosses were never seen lit";

    // The results; a drag through the fruit that leaves, until it does.
    const size_t results = WaitFor("show", {"resultsScreen"}, over);
    ASSERT_LT(results, t.size());
    const std::vector<Shown> resultFruit = Buttons(t[results], "fruit");
    const Picture resultsShot = TakePictureOfFruit("results", resultFruit);
    const Shown* quit = nullptr;
    for (const Shown& b : resultFruit)
    {
        ExpectFruitShown(resultsShot, "results", b.name, b.rect);
        if (b.name == kQuitFruit)
            quit = &b;
    }
    ASSERT_NE(quit, nullptr) << "no fruit " << kQuitFruit << " on the results: " << t[results].text;
    const Rect quitRect = quit->rect;
    const size_t left = WaitFor("command", {"StartGame", "QUIT"}, results, [&] { DragThrough(quitRect); });
    ASSERT_LT(left, t.size());

    // The title menu again, with its fruit.
    const size_t back = WaitFor("show", {"mainscreen"}, left);
    ASSERT_LT(back, t.size());
    const std::vector<Shown> backFruit = Buttons(t[back], "fruit");
    const Picture backShot = TakePictureOfFruit("title menu again", backFruit);
    for (const Shown& b : backFruit)
        ExpectFruitShown(backShot, "title menu again", b.name, b.rect);

    // SIGTERM ends the program through the game's shutdown; the save holds
    // the game's score as the classic best.
    ASSERT_NO_FATAL_FAILURE(EndGame());
    ASSERT_GE(t[over].words.size(), 2u) << t[over].text;
    const int score = std::stoi(t[over].words[1]);
    EXPECT_GT(score, 0);
    EXPECT_EQ(SavedClassicBest(folder / "save"), std::optional<int32_t>(score)) << Log();
}

} // namespace
