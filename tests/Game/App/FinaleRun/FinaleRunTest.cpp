// A whole arcade game, headless at the fixed step with a new save: the
// `kivastorel` program on the build's data with the test wave list of
// tests/fixtures/app/finale-run-data laid over it (a single watermelon now
// and then, so the minute of play stays quiet), driven by
// tests/fixtures/app/finale-run.touch. The script swipes through the arcade
// fruit of the title menu and leaves the game alone until its time runs
// out; then, while the end-of-game controller throws its finale, the finger
// strokes up and down across the whole playfield, so that its blade cuts
// whatever flies there. The game trace (the setting "game_trace") must tell
// of the game's end, of the finale's two fruit cut after it, of the super
// fruit thrown after them, its hits, its burst and its award, and of the
// controller that goes on to call for the bonus board once it has ended.
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
const std::string kTouchScript = kFixtures + "/finale-run.touch";
constexpr const char* kSeed = "20261215";
// The minute of play, its finale with the super fruit's sequence and the
// call for the bonus board, with room to spare.
constexpr int kFrames = 4800;
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 280s;

class FinaleRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("finale-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/finale-run-data", folder / "data");
        const std::string trace = (folder / "run.trace").string();
        const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                                     .Add("--size", "240x160")
                                                     .Add("--touch-script", kTouchScript)
                                                     .Add("--data", (folder / "data").string())
                                                     .Inside(folder)
                                                     .Traced(trace, kSeed);
        run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
        written = PelvaneTest::ReadLines(trace);
        lines = PelvaneTest::ParseAll(written);
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    // The index of the first line of the kind (with the first word, when
    // given) at or after from; the line count when there is none.
    static size_t Find(const std::string& kind, const char* first = nullptr, size_t from = 0)
    {
        return PelvaneTest::Find(lines, kind, first != nullptr ? std::vector<std::string>{first}
                                                               : std::vector<std::string>{}, from);
    }

    static PelvaneTest::GameRun run;
    static std::filesystem::path folder;
    static std::vector<std::string> written;
    static std::vector<TraceLine> lines;
};

PelvaneTest::GameRun FinaleRun::run;
std::filesystem::path FinaleRun::folder;
std::vector<std::string> FinaleRun::written;
std::vector<TraceLine> FinaleRun::lines;

TEST_F(FinaleRun, TheArcadeGameEndsWithItsFinaleFruitAndTheSuperFruitBeforeTheBonusBoard)
{
    ASSERT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n"
                                   << PelvaneTest::Joined(run.output);
    const std::string all = PelvaneTest::Joined(written);
    const size_t start = Find("start", "ARCADE");
    ASSERT_LT(start, lines.size()) << "the arcade fruit of the title menu started no arcade game:\n" << all;
    const size_t over = Find("gameover", nullptr, start);
    ASSERT_LT(over, lines.size()) << "the game did not end:\n" << all;
    // Nothing was cut during the game: the script only waits.
    EXPECT_EQ(Find("cut", nullptr, start), Find("cut", nullptr, over)) << all;
    const size_t controller = Find("controller-added", "ARCADE", over);
    ASSERT_LT(controller, lines.size()) << all;
    const size_t board = Find("command", "ShowScreen", controller);
    ASSERT_LT(board, lines.size()) << "the controller never reached its bonus board:\n" << all;
    ASSERT_GE(lines[board].words.size(), 2u) << lines[board].text;
    EXPECT_EQ(lines[board].words[1], "arcadeBoardScreen");

    // Between the end and the board: the finale's two fruit, then the super
    // fruit's cuts, and nothing else.
    std::vector<std::string> cut;
    for (size_t i = over; i < board; ++i)
    {
        if (lines[i].kind != "cut")
            continue;
        ASSERT_EQ(lines[i].words.size(), 1u) << lines[i].text << " (a critical hit after the end?)";
        EXPECT_GT(lines[i].frame, lines[over].frame) << "thrown after the end";
        if (lines[i].words[0] != "super_pomegranate")
            cut.push_back(lines[i].words[0]);
    }
    EXPECT_EQ(cut.size(), 2u) << "the finale's fruit cut after the end:\n" << all;

    // The super fruit's sequence runs its course before the board.
    const size_t slice = Find("superfruit", "slice", over);
    ASSERT_LT(slice, board) << "the blade never cut the super fruit:\n" << all;
    int hits = 1;
    for (size_t i = slice; i < board; ++i)
        hits += lines[i].kind == "superfruit" && lines[i].words[0] == "hit" ? 1 : 0;
    const size_t burst = Find("superfruit", "burst", slice);
    const size_t award = Find("superfruit", "award", burst);
    const size_t end = Find("superfruit", "end", award);
    ASSERT_LT(end, board) << all;
    ASSERT_EQ(lines[award].words.size(), 2u) << lines[award].text;
    EXPECT_EQ(lines[award].words[1], std::to_string(hits)) << "a point a hit, the first cut included";
    EXPECT_EQ(lines[burst].words[1], std::to_string(hits));
}

} // namespace
