// The wave simulation on the build's data folder: two runs in one process
// give the same trace, misses are counted while the game runs on, and a
// folder without the lists is refused with the missing file named.
#include "Game/Waves/WaveSimulation.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// Sixty steps a second for sixty seconds, 3600 steps.
constexpr int64_t kMinute = 60 * 60;

// The results are copied in here because the simulation is gone by the time the tests look. The
// defaults describe a failed run, so an early return cannot pass for a good one.
struct TraceRun
{
    std::string text;
    int64_t misses = 0;
    bool gameOver = true;
    bool started = false;
};

TraceRun RunMode(int32_t mode, uint64_t seed, int64_t steps)
{
    TraceRun run;
    char* buffer = nullptr;
    size_t size = 0;
    // The stream allocates the buffer itself; buffer and size can be relied on only after a flush
    // or close, and the caller has to free the buffer.
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr)
        return run;
    {
        // The inner scope destroys the simulation while out is still open, and before the caller
        // checks that nothing was left behind.
        WaveSimulation simulation;
        std::string error;
        run.started = simulation.Start(mode, seed, KIVASTOREL_DATA_DIR, out, error);
        EXPECT_TRUE(run.started) << error;
        simulation.Run(steps);
        run.misses = simulation.GetMisses();
        // The flag is global, so it is read while the simulation still stands.
        run.gameOver = game_work.gameOver != 0;
    }
    std::fclose(out);
    run.text.assign(buffer, size);
    std::free(buffer);
    return run;
}

int CountLines(const std::string& text, const char* prefix)
{
    int count = 0;
    size_t at = 0;
    // Searching for newline plus prefix skips hits in the middle of a line, and the newline put
    // before the text lets its first line match as well. The lines wave 1, throw 2, wave 3 give 2
    // for the prefix wave.
    const std::string wanted = std::string("\n") + prefix;
    const std::string all = "\n" + text;
    while ((at = all.find(wanted, at)) != std::string::npos)
    {
        ++count;
        // Without this step find would return the same match for ever.
        ++at;
    }
    return count;
}

TEST(WaveSimulation, TwoRunsInOneProcessGiveTheSameTraceAndLeaveNothingBehind)
{
    const size_t mountedBefore = Pelvane::FileSystemRegistry::GetInstance().GetMounted().size();
    const TraceRun first = RunMode(0, 7, kMinute);
    ASSERT_TRUE(first.started);
    EXPECT_FALSE(ObjectManager::GetInstance().IsSetUp()) << "the objects outlive the run";
    EXPECT_EQ(Pelvane::FileSystemRegistry::GetInstance().GetMounted().size(), mountedBefore);
    const TraceRun second = RunMode(0, 7, kMinute);

    // Guards the comparison below: two empty traces would be equal too.
    EXPECT_GT(CountLines(first.text, "wave "), 3) << first.text;
    EXPECT_GT(CountLines(first.text, "throw "), 3) << first.text;
    EXPECT_EQ(first.text, second.text);

    // Nothing is sliced in a minute of classic play: fruit fall out and
    // count, yet the game goes on.
    EXPECT_GT(first.misses, 3);
    EXPECT_EQ(first.misses, second.misses);
    EXPECT_FALSE(first.gameOver) << "the misses ended the game";
}

TEST(WaveSimulation, AnotherSeedGivesAnotherTrace)
{
    const TraceRun a = RunMode(0, 7, kMinute / 2);
    const TraceRun b = RunMode(0, 8, kMinute / 2);
    ASSERT_TRUE(a.started && b.started);
    EXPECT_NE(a.text, b.text);
}

class WaveSimulationFolder : public TempFolderTest
{
};

TEST_F(WaveSimulationFolder, AFolderWithoutTheListsIsRefusedNamingWhatIsMissing)
{
    struct Case
    {
        const char* file; // written into the folder beforehand, or null
        int32_t mode;
        const char* missing;
    };
    // The rows build on each other in one folder: the first needs it empty, the others get a fruit
    // list and so fail at the wave list, whose name depends on the mode.
    const Case cases[] = {
        {nullptr, 0, "Config/fruitlist.xml"},
        {"Config/fruitlist.xml", 0, "WaveManager/originalwavelist.xml"},
        {"Config/fruitlist.xml", 3, "WaveManager/zenwavelist.xml"},
    };
    for (const Case& c : cases)
    {
        if (c.file != nullptr)
            WriteText(c.file, "<fruitInfoFile><FruitInfo name=\"apple\" score=\"1\" chance=\"10\"/></fruitInfoFile>\n");
        WaveSimulation simulation;
        std::string error;
        EXPECT_FALSE(simulation.Start(c.mode, 1, folder.c_str(), nullptr, error));
        EXPECT_NE(error.find(c.missing), std::string::npos) << error;
        EXPECT_FALSE(simulation.IsRunning());
    }

    // A mode out of range, and a fruit list that is not one.
    WaveSimulation simulation;
    std::string error;
    EXPECT_FALSE(simulation.Start(8, 1, folder.c_str(), nullptr, error));
    EXPECT_NE(error.find("mode 8"), std::string::npos) << error;
    WriteText("Config/fruitlist.xml", "<fruitInfoFile><FruitInfo");
    // With both files present the start gets past the missing-file checks and fails on the broken
    // fruit list instead.
    WriteText("WaveManager/originalwavelist.xml", "<waveManagerFile/>\n");
    // A start refused this late must still undo whatever it has mounted or set up.
    const size_t mountedBefore = Pelvane::FileSystemRegistry::GetInstance().GetMounted().size();
    EXPECT_FALSE(simulation.Start(0, 1, folder.c_str(), nullptr, error));
    EXPECT_NE(error.find("could not be read"), std::string::npos) << error;
    EXPECT_EQ(Pelvane::FileSystemRegistry::GetInstance().GetMounted().size(), mountedBefore);
    EXPECT_FALSE(ObjectManager::GetInstance().IsSetUp());
}

} // namespace
