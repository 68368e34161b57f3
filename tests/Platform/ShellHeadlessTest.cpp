/*
 * Runs the shell inside the test process with a small test game, headless and mostly at a fixed
 * step, and checks the order of calls, the pictures drawn, the touches delivered and the exit
 * status. A test sets the game's knobs, starts a run through the fixture, then reads what the game
 * wrote to its trace or what the shell left on disk. Trace, knobs and touch device are
 * process-wide, so they are reset around the tests. The event hub shuts down once per process, so
 * the expected trace depends on whether an earlier test has already run a game. The command line
 * tests at the end need no fixture.
 */
#include "Core/ApplicationEvents.h"
#include "Core/FrameClock.h"
#include "Core/Log.h"
#include "Platform/ApplicationShellSDL.h"
#include "Picture/PngFile.h"
#include "ShellTestGame/TestGame.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// Gives each test a folder of its own and a Run that starts the shell with its save folder inside
// it. The folder stays for the whole test, so a second Run finds what the first one saved.
class ShellHeadless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("shell-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Cleared once per test and not per Run, so several runs in one test add to the same
        // trace.
        ShellTest::Trace().clear();
        // A process ends once: the hub raises TerminateEvent for the first
        // shell of a test program only.
        terminateRaised = !ApplicationEvents::GetInstance().HasShutDown();
        ShellTest::TestKnobs() = ShellTest::Knobs();
    }
    void TearDown() override
    {
        ShellTest::TestKnobs() = ShellTest::Knobs();
        std::filesystem::remove_all(folder);
    }

    // device: where the view's touches go for the run (none when null).
    int Run(std::vector<std::string> extra, TouchDevice* device = nullptr,
            const ShellServices& services = ShellServices())
    {
        // The list of strings is complete before argv takes pointers into it; adding to it later
        // could move the strings and leave those pointers dangling.
        std::vector<std::string> args = {"kivastorel", "--headless", "--fixed-step", "--save", (folder / "save").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // Installed before the shell starts, so touches from the first frame on reach it.
        TouchDevice::SetInstance(device);
        const int status =
            RunApplicationShell(static_cast<int>(argv.size()), argv.data(), &ShellTest::TestGame::Create, services);
        // The device is usually a local of the test, so the global pointer to it is dropped as
        // soon as the run is over.
        TouchDevice::SetInstance(nullptr);
        return status;
    }

    std::filesystem::path folder;
    // Taken in SetUp, before the test's own run changes the answer. It is true when no shell in
    // this process has shut down yet, and the trace then holds a "Terminate" line.
    bool terminateRaised = true;
};

