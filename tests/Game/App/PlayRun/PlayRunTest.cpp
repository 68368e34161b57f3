// Several games in one launch of the whole program, headless at the fixed
// step with a touch script written by the test (`kivastorel --headless
// --fixed-step --touch-script`), on the build's data with the play run's
// wave lists laid over it (tests/fixtures/play): classic drops three
// watermelons at a time, two-player classic three apples a side at a time.
// Every touch is timed by the frames the seeded run takes.
//
// Three classic games nobody plays (RETRY after the first, MENU then
// CLASSIC after the second) each end on their own three misses: a game lost
// by three misses leaves nothing of its count to the next. Three classic
// duels (the retry fruit of the two-player end), in which red sweeps its
// half and blue plays not, each end on blue's third miss, on the
// two-player end that names red the winner, never on the one-player
// results; the trace names the mode as it is started, VS_CLASSIC.
//
// Three arcade games and three zen games (RETRY after each), in each of
// which the blade sweeps the middle column for a while: each scores from 0,
// misses nothing that counts, and ends once, when its clock runs out, on the
// same frame count as the others; the arcade's bonus board and the results
// follow. Three zen duels (the retry fruit of the two-player end): red
// sweeps in the first, blue in the second, nobody in the third; each ends on
// its clock, on the two-player end that names that duel's winner (red, blue,
// a draw), with both scores counted from 0.
//
// The menus' ways back: Escape, Backspace and the right button leave the
// extras, the shop, the toy store and the versus games for the title menu
// (the versus games have a back button of their own); the title's versus
// fruit goes with the title, and a swipe where it stood on the shop starts
// nothing. In a game P pauses and P resumes. The online fruit with no match
// lobby set (the shipped settings) says that online play is not available
// and the versus games come back.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::Joined;
using PelvaneTest::ParseAll;
using PelvaneTest::ReadLines;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261218";
// A deadline for a run that hangs: a sanitized build on a busy machine plays
// some 60 frames a second, and the longest run here (three zen games) has
// 18000 frames.
constexpr auto kDeadline = 600s;

// A touch script of one finger and keys, in UI units of the 480 x 320 view.
class Script
{
public:
    explicit Script(const std::string& heading) { text << "# " << heading << ", written by the test.\n"; }

    // Left to right through (x, y), 64 units in eight frames from frame on.
    Script& Through(int frame, double x, double y)
    {
        for (int f = 0; f <= 8; ++f)
            Add(frame + f, f == 0 ? "down" : f == 8 ? "up" : "move", x - 32.0 + 8.0 * f, y);
        return *this;
    }
    // From frame from to frame to, up and down the column at x (y 50 to
    // 290, 20 units a frame), lifting at frame to.
    Script& Sweep(int from, int to, double x)
    {
        for (int f = from, step = 0; f <= to; ++f, ++step)
        {
            const int phase = step % 24;
            const double y = 50.0 + 20.0 * (phase <= 12 ? phase : 24 - phase);
            Add(f, f == from ? "down" : f == to ? "up" : "move", x, y);
        }
        return *this;
    }
    Script& Tap(int frame, double x, double y)
    {
        Add(frame, "down", x, y);
        Add(frame + 1, "move", x, y);
        Add(frame + 2, "up", x, y);
        return *this;
    }
    // A key or a mouse button ("key Escape", "button right"), down then up.
    Script& Press(int frame, const std::string& what)
    {
        text << frame << " " << what << " down\n" << frame + 1 << " " << what << " up\n";
        return *this;
    }
    void Write(const std::filesystem::path& path) const { std::ofstream(path) << text.str(); }

private:
    void Add(int frame, const char* action, double x, double y)
    {
        text << frame << " " << action << " 0 " << x / 480.0 << " " << y / 320.0 << "\n";
    }

    std::ostringstream text;
};

