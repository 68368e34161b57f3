// A headless run at the fixed step waits for no clock: its frames follow one
// another as fast as they are made. Its memory must stay what a frame needs,
// however far the frames outrun real time: the GL driver's rasteriser
// threads once fell behind such a run, and what the frames they had not
// drawn yet held piled up (a title menu left alone grew by about 100 MB a
// thousand frames, past 1 GB at 12,000).
//
// The program's largest resident size comes from the kernel's account of
// the children this test process has waited for: the game is its only one.
// The run is long enough for that growth to pass the ceiling halfway
// through in the sanitized build (520-640 MB at its end), and short enough to
// cost that build under a minute.
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;
using PelvaneTest::ChildProcess;
using PelvaneTest::FreshRunFolder;
using PelvaneTest::GameCommand;
using PelvaneTest::Joined;
using PelvaneTest::ReadAll;
using PelvaneTest::RemoveUnlessFailed;

namespace
{

constexpr auto kDeadline = 300s;
constexpr int kFrames = 2400;
// The sanitizers' shadow and quarantine count in the resident size: a
// release build stays near 150 MB over 12,000 frames, the sanitized one at
// 310-380 MB over these.
constexpr long kCeilingKilobytes = 450 * 1024;

TEST(UnpacedMemoryRun, TheTitleMenuLeftAloneStaysUnderItsCeiling)
{
    const std::filesystem::path folder = FreshRunFolder("unpaced-memory");
    const GameCommand command = GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames).Inside(folder);
    ChildProcess program;
    ASSERT_TRUE(program.Start(command.Line(), (folder / "errors.txt").string()));
    std::vector<std::string> output;
    for (std::string line; program.ReadLine(line, kDeadline);)
        output.push_back(line);
    const int status = program.Wait(kDeadline);
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << Joined(output) << ReadAll(folder / "errors.txt");

    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    const long peak = children.ru_maxrss;
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kCeilingKilobytes) << "peak resident size " << peak / 1024 << " MB over " << kFrames
                                       << " unpaced frames";
    RemoveUnlessFailed(folder, HasFailure());
}

} // namespace
