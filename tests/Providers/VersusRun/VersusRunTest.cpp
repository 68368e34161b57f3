// Two headless games play online versus through the real lobby, each from
// its title menu: the versus menu fruit, the mode screen's match maker, the
// tutorial, "ready" and "go", the shared waves, the end of time and the end
// screen on both. A's touch script cuts down the middle of the field again
// and again, where the fixtures' waves drop their fruit; B's cuts nothing
// once the match runs. Then A leaves from the pause screen, and A is
// killed: B is told the opponent went, sees the dialog and the title menu,
// and counts no win.
#include "VersusRunSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

using namespace VersusRun;
using namespace std::chrono_literals;

namespace
{

// A sanitizer build on two busy cores: a whole match, its minute of play
// paced at 60 frames a second, takes well under this.
constexpr auto kMatchDeadline = 360s;
constexpr auto kStartDeadline = 180s;
constexpr const char* kOpponentGone = "\"The opponent disconnected from the match\"";

// The winner seen from the other side: 1 and 2 exchange, a draw stays.
std::string OtherSide(const std::string& winner)
{
    return winner == "1" ? "2" : winner == "2" ? "1" : winner;
}

} // namespace

// Run 1: a whole match.
TEST_F(VersusRunTest, AWholeMatchPlaysTheSameWavesOnBothSidesAndOnlyTheWinnerCountsIt)
{
    ChildProcess a;
    ChildProcess b;
    ASSERT_TRUE(Start(a, "a", Command("a", "Ada", "11", "a-play.touch")));
    ASSERT_TRUE(Start(b, "b", Command("b", "Bea", "22", "b-menu.touch")));

    // Both reach the match maker through the menus, then the match.
    for (const std::string side : {"a", "b"})
    {
        ASSERT_TRUE(WaitFor([&] { return First(Trace(side), "show", "modeScreen").has_value(); }, kStartDeadline))
            << side << " never showed the mode screen\n"
            << Log(side);
        ASSERT_TRUE(WaitFor([&] { return First(Trace(side), "show", "matchmakerView").has_value(); }, kStartDeadline))
            << side << " never showed the match maker\n"
            << Log(side);
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return First(Trace("a"), "show", "multiOnlineEnd").has_value() &&
                   First(Trace("b"), "show", "multiOnlineEnd").has_value();
        },
        kMatchDeadline))
        << Log("a") << Log("b");
    // Both decided the match.
    ASSERT_TRUE(WaitFor(
        [&] { return !Lines(Trace("a"), "versus-result").empty() && !Lines(Trace("b"), "versus-result").empty(); },
        60s))
        << Log("a") << Log("b");

    for (const std::string side : {"a", "b"})
    {
        SCOPED_TRACE(side);
        const std::vector<TraceLine> lines = Lines(Trace(side));
        // title menu, mode screen, match maker, tutorial, the match's steps,
        // the end screen: in this order.
        size_t at = PelvaneTest::Find(lines, "show", {"mainscreen"});
        for (const auto& [kind, first] : std::vector<std::pair<std::string, std::string>>{
                 {"show", "modeScreen"},
                 {"show", "matchmakerView"},
                 {"show", "multiOnlineTutorial"},
                 {"versus-step", "2"},
                 {"versus-step", "3"},
                 {"versus-step", "4"},
                 {"versus-step", "5"},
                 {"wave-sync", ""},
                 {"show", "multiOnlineEnd"}})
        {
            ASSERT_LT(at, lines.size()) << "before " << kind << " " << first;
            at = PelvaneTest::Find(lines, kind, {first}, at + 1);
            EXPECT_LT(at, lines.size()) << "no " << kind << " " << first << " in order";
        }
        // Steps only go forwards.
        int last = -1;
        for (const TraceLine& step : Lines(Trace(side), "versus-step"))
        {
            ASSERT_FALSE(step.words.empty());
            EXPECT_GT(std::stoi(step.words[0]), last) << step.text;
            last = std::stoi(step.words[0]);
        }
        EXPECT_TRUE(Lines(Trace(side), "match-end").empty());
    }

    // One drew the seed, the other took the same.
    const std::optional<TraceLine> drawnA = First(Trace("a"), "versus-seed", "drawn");
    const std::optional<TraceLine> drawnB = First(Trace("b"), "versus-seed", "drawn");
    ASSERT_NE(drawnA.has_value(), drawnB.has_value()) << "exactly one side draws the seed";
    const std::string host = drawnA ? "a" : "b";
    const std::string guest = drawnA ? "b" : "a";
    const std::optional<TraceLine> taken = First(Trace(guest), "versus-seed", "taken");
    ASSERT_TRUE(taken.has_value());
    const TraceLine& drawn = drawnA ? *drawnA : *drawnB;
    ASSERT_EQ(drawn.words.size(), 2u) << drawn.text;
    EXPECT_EQ(taken->words, (std::vector<std::string>{"taken", drawn.words[1]}));
    EXPECT_EQ(Lines(Trace(host), "versus-seed").size(), 1u);
    EXPECT_EQ(Lines(Trace(guest), "versus-seed").size(), 1u);

    // The same waves, the same fruit, each owner as the other side sees it.
    const std::vector<std::string> hostWaves = SharedWaves(Waves(host), false);
    const std::vector<std::string> guestWaves = SharedWaves(Waves(guest), true);
    ASSERT_GE(hostWaves.size(), 20u);
    EXPECT_EQ(hostWaves, guestWaves);
    EXPECT_GE(Lines(Trace(host), "wave-sync").size(), 10u);

    // A's combos that show a popup reach B whole and raise B's player 2 by
    // their value in the frame they arrive.
    const std::vector<Combo> sent = Combos(Trace("a"), "net-send");
    std::vector<Combo> popups;
    for (const Combo& combo : sent)
        if (combo.HasPopup())
            popups.push_back(combo);
    ASSERT_FALSE(popups.empty()) << "A's strokes closed no combo";
    const std::vector<Combo> received = Combos(Trace("b"), "net-recv");
    const std::vector<TraceLine> scoresB = Lines(Trace("b"), "score");
    for (const Combo& combo : popups)
    {
        SCOPED_TRACE(combo.hex);
        EXPECT_GE(combo.value, 3);
        const Combo* arrived = nullptr;
        for (const Combo& r : received)
            if (r.hex == combo.hex)
                arrived = &r;
        ASSERT_NE(arrived, nullptr) << "never reached B";
        bool credited = false;
        for (const TraceLine& score : scoresB)
            credited = credited || (score.frame == arrived->frame && score.words.size() == 3 &&
                                    score.words[0] == "2" && score.words[1] == "+" + std::to_string(combo.value));
        EXPECT_TRUE(credited) << "B's player 2 did not gain " << combo.value << " in frame " << arrived->frame;
    }

    // The results mirror each other: A won (B cut nothing).
    const TraceLine resultA = Lines(Trace("a"), "versus-result").back();
    const TraceLine resultB = Lines(Trace("b"), "versus-result").back();
    ASSERT_EQ(resultA.words.size(), 3u) << resultA.text;
    ASSERT_EQ(resultB.words.size(), 3u) << resultB.text;
    EXPECT_EQ(resultA.words[0], "1") << resultA.text;
    EXPECT_EQ(resultB.words[0], OtherSide(resultA.words[0])) << resultB.text;
    EXPECT_EQ(resultB.words[1], resultA.words[2]);
    EXPECT_EQ(resultB.words[2], resultA.words[1]);
    EXPECT_GT(std::stoi(resultA.words[1]), std::stoi(resultA.words[2]));
    EXPECT_EQ(Lines(Trace("a"), "versus-result").size(), 1u);
    EXPECT_EQ(Lines(Trace("b"), "versus-result").size(), 1u);

    Finish(a, "a");
    Finish(b, "b");
    // Only the winner counted the win, and only its store posted it.
    EXPECT_EQ(SavedValue(Save("a"), "mpWins"), std::optional<int32_t>(1));
    EXPECT_EQ(SavedValue(Save("b"), "mpWins").value_or(0), 0);
    EXPECT_TRUE(StorePosted(Save("a"), "MULTIPLAYER_WINS")) << PelvaneTest::ReadAll(Save("a") / "gamenet.json");
    EXPECT_FALSE(StorePosted(Save("b"), "MULTIPLAYER_WINS")) << PelvaneTest::ReadAll(Save("b") / "gamenet.json");
}

