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
#include <cstdio>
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

} // namespace

// Run 1: a whole match.
TEST_F(OnlineVersusRunTest, AWholeMatchPlaysTheSameWavesOnBothSidesAndOnlyTheWinnerCountsIt)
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
    ExpectWholeMatch("a", "b");
    Finish(a, "a");
    Finish(b, "b");
    ExpectOnlyTheWinnerCounted("a", "b");
}

// A suite of its own, so that it runs beside the whole match.
class OnlineVersusLeavingRunTest : public OnlineVersusRunTest
{
};

// Runs 2 and 3: A leaves during play, from the pause screen or killed
// without a word. B hears of it (after its time-out when killed), shows the dialog
// and the title menu, and counts nothing.

TEST_F(OnlineVersusLeavingRunTest, WhenTheOpponentLeavesOrDiesTheOtherReturnsToTheMenuAndCountsNothing)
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
        GameCommand commandA = Command(nameA, "Ada", "11", c.touchA);
        GameCommand commandB = Command(nameB, "Bea", "22", "b-menu.touch");
        if (c.kill)
        {
            // The game's own peer time-out in place of the runs' long one: a
            // peer not heard from for 5 s is given up.
            commandA.Set("KIVASTOREL_MATCH_PEER_TIMEOUT_MS", "5000");
            commandB.Set("KIVASTOREL_MATCH_PEER_TIMEOUT_MS", "5000");
        }
        ASSERT_TRUE(Start(a, nameA, commandA));
        ASSERT_TRUE(Start(b, nameB, commandB));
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
            // B gives the killed peer up once it has heard nothing from it
            // for the time-out: it says how long that was, at the frame it
            // saw it, which is within the time-out and a frame (a frame of
            // a sanitized game on a busy machine is far below a second).
            // Seen from here, add the wait for the trace.
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone);
            RecordProperty("killed_peer_noticed_ms", static_cast<int>(took.count()));
            std::printf("B noticed the killed peer after %lld ms\n", static_cast<long long>(took.count()));
            const std::string logB = Log(nameB);
            const std::string heard = "nothing was heard from the other player for ";
            const size_t at = logB.find(heard);
            ASSERT_NE(at, std::string::npos) << logB;
            const long silentMs = std::stol(logB.substr(at + heard.size()));
            EXPECT_GE(silentMs, 5000);
            EXPECT_LT(silentMs, 5000 + 1000) << logB;
            EXPECT_LT(took, 5000ms + 3s);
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
        EXPECT_FALSE(StorePosted(Save(nameB), kWinsBoard));
    }
}