// Where the runs touch: the menus' fruit and buttons (centres, UI units).
struct Point
{
    double x;
    double y;
};
constexpr Point kClassicFruit{240, 186};
constexpr Point kArcadeFruit{100, 200};
constexpr Point kZenFruit{380, 200};
constexpr Point kZenDuelFruit{240, 190};
constexpr Point kVersusFruit{240, 290};
constexpr Point kClassicDuelFruit{100, 190};
constexpr Point kOnlineFruit{380, 190};
constexpr Point kRetryFruit{150, 250};
constexpr Point kMenuFruit{330, 250};
constexpr Point kDuelRetryFruit{170, 244};
constexpr Point kDuelMenuFruit{310, 244};
constexpr Point kExtrasButton{34, 74};
constexpr Point kShopButton{446, 290};
constexpr Point kToysButton{446, 122};

class PlayRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder(std::string("play-run-") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/play-run-data", folder / "data");
    }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    // Runs the script for frames frames; the run must end well and write
    // its trace.
    void Run(const Script& script, int frames)
    {
        script.Write(folder / "run.touch");
        PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames);
        command.Inside(folder)
            .Traced(folder / "game.trace", kSeed)
            .Add("--data", (folder / "data").string())
            .Add("--touch-script", (folder / "run.touch").string());
        const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors.log", kDeadline);
        trace = ParseAll(ReadLines((folder / "game.trace").string()));
        ASSERT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n"
                                       << Joined(run.output);
        ASSERT_FALSE(trace.empty()) << Joined(run.output);
    }

    std::string All() const
    {
        std::string text;
        for (const TraceLine& line : trace)
            text += line.text + "\n";
        return text;
    }

    // The indices of the lines of the kind whose leading words match.
    std::vector<size_t> Every(const std::string& kind, const std::vector<std::string>& words = {}) const
    {
        std::vector<size_t> found;
        for (size_t at = Find(trace, kind, words); at < trace.size(); at = Find(trace, kind, words, at + 1))
            found.push_back(at);
        return found;
    }

    std::filesystem::path folder;
    std::vector<TraceLine> trace;
};

// The runs in three suites, each a test of CTest's of its own, so that none
// of them holds a core for long: the classic games, the duels, and the ways
// back from the menus.
class ClassicGames : public PlayRun
{
};
class ClassicDuels : public PlayRun
{
};
class WaysBack : public PlayRun
{
};
class ZenDuels : public PlayRun
{
};

// The lines between two indices, as text.
std::string Between(const std::vector<TraceLine>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        text += lines[i].text + "\n";
    return text;
}

// Frames of the classic run: the title at rest, each game's results at rest
// and the title again, as the seeded run takes them.
constexpr int kFirstCut = 70;
constexpr int kClassicRetry = 445;
constexpr int kClassicMenu = 826;
constexpr int kClassicAgain = 917;
constexpr int kClassicFrames = 1320;

TEST_F(ClassicGames, ThreeClassicGamesInOneLaunchEachEndOnTheirOwnThreeMisses)
{
    Run(Script("Three classic games, nobody cutting")
            .Through(kFirstCut, kClassicFruit.x, kClassicFruit.y)
            .Through(kClassicRetry, kRetryFruit.x, kRetryFruit.y)
            .Through(kClassicMenu, kMenuFruit.x, kMenuFruit.y)
            .Through(kClassicAgain, kClassicFruit.x, kClassicFruit.y),
        kClassicFrames);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Every("command", {"StartGame", "RETRY"}).size(), 1u) << All();
    EXPECT_EQ(Every("command", {"StartGame", "QUIT"}).size(), 1u) << All();
    const std::vector<size_t> starts = Every("start", {"CLASSIC"});
    ASSERT_EQ(starts.size(), 3u) << All();
    for (size_t game = 0; game < starts.size(); ++game)
    {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        const size_t next = game + 1 < starts.size() ? starts[game + 1] : trace.size();
        const std::string lines = Between(trace, starts[game], next);
        // Its own three misses, counted from 1, and the end they make.
        const size_t third = Find(trace, "miss", {"0", "3"}, starts[game]);
        ASSERT_LT(third, next) << lines;
        for (const std::string count : {"1", "2"})
            EXPECT_LT(Find(trace, "miss", {"0", count}, starts[game]), third) << lines;
        const size_t over = Find(trace, "gameover", {"-1"}, starts[game]);
        ASSERT_LT(over, next) << lines;
        EXPECT_EQ(trace[over].frame, trace[third].frame) << lines;
        EXPECT_GE(Find(trace, "gameover", {}, over + 1), next) << "a game ended twice:\n" << lines;
        EXPECT_LT(Find(trace, "show", {"resultsScreen"}, over), next) << lines;
    }
}

