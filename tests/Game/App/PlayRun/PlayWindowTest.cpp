// The play run end to end, in the game's real window on a virtual X server
// (Xvfb on a display number it picks itself), driven like a person: drags
// through the server's test extension, keys and clicks through xdotool,
// each sent after the line of the game trace it waits for. With the
// window's wave lists (tests/fixtures/play/play-window-data: the play run's
// fruit, thrown at once and falling fast, so that a slow window draws few
// frames a game) nobody cuts in a game:
//   - two classic games in one launch, the second through the results'
//     RETRY, each ending on its own three misses;
//   - MENU, VERSUS, the classic duel to its end: both players' third
//     misses in one frame, the two-player end calling it a draw, and its
//     MENU fruit back to the title menu;
//   - VERSUS, ONLINE with no match lobby set (the shipped settings): the
//     dialog that online play is not available, closed by Escape; the
//     versus games come back and the right button leaves them for the
//     title menu.
// Every wait has a generous deadline: a sanitizer build in a window on a
// busy machine is slow.
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include "support/Runs/WindowRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using PelvaneTest::Find;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261218";

// A rectangle of a "show" line's word, in UI units (the window's pixels).
struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class PlayWindow : public PelvaneTest::WindowRunTest
{
protected:
    void SetUp() override
    {
        StartDisplay("play-window");
        if (IsSkipped() || HasFatalFailure())
            return;
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/play-window-data", folder / "data");
        ASSERT_NO_FATAL_FAILURE(StartGame(WindowCommand("run", folder / "data", kSeed), "run"));
    }

    // The rectangle of the word KIND:NAME=... of the line; found false when
    // the line has none.
    static Rect Where(const TraceLine& line, const std::string& kind, const std::string& name, bool& found)
    {
        Rect r;
        const std::string key = kind + ":" + name + "=";
        found = false;
        for (const std::string& word : line.words)
            if (word.rfind(key, 0) == 0)
                found = std::sscanf(word.c_str() + key.size(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4;
        return r;
    }

    // Left to right through the rectangle's middle.
    void DragThrough(const Rect& r)
    {
        std::vector<std::pair<int, int>> points;
        const int y = (r.top + r.bottom) / 2;
        for (int step = 0; step <= 10; ++step)
            points.emplace_back(r.left - 20 + (r.right - r.left + 40) * step / 10, y);
        Drag(points);
    }

    // Drags through the fruit NAME of the screen's show line at or after
    // from, again and again until the trace has the line wanted; its index.
    size_t CutUntil(const std::string& screen, const std::string& fruit, size_t from, const std::string& kind,
                    const std::vector<std::string>& words)
    {
        const size_t shown = WaitFor("show", {screen}, from);
        if (shown >= trace->Lines().size())
            return shown;
        bool found = false;
        const Rect r = Where(trace->Lines()[shown], "fruit", fruit, found);
        EXPECT_TRUE(found) << "no fruit " << fruit << ": " << trace->Lines()[shown].text;
        if (!found)
            return trace->Lines().size();
        return WaitFor(kind, words, shown, [&] { DragThrough(r); });
    }

    // A key or click the way a person gives it, the pointer over the
    // window's top edge ("key Escape", "click 3").
    void Press(const std::string& what)
    {
        const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " +
                                    std::to_string(kWidth / 2) + " 2 " + what;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // A game of the mode from its start line on, played by nobody: it ends
    // on the player's third miss. The index of its end.
    size_t LostByMisses(const std::string& mode, const std::string& player, size_t from)
    {
        const size_t start = WaitFor("start", {mode}, from);
        if (start >= trace->Lines().size())
            return start;
        const size_t third = WaitFor("miss", {player, "3"}, start);
        const size_t over = WaitFor("gameover", {}, start);
        if (third < trace->Lines().size() && over < trace->Lines().size())
            EXPECT_EQ(trace->Lines()[over].frame, trace->Lines()[third].frame) << trace->Text();
        return over;
    }
};

TEST_F(PlayWindow, TwoClassicGamesADuelToItsEndAndOnlineVersusWithoutALobbyAndBack)
{
    const std::vector<TraceLine>& t = trace->Lines();

    // Two classic games, the second through RETRY.
    const size_t first = CutUntil("mainscreen", "classicMode.menuButton", 0, "command", {"StartGame", "CLASSIC"});
    ASSERT_LT(first, t.size());
    const size_t over1 = LostByMisses("CLASSIC", "0", first);
    ASSERT_LT(over1, t.size());
    const size_t retry = CutUntil("resultsScreen", "retry.menuButton", over1, "command", {"StartGame", "RETRY"});
    ASSERT_LT(retry, t.size());
    const size_t over2 = LostByMisses("CLASSIC", "0", retry);
    ASSERT_LT(over2, t.size());
    const size_t menu = CutUntil("resultsScreen", "quit.menuButton", over2, "command", {"StartGame", "QUIT"});
    ASSERT_LT(menu, t.size());

    // The classic duel to its end, on the two-player end: a draw.
    const size_t versus = CutUntil("mainscreen", "versusMode.menuButton", menu, "show", {"modeScreen"});
    ASSERT_LT(versus, t.size());
    const size_t duel = CutUntil("modeScreen", "vsClassic.menuButton", versus, "command", {"StartGame", "VS_CLASSIC"});
    ASSERT_LT(duel, t.size());
    const size_t duelOver = LostByMisses("VS_CLASSIC", "2", duel);
    ASSERT_LT(duelOver, t.size());
    const size_t end = WaitFor("show", {"multiLocalEnd"}, duelOver);
    ASSERT_LT(end, t.size());
    EXPECT_NE(t[end].text.find("text:panel.draw="), std::string::npos) << t[end].text;
    EXPECT_EQ(t[end].text.find("Wins="), std::string::npos) << t[end].text;
    EXPECT_EQ(Find(t, "show", {"resultsScreen"}, duelOver), t.size()) << trace->Text();
    const size_t duelLeft = CutUntil("multiLocalEnd", "quit.menuButton", end, "command", {"StartGame", "QUIT"});
    ASSERT_LT(duelLeft, t.size());

    // VERSUS, ONLINE, no lobby: told, Escape closes it, the versus games
    // come back, the right button leaves them.
    const size_t versusAgain = CutUntil("mainscreen", "versusMode.menuButton", duelLeft, "show", {"modeScreen"});
    ASSERT_LT(versusAgain, t.size());
    const size_t online =
        CutUntil("modeScreen", "vsOnline.menuButton", versusAgain, "command", {"ExternalLink", "P2PMatchMaker"});
    ASSERT_LT(online, t.size());
    const size_t told = WaitFor("dialog-shown", {"1"}, online);
    ASSERT_LT(told, t.size());
    EXPECT_LT(Find(t, "dialog", {"online-unavailable"}, online), t.size()) << trace->Text();
    ASSERT_NO_FATAL_FAILURE(Press("key Escape"));
    const size_t closed = WaitFor("dialog-choice", {"0"}, told);
    ASSERT_LT(closed, t.size());
    const size_t back = WaitFor("show", {"modeScreen"}, online);
    ASSERT_LT(back, t.size());
    const size_t settled = std::max(back, closed);
    ASSERT_NO_FATAL_FAILURE(Press("click 3"));
    const size_t title = WaitFor("show", {"mainscreen"}, settled);
    ASSERT_LT(title, t.size());
    EXPECT_EQ(Find(t, "command", {"StartGame"}, duelLeft + 1), t.size()) << trace->Text();

    ASSERT_NO_FATAL_FAILURE(EndGame());
}

} // namespace
