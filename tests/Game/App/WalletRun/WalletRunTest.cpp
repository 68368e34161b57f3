// The starfruit a game earns, carried from run to run by the wallet's
// document: `kivastorel --headless --fixed-step --save DIR --touch-script
// tests/fixtures/app/menu-run.touch` on the build's data with the menu run's
// wave list and the coin weights of tests/fixtures/social/wallet-run-data
// (5 starfruit a point of score) laid over it. The script plays one classic
// game to its results; its end pays the coins into the wallet, which is
// written before the game's save, and the trace then says
// "wallet 1 +DELTA TOTAL".
//
// Checked on one save folder: the first run's line gives the coins of its
// score from nothing, the second's adds its coins to the first's total; a
// run killed (SIGKILL) right after its line left that total on disk, and the
// run after it goes on from there. On another folder, a damaged document:
// one log line, the bytes kept as "wallet.json.bad", the game counting from 0.
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/SaveContainer.h"

#include "Services/Store/WalletDocument.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::ReadFromSave;
using PelvaneTest::TraceLine;
using PelvaneTest::WriteToSave;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
const std::string kTouchScript = kFixtures + "/app/menu-run.touch";
constexpr const char* kSeed = "20261215";
// The classic game is over at frame 777 of the script; its results show
// until 1020.
constexpr int kFrames = 1000;
constexpr auto kDeadline = 280s;
// The coin weights pay this much a point.
constexpr int kCoinsAPoint = 5;

// One "wallet CURRENCY DELTA TOTAL" line.
struct WalletLine
{
    int frame = -1;
    std::string currency;
    int delta = 0;
    int total = 0;
};

std::vector<WalletLine> WalletLines(const std::vector<TraceLine>& trace)
{
    std::vector<WalletLine> found;
    for (const TraceLine& line : trace)
    {
        if (line.kind != "wallet" || line.words.size() != 3)
            continue;
        found.push_back({line.frame, line.words[0], std::atoi(line.words[1].c_str()), std::atoi(line.words[2].c_str())});
    }
    return found;
}

// The lines of the starfruit currency "1".
std::vector<WalletLine> Starfruit(const std::vector<TraceLine>& trace)
{
    std::vector<WalletLine> found;
    for (const WalletLine& line : WalletLines(trace))
        if (line.currency == "1")
            found.push_back(line);
    return found;
}

// The starfruit the save's wallet document holds; nullopt when there is
// no readable document.
std::optional<int> SavedStarfruit(const std::filesystem::path& save)
{
    const std::optional<std::string> text = ReadFromSave(save, "wallet.json");
    if (!text)
        return std::nullopt;
    Pelvane::WalletDocument document;
    std::string why;
    if (!Pelvane::ReadWalletDocument(reinterpret_cast<const uint8_t*>(text->data()), text->size(), document, why))
        return std::nullopt;
    for (const auto& [id, amount] : document.currencies)
        if (id == "1")
            return amount;
    return 0;
}

class WalletRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = PelvaneTest::FreshRunFolder("wallet-run");
        // The menu run's wave list, then the coin weights over that.
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/app/menu-run-data", root / "menu-data");
        OverlayDataFolder(root / "menu-data", kFixtures + "/social/wallet-run-data", root / "data");
    }

    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(root, ::testing::UnitTest::GetInstance()->Failed());
    }

    // The command of a run in folder (its save in folder/save), tracing to
    // trace; frames none: until it is stopped.
    static PelvaneTest::GameCommand Command(const std::filesystem::path& folder, const std::filesystem::path& trace,
                                            std::optional<int> frames)
    {
        return PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
            .Add("--touch-script", kTouchScript)
            .Add("--data", (root / "data").string())
            .Inside(folder)
            .Traced(trace, kSeed);
    }

    // A whole run of the script in folder; its trace.
    static std::vector<TraceLine> Play(const std::filesystem::path& folder, const std::string& name,
                                       PelvaneTest::GameRun* ran = nullptr)
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        PelvaneTest::GameRun run =
            PelvaneTest::RunGame(Command(folder, trace, kFrames), folder / (name + "-errors"), kDeadline);
        EXPECT_TRUE(run.RanToTheEnd()) << name << " ended with wait status " << run.status << ":\n"
                                       << PelvaneTest::Joined(run.output);
        if (ran != nullptr)
            *ran = run;
        return PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));
    }

    // The coins the trace's classic game earned by its score.
    static int EarnedCoins(const std::vector<TraceLine>& trace)
    {
        const size_t over = PelvaneTest::Find(trace, "gameover");
        if (over == trace.size() || trace[over].words.size() < 2)
        {
            ADD_FAILURE() << "the classic game never ended";
            return -1;
        }
        return kCoinsAPoint * std::atoi(trace[over].words[1].c_str());
    }

    static inline std::filesystem::path root;
};