// Frames of the duel run: the versus games at rest, each duel's two-player
// end at rest, and red's sweeps from soon after each start until its
// apples have gone by (x 170), as the seeded run takes them.
constexpr int kVersusCut = 70;
constexpr int kDuelCut = 140;
constexpr int kDuelRetry1 = 615;
constexpr int kDuelRetry2 = 1097;
constexpr int kDuelMenu = 1579;
constexpr int kDuelFrames = 1700;
constexpr int kSweeps[][2] = {{166, 375}, {648, 857}, {1130, 1339}};
constexpr double kRedColumn = 170.0;

TEST_F(ClassicDuels, ThreeClassicDuelsInOneLaunchEachEndOnTheTwoPlayerEndWithItsWinner)
{
    Run(Script("Three classic duels, red sweeping")
            .Through(kVersusCut, kVersusFruit.x, kVersusFruit.y)
            .Through(kDuelCut, kClassicDuelFruit.x, kClassicDuelFruit.y)
            .Sweep(kSweeps[0][0], kSweeps[0][1], kRedColumn)
            .Through(kDuelRetry1, kDuelRetryFruit.x, kDuelRetryFruit.y)
            .Sweep(kSweeps[1][0], kSweeps[1][1], kRedColumn)
            .Through(kDuelRetry2, kDuelRetryFruit.x, kDuelRetryFruit.y)
            .Sweep(kSweeps[2][0], kSweeps[2][1], kRedColumn)
            .Through(kDuelMenu, kDuelMenuFruit.x, kDuelMenuFruit.y),
        kDuelFrames);
    if (HasFatalFailure())
        return;
    EXPECT_LT(Find(trace, "command", {"StartGame", "VS_CLASSIC"}), trace.size()) << All();
    const std::vector<size_t> starts = Every("start", {"VS_CLASSIC"});
    ASSERT_EQ(starts.size(), 3u) << All();
    EXPECT_TRUE(Every("start", {"VS_ZEN"}).empty()) << "the classic duel is named as the zen duel:\n" << All();
    EXPECT_TRUE(Every("show", {"resultsScreen"}).empty()) << "a duel ended on the one-player results:\n" << All();
    for (size_t game = 0; game < starts.size(); ++game)
    {
        SCOPED_TRACE("duel " + std::to_string(game + 1));
        const size_t next = game + 1 < starts.size() ? starts[game + 1] : trace.size();
        const std::string lines = Between(trace, starts[game], next);
        const size_t third = Find(trace, "miss", {"2", "3"}, starts[game]);
        ASSERT_LT(third, next) << lines;
        EXPECT_GE(Find(trace, "miss", {"1"}, starts[game]), next) << "red missed:\n" << lines;
        const size_t over = Find(trace, "gameover", {}, third);
        ASSERT_LT(over, next) << lines;
        // Both scores and the winner's words, red's.
        const size_t end = Find(trace, "show", {"multiLocalEnd"}, over);
        ASSERT_LT(end, next) << lines;
        const std::string& shown = trace[end].text;
        EXPECT_NE(shown.find("text:panel.redWins="), std::string::npos) << shown;
        EXPECT_EQ(shown.find("text:panel.blueWins="), std::string::npos) << shown;
        EXPECT_EQ(shown.find("text:panel.draw="), std::string::npos) << shown;
        EXPECT_NE(shown.find("fruit:retry.menuButton="), std::string::npos) << shown;
        EXPECT_NE(shown.find("fruit:quit.menuButton="), std::string::npos) << shown;
    }
    // The last end's menu fruit leads to the title menu.
    EXPECT_LT(Find(trace, "show", {"mainscreen"}, Find(trace, "command", {"StartGame", "QUIT"})), trace.size())
        << All();
}

