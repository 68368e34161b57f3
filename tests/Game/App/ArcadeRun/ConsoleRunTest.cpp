// The debug console through the whole program, headless at the fixed step
// at 480 x 320: with "console = 1" in the data's debug settings, F1 over a
// classic game opens the console with its input focused and the keyboard
// shown, so typed "ls" and Return list the root's screens; a tap on the
// input types again ("é日本", Backspace, P types "p" and does not pause);
// Escape ends the typing, F1 closes the console and the game's cuts go on.
// With the shipped settings F1 does nothing.
#include "ArcadeRunSupport.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ArcadeRun;

namespace
{

namespace fs = std::filesystem;

// Frames of the script's steps, in rising order. A key takes two frames (down, then up on the
// next) and the tap three, 190 to 192, so a step that is moved or added must fit before the next
// one starts.
constexpr int kClassicSwipe = 70;
constexpr int kOpen = 160;
constexpr int kTypedLs = 170;
constexpr int kReturn = 174;
constexpr int kInputTap = 190;
constexpr int kTyped = 200;
constexpr int kBackspace = 204;
constexpr int kKeyP = 208;
constexpr int kEscape = 214;
constexpr int kClose = 218;
constexpr int kCutsFrom = 230;
constexpr int kFrames = 420;

// The input's full component path, as the trace writes it between the word "text" and the quoted
// content.
constexpr const char* kInput = "uidebugger.uidebuggerComponent.console.consoleInput";

void WriteScript(const fs::path& path)
{
    Strokes touches("The console run's touches (tests/Game/App/ArcadeRun)");
    // Left and right are both 0.5 and dx is 0, so the finger stays in the middle column and only
    // its height changes: 0.45 at frame 70, 0.5 at 71, back to 0.45 at 76, lifting at 80. The last
    // sweep does move across, turning at 0.05 and 0.95, and lifts at frame 410, ten before the run
    // ends.
    touches.Sweep(kClassicSwipe, kClassicSwipe + 10, 0.5, 0.5, 0.0, {0.45, 0.5, 0.55, 0.6, 0.65, 0.7})
        .Line(kOpen, "key F1 down")
        .Line(kOpen + 1, "key F1 up")
        .Line(kTypedLs, "text \"ls\"")
        .Line(kReturn, "key Return down")
        .Line(kReturn + 1, "key Return up")
        .Tap(kInputTap, 0.1, 0.97)
        .Line(kTyped, "text \"\\u{E9}日本\"")
        .Line(kBackspace, "key Backspace down")
        .Line(kBackspace + 1, "key Backspace up")
        .Line(kKeyP, "key P down")
        .Line(kKeyP + 1, "key P up")
        .Line(kEscape, "key Escape down")
        .Line(kEscape + 1, "key Escape up")
        .Line(kClose, "key F1 down")
        .Line(kClose + 1, "key F1 up")
        .Sweep(kCutsFrom, kFrames - 10, 0.05, 0.95, 0.03, {0.03, 0.5, 0.97, 0.5})
        .Write(path);
}

// The name prefixes the touch script, both traces and the error log. A run that fails is reported
// with EXPECT, since ASSERT cannot be used in a function that returns a value; the trace is still
// parsed, so the caller's checks show how far the run got.
std::vector<PelvaneTest::TraceLine> RunConsoleScript(const fs::path& folder, const fs::path& data, const char* name)
{
    WriteScript(folder / (std::string(name) + ".touch"));
    const fs::path trace = folder / (std::string(name) + ".trace");
    const PelvaneTest::GameCommand command =
        ArcadeCommand(data, trace, folder / (std::string(name) + "-waves.trace"), kFrames)
            .Add("--touch-script", (folder / (std::string(name) + ".touch")).string())
            .Inside(folder);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / (std::string(name) + "-errors"), kDeadline);
    EXPECT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    return PelvaneTest::ParseAll(PelvaneTest::ReadLines(trace.string()));
}

// The words after the frame of every line of the kind, in order.
std::vector<std::string> Texts(const std::vector<PelvaneTest::TraceLine>& lines, const std::string& kind)
{
    std::vector<std::string> texts;
    // The search includes the spaces around the kind, and the + 1 skips the first: "174 console x"
    // gives "console x". The expected strings in the tests therefore begin with the kind.
    for (const PelvaneTest::TraceLine& line : lines)
        if (line.kind == kind)
            texts.push_back(line.text.substr(line.text.find(' ' + kind + ' ') + 1));
    return texts;
}

