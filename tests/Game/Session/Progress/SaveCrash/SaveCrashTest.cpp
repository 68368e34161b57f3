// The save document survives being killed at any moment: the save-loop
// program saves in a loop, printing each value once its save is done, and
// is killed with SIGKILL at a random moment (seeded) twenty times over. Each
// start after a kill must read a whole document holding at least the last
// value printed before the kill, and the container must never have been
// refused (a refused one is kept aside as "save2.bin.bad").
#include "Core/Math/RandomGenerator.h"
#include "support/Runs/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace std::chrono_literals;
using PelvaneTest::ChildProcess;

namespace
{

constexpr int kKills = 20;
constexpr uint64_t kSeed = 20261214;
// Generous: a busy machine may take long to start a program built with the
// sanitizers, or to commit a save.
constexpr auto kLineDeadline = 60s;

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveCrash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("kivastorel-save-crash-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Starts the loop; expects its first line to tell what it read, and
    // returns the value read (0 for no document), or -1 after a failure.
    int StartAndRead(ChildProcess& child, int round, bool firstStart)
    {
        const std::filesystem::path errors = folder / ("errors-" + std::to_string(round) + ".txt");
        if (!child.Start({SAVE_LOOP_PROGRAM, folder.string()}, errors.string()))
        {
            ADD_FAILURE() << "save-loop could not be started";
            return -1;
        }
        std::string line;
        if (!child.ReadLine(line, kLineDeadline))
        {
            ADD_FAILURE() << "start " << round << ": no first line"
                          << (child.TimedOut() ? " in time" : "") << "; its errors:\n"
                          << Contents(errors);
            return -1;
        }
        if (firstStart && line == "empty")
            return 0;
        int value = -1;
        if (std::sscanf(line.c_str(), "loaded %d", &value) != 1)
        {
            ADD_FAILURE() << "start " << round << " read: " << line << "; its errors:\n" << Contents(errors);
            return -1;
        }
        return value;
    }

    std::filesystem::path folder;
};

TEST_F(SaveCrash, EveryStartAfterAKillReadsAWholeDocumentWithTheLastPrintedValue)
{
    Pelvane::RandomGenerator random;
    random.Seed(kSeed);
    int lastPrinted = 0;
    int kills = 0;
    for (int round = 0; round <= kKills; ++round)
    {
        ChildProcess child;
        const int read = StartAndRead(child, round, round == 0);
        ASSERT_GE(read, 0);
        ASSERT_GE(read, lastPrinted) << "start " << round << " lost a save that was reported done";
        lastPrinted = read;
        if (round == kKills)
            break; // the last start only reads

        // The moment: after a random number of done saves, and then a
        // random part of a few saves' time, while the loop goes on saving.
        const uint32_t savesFirst = 1 + random.Below(6);
        const auto spell = std::chrono::microseconds(random.Below(20000));
        uint32_t seen = 0;
        std::string line;
        while (seen < savesFirst)
        {
            ASSERT_TRUE(child.ReadLine(line, kLineDeadline)) << "round " << round << ": the loop stopped saving";
            ASSERT_EQ(std::sscanf(line.c_str(), "saved %d", &lastPrinted), 1) << line;
            ++seen;
        }
        const auto killAt = ChildProcess::Clock::now() + spell;
        while (ChildProcess::Clock::now() < killAt)
        {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(killAt - ChildProcess::Clock::now());
            if (child.ReadLine(line, left))
                ASSERT_EQ(std::sscanf(line.c_str(), "saved %d", &lastPrinted), 1) << line;
            else if (!child.TimedOut())
                FAIL() << "round " << round << ": the loop ended before it was killed";
        }
        ASSERT_TRUE(child.Signal(SIGKILL));
        // What it printed before it died is in the pipe: the last of it is
        // the last save it reported done.
        while (child.ReadLine(line, kLineDeadline))
            ASSERT_EQ(std::sscanf(line.c_str(), "saved %d", &lastPrinted), 1) << line;
        ASSERT_FALSE(child.TimedOut()) << "round " << round << ": the output did not end after the kill";
        const int status = child.Wait(kLineDeadline);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": status " << status;
        ++kills;
    }
    EXPECT_EQ(kills, kKills);
    EXPECT_GT(lastPrinted, kKills) << "every round saved at least once";
    EXPECT_FALSE(std::filesystem::exists(folder / "save2.bin.bad")) << "a start refused the container";
}

} // namespace