// The frames a game on a clock of seconds lasts, at the least: the clock
// stops half a second before zero. The game's clock runs a little slower
// than the frames' (the smoothed frame time), so a game may last up to a
// tenth longer; every game of a mode lasts as long as the others.
constexpr int ClockFrames(double seconds)
{
    return static_cast<int>((seconds - 0.5) * 60.0);
}

// The score lines of the player between two indices: the first counts
// from 0 (its change is its total), each adds its change to the last
// total; answers the last total (0 without a line).
int CheckScores(const std::vector<TraceLine>& trace, const std::string& player, size_t from, size_t to)
{
    int total = 0;
    for (size_t i = from; i < to && i < trace.size(); ++i)
    {
        const TraceLine& line = trace[i];
        if (line.kind != "score" || line.words.size() < 3 || line.words[0] != player)
            continue;
        const int delta = std::stoi(line.words[1]);
        EXPECT_EQ(std::stoi(line.words[2]), total + delta) << "a score carried over or lost: " << line.text;
        total = std::stoi(line.words[2]);
    }
    return total;
}

// The three games of a timed mode started at starts: each ends once, on its
// clock, and every game lasts as long as the first; answers each game's end.
std::vector<size_t> CheckClockEnds(const std::vector<TraceLine>& trace, const std::vector<size_t>& starts,
                                   double seconds)
{
    std::vector<size_t> ends;
    for (size_t game = 0; game < starts.size(); ++game)
    {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        const size_t next = game + 1 < starts.size() ? starts[game + 1] : trace.size();
        const size_t over = Find(trace, "gameover", {}, starts[game]);
        EXPECT_LT(over, next) << Between(trace, starts[game], next);
        if (over >= next)
            return {};
        EXPECT_GE(Find(trace, "gameover", {}, over + 1), next) << "a game ended twice";
        const int lasted = trace[over].frame - trace[starts[game]].frame;
        EXPECT_GE(lasted, ClockFrames(seconds));
        EXPECT_LE(lasted, ClockFrames(seconds) * 11 / 10);
        if (!ends.empty())
            EXPECT_NEAR(lasted, trace[ends[0]].frame - trace[starts[0]].frame, 2) << "the clock did not start afresh";
        ends.push_back(over);
    }
    return ends;
}

// When the blade sweeps in each game: from a second after the mode's fruit
// (or the retry fruit) is cut, for a little over three seconds.
constexpr int kSweepAfter = 40;
constexpr int kSweepFrames = 200;
constexpr double kMiddleColumn = 240.0;

// Runs three one-player games of a timed mode, from the title menu's fruit
// of the mode through the results' retry fruit, the blade sweeping the
// middle column at the start of each; checks each game as the file comment
// says, and that screens (the bonus board, then the results) follow each
// end before the next game.
class TimedGames : public PlayRun
{
protected:
    void PlayThreeTimedGames(const std::string& mode, Point fruit, const int (&retries)[2], int frames,
                             double seconds, const std::vector<std::string>& endScreens);
};
class ArcadeGames : public TimedGames
{
};
class ZenGames : public TimedGames
{
};