// Strictly after: a cut at the given frame itself does not count.
int CutsAfter(const std::vector<PelvaneTest::TraceLine>& lines, int frame)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [frame](const PelvaneTest::TraceLine& line) {
        return line.kind == "cut" && line.frame > frame;
    }));
}

TEST(ConsoleRun, F1OpensTheConsoleOverAClassicGameWhereItListsTypesAndClosesAgain)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("console-run");
    fs::create_directories(folder / "over" / "Config");
    // The stream is a temporary that closes at the end of this statement, so the settings are on
    // disk before the overlay is made from them.
    std::ofstream(folder / "over" / "Config" / "debugSettings.cfg") << "console = 1\n";
    OverlayDataFolder(KIVASTOREL_DATA_DIR, folder / "over", folder / "data");
    const std::vector<PelvaneTest::TraceLine> lines = RunConsoleScript(folder, folder / "data", "console");
    const std::string all = PelvaneTest::ReadAll(folder / "console.trace");

    // Find gives lines.size() when nothing matches, so "less than" means found and "equal" means
    // absent.
    ASSERT_LT(PelvaneTest::Find(lines, "start", {"CLASSIC"}), lines.size()) << all;
    ASSERT_LT(PelvaneTest::Find(lines, "show", {"uidebugger"}), lines.size()) << all;
    // The console's lines: the echo, then the root's screens, the HUD and
    // the console's own among them.
    const std::vector<std::string> console = Texts(lines, "console");
    // Guards the fixed indexes 0 to 3 below and leaves at least one more line for the closing
    // summary.
    ASSERT_GE(console.size(), 5u) << all;
    EXPECT_EQ(console[0], "console \"user>ls\"");
    EXPECT_EQ(console[1], "console \"Current path: .\"");
    EXPECT_EQ(console[2], "console \"  <root          >   .\"");
    EXPECT_EQ(console[3], "console \"  <parent        >  ..\"");
    auto listed = [&console](const std::string& screen) {
        return std::find(console.begin(), console.end(), "console \"  <ComponentScree>  " + screen + "\"") !=
               console.end();
    };
    EXPECT_TRUE(listed("uidebugger")) << all;
    EXPECT_TRUE(listed("ingameHudClassicScreen")) << all;
    // Only the start is compared, so the number of child nodes may change without breaking the
    // test.
    EXPECT_EQ(console.back().rfind("console \"Current path: ., child node count: ", 0), 0u) << all;

    const std::string prefix = std::string("text ") + kInput + " ";
    const std::vector<std::string> texts = Texts(lines, "text");
    // Backspace must remove a whole character, not one byte: 本 takes three bytes in UTF-8, and é日
    // has to remain.
    EXPECT_NE(std::find(texts.begin(), texts.end(), prefix + "\"é日本\""), texts.end()) << all;
    EXPECT_NE(std::find(texts.begin(), texts.end(), prefix + "\"é日\""), texts.end()) << all;
    ASSERT_FALSE(texts.empty()) << all;
    // The last text line must come from the P key, so neither Escape nor the closing F1 may log
    // another change of the input.
    EXPECT_EQ(texts.back(), prefix + "\"é日p\"") << all;
    EXPECT_EQ(PelvaneTest::Find(lines, "command", {"PauseGame"}), lines.size()) << "P paused while typing";

    EXPECT_LT(PelvaneTest::Find(lines, "remove", {"uidebugger"}), lines.size()) << all;
    // Counting from the closing F1 leaves out cuts made earlier, such as any from the title swipe;
    // the sweep from frame 230 has to supply these.
    EXPECT_GT(CutsAfter(lines, kClose), 0) << all;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

TEST(ConsoleRun, WithTheShippedSettingsF1DoesNothing)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("console-off-run");
    const std::vector<PelvaneTest::TraceLine> lines = RunConsoleScript(folder, KIVASTOREL_DATA_DIR, "shipped");
    const std::string all = PelvaneTest::ReadAll(folder / "shipped.trace");
    // Without a started game the two checks for absence below would pass for the wrong reason, so
    // this one ends the test.
    ASSERT_LT(PelvaneTest::Find(lines, "start", {"CLASSIC"}), lines.size()) << all;
    EXPECT_EQ(PelvaneTest::Find(lines, "show", {"uidebugger"}), lines.size()) << all;
    EXPECT_TRUE(Texts(lines, "console").empty()) << all;
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

} // namespace
