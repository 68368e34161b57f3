// The save document through the whole program: a seeded classic game runs
// headless into the waves with bombs and is stopped mid-game, once by its
// frame count and once by SIGTERM; the game task's exit saves it. The next
// run on the same save folder must read back the statistics, the high
// scores, the unlocked achievement (which the achievement list then leaves
// out) and the snapshot, with each fruit and bomb where it was at the save.
// A damaged save container and a container holding only the older document
// name each give one log line and a game that runs.
//
// The game runs as save-run-game, which writes what it read at start-up and
// what was live at the exit save to a dump file (see its header comment).
#include "Core/Strings/StringHash.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Files/FileSystem.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::ChildProcess;
using PelvaneTest::Joined;
using PelvaneTest::ReadAll;

namespace
{

constexpr const char* kSeed = "20261214";
// The seed's game has a bomb in flight with fruit from about frame 1600 on
// (the scripted player cuts every fruit, so the game lasts into the waves
// with bombs); the frame-count stop comes while they fly.
constexpr int kStopFrame = 1620;
// A program built with the sanitizers, on a busy machine, runs slowly: the
// deadlines are for a program that hangs, not for one that is slow.
constexpr auto kRunDeadline = 240s;

struct Placed
{
    bool bomb = false;
    int type = 0;
    double x = 0.0, y = 0.0, z = 0.0;
};

// One side of a dump: the "loaded" lines or the "live" ones.
struct Record
{
    int highScore = -1;
    std::map<int, int> modeHighScores;
    std::map<std::string, int> counters;
    std::set<std::string> unlocked;
    std::map<std::string, int> definitions;
    int fruitTypes = -1;
    int saveLoaded = -1;
    int savedMode = -1;
    // "loaded entity" lines (bomb: the type is the fruit type count) or
    // "live fruit" / "live bomb" lines.
    std::vector<Placed> placed;
};

Record ReadRecord(const std::filesystem::path& path, const std::string& side)
{
    Record record;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string prefix, kind;
        fields >> prefix >> kind;
        if (prefix != side)
            continue;
        if (kind == "highscore")
            fields >> record.highScore;
        else if (kind == "modehighscore")
        {
            int mode = 0;
            fields >> mode;
            fields >> record.modeHighScores[mode];
        }
        else if (kind == "counter")
        {
            std::string name;
            fields >> name;
            fields >> record.counters[name];
        }
        else if (kind == "unlocked")
        {
            std::string id;
            fields >> id;
            record.unlocked.insert(id);
        }
        else if (kind == "definition")
        {
            std::string id;
            fields >> id;
            fields >> record.definitions[id];
        }
        else if (kind == "fruittypes")
            fields >> record.fruitTypes;
        else if (kind == "snapshot")
            fields >> record.saveLoaded >> record.savedMode;
        else if (kind == "entity" || kind == "fruit" || kind == "bomb")
        {
            Placed p;
            p.bomb = kind == "bomb";
            if (kind != "bomb")
                fields >> p.type;
            fields >> p.x >> p.y >> p.z;
            record.placed.push_back(p);
        }
        EXPECT_FALSE(fields.fail()) << path << ": " << line;
    }
    return record;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

class SaveRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        ::setenv("KIVASTOREL_RANDOM_SEED", kSeed, 1);
        folder = PelvaneTest::FreshRunFolder(std::string("save-run-") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "save");
    }
    void TearDown() override
    {
        ::unsetenv("KIVASTOREL_RANDOM_SEED");
        PelvaneTest::RemoveUnlessFailed(folder, HasFailure(), "the runs' dumps and logs");
    }

    std::vector<std::string> GameArgs(const std::string& run, std::vector<std::string> extra) const
    {
        std::vector<std::string> args{SAVE_RUN_PROGRAM, "--dump", (folder / (run + ".dump")).string(),
                                      "--headless", "--fixed-step", "--data", KIVASTOREL_DATA_DIR,
                                      "--save", (folder / "save").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    std::filesystem::path LogOf(const std::string& run) const { return folder / (run + ".log"); }

    // Runs the game to its end; its wait status (-1: it did not end).
    int Run(const std::string& run, const std::vector<std::string>& extra)
    {
        ChildProcess game;
        if (!game.Start(GameArgs(run, extra), LogOf(run).string()))
            return -1;
        std::string line;
        while (game.ReadLine(line, kRunDeadline))
            continue;
        return game.Wait(kRunDeadline);
    }

    void ExpectCleanEnd(int status, const std::string& run)
    {
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << run << " ended with wait status " << status << "; its log:\n"
            << ReadAll(LogOf(run));
    }

    // The second run's start-up read what the first run's exit saved.
    void ExpectReadBack(const Record& live, const Record& loaded)
    {
        EXPECT_EQ(loaded.highScore, 4321);
        EXPECT_EQ(loaded.highScore, live.highScore);
        EXPECT_EQ(loaded.modeHighScores, live.modeHighScores);
        EXPECT_EQ(loaded.modeHighScores.at(4), 55);
        // Counters of 0 or below are not kept; the save adds the session's
        // e-mail sign-up choice (1 or 2) to the record it writes.
        std::map<std::string, int> kept;
        for (const auto& [name, value] : live.counters)
            if (value > 0)
                kept[name] = value;
        EXPECT_GE(kept.size(), 3u) << "the game counted too little to show";
        // The start-up counts the new session and writes the sound switches
        // (0 here) before the record is read.
        std::map<std::string, int> read;
        for (const auto& [name, value] : loaded.counters)
            if (value > 0)
                read[name] = value;
        EXPECT_EQ(read.erase("signUpForEmail"), 1u);
        ASSERT_EQ(read.count("sessions"), 1u);
        EXPECT_EQ(read["sessions"], kept["sessions"] + 1);
        read.erase("sessions");
        kept.erase("sessions");
        EXPECT_EQ(read, kept);

        EXPECT_EQ(loaded.unlocked, std::set<std::string>{"1001"});
        EXPECT_EQ(loaded.definitions.at("1001"), 0) << "the unlocked achievement was loaded again";
        EXPECT_EQ(loaded.definitions.at("1002"), 1) << "the achievement list was not read";

        // The snapshot of the classic game, each fruit and bomb where it was.
        EXPECT_EQ(loaded.saveLoaded, 1);
        EXPECT_EQ(loaded.savedMode, 0);
        ASSERT_GT(loaded.fruitTypes, 0);
        int bombs = 0;
        for (const Placed& p : live.placed)
            bombs += p.bomb ? 1 : 0;
        ASSERT_GE(bombs, 1) << "no bomb in flight at the save: the seed's game has changed";
        ASSERT_GT(live.placed.size(), size_t(bombs)) << "no fruit in flight at the save";
        ASSERT_EQ(loaded.placed.size(), live.placed.size());
        std::vector<bool> matched(live.placed.size(), false);
        for (const Placed& e : loaded.placed)
        {
            const bool bomb = e.type == loaded.fruitTypes;
            bool found = false;
            for (size_t i = 0; i < live.placed.size() && !found; ++i)
            {
                const Placed& p = live.placed[i];
                if (matched[i] || p.bomb != bomb || (!bomb && p.type != e.type))
                    continue;
                // The document keeps six decimals.
                if (std::fabs(p.x - e.x) < 1e-4 && std::fabs(p.y - e.y) < 1e-4 && std::fabs(p.z - e.z) < 1e-4)
                    matched[i] = found = true;
            }
            EXPECT_TRUE(found) << (bomb ? "bomb" : "fruit of type " + std::to_string(e.type)) << " at (" << e.x
                               << ", " << e.y << ", " << e.z << ") was not there at the save";
        }
    }

    // Writes a save container holding one entry of the given bytes.
    void WriteContainer(const char* entry, const std::string& bytes)
    {
        Pelvane::ContainerFileSystem container;
        container.OpenImage((folder / "save").c_str(), "save2.bin", 102400);
        std::unique_ptr<Pelvane::IFileStream> stream(container.Open(entry, 3));
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size())));
        ASSERT_TRUE(stream->Close());
    }

    std::filesystem::path folder;
};