void TimedGames::PlayThreeTimedGames(const std::string& mode, Point fruit, const int (&retries)[2], int frames,
                                     double seconds, const std::vector<std::string>& endScreens)
{
    Script script("Three " + mode + " games, the blade sweeping the middle at the start of each");
    script.Through(kFirstCut, fruit.x, fruit.y)
        .Sweep(kFirstCut + kSweepAfter, kFirstCut + kSweepAfter + kSweepFrames, kMiddleColumn);
    for (const int retry : retries)
        script.Through(retry, kRetryFruit.x, kRetryFruit.y)
            .Sweep(retry + kSweepAfter, retry + kSweepAfter + kSweepFrames, kMiddleColumn);
    Run(script, frames);
    if (HasFatalFailure())
        return;
    const std::vector<size_t> starts = Every("start", {mode});
    ASSERT_EQ(starts.size(), 3u) << All();
    EXPECT_EQ(Every("command", {"StartGame", "RETRY"}).size(), 2u) << All();
    EXPECT_TRUE(Every("miss").empty()) << "a miss counted in a game without misses:\n" << All();
    const std::vector<size_t> ends = CheckClockEnds(trace, starts, seconds);
    ASSERT_EQ(ends.size(), 3u) << All();
    for (size_t game = 0; game < starts.size(); ++game)
    {
        SCOPED_TRACE("game " + std::to_string(game + 1));
        const size_t next = game + 1 < starts.size() ? starts[game + 1] : trace.size();
        // The sweep scored, from 0, and the end's score is the game's own.
        EXPECT_LT(Find(trace, "score", {"0"}, starts[game]), ends[game]) << Between(trace, starts[game], next);
        const int scored = CheckScores(trace, "0", starts[game], ends[game]);
        EXPECT_GT(scored, 0);
        ASSERT_GE(trace[ends[game]].words.size(), 2u) << trace[ends[game]].text;
        EXPECT_EQ(trace[ends[game]].words[1], std::to_string(scored)) << trace[ends[game]].text;
        size_t at = ends[game];
        for (const std::string& screen : endScreens)
        {
            at = Find(trace, "show", {screen}, at);
            EXPECT_LT(at, next) << screen << " did not follow the end:\n" << Between(trace, ends[game], next);
        }
    }
}

// Frames of the arcade run: each game's results at rest, as the seeded run
// takes them, and the end of the third game's results.
constexpr int kArcadeRetries[2] = {4604, 9150};
constexpr int kArcadeFrames = 13800;
constexpr double kArcadeSeconds = 60.9;

TEST_F(ArcadeGames, ThreeArcadeGamesInOneLaunchEachScoreFromNothingAndEndOnTheirClock)
{
    PlayThreeTimedGames("ARCADE", kArcadeFruit, kArcadeRetries, kArcadeFrames, kArcadeSeconds,
                        {"arcadeBoardScreen", "resultsScreen"});
}

// Frames of the zen run, as for the arcade run.
constexpr int kZenRetries[2] = {5964, 11870};
constexpr int kZenFrames = 17900;
constexpr double kZenSeconds = 90.0;

TEST_F(ZenGames, ThreeZenGamesInOneLaunchEachScoreFromNothingAndEndOnTheirClock)
{
    PlayThreeTimedGames("ZEN", kZenFruit, kZenRetries, kZenFrames, kZenSeconds, {"resultsScreen"});
}

// Frames of the zen duel run: the versus games at rest, each duel's
// two-player end at rest, as the seeded run takes them. Red's column is at
// x 170, blue's at 310. A duel lasts the shortest game time, 30 seconds.
constexpr int kZenDuelRetries[2] = {2300, 4470};
constexpr int kZenDuelFrames = 6800;
constexpr double kZenDuelSeconds = 30.9;
constexpr double kBlueColumn = 310.0;

