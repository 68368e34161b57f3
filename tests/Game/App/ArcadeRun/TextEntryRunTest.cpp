// Typing into the toy store's e-mail field through the whole program,
// headless at the fixed step at 480 x 320: the toy store opens from the
// title menu, the basket slides in, a tap on the address field shows the
// on-screen keyboard, and the touch script types "é日本", takes one
// character back and presses P, which types "p" and does not pause.
#include "ArcadeRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

namespace fs = std::filesystem;

constexpr int kStoreTap = 100;
constexpr int kBasketTap = 220;
constexpr int kFieldTap = 300;
constexpr int kTyped = 320;
constexpr int kBackspace = 324;
constexpr int kKeyP = 328;
constexpr int kFrames = 400;

constexpr const char* kField = "parvelleScreen.basketPanel.emailBack.emailField";

TEST(TextEntryRun, TheAddressFieldTakesTypedTextBackspaceAndPWithoutPausing)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("text-entry-run");
    Strokes touches("The text entry run's touches (tests/Game/App/ArcadeRun)");
    touches.Tap(kStoreTap, 446.0 / 480, 122.0 / 320)
        .Tap(kBasketTap, 420.0 / 480, 282.0 / 320)
        .Tap(kFieldTap, 240.0 / 480, 198.0 / 320)
        .Line(kTyped, "text \"\\u{E9}日本\"")
        .Line(kBackspace, "key Backspace down")
        .Line(kBackspace + 1, "key Backspace up")
        .Line(kKeyP, "key P down")
        .Line(kKeyP + 1, "key P up")
        .Write(folder / "run.touch");
    const fs::path trace = folder / "run.trace";
    const PelvaneTest::GameCommand command =
        ArcadeCommand(KIVASTOREL_DATA_DIR, trace, folder / "run-waves.trace", kFrames)
            .Add("--touch-script", (folder / "run.touch").string())
            .Inside(folder);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "run-errors", kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    const std::vector<PelvaneTest::TraceLine> lines = PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));

    std::vector<std::string> texts;
    for (const PelvaneTest::TraceLine& line : lines)
        if (line.kind == "text")
            texts.push_back(line.text.substr(line.text.find(" text ") + 1));
    const std::string prefix = std::string("text ") + kField + " ";
    EXPECT_EQ(texts, (std::vector<std::string>{prefix + "\"é日本\"", prefix + "\"é日\"", prefix + "\"é日p\""}))
        << PelvaneTest::ReadAll(trace);
    EXPECT_EQ(PelvaneTest::Find(lines, "command", {"PauseGame"}), lines.size()) << "P paused while typing";
    EXPECT_EQ(PelvaneTest::Find(lines, "command", {"ShowPauseMenu"}), lines.size());
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

} // namespace