// Runs 2 and 3: A leaves during play, from the pause screen or killed
// without a word. B hears of it (within the peers' time-out when killed),
// shows the dialog and the title menu, and counts nothing.
TEST_F(VersusRunTest, WhenTheOpponentLeavesOrDiesTheOtherReturnsToTheMenuAndCountsNothing)
{
    struct Case
    {
        const char* name;
        const char* touchA;
        bool kill;
    };
    for (const Case& c : {Case{"pause-quit", "a-quit.touch", false}, Case{"killed", "a-play.touch", true}})
    {
        SCOPED_TRACE(c.name);
        const std::string nameA = std::string("a-") + c.name;
        const std::string nameB = std::string("b-") + c.name;
        ChildProcess a;
        ChildProcess b;
        ASSERT_TRUE(Start(a, nameA, Command(nameA, "Ada", "11", c.touchA)));
        ASSERT_TRUE(Start(b, nameB, Command(nameB, "Bea", "22", "b-menu.touch")));
        // Both play.
        ASSERT_TRUE(WaitFor(
            [&] { return First(Trace(nameA), "wave-sync").has_value() && First(Trace(nameB), "wave-sync").has_value(); },
            kMatchDeadline))
            << Log(nameA) << Log(nameB);

        std::chrono::steady_clock::time_point gone;
        if (c.kill)
        {
            ASSERT_TRUE(a.Signal(SIGKILL));
            a.Wait(10s);
            gone = std::chrono::steady_clock::now();
        }
        else
        {
            // A's script pauses and cuts the pause screen's way out.
            ASSERT_TRUE(WaitFor([&] { return First(Trace(nameA), "show", "pauseScreen").has_value(); },
                                kMatchDeadline))
                << Log(nameA);
        }
        ASSERT_TRUE(WaitFor([&] { return First(Trace(nameB), "match-end").has_value(); }, kMatchDeadline))
            << Log(nameB);
        if (c.kill)
        {
            EXPECT_LE(std::chrono::steady_clock::now() - gone, 5s);
        }
        const TraceLine end = *First(Trace(nameB), "match-end");
        EXPECT_EQ(end.text.substr(end.text.find("match-end ") + 10), kOpponentGone);
        EXPECT_EQ(Lines(Trace(nameB), "match-end").size(), 1u);
        // The dialog, and the title menu behind it.
        const std::vector<TraceLine> linesB = Lines(Trace(nameB));
        const size_t endAt = PelvaneTest::Find(linesB, "match-end");
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::vector<TraceLine> now = Lines(Trace(nameB));
                return PelvaneTest::Find(now, "dialog-shown", {"1"}, endAt) < now.size() &&
                       PelvaneTest::Find(now, "show", {"mainscreen"}, endAt) < now.size();
            },
            60s))
            << Log(nameB);
        EXPECT_TRUE(Lines(Trace(nameB), "versus-result").empty());
        EXPECT_FALSE(First(Trace(nameB), "show", "multiOnlineEnd").has_value());

        if (!c.kill)
        {
            // A left through its own quit, and sent it first.
            bool quitSent = false;
            for (const TraceLine& line : Lines(Trace(nameA), "net-send"))
                quitSent = quitSent || (line.words.size() == 4 && line.words[2] == "104");
            EXPECT_TRUE(quitSent);
            Finish(a, nameA);
        }
        Finish(b, nameB);
        EXPECT_EQ(SavedValue(Save(nameB), "mpWins").value_or(0), 0);
        EXPECT_FALSE(StorePosted(Save(nameB), "MULTIPLAYER_WINS"));
    }
}
