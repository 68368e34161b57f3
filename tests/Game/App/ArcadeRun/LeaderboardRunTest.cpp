// The games network's scores and achievements through the whole program:
// `kivastorel --headless --fixed-step` at 480 x 320 on the build's data, its
// save folder holding the network's store of this device (the player Kiva,
// the friends Ann, who scored 45 yesterday, and Bob, who scored 12 a month
// ago, and Stranger, who is no friend, on the classic board; two
// achievements reported), signed in as Kiva.
//
// A classic game: the title's classic fruit, a sweep across the playfield
// while the fruit fall, until three are missed. On the results the info
// box's next arrow flips from the fact to the best scores and then to this
// week's: each lists the friends with the player's new score in place and
// the player's row marked; Bob has no score this week. The menu fruit goes
// back to the title menu, its extras button opens the extras menu, whose
// leaderboards button shows the classic board (everyone, with the new
// score) and whose achievements button, after the board is closed, shows
// every achievement with its percent.
#include "ArcadeRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

// Frames (the fixed step makes them the same every run): the classic game
// starts at 74 and ends near 980; the results rest near 1210, the title
// menu near 1390 and the extras menu near 1420. The test checks that the
// trace puts each touch after what it waits for.
constexpr int kSweepFrom = 110;
constexpr int kSweepTo = 560;
constexpr int kNextToBest = 1230;
constexpr int kNextToWeekly = 1270;
constexpr int kQuitSwipe = 1310;
constexpr int kExtrasTap = 1410;
constexpr int kLeaderboardsTap = 1480;
constexpr int kCloseTap = 1540;
constexpr int kAchievementsTap = 1580;
constexpr int kFrames = 1640;
constexpr int kBestShot = kNextToBest + 25;
constexpr int kWeeklyShot = kNextToWeekly + 25;
constexpr int kBoardShot = kLeaderboardsTap + 40;
constexpr int kAchievementsShot = kAchievementsTap + 40;

// The info box's list and the games network view's list, in the workspace.
constexpr Rect kInfoList{250, 82, 450, 187};
constexpr Rect kViewList{85, 64, 395, 254};

constexpr const char* kLocalId = "0123456789abcdef0123456789abcdef";
constexpr const char* kAnn = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
constexpr const char* kBob = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";
constexpr const char* kStranger = "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3";

// The marked row's gold over the panel's cream.
bool MarkedGold(int r, int g, int b)
{
    return r > 235 && g > 195 && g < 232 && b > 90 && b < 155;
}
// The rows' brown text.
bool TextBrown(int r, int g, int b)
{
    return r < 140 && g < 100 && b < 60;
}

void WriteStore(const std::filesystem::path& file)
{
    const long long now = static_cast<long long>(std::time(nullptr));
    const auto score = [](const char* id, int value, long long date) {
        return std::string("{\"id\": \"") + id + "\", \"score\": " + std::to_string(value) +
               ", \"date\": " + std::to_string(date) + "}";
    };
    std::ofstream(file) << "{\"version\": 1, \"localId\": \"" << kLocalId << "\",\n"
                        << " \"players\": {\"" << kLocalId << "\": \"Kiva\", \"" << kAnn << "\": \"Ann\", \"" << kBob
                        << "\": \"Bob\", \"" << kStranger << "\": \"Stranger\"},\n"
                        << " \"boards\": {\"classic\": [" << score(kAnn, 45, now - 86400) << ", "
                        << score(kBob, 12, now - 30 * 86400) << ", " << score(kStranger, 99, now - 3600) << "]},\n"
                        << " \"friends\": [\"" << kAnn << "\", \"" << kBob << "\"],\n"
                        << " \"percents\": {\"sandwich\": 100, \"rainbow_3\": 66.67}}\n";
}

struct Row
{
    int score;
    std::string name;
    bool you;
};

// Rows best first, the player first between equal scores.
std::vector<Row> Ranked(std::vector<Row> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.score != b.score ? a.score > b.score : a.you && !b.you;
    });
    return rows;
}

class LeaderboardRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = PelvaneTest::FreshRunFolder("leaderboard-run");
        std::filesystem::create_directories(folder / "save");
        WriteStore(folder / "save" / "gamenet.json");

        Strokes strokes("The leaderboard run's touches (tests/Game/App/ArcadeRun)");
        strokes.Sweep(70, 80, 0.5, 0.5, 0.0, {0.45, 0.5, 0.55, 0.6, 0.65, 0.7})
            .Sweep(kSweepFrom, kSweepTo, 0.05, 0.95, 0.03, {0.3, 0.5, 0.7})
            .Tap(kNextToBest, 466.0 / 480, 119.0 / 320)
            .Tap(kNextToWeekly, 466.0 / 480, 119.0 / 320)
            .Drag(kQuitSwipe, 10, 300.0 / 480, 250.0 / 320, 360.0 / 480, 250.0 / 320)
            .Tap(kExtrasTap, 34.0 / 480, 74.0 / 320)
            .Tap(kLeaderboardsTap, 160.0 / 480, 240.0 / 320)
            .Tap(kCloseTap, 240.0 / 480, 278.0 / 320)
            .Tap(kAchievementsTap, 320.0 / 480, 240.0 / 320)
            .Write(folder / "run.touch");
        PelvaneTest::GameCommand command =
            ArcadeCommand(KIVASTOREL_DATA_DIR, folder / "run.trace", folder / "waves.trace", kFrames)
                .Add("--touch-script", (folder / "run.touch").string())
                .Inside(folder)
                .Set("KIVASTOREL_GAMENET_ALIAS", "Kiva")
                .Set("KIVASTOREL_LANGUAGE", "en");
        for (int frame : {kBestShot, kWeeklyShot, kBoardShot, kAchievementsShot})
            command.Screenshot(frame, Shot(frame));
        result = PelvaneTest::RunGame(command, folder / "errors", kDeadline);
        lines = ReadLines((folder / "run.trace").string());
        trace = ParseAll(lines);
    }
    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(folder, ::testing::UnitTest::GetInstance()->Failed());
    }

    static std::filesystem::path Shot(int frame) { return folder / ("frame-" + std::to_string(frame) + ".png"); }
    static Picture Load(int frame)
    {
        Picture p = LoadPicture(Shot(frame), frame);
        EXPECT_FALSE(p.Empty()) << "no screenshot of frame " << frame;
        return p;
    }

    // The player's score at the game's end ("gameover REASON SCORE"), or -1.
    static int Score()
    {
        const size_t i = Find(trace, "gameover");
        return i < trace.size() && trace[i].words.size() >= 2 ? std::atoi(trace[i].words[1].c_str()) : -1;
    }

    // The lines of that kind whose first word is first (any when empty),
    // without their frame.
    static std::vector<std::string> Lines(const std::string& kind, const std::string& first = "")
    {
        std::vector<std::string> found;
        for (const TraceLine& line : trace)
        {
            if (line.kind != kind || (!first.empty() && (line.words.empty() || line.words[0] != first)))
                continue;
            std::string text = line.kind;
            for (const std::string& word : line.words)
                text += " " + word;
            found.push_back(text);
        }
        return found;
    }

    static inline std::filesystem::path folder;
    static inline PelvaneTest::GameRun result;
    static inline std::vector<std::string> lines;
    static inline std::vector<TraceLine> trace;
};

TEST_F(LeaderboardRun, TheResultsListTheFriendsScoresWithThePlayersNewScoreInPlace)
{
    ExpectRanToTheEnd(result, lines);
    const int score = Score();
    ASSERT_GE(score, 0) << "the classic game did not end: the run has changed";
    const size_t results = Find(trace, "show", {"resultsScreen"});
    ASSERT_LT(results, trace.size());
    ASSERT_LT(trace[results].frame, kNextToBest) << "the results came after the arrow's tap: the run has changed";

    // Each page's list fills when the page is flipped to, once the scores
    // are in: the friends only (no Stranger), ranked, the player marked;
    // this week Bob has no score and no rank.
    const size_t best = Find(trace, "page", {"leaderboardsBest"});
    const size_t weekly = Find(trace, "page", {"leaderboardsWeekly"});
    ASSERT_LT(best, trace.size());
    ASSERT_LT(weekly, trace.size());
    const size_t firstRow = Find(trace, "leaderboard");
    EXPECT_GT(firstRow, best) << "a list filled before its page showed";

    std::vector<std::string> allTime;
    int rank = 0;
    for (const Row& row : Ranked({{45, "ANN", false}, {12, "BOB", false}, {score, "KIVA", true}}))
    {
        ++rank;
        allTime.push_back("leaderboard all_time " + std::to_string(rank) + " " + std::to_string(rank) + " " +
                          (row.score < 1 ? "-" : std::to_string(row.score)) + (row.you ? " you " : " them ") +
                          row.name);
    }
    EXPECT_EQ(Lines("leaderboard", "all_time"), allTime);

    std::vector<std::string> thisWeek;
    rank = 0;
    for (const Row& row : Ranked({{45, "ANN", false}, {score, "KIVA", true}}))
    {
        ++rank;
        thisWeek.push_back("leaderboard weekly " + std::to_string(rank) + " " + std::to_string(rank) + " " +
                           (row.score < 1 ? "-" : std::to_string(row.score)) + (row.you ? " you " : " them ") +
                           row.name);
    }
    thisWeek.push_back("leaderboard weekly 3 0 - them BOB");
    EXPECT_EQ(Lines("leaderboard", "weekly"), thisWeek);

    // Both lists are drawn: brown rows and the player's gold row.
    for (int frame : {kBestShot, kWeeklyShot})
    {
        const Picture shot = Load(frame);
        if (shot.Empty())
            continue;
        EXPECT_GT(Share(shot, kInfoList, TextBrown), 0.02f) << "no rows drawn at frame " << frame;
        const float gold = Share(shot, kInfoList, MarkedGold);
        EXPECT_GT(gold, 0.08f) << "no marked row at frame " << frame;
        EXPECT_LT(gold, 0.3f) << "more than one row marked at frame " << frame;
    }
}

