// A whole arcade game, headless at the fixed step with a new save: the
// `kivastorel` program on the build's data with the test wave list of
// tests/fixtures/app/finale-run-data laid over it (a single watermelon now
// and then, so the minute of play stays quiet), driven by
// tests/fixtures/app/finale-run.touch. The script swipes through the arcade
// fruit of the title menu and leaves the game alone until its time runs
// out; then, while the end-of-game controller throws its finale, the finger
// strokes up and down across the whole playfield, so that its blade cuts
// whatever flies there. The game trace (the setting "game_trace") must tell
// of the game's end, of the finale's two fruit cut after it, and of the
// controller that goes on to call for the bonus board.
#include "support/ChildProcess.h"
#include "support/DataOverlay.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
const std::string kTouchScript = kFixtures + "/finale-run.touch";
constexpr const char* kSeed = "20261215";
// The minute of play, its finale and the call for the bonus board, with
// room to spare.
constexpr int kFrames = 4250;
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 280s;

struct TraceLine
{
    int frame = -1;
    std::string kind;
    std::vector<std::string> words;
    std::string text;
};

std::vector<TraceLine> ReadTrace(const std::string& path)
{
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);)
    {
        TraceLine line;
        line.text = text;
        std::istringstream words(text);
        words >> line.frame >> line.kind;
        for (std::string word; words >> word;)
            line.words.push_back(word);
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<TraceLine>& lines)
{
    std::string text;
    for (const TraceLine& line : lines)
        text += line.text + "\n";
    return text;
}

class FinaleRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::filesystem::temp_directory_path() / ("kivastorel-finale-run-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/finale-run-data", folder / "data");
        const std::string trace = (folder / "run.trace").string();
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        ::setenv("XDG_DATA_HOME", (folder / "data-home").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache-home").c_str(), 1);
        ::setenv("KIVASTOREL_GAME_TRACE", trace.c_str(), 1);
        ::setenv("KIVASTOREL_RANDOM_SEED", kSeed, 1);
        const std::vector<std::string> command{"/bin/sh",
                                               "-c",
                                               "exec \"$0\" \"$@\" 2>&1",
                                               KIVASTOREL_PROGRAM,
                                               "--headless",
                                               "--fixed-step",
                                               "--frames",
                                               std::to_string(kFrames),
                                               "--size",
                                               "240x160",
                                               "--touch-script",
                                               kTouchScript,
                                               "--data",
                                               (folder / "data").string(),
                                               "--save",
                                               (folder / "save").string()};
        PelvaneTest::ChildProcess program;
        if (program.Start(command, (folder / "sh-errors").string()))
        {
            std::string line;
            while (program.ReadLine(line, kDeadline))
                output += line + "\n";
            status = program.Wait(kDeadline);
        }
        ::unsetenv("KIVASTOREL_GAME_TRACE");
        ::unsetenv("KIVASTOREL_RANDOM_SEED");
        lines = ReadTrace(trace);
    }
    static void TearDownTestSuite()
    {
        if (!::testing::UnitTest::GetInstance()->Failed())
            std::filesystem::remove_all(folder);
        else
            std::printf("the run's files are kept in %s\n", folder.c_str());
    }

    // The index of the first line of the kind (with the first word, when
    // given) at or after from; the line count when there is none.
    static size_t Find(const std::string& kind, const char* first = nullptr, size_t from = 0)
    {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].kind == kind && (first == nullptr || (!lines[i].words.empty() && lines[i].words[0] == first)))
                return i;
        return lines.size();
    }

    static int status;
    static std::filesystem::path folder;
    static std::string output;
    static std::vector<TraceLine> lines;
};

int FinaleRun::status = -1;
std::filesystem::path FinaleRun::folder;
std::string FinaleRun::output;
std::vector<TraceLine> FinaleRun::lines;

TEST_F(FinaleRun, TheArcadeGameEndsWithItsTwoFinaleFruitCutBeforeTheBonusBoard)
{
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run ended with wait status " << status << ":\n"
        << output;
    const std::string all = Joined(lines);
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

    // Between the end and the board: the finale's fruit, and nothing else.
    std::vector<std::string> cut;
    for (size_t i = over; i < board; ++i)
    {
        if (lines[i].kind != "cut")
            continue;
        ASSERT_EQ(lines[i].words.size(), 1u) << lines[i].text << " (a critical hit after the end?)";
        cut.push_back(lines[i].words[0]);
        EXPECT_GT(lines[i].frame, lines[over].frame) << "thrown after the end";
    }
    EXPECT_EQ(cut.size(), 2u) << "the finale's fruit cut after the end:\n" << all;
    for (const std::string& fruit : cut)
        EXPECT_NE(fruit, "super_pomegranate");
}

} // namespace