TEST_F(ZenDuels, ThreeZenDuelsInOneLaunchEachEndOnTheirClockWithTheirOwnWinner)
{
    Run(Script("Three zen duels: red sweeps, then blue, then nobody")
            .Through(kVersusCut, kVersusFruit.x, kVersusFruit.y)
            .Through(kDuelCut, kZenDuelFruit.x, kZenDuelFruit.y)
            .Sweep(kDuelCut + kSweepAfter + 20, kDuelCut + kSweepAfter + 20 + kSweepFrames, kRedColumn)
            .Through(kZenDuelRetries[0], kDuelRetryFruit.x, kDuelRetryFruit.y)
            .Sweep(kZenDuelRetries[0] + kSweepAfter + 20, kZenDuelRetries[0] + kSweepAfter + 20 + kSweepFrames,
                   kBlueColumn)
            .Through(kZenDuelRetries[1], kDuelRetryFruit.x, kDuelRetryFruit.y),
        kZenDuelFrames);
    if (HasFatalFailure())
        return;
    const std::vector<size_t> starts = Every("start", {"VS_ZEN"});
    ASSERT_EQ(starts.size(), 3u) << All();
    EXPECT_TRUE(Every("show", {"resultsScreen"}).empty()) << "a duel ended on the one-player results:\n" << All();
    EXPECT_TRUE(Every("miss").empty()) << "a miss counted in a duel without misses:\n" << All();
    const std::vector<size_t> ends = CheckClockEnds(trace, starts, kZenDuelSeconds);
    ASSERT_EQ(ends.size(), 3u) << All();
    // The winner's words each end shows, and the player who scored.
    const struct
    {
        const char* winner;
        const char* scorer;
    } duels[] = {{"redWins", "1"}, {"blueWins", "2"}, {"draw", nullptr}};
    for (size_t game = 0; game < starts.size(); ++game)
    {
        SCOPED_TRACE("duel " + std::to_string(game + 1));
        const size_t next = game + 1 < starts.size() ? starts[game + 1] : trace.size();
        const std::string lines = Between(trace, starts[game], next);
        for (const std::string player : {"1", "2"})
        {
            const int scored = CheckScores(trace, player, starts[game], ends[game]);
            const bool scorer = duels[game].scorer != nullptr && player == duels[game].scorer;
            EXPECT_EQ(scored > 0, scorer) << "player " << player << " scored " << scored << ":\n" << lines;
        }
        const size_t end = Find(trace, "show", {"multiLocalEnd"}, ends[game]);
        ASSERT_LT(end, next) << lines;
        const std::string& shown = trace[end].text;
        for (const char* words : {"redWins", "blueWins", "draw"})
            EXPECT_EQ(shown.find(std::string("text:panel.") + words + "=") != std::string::npos,
                      std::string(words) == duels[game].winner)
                << words << " in " << shown;
    }
}

// Frames of the menus' run.
constexpr int kExtrasTap = 70;
constexpr int kExtrasBack = 150;
constexpr int kShopTap = 230;
constexpr int kShopSwipe = 290;
constexpr int kShopBack = 320;
constexpr int kToysTap = 400;
constexpr int kToysBack = 480;
constexpr int kVersusTap = 560;
constexpr int kVersusBack = 640;
constexpr int kBackFrames = 760;

TEST_F(WaysBack, EscapeBackspaceAndTheRightButtonLeaveTheMenusForTheTitle)
{
    Run(Script("The menus left by their keys")
            .Tap(kExtrasTap, kExtrasButton.x, kExtrasButton.y)
            .Press(kExtrasBack, "key Escape")
            .Tap(kShopTap, kShopButton.x, kShopButton.y)
            .Through(kShopSwipe, kVersusFruit.x, kVersusFruit.y)
            .Press(kShopBack, "button right")
            .Tap(kToysTap, kToysButton.x, kToysButton.y)
            .Press(kToysBack, "key Backspace")
            .Through(kVersusTap, kVersusFruit.x, kVersusFruit.y)
            .Press(kVersusBack, "key Escape"),
        kBackFrames);
    if (HasFatalFailure())
        return;
    size_t at = Find(trace, "show", {"mainscreen"});
    const struct
    {
        const char* screen;
        int back;
    } menus[] = {{"extrasScreen", kExtrasBack},
                 {"senseiScreen", kShopBack},
                 {"parvelleScreen", kToysBack},
                 {"modeScreen", kVersusBack}};
    for (const auto& [screen, back] : menus)
    {
        SCOPED_TRACE(screen);
        const size_t shown = Find(trace, "show", {screen}, at);
        ASSERT_LT(shown, trace.size()) << All();
        const size_t gone = Find(trace, "remove", {screen}, shown);
        ASSERT_LT(gone, trace.size()) << "the back key did not leave it:\n" << All();
        EXPECT_GE(trace[gone].frame, back) << "it left before its key:\n" << All();
        at = Find(trace, "show", {"mainscreen"}, gone);
        ASSERT_LT(at, trace.size()) << "the title menu did not come back:\n" << All();
    }
    // The versus fruit left with the title: a swipe where it stood, on the
    // shop, cut nothing and led nowhere.
    const size_t shop = Find(trace, "show", {"senseiScreen"});
    const size_t shopGone = Find(trace, "remove", {"senseiScreen"}, shop);
    EXPECT_EQ(Find(trace, "cut", {}, shop), Find(trace, "cut", {}, shopGone)) << All();
    const size_t versus = Find(trace, "show", {"modeScreen"});
    ASSERT_LT(versus, trace.size());
    EXPECT_GE(trace[versus].frame, kVersusTap) << All();
    EXPECT_EQ(Find(trace, "command", {"StartGame"}), trace.size()) << All();
    // The versus games have a back button.
    EXPECT_NE(trace[versus].text.find("button:backButton="), std::string::npos) << trace[versus].text;
}