TEST_F(SaveRun, AGameStoppedByItsFrameCountIsReadBackByTheNextRun)
{
    ExpectCleanEnd(Run("first", {"--play", "--mark", "--frames", std::to_string(kStopFrame)}), "first");
    ExpectCleanEnd(Run("second", {"--frames", "3"}), "second");
    const Record first = ReadRecord(folder / "first.dump", "loaded");
    EXPECT_EQ(first.definitions.at("1001"), 1) << "a fresh record loads the whole list";
    ExpectReadBack(ReadRecord(folder / "first.dump", "live"), ReadRecord(folder / "second.dump", "loaded"));
}

TEST_F(SaveRun, AGameEndedBySigtermIsReadBackByTheNextRun)
{
    {
        ChildProcess game;
        ASSERT_TRUE(game.Start(GameArgs("first", {"--play", "--mark"}), LogOf("first").string()));
        // The start-up's PROFILE lines come first.
        std::string line;
        bool read = false;
        while ((read = game.ReadLine(line, kRunDeadline)) && line.rfind("PROFILE: ", 0) == 0)
            continue;
        ASSERT_TRUE(read) << "the game never had a bomb in flight with fruit; its log:\n" << ReadAll(LogOf("first"));
        EXPECT_EQ(line.rfind("in flight", 0), 0u) << line;
        ASSERT_TRUE(game.Signal(SIGTERM));
        while (game.ReadLine(line, kRunDeadline))
            continue;
        ExpectCleanEnd(game.Wait(kRunDeadline), "first");
    }
    ExpectCleanEnd(Run("second", {"--frames", "3"}), "second");
    ExpectReadBack(ReadRecord(folder / "first.dump", "live"), ReadRecord(folder / "second.dump", "loaded"));
}