// The six trace lines of a frame that both updates and renders. The step is passed as the text the
// game writes, with six decimals, and the lines for PreRender and PostRender carry none.
std::vector<std::string> Frame(const char* step)
{
    const std::string s = step;
    return {"PreUpdate " + s, "Update " + s, "PostUpdate " + s, "PreRender", "Render " + s, "PostRender"};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The first frame has no frame before it to measure from, so its step is zero; the others get the
// fixed 1/60 s, written 0.016667. "Terminate" belongs between the last frame and "Shutdown", and
// "deleted" comes last, after which Peek finds no game.
TEST_F(ShellHeadless, RunsTheGameThroughStartFramesAndShutdownInOrder)
{
    ASSERT_EQ(Run({"--frames", "3"}), 0);

    std::vector<std::string> expected = {"SystemInit", "GameInit"};
    Append(expected, Frame("0.000000"));
    Append(expected, Frame("0.016667"));
    Append(expected, Frame("0.016667"));
    if (terminateRaised)
        expected.push_back("Terminate");
    Append(expected, {"Shutdown", "deleted"});
    EXPECT_EQ(ShellTest::Trace(), expected);
    EXPECT_EQ(PelvaneGame::Peek(), nullptr);
    EXPECT_TRUE(ApplicationEvents::GetInstance().HasShutDown());
}

// The clock is stopped at the end of the first update. That frame still renders, and the other two
// show only their render lines, with the step still at 0.016667. Three frames thus give one full
// set of lines and two short ones.
TEST_F(ShellHeadless, AStoppedFrameClockKeepsRenderingWithoutUpdates)
{
    struct Stopper
    {
        int posts = 0;
        void OnPostUpdate(float)
        {
            if (++posts == 1)
                FrameClock::Stop();
        }
    } stopper;
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PostUpdateEvent.Register({&stopper, &Stopper::OnPostUpdate});
    const int status = Run({"--frames", "3"});
    // Comes before the ASSERT on the status, which leaves the function when it fails: the hub
    // outlives the test and would keep a pointer to a local that is gone.
    hub.PostUpdateEvent.UnRegister({&stopper, &Stopper::OnPostUpdate});
    ASSERT_EQ(status, 0);

    std::vector<std::string> expected = {"SystemInit", "GameInit"};
    Append(expected, Frame("0.000000"));
    Append(expected, {"PreRender", "Render 0.016667", "PostRender", "PreRender", "Render 0.016667", "PostRender"});
    if (terminateRaised)
        expected.push_back("Terminate");
    Append(expected, {"Shutdown", "deleted"});
    EXPECT_EQ(ShellTest::Trace(), expected);
    EXPECT_EQ(stopper.posts, 1);
}

// Takes the second frame and probes the four corners and the centre, so a picture that is shifted
// or only partly filled fails.
TEST_F(ShellHeadless, ScreenshotHoldsTheFrameTheGameCleared)
{
    const std::string shot = (folder / "shot.png").string();
    ASSERT_EQ(Run({"--frames", "3", "--screenshot", "2:" + shot}), 0);

    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    // These three checks are ASSERTs because the loop below indexes the pixels by this size and
    // would read out of bounds in a smaller picture.
    ASSERT_TRUE(PngFile::ReadRGBA8(shot.c_str(), pixels, width, height));
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    const uint32_t points[][2] = {{0, 0}, {479, 0}, {0, 319}, {479, 319}, {240, 160}};
    for (const auto& p : points)
    {
        // Rows run from the top, four bytes to a pixel. The last point, (479, 319), gives (319 *
        // 480 + 479) * 4 = 614396, the last pixel of 614400 bytes.
        const uint8_t* px = &pixels[(size_t(p[1]) * width + p[0]) * 4];
        EXPECT_EQ(px[0], ShellTest::ClearRed) << p[0] << "," << p[1];
        EXPECT_EQ(px[1], ShellTest::ClearGreen) << p[0] << "," << p[1];
        EXPECT_EQ(px[2], ShellTest::ClearBlue) << p[0] << "," << p[1];
        EXPECT_EQ(px[3], 255) << p[0] << "," << p[1];
    }
}

// A launch picture for the data folder: "landscape" is 64 x 32 in quarters
// (red, green / blue, white at half alpha), "portrait" 32 x 64 in halves
// (red above blue).
enum class Picture
{
    None,
    Landscape,
    Portrait,
    Damaged, // a file that is not a picture
};

// Picture::None has no branch here; the caller writes no file for it. The function returns void
// because ASSERT_TRUE needs that, and a failed write ends only this function, not the test that
// called it.
void WriteLaunchPicture(const std::filesystem::path& file, Picture picture)
{
    if (picture == Picture::Damaged)
    {
        // Starts as a PNG does, so a look at the first bytes is not enough to reject it. The hex
        // escape ends before the P, which is not a hex digit.
        std::ofstream(file) << "\x89PNG but not really";
        return;
    }
    const uint32_t w = picture == Picture::Landscape ? 64 : 32;
    const uint32_t h = picture == Picture::Landscape ? 32 : 64;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            uint8_t* px = &pixels[(size_t(y) * w + x) * 4];
            // At 64 x 32 the right half starts at x = 32 and the bottom half at y = 16.
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            // Opaque black to start with; the branches below raise single channels. The white
            // quarter is stored as 255, 255, 255, 128, its colour not yet multiplied by its alpha.
            uint8_t rgba[4] = {0, 0, 0, 255};
            if (picture == Picture::Portrait)
                rgba[bottom ? 2 : 0] = 255;
            else if (!bottom)
                rgba[right ? 1 : 0] = 255;
            else if (!right)
                rgba[2] = 255;
            else
                rgba[0] = rgba[1] = rgba[2] = 255, rgba[3] = 128;
            memcpy(px, rgba, 4);
        }
    }
    ASSERT_TRUE(PngFile::WriteRGBA8(file.c_str(), pixels.data(), w, h));
}