// Frames of the pause run and the online run.
constexpr int kPauseKey = 150;
constexpr int kResumeKey = 200;
constexpr int kPauseFrames = 260;

TEST_F(WaysBack, PPausesAGameAndPResumesIt)
{
    Run(Script("P twice in a classic game").Through(kFirstCut, kClassicFruit.x, kClassicFruit.y)
            .Press(kPauseKey, "key P")
            .Press(kResumeKey, "key P"),
        kPauseFrames);
    if (HasFatalFailure())
        return;
    const size_t paused = Find(trace, "command", {"PauseGame", "true"});
    ASSERT_LT(paused, trace.size()) << All();
    EXPECT_GE(trace[paused].frame, kPauseKey);
    const size_t resumed = Find(trace, "command", {"PauseGame", "false"}, paused);
    ASSERT_LT(resumed, trace.size()) << "P did not resume:\n" << All();
    EXPECT_GE(trace[resumed].frame, kResumeKey);
    EXPECT_LT(Find(trace, "hide", {"pauseScreen"}, resumed), trace.size()) << All();
}

constexpr int kOnlineCut = 140;
constexpr int kOnlineEscape = 260;
constexpr int kOnlineBack = 320;
constexpr int kOnlineFrames = 420;

TEST_F(WaysBack, TheOnlineFruitWithoutALobbySaysSoAndTheVersusGamesComeBack)
{
    Run(Script("VERSUS, ONLINE and back")
            .Through(kVersusCut, kVersusFruit.x, kVersusFruit.y)
            .Through(kOnlineCut, kOnlineFruit.x, kOnlineFruit.y)
            .Press(kOnlineEscape, "key Escape")
            .Press(kOnlineBack, "button right"),
        kOnlineFrames);
    if (HasFatalFailure())
        return;
    const size_t asked = Find(trace, "command", {"ExternalLink", "P2PMatchMaker"});
    ASSERT_LT(asked, trace.size()) << All();
    // The dialog says so; Escape closes it (its only button).
    const size_t told = Find(trace, "dialog", {"online-unavailable"}, asked);
    ASSERT_LT(told, trace.size()) << All();
    const size_t closed = Find(trace, "dialog-choice", {"0"}, told);
    ASSERT_LT(closed, trace.size()) << All();
    EXPECT_GE(trace[closed].frame, kOnlineEscape);
    // The versus games come back, with their fruit, and the right button
    // then leaves them for the title menu.
    const size_t again = Find(trace, "show", {"modeScreen"}, asked);
    ASSERT_LT(again, trace.size()) << "the versus games never came back:\n" << All();
    EXPECT_NE(trace[again].text.find("fruit:vsOnline.menuButton="), std::string::npos) << trace[again].text;
    const size_t title = Find(trace, "show", {"mainscreen"}, again);
    ASSERT_LT(title, trace.size()) << All();
    EXPECT_GE(trace[title].frame, kOnlineBack);
    EXPECT_EQ(Find(trace, "command", {"StartGame"}), trace.size()) << All();
}

} // namespace