TEST_F(SaveRun, ADamagedContainerOrALoneOlderDocumentGivesOneLogLineAndAGameThatRuns)
{
    const std::string damaged(5000, '\x5a');
    std::ofstream((folder / "save" / "save2.bin"), std::ios::binary) << damaged;
    ExpectCleanEnd(Run("damaged", {"--frames", "30"}), "damaged");
    const std::string damagedLog = ReadAll(LogOf("damaged"));
    const std::vector<std::string> errors = LinesWith(damagedLog, "[pelvane error]");
    EXPECT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_EQ(LinesWith(damagedLog, "save2.bin").size(), 1u) << damagedLog;
    EXPECT_EQ(ReadAll(folder / "save" / "save2.bin.bad"), damaged) << "the damaged container was not kept aside";
    EXPECT_EQ(ReadRecord(folder / "damaged.dump", "loaded").highScore, 0);

    // Only the older name: it is read, with one line to say so (classic
    // takes the overall high score, which is all it holds).
    std::filesystem::remove_all(folder / "save");
    std::filesystem::create_directories(folder / "save");
    WriteContainer("DuvozeSave.gfz",
                   "<save_file version=\"1.8.8\" highscore=\"777\">\n"
                   "    <total u=\"true\" type=\"games\" score=\"12\" />\n"
                   "</save_file>\n");
    ExpectCleanEnd(Run("older", {"--frames", "30"}), "older");
    const std::string olderLog = ReadAll(LogOf("older"));
    EXPECT_EQ(LinesWith(olderLog, "[pelvane error]").size(), 0u) << olderLog;
    EXPECT_EQ(LinesWith(olderLog, "DuvozeSave.gfz").size(), 1u) << olderLog;
    const Record older = ReadRecord(folder / "older.dump", "loaded");
    EXPECT_EQ(older.highScore, 777);
    EXPECT_EQ(older.modeHighScores.at(0), 777);
    EXPECT_EQ(older.counters.at("games"), 12);
}

} // namespace