// Each row is a complete run with one screenshot. The picture covers the first frame in any case,
// even for a game ready at once, and later frames until readyFromFrame. In the frame the game
// becomes ready, its own clear colour must show.
TEST_F(ShellHeadless, TheLaunchImageCoversTheFramesUntilTheGamesOwnIsReady)
{
    // A readyFromFrame of 0 means ready from the start, and a customWidth of 0 means no
    // framebuffer of the game's own. The field covered says whether the launch picture is expected
    // in the shot; width and height are the size the shot must have.
    struct Case
    {
        const char* what;
        Picture picture;
        int readyFromFrame;
        int customWidth;
        int shotFrame;
        bool covered;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"the first frame is always covered", Picture::Landscape, 0, 0, 1, true, 480, 320},
        {"a game ready at once shows its second frame", Picture::Landscape, 0, 0, 2, false, 480, 320},
        {"a game not ready yet stays covered", Picture::Landscape, 3, 0, 2, true, 480, 320},
        {"the frame the game is ready in is its own", Picture::Landscape, 3, 0, 3, false, 480, 320},
        {"a tall picture is turned for landscape", Picture::Portrait, 0, 0, 1, true, 480, 320},
        {"no picture: nothing covers the frame", Picture::None, 0, 0, 1, false, 480, 320},
        {"a damaged picture is not shown", Picture::Damaged, 0, 0, 1, false, 480, 320},
        {"a framebuffer of its own size is covered too", Picture::Landscape, 0, 240, 1, true, 240, 160},
        {"and is the game's once it is ready", Picture::Landscape, 0, 240, 2, false, 240, 160},
    };
    const uint8_t clear[3] = {ShellTest::ClearRed, ShellTest::ClearGreen, ShellTest::ClearBlue};
    for (const Case& c : cases)
    {
        // Adds the row's description to any failure below, including those inside
        // WriteLaunchPicture.
        SCOPED_TRACE(c.what);
        const std::filesystem::path data = folder / "data";
        // Emptied for every row, or the picture of the row before would still be there for the row
        // that tests having none.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        // A phone without a dense display in landscape: "Default" is tried
        // first, then "Default-Landscape".
        if (c.picture != Picture::None)
            WriteLaunchPicture(data / "Default-Landscape.png", c.picture);
        ShellTest::TestKnobs().readyFromFrame = c.readyFromFrame;
        ShellTest::TestKnobs().customFramebufferWidth = c.customWidth;
        // The same file for every row. An old shot cannot pass for a new one, since a screenshot
        // that cannot be written makes the run fail.
        const std::string shot = (folder / "launch.png").string();
        ASSERT_EQ(Run({"--frames", "3", "--data", data.string(), "--screenshot",
                       std::to_string(c.shotFrame) + ":" + shot}),
                  0);

        std::vector<uint8_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(PngFile::ReadRGBA8(shot.c_str(), pixels, width, height));
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        // Quarter centres, from the top left: what each shows.
        const uint32_t probes[4][2] = {{width / 4, height / 4}, {3 * width / 4, height / 4},
                                       {width / 4, 3 * height / 4}, {3 * width / 4, 3 * height / 4}};
        // Quarters count from the top left, along the row and then down. At 480 x 320 the probes
        // are (120, 80), (360, 80), (120, 240) and (360, 240), far from the edges where scaling
        // mixes two colours.
        for (int q = 0; q < 4; ++q)
        {
            int expected[3] = {clear[0], clear[1], clear[2]};
            if (c.covered && c.picture == Picture::Landscape)
            {
                // The fourth entry only fills the table; that quarter is half-transparent white
                // and is worked out below. White adds 128 and the clear colour keeps 127/255 of
                // itself, so a channel of 100 would give 128 + 49 = 177. The multiplication comes
                // first because 127 / 255 is 0 in whole numbers.
                const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
                for (int ch = 0; ch < 3; ++ch)
                    expected[ch] = q < 3 ? colours[q][ch] : 128 + clear[ch] * 127 / 255; // white at half over
            }
            else if (c.covered && c.picture == Picture::Portrait)
            {
                // Turned a quarter to the left: its top (red) along the left side.
                const bool left = q == 0 || q == 2;
                // The red top half lands on the left and the blue bottom half on the right. A turn
                // the other way would swap them, and a picture that was not turned would have one
                // colour along each row.
                expected[0] = left ? 255 : 0;
                expected[1] = 0;
                expected[2] = left ? 0 : 255;
            }
            // The tolerance of 2 allows for rounding in the blend. Alpha must be exactly 255 even
            // under the half-transparent quarter.
            const uint8_t* px = &pixels[(size_t(probes[q][1]) * width + probes[q][0]) * 4];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], expected[ch], 2) << "quarter " << q << " channel " << ch;
            EXPECT_EQ(px[3], 255) << "quarter " << q;
        }
    }
}