TEST_F(LeaderboardRun, TheExtrasMenuShowsTheLeaderboardAndTheAchievementsWithTheirContent)
{
    ExpectRanToTheEnd(result, lines);
    const int score = Score();
    ASSERT_GE(score, 0) << "the classic game did not end: the run has changed";

    // The classic board as the network keeps it: everyone on it, the new
    // score submitted at the game's end.
    const size_t extras = Find(trace, "show", {"extrasScreen"});
    ASSERT_LT(extras, trace.size()) << "the extras menu never showed: the run has changed";
    ASSERT_LT(trace[extras].frame, kLeaderboardsTap) << "the extras menu came after its tap: the run has changed";
    const size_t board = Find(trace, "netview", {"UI_CLASSIC"});
    ASSERT_LT(board, trace.size()) << "the leaderboards button showed no board";
    EXPECT_LT(Find(trace, "command", {"ExternalLink", "SocialNetworkLeaderboards"}), board);
    std::vector<std::string> rows;
    int rank = 0;
    for (const Row& row :
         Ranked({{99, "Stranger", false}, {45, "Ann", false}, {12, "Bob", false}, {score, "Kiva", true}}))
    {
        ++rank;
        rows.push_back("netrow " + std::to_string(rank) + " " + std::to_string(row.score) +
                       (row.you ? " marked " : " - ") + row.name);
    }
    EXPECT_EQ(trace[board].words, (std::vector<std::string>{"UI_CLASSIC", "4"}));
    std::vector<std::string> shown;
    for (size_t i = board + 1; i < trace.size() && trace[i].kind == "netrow"; ++i)
        shown.push_back(trace[i].text.substr(trace[i].text.find("netrow")));
    EXPECT_EQ(shown, rows);

    // The close button takes the board away before the achievements come.
    const size_t closed = Find(trace, "remove", {"gameNetView"}, board);
    const size_t achievements = Find(trace, "netview", {"UI_GAMENET_ACHIEVEMENTS"});
    ASSERT_LT(closed, trace.size());
    ASSERT_LT(achievements, trace.size()) << "the achievements button showed nothing";
    EXPECT_LT(closed, achievements);
    // Every achievement the network knows, titled in the player's language,
    // with the percents the store holds; the earned one marked.
    std::vector<std::string> titles;
    for (size_t i = achievements + 1; i < trace.size() && trace[i].kind == "netrow"; ++i)
        titles.push_back(trace[i].text.substr(trace[i].text.find("netrow")));
    EXPECT_EQ(trace[achievements].words.at(1), std::to_string(titles.size()));
    EXPECT_GE(titles.size(), 17u);
    EXPECT_EQ(titles.front(), "netrow - 0% - Regular");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "netrow - 66% - Rainbow Bowl"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "netrow - 100% marked Fruit Sandwich"), titles.end());

    // Drawn: the board's rows with the player's gold row, the achievements'
    // rows.
    const Picture boardShot = Load(kBoardShot);
    if (!boardShot.Empty())
    {
        EXPECT_GT(Share(boardShot, kViewList, TextBrown), 0.01f);
        EXPECT_GT(Share(boardShot, kViewList, MarkedGold), 0.03f);
    }
    const Picture achievementsShot = Load(kAchievementsShot);
    if (!achievementsShot.Empty())
        EXPECT_GT(Share(achievementsShot, kViewList, TextBrown), 0.03f);
}

} // namespace