TEST_F(WalletRun, EachRunAddsItsCoinsAndAKilledRunKeepsWhatItCommitted)
{
    const std::filesystem::path folder = root / "runs";
    std::filesystem::create_directories(folder);

    const std::vector<TraceLine> first = Play(folder, "first");
    const int n1 = EarnedCoins(first);
    ASSERT_GT(n1, 0) << "the script's game scores";
    ASSERT_EQ(Starfruit(first).size(), 1u);
    EXPECT_EQ(Starfruit(first)[0].delta, n1);
    EXPECT_EQ(Starfruit(first)[0].total, n1) << "the first run starts from nothing";
    EXPECT_GE(Starfruit(first)[0].frame, first[PelvaneTest::Find(first, "gameover")].frame);
    EXPECT_EQ(SavedStarfruit(folder / "save"), n1);

    const std::vector<TraceLine> second = Play(folder, "second");
    const int n2 = EarnedCoins(second);
    ASSERT_EQ(Starfruit(second).size(), 1u);
    EXPECT_EQ(Starfruit(second)[0].delta, n2);
    EXPECT_EQ(Starfruit(second)[0].total, n1 + n2);
    EXPECT_EQ(WalletLines(second).size(), 1u) << "the items owned from the start were granted once, in run 1";

    // A run that never ends by itself, killed as soon as its line is out.
    const std::filesystem::path killedTrace = folder / "killed.trace";
    PelvaneTest::ChildProcess program;
    ASSERT_TRUE(program.Start(Command(folder, killedTrace, std::nullopt).LineTo(folder / "killed.log"),
                              (folder / "killed-errors").string()));
    std::optional<WalletLine> committed;
    for (const auto until = std::chrono::steady_clock::now() + kDeadline;
         !committed && std::chrono::steady_clock::now() < until;)
    {
        const std::vector<WalletLine> lines =
            Starfruit(PelvaneTest::ParseAll(PelvaneTest::ReadLines(killedTrace.string())));
        if (!lines.empty())
            committed = lines[0];
        else
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(program.Signal(SIGKILL));
    const int status = program.Wait(kDeadline);
    ASSERT_TRUE(committed) << "no wallet line before the deadline:\n" << PelvaneTest::ReadAll(folder / "killed.log");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "wait status " << status;
    EXPECT_EQ(committed->total, n1 + n2 + committed->delta);
    EXPECT_EQ(SavedStarfruit(folder / "save"), committed->total) << "the line came after the commit";

    const std::vector<TraceLine> after = Play(folder, "after");
    ASSERT_EQ(Starfruit(after).size(), 1u);
    EXPECT_EQ(Starfruit(after)[0].total, committed->total + EarnedCoins(after))
        << "the run after the kill starts with the killed run's total";
}

TEST_F(WalletRun, ADamagedDocumentIsKeptAsideWithOneLogLineAndTheGameCountsFromZero)
{
    const std::filesystem::path folder = root / "damaged";
    const std::string damaged = R"({"version": 1, "currencies": [{"id": "1", "amount": 9)";
    ASSERT_TRUE(WriteToSave(folder / "save", "wallet.json", damaged));

    PelvaneTest::GameRun run;
    const std::vector<TraceLine> trace = Play(folder, "run", &run);
    std::vector<std::string> told;
    for (const std::string& line : run.output)
        if (line.find("wallet.json") != std::string::npos)
            told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << PelvaneTest::Joined(told);
    EXPECT_NE(told[0].find("damaged"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("wallet.json.bad"), std::string::npos) << told[0];
    EXPECT_EQ(ReadFromSave(folder / "save", "wallet.json.bad"), damaged);

    const int earned = EarnedCoins(trace);
    ASSERT_EQ(Starfruit(trace).size(), 1u);
    EXPECT_EQ(Starfruit(trace)[0].delta, earned);
    EXPECT_EQ(Starfruit(trace)[0].total, earned) << "the damaged document's 9 were not taken";
    EXPECT_EQ(SavedStarfruit(folder / "save"), earned) << "a sound document replaced the damaged one";
}

} // namespace