// The callback gets the picture at its own 64 x 32, not at the size of the window, and exactly
// once for the run.
TEST_F(ShellHeadless, TheLaunchImageReachesTheHoldingTextureMaker)
{
    const std::filesystem::path data = folder / "data";
    std::filesystem::create_directories(data);
    WriteLaunchPicture(data / "Default-Landscape.png", Picture::Landscape);
    // Static, so the lambda can reach it without a capture. It keeps its contents between runs of
    // the test, hence the clear.
    static std::vector<std::string> made;
    made.clear();
    ShellServices services;
    services.makeHoldingTexture = [](PelvaneGame& game, const uint8_t* pixels, int32_t width, int32_t height) {
        // The last pixel is number 2047 of 2048. White at alpha 128 multiplied by that alpha is
        // 128, so both values read 128, where the file holds 255 and 128.
        const uint8_t* last = pixels + (size_t(width) * height - 1) * 4; // the half-white corner, premultiplied
        made.push_back(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(pixels[0]) +
                       "," + std::to_string(pixels[3]) + " " + std::to_string(last[0]) + "," +
                       std::to_string(last[3]) + (&game == PelvaneGame::Peek() ? " game" : " stranger"));
    };
    ASSERT_EQ(Run({"--frames", "2", "--data", data.string()}, nullptr, services), 0);
    EXPECT_EQ(made, (std::vector<std::string>{"64x32 255,255 128,128 game"}));
}

// The folder "missing" is not there, so the file cannot be opened. The run must report that as
// status 1 and not end as a success without its picture.
TEST_F(ShellHeadless, AnUnwritableScreenshotFailsTheRun)
{
    EXPECT_EQ(Run({"--frames", "2", "--screenshot", "1:" + (folder / "missing" / "shot.png").string()}), 1);
}

// Frame 5 does not come in a run of two frames. That counts as a failure as well, with a log line
// to explain it, since no write was tried that could have reported an error.
TEST_F(ShellHeadless, AScreenshotOfAFrameNeverDrawnFailsTheRun)
{
    const std::filesystem::path shot = folder / "late.png";
    PelvaneTest::LogCapture capture;
    EXPECT_EQ(Run({"--frames", "2", "--screenshot", "5:" + shot.string()}), 1);
    EXPECT_FALSE(std::filesystem::exists(shot));
    EXPECT_TRUE(capture.Contains("screenshot"));
}

// Each script line gives the frame, the action, the finger and the position. The sink gets
// FingerIdBase plus the finger as the identity, then 1 while the finger is down and 0 once it is
// lifted. The hub gets a phase instead: 0 for down, 1 for move, 2 for up, so the five lines give
// 0, 1, 0, 2, 2.
TEST_F(ShellHeadless, TouchScriptReachesTheSinkAndTheHubWithFingerIdentities)
{
    const std::string script = (folder / "touches.txt").string();
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before the run reads it.
    std::ofstream(script) << "# a drag and a tap\n"
                             "1 down 0 0.25 0.5\n"
                             "2 move 0 0.5 0.5\n"
                             "2 down 3 1 1\n"
                             "3 up 0 0.75 0.5\n"
                             "3 up 3 1 1\n";
    struct Phases
    {
        std::vector<int32_t> seen;
        void OnTouches(void* touches, void*, int32_t phase)
        {
            seen.push_back(phase);
            EXPECT_NE(touches, nullptr);
        }
    } phases;
    ApplicationEvents::GetInstance().TouchesEvent.Register({&phases, &Phases::OnTouches});
    ShellTest::RecordingTouchDevice sink;
    const int status = Run({"--frames", "4", "--touch-script", script}, &sink);
    // Before the ASSERT, for the same reason as with the stopper: phases is a local and the hub is
    // not.
    ApplicationEvents::GetInstance().TouchesEvent.UnRegister({&phases, &Phases::OnTouches});
    ASSERT_EQ(status, 0);

    const unsigned long long base = TouchScript::FingerIdBase;
    const std::vector<std::string> expected = {
        "touch " + std::to_string(base) + " 1 0.250 0.500",
        "touch " + std::to_string(base) + " 1 0.500 0.500",
        "touch " + std::to_string(base + 3) + " 1 1.000 1.000",
        "touch " + std::to_string(base) + " 0 0.750 0.500",
        "touch " + std::to_string(base + 3) + " 0 1.000 1.000",
    };
    EXPECT_EQ(sink.touches, expected);
    EXPECT_EQ(phases.seen, (std::vector<int32_t>{0, 1, 0, 2, 2}));
}

// The script moves a finger that was never put down, which is refused when the script is read. The
// empty trace shows that not even SystemInit was reached.
TEST_F(ShellHeadless, ABadTouchScriptStopsTheProgramBeforeTheGameStarts)
{
    const std::string script = (folder / "bad.txt").string();
    std::ofstream(script) << "1 move 0 0.5 0.5\n";
    EXPECT_EQ(Run({"--frames", "2", "--touch-script", script}), 1);
    EXPECT_TRUE(ShellTest::Trace().empty());
}

// Uses the shell class directly to get at its error text and its game, where RunApplicationShell
// gives only a status. The version asked for cannot be met, so Start fails before a game exists.
TEST_F(ShellHeadless, AFailedGLContextEndsTheProgramWithACause)
{
    ShellOptions options;
    options.headless = true;
    options.saveDir = (folder / "save").string();
    options.glMajorVersion = 99;
    ApplicationShellSDL shell(options, &ShellTest::TestGame::Create, ShellServices());
    EXPECT_FALSE(shell.Start());
    EXPECT_NE(shell.GetError().find("Failed to create ES context"), std::string::npos) << shell.GetError();
    EXPECT_EQ(shell.GetGame(), nullptr);
    EXPECT_TRUE(ShellTest::Trace().empty());
}

TEST_F(ShellHeadless, DeviceIdIsKeptUnderTheSaveFolder)
{
    ASSERT_EQ(Run({"--frames", "1"}), 0);
    std::string first;
    std::ifstream(folder / "save" / "device_id") >> first;
    // The length is checked first because two files that could not be read would both give empty
    // strings and compare as equal.
    EXPECT_EQ(first.size(), 36u);
    ASSERT_EQ(Run({"--frames", "1"}), 0);
    std::string second;
    std::ifstream(folder / "save" / "device_id") >> second;
    EXPECT_EQ(first, second);
}

// A command line that cannot be read gives status 2, apart from the 1 of a run that failed, and
// leaves a message in error. Frames count from 1, so both "--frames 0" and "0:a.png" are refused,
// as is "3:" with no file name. Asking for help is no error and gives 0.
TEST(ShellCommandLine, RejectsWhatItCannotRead)
{
    const std::vector<std::vector<const char*>> bad = {
        {"k", "--frames"},          {"k", "--frames", "0"},           {"k", "--frames", "ten"},
        {"k", "--screenshot", "x"}, {"k", "--screenshot", "0:a.png"}, {"k", "--screenshot", "3:"},
        {"k", "--fly"},
    };
    for (const auto& argv : bad)
    {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(ShellOptions::Parse(static_cast<int>(argv.size()), argv.data(), options, error)) << argv[1];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(RunApplicationShell(static_cast<int>(argv.size()), argv.data(), &ShellTest::TestGame::Create), 2);
    }
    const char* help[] = {"k", "--help"};
    EXPECT_EQ(RunApplicationShell(2, help, &ShellTest::TestGame::Create), 0);
}

TEST(ShellCommandLine, ReadsEveryOption)
{
    const char* argv[] = {"k", "--headless", "--frames", "12", "--fixed-step", "--touch-script", "t.txt",
                          "--screenshot", "7:out.png", "--data", "d", "--save", "s"};
    ShellOptions o;
    std::string error;
    // 13 is the number of entries in argv, program name included, and has to change along with the
    // list.
    ASSERT_TRUE(ShellOptions::Parse(13, argv, o, error)) << error;
    EXPECT_TRUE(o.headless && o.fixedStep);
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.touchScript, "t.txt");
    EXPECT_EQ(o.screenshotFrame, 7);
    EXPECT_EQ(o.screenshotFile, "out.png");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.saveDir, "s");
}

TEST(ShellCommandLine, SaveFolderFollowsXdgDataHome)
{
    const char* old = getenv("XDG_DATA_HOME");
    // Copied, because the setenv below may invalidate the pointer. The pointer itself is later
    // used only to tell whether the variable was set.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(ShellOptions::DefaultSaveDir(), "/tmp/xdg-test/kivastorel");
    unsetenv("XDG_DATA_HOME");
    // Makes sure HOME is set, as the next line builds a string from getenv and that must not be
    // null. An existing value stays as it is.
    setenv("HOME", getenv("HOME") != nullptr ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(ShellOptions::DefaultSaveDir(), std::string(getenv("HOME")) + "/.local/share/kivastorel");
    // If the variable was not set at the start, the unsetenv above has already put things back.
    if (old != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

} // namespace
