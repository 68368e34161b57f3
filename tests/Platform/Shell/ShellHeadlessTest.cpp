/*
 * Runs the whole application shell without a window around a small test game and judges it by the
 * trace of calls the game leaves, by its screenshots and by the exit status. Many tests go through
 * the fixture's Run, which builds a command line as a user would; others fill in ShellOptions and
 * drive a shell themselves. Trace, knobs, event hub and keyboard belong to the process, so tests
 * reset them or unhook their handlers. Further tests parse touch scripts and command lines and
 * check the causes given for bad ones.
 */
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Log.h"
#include "Core/Shell/TouchSet.h"
#include "Platform/Shell/ApplicationShellSDL.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Input/InputTestSupport.h"
#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Input/KeyboardSDL.h"
#include "Platform/ShellTestGame/TestGame.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

class ShellHeadless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep the folders of parallel test programs and of this
        // program's own tests apart.
        folder = std::filesystem::temp_directory_path() /
                 ("shell-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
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
        // Options common to the runs come first, extra after them. The arguments are strings in
        // args and argv borrows their characters, so args is complete before the first c_str is
        // taken and must not change afterwards.
        std::vector<std::string> args = {"kivastorel", "--headless", "--fixed-step", "--save", (folder / "save").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        TouchDevice::SetInstance(device);
        const int status =
            RunApplicationShell(static_cast<int>(argv.size()), argv.data(), &ShellTest::TestGame::Create, services);
        TouchDevice::SetInstance(nullptr);
        return status;
    }

    // The options of Run, for tests that drive a shell of their own.
    ShellOptions Options(int64_t frames) const
    {
        ShellOptions options;
        options.headless = true;
        options.fixedStep = true;
        options.frames = frames;
        options.saveDir = (folder / "save").string();
        return options;
    }

    std::filesystem::path folder;
    // Read in SetUp, before the test's shell runs; it tells the expected traces whether to hold a
    // "Terminate" line. The answer can differ between running one test alone and running them all.
    bool terminateRaised = true;
};

// Lists the trace of one full frame in order. The step is given as text because the game prints it
// with six decimals: 1 / 60 is "0.016667".
std::vector<std::string> Frame(const char* step)
{
    const std::string s = step;
    return {"PreUpdate " + s, "Update " + s, "PostUpdate " + s, "PreRender", "Render " + s, "PostRender"};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

TEST_F(ShellHeadless, RunsTheGameThroughStartFramesAndShutdownInOrder)
{
    ASSERT_EQ(Run({"--frames", "3"}), 0);

    std::vector<std::string> expected = {"SystemInit", "GameInit"};
    // The first frame has no frame before it, so its step is 0; with the fixed step the others get
    // 1 / 60 s however long they took.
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

TEST_F(ShellHeadless, AStoppedFrameClockKeepsRenderingWithoutUpdates)
{
    // Stops the frame clock once, at the end of the first update, so that frame still renders in
    // full. posts counts the updates that ran and must stay at 1.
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
    // The handler points at a local, so it is removed before ASSERT_EQ can leave the test early.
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

TEST_F(ShellHeadless, ScreenshotHoldsTheFrameTheGameCleared)
{
    const std::string shot = (folder / "shot.png").string();
    ASSERT_EQ(Run({"--frames", "3", "--screenshot", "2:" + shot}), 0);

    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(PngFile::ReadRGBA8(shot.c_str(), pixels, width, height));
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    // Corners and centre, so a picture that is shifted, cut or only partly cleared is noticed;
    // pixels lie row by row, four bytes each.
    const uint32_t points[][2] = {{0, 0}, {479, 0}, {0, 319}, {479, 319}, {240, 160}};
    for (const auto& p : points)
    {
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

void WriteLaunchPicture(const std::filesystem::path& file, Picture picture)
{
    if (picture == Picture::Damaged)
    {
        // The first bytes are those of a PNG file and the rest is not, so the reader itself has to
        // find the damage.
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
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            // Starts from opaque black and raises channels by the part the pixel is in. In the
            // landscape picture, pixel 40, 20 is right and bottom, so all three colours go to 255
            // and alpha to 128.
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
    // A failed ASSERT in a helper returns from the helper alone; the calling test runs on, with
    // the failure recorded.
    ASSERT_TRUE(PngFile::WriteRGBA8(file.c_str(), pixels.data(), w, h));
}

TEST_F(ShellHeadless, TheLaunchImageCoversTheFramesUntilTheGamesOwnIsReady)
{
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
    // The frame saved and the frame from which the game is ready decide what is seen. With
    // readyFromFrame 3, frame 2 shows the picture and frame 3 the game; with 0 the picture still
    // has frame 1. A custom width of 240 gives a shot of 240 x 160.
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
        SCOPED_TRACE(c.what);
        const std::filesystem::path data = folder / "data";
        // Emptied for each case, else the picture of the case before would serve a case that has
        // none.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        // A phone without a dense display in landscape: "Default" is tried
        // first, then "Default-Landscape".
        if (c.picture != Picture::None)
            WriteLaunchPicture(data / "Default-Landscape.png", c.picture);
        // The knobs must be in place before Run creates the game. Both are set in each case, so
        // nothing carries over.
        ShellTest::TestKnobs().readyFromFrame = c.readyFromFrame;
        ShellTest::TestKnobs().customFramebufferWidth = c.customWidth;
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
        // Quarters run left to right, then down: in a 480 x 320 shot 120, 80, then 360, 80, then
        // 120, 240 and 360, 240. The points keep clear of the seams, where scaling may mix
        // colours.
        for (int q = 0; q < 4; ++q)
        {
            int expected[3] = {clear[0], clear[1], clear[2]};
            if (c.covered && c.picture == Picture::Landscape)
            {
                // The fourth colour is not used: the bottom right quarter is white at alpha 128
                // over the game's own colour, so each channel is 128 plus 127 / 255 of what lies
                // below. A clear channel of 100 would give 128 + 49 = 177.
                const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
                for (int ch = 0; ch < 3; ++ch)
                    expected[ch] = q < 3 ? colours[q][ch] : 128 + clear[ch] * 127 / 255; // white at half over
            }
            else if (c.covered && c.picture == Picture::Portrait)
            {
                // Turned a quarter to the left: its top (red) along the left side.
                const bool left = q == 0 || q == 2;
                expected[0] = left ? 255 : 0;
                expected[1] = 0;
                expected[2] = left ? 0 : 255;
            }
            const uint8_t* px = &pixels[(size_t(probes[q][1]) * width + probes[q][0]) * 4];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], expected[ch], 2) << "quarter " << q << " channel " << ch;
            EXPECT_EQ(px[3], 255) << "quarter " << q;
        }
    }
}

TEST_F(ShellHeadless, TheLaunchImageReachesTheHoldingTextureMaker)
{
    const std::filesystem::path data = folder / "data";
    std::filesystem::create_directories(data);
    WriteLaunchPicture(data / "Default-Landscape.png", Picture::Landscape);
    // The maker is a lambda without captures and can reach made only because it is static. A
    // static also keeps its contents when the test is repeated in one process, hence the clear.
    static std::vector<std::string> made;
    made.clear();
    ShellServices services;
    services.makeHoldingTexture = [](PelvaneGame& game, const uint8_t* pixels, int32_t width, int32_t height) {
        // Pixel 64 * 32 - 1 = 2047 begins at byte 8188. White at alpha 128 arrives as 128 in its
        // colours too.
        const uint8_t* last = pixels + (size_t(width) * height - 1) * 4; // the half-white corner, premultiplied
        made.push_back(std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(pixels[0]) +
                       "," + std::to_string(pixels[3]) + " " + std::to_string(last[0]) + "," +
                       std::to_string(last[3]) + (&game == PelvaneGame::Peek() ? " game" : " stranger"));
    };
    ASSERT_EQ(Run({"--frames", "2", "--data", data.string()}, nullptr, services), 0);
    // A single entry: the maker is called once, with the picture in its own size and the game that
    // is current.
    EXPECT_EQ(made, (std::vector<std::string>{"64x32 255,255 128,128 game"}));
}

TEST_F(ShellHeadless, AnUnwritableScreenshotFailsTheRun)
{
    // The folder "missing" does not exist, so the file cannot be opened. The run then ends with 1,
    // where a command line that cannot be read gives 2.
    EXPECT_EQ(Run({"--frames", "2", "--screenshot", "1:" + (folder / "missing" / "shot.png").string()}), 1);
}

TEST_F(ShellHeadless, SeveralScreenshotsAreEachTakenAndOneNeverDrawnFailsTheRun)
{
    const std::filesystem::path first = folder / "first.png";
    const std::filesystem::path second = folder / "second.png";
    const std::filesystem::path late = folder / "late.png";
    PelvaneTest::LogCapture capture;
    // The frames are asked for out of order and both files appear all the same. Frame 5 lies
    // beyond the two that run; it fails the run without undoing the other pictures, and the log
    // names its file.
    EXPECT_EQ(Run({"--frames", "2", "--screenshot", "2:" + second.string(), "--screenshot", "1:" + first.string(),
                   "--screenshot", "5:" + late.string()}),
              1);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(late));
    EXPECT_TRUE(capture.Contains("late.png"));
}

TEST_F(ShellHeadless, TouchScriptReachesTheSinkAndTheHubWithFingerIdentities)
{
    const std::string script = (folder / "touches.txt").string();
    std::ofstream(script) << "# a drag and a tap\n"
                             "1 down 0 0.25 0.5\n"
                             "2 move 0 0.5 0.5\n"
                             "2 down 3 1 1\n"
                             "3 up 0 0.75 0.5\n"
                             "3 up 3 1 1\n";
    // Each touch set as "phase: finger/phase ..." (fingers from the
    // script's base), its first touch's place, its view and its time.
    struct Sets
    {
        std::vector<std::string> seen;
        std::vector<double> times;
        std::vector<float> firstX;
        float viewWidth = -1.0f;
        float viewHeight = -1.0f;
        bool sameView = true;
        void OnTouches(void* touches, void*, int32_t phase)
        {
            ASSERT_NE(touches, nullptr);
            const TouchSet& set = *static_cast<const TouchSet*>(touches);
            // Phase 0 is a finger coming down, 1 moving, 2 lifting. The script line that puts
            // finger 3 down gives "0: 0/3 3/0 changed 3": finger 0 rests while finger 3 arrives
            // and is the one that changed.
            std::string text = std::to_string(phase) + ":";
            for (int32_t i = 0; i < set.count; ++i)
                text += " " + std::to_string(set.touches[i].identity - TouchScript::FingerIdBase) + "/" +
                        std::to_string(set.touches[i].phase);
            text += " changed " + std::to_string(set.changed.identity - TouchScript::FingerIdBase);
            seen.push_back(text);
            times.push_back(set.time);
            firstX.push_back(set.touches[0].x);
            // A negative viewWidth means that no set has come yet, so the first has nothing to be
            // compared with.
            if (viewWidth >= 0.0f && (viewWidth != set.viewWidth || viewHeight != set.viewHeight))
                sameView = false;
            viewWidth = set.viewWidth;
            viewHeight = set.viewHeight;
        }
    } sets;
    ApplicationEvents::GetInstance().TouchesEvent.Register({&sets, &Sets::OnTouches});
    ShellTest::RecordingTouchDevice sink;
    const int status = Run({"--frames", "4", "--touch-script", script}, &sink);
    ApplicationEvents::GetInstance().TouchesEvent.UnRegister({&sets, &Sets::OnTouches});
    ASSERT_EQ(status, 0);

    const unsigned long long base = TouchScript::FingerIdBase;
    // The sink gets the script's places unchanged and no phase, only 1 for down and 0 for lifted;
    // a move counts as down.
    const std::vector<std::string> expected = {
        "touch " + std::to_string(base) + " 1 0.250 0.500",
        "touch " + std::to_string(base) + " 1 0.500 0.500",
        "touch " + std::to_string(base + 3) + " 1 1.000 1.000",
        "touch " + std::to_string(base) + " 0 0.750 0.500",
        "touch " + std::to_string(base + 3) + " 0 1.000 1.000",
    };
    EXPECT_EQ(sink.touches, expected);
    // Every touch down is in the set, the unchanged ones stationary (3);
    // lifting the last finger leaves it alone in its set.
    EXPECT_EQ(sets.seen, (std::vector<std::string>{"0: 0/0 changed 0", "1: 0/1 changed 0", "0: 0/3 3/0 changed 3",
                                                    "2: 0/2 3/3 changed 0", "2: 3/2 changed 3"}));
    // In window pixels with the window as the view; the clock moves one
    // frame a frame at the fixed step.
    ASSERT_EQ(sets.times.size(), 5u);
    EXPECT_TRUE(sets.sameView);
    EXPECT_GT(sets.viewWidth, 0.0f);
    EXPECT_GT(sets.viewHeight, 0.0f);
    EXPECT_FLOAT_EQ(sets.firstX[0], 0.25f * sets.viewWidth);
    EXPECT_FLOAT_EQ(sets.firstX[3], 0.75f * sets.viewWidth);
    // The five sets fall in frames 1, 2, 2, 3 and 3, so sets 1 and 2 share one time, while sets 0
    // and 1, like sets 2 and 4, are a frame apart.
    EXPECT_NEAR(sets.times[1] - sets.times[0], 1.0 / 60, 1e-6);
    EXPECT_EQ(sets.times[2], sets.times[1]);
    EXPECT_NEAR(sets.times[4] - sets.times[2], 1.0 / 60, 1e-6);
}

TEST_F(ShellHeadless, ScriptTextReachesTheKeyboardInPiecesOfWholeCharactersAndKeysType)
{
    // The keyboard shows from the first update on; every text it is
    // offered is recorded.
    const std::string script = (folder / "typing.txt").string();
    std::ofstream(script) << "1 key P down\n"
                             "1 key P up\n"
                             "2 text \"日本語日本語日本語日\\u{672C}x\"\n"
                             "3 key P down\n"
                             "3 key P up\n"
                             "3 key F1 down\n";
    struct Typing
    {
        std::vector<std::string> offered;
        bool Offer(const char* text)
        {
            offered.push_back(text);
            return true;
        }
        void OnPreUpdate(float)
        {
            KeyboardSDL& keyboard = KeyboardSDL::GetSDLInstance();
            // Without the guard, a Show in each frame would hand in an empty text again in the
            // middle of the typing.
            if (!keyboard.IsEditing())
                keyboard.Show("", 0);
        }
    } typing;
    KeyboardSDL& keyboard = KeyboardSDL::GetSDLInstance();
    keyboard.SetTextChangedCallback({&typing, &Typing::Offer});
    ApplicationEvents::GetInstance().PreUpdateEvent.Register({&typing, &Typing::OnPreUpdate});
    const int status = Run({"--frames", "4", "--touch-script", script});
    ApplicationEvents::GetInstance().PreUpdateEvent.UnRegister({&typing, &Typing::OnPreUpdate});
    // The keyboard is a singleton that outlives the test, and its callback points at the local
    // typing. It is hidden and unhooked before ASSERT_EQ can return.
    keyboard.Hide();
    keyboard.SetTextChangedCallback({});
    keyboard.EndKeyPresses();
    ASSERT_EQ(status, 0);

    // Frame 1's P comes before the first update: text input is still off.
    // Eleven three-byte characters and an "x" (34 bytes) do not fit SDL's
    // 31: the first event holds ten characters (30 bytes), the second the
    // rest; then P types "p" and F1 types nothing.
    const std::string ten = "日本語日本語日本語日";
    const std::vector<std::string> expected = {"", ten, ten + "本x", ten + "本xp"};
    EXPECT_EQ(typing.offered, expected);
}

TEST_F(ShellHeadless, ABadTouchScriptStopsTheProgramBeforeTheGameStarts)
{
    const std::string script = (folder / "bad.txt").string();
    // A finger must be down before it can move, so the script is refused as a whole.
    std::ofstream(script) << "1 move 0 0.5 0.5\n";
    EXPECT_EQ(Run({"--frames", "2", "--touch-script", script}), 1);
    // The empty trace shows that not even SystemInit ran.
    EXPECT_TRUE(ShellTest::Trace().empty());
}

TEST_F(ShellHeadless, AFailedGLContextEndsTheProgramWithACause)
{
    ShellOptions options;
    options.headless = true;
    options.saveDir = (folder / "save").string();
    options.glMajorVersion = 99;
    ApplicationShellSDL shell(options, &ShellTest::TestGame::Create, ShellServices());
    // Start reports the failure through its result and leaves the cause in GetError; no game
    // exists at that point.
    EXPECT_FALSE(shell.Start());
    EXPECT_NE(shell.GetError().find("Failed to create ES context"), std::string::npos) << shell.GetError();
    EXPECT_EQ(shell.GetGame(), nullptr);
    EXPECT_TRUE(ShellTest::Trace().empty());
}

TEST_F(ShellHeadless, DeviceIdIsKeptUnderTheSaveFolder)
{
    ASSERT_EQ(Run({"--frames", "1"}), 0);
    std::string first;
    // 36 characters is the length of an id in the usual UUID text form. The second run uses the
    // same save folder and must find this id instead of making a new one.
    std::ifstream(folder / "save" / "device_id") >> first;
    EXPECT_EQ(first.size(), 36u);
    ASSERT_EQ(Run({"--frames", "1"}), 0);
    std::string second;
    std::ifstream(folder / "save" / "device_id") >> second;
    EXPECT_EQ(first, second);
}

// Hub handlers that write what they hear into the game's trace.
struct HubListener
{
    HubListener()
    {
        // One trace holds both these lines and the game's own, so their order against the frames
        // can be compared. The handlers point at this object: every one registered here is removed
        // in the destructor, and the listener has to outlive the run that raises the events.
        ApplicationEvents& hub = ApplicationEvents::GetInstance();
        hub.MemoryWarningEvent.Register({this, &HubListener::OnMemory});
        hub.OrientationVoteEvent.Register({this, &HubListener::OnVote});
        hub.WillRotateEvent.Register({this, &HubListener::OnWillRotate});
        hub.DidRotateEvent.Register({this, &HubListener::OnDidRotate});
        hub.OpenURLEvent.Register({this, &HubListener::OnOpenURL});
    }
    ~HubListener()
    {
        ApplicationEvents& hub = ApplicationEvents::GetInstance();
        hub.MemoryWarningEvent.UnRegister({this, &HubListener::OnMemory});
        hub.OrientationVoteEvent.UnRegister({this, &HubListener::OnVote});
        hub.WillRotateEvent.UnRegister({this, &HubListener::OnWillRotate});
        hub.DidRotateEvent.UnRegister({this, &HubListener::OnDidRotate});
        hub.OpenURLEvent.UnRegister({this, &HubListener::OnOpenURL});
    }
    void Add(const std::string& line) { ShellTest::Trace().push_back(line); }
    void OnMemory(int32_t level)
    {
        Add("MemoryWarning " + std::to_string(level));
        if (quitOnMemoryWarning)
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    void OnVote(int32_t orientation, bool& allow)
    {
        Add("Vote " + std::to_string(orientation));
        // The handler only ever turns allow to false and otherwise leaves it as passed in, so it
        // cannot overrule a refusal already given.
        if (orientation == veto)
            allow = false;
    }
    void OnWillRotate(int32_t to, int32_t from, float duration)
    {
        Add("WillRotate " + std::to_string(to) + " " + std::to_string(from) + " " + std::to_string(duration));
    }
    void OnDidRotate(int32_t now, int32_t before)
    {
        Add("DidRotate " + std::to_string(now) + " " + std::to_string(before));
    }
    void OnOpenURL(const char* url, const char* source)
    {
        Add(std::string("OpenURL ") + url + " " + (source != nullptr ? source : "(none)"));
        // refuseURL on the hub is the handler's way to answer, as the handler itself returns
        // nothing. It is written for each address, also with false, so an earlier refusal does not
        // linger.
        ApplicationEvents::GetInstance().refuseURL = refuse;
    }

    int32_t veto = -1;
    bool refuse = false;
    bool quitOnMemoryWarning = false;
};

// Pushes events into SDL's queue before the update of one frame.
struct EventInjector
{
    void OnPreUpdate(float)
    {
        // Counting goes on after the chosen frame, so the events are pushed once. Being pushed
        // during a frame, they are handled when the shell next reads its queue, ahead of the
        // following frame.
        if (++frame != atFrame)
            return;
        for (SDL_Event& e : events)
        {
            // SDL_PushEvent gives 1 for success, 0 if a filter dropped the event and a negative
            // number on error, so only 1 will do.
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }
    int frame = 0;
    int atFrame = 2;
    std::vector<SDL_Event> events;
};

SDL_Event DisplayOrientation(SDL_DisplayOrientation orientation)
{
    SDL_Event e{};
    e.type = SDL_DISPLAYEVENT;
    e.display.event = SDL_DISPLAYEVENT_ORIENTATION;
    e.display.data1 = orientation;
    return e;
}

// Keeps the lines that begin with one of the prefixes, in their order. The break keeps a line once
// even if two prefixes fit, so counts stay right.
std::vector<std::string> Only(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                kept.push_back(line);
                break;
            }
    return kept;
}

TEST_F(ShellHeadless, LowMemoryOrientationKeysAndButtonsFromTheEventQueueReachTheGame)
{
    HubListener listener;
    // The votes below show the numbers: 0 for portrait, 2 for flipped landscape, 3 for landscape,
    // where the game starts. The veto on 2 turns down the middle change alone.
    listener.veto = 2;
    EventInjector injector;
    SDL_Event lowMemory{};
    lowMemory.type = SDL_APP_LOWMEMORY;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONDOWN;
    right.button.button = SDL_BUTTON_RIGHT;
    // Pushed in frame 2 in this order. The refused and the unknown orientation leave the interface
    // at 0, so the last landscape event has a real change to make, from 0 to 3.
    injector.events = {lowMemory,
                       DisplayOrientation(SDL_ORIENTATION_PORTRAIT),
                       DisplayOrientation(SDL_ORIENTATION_LANDSCAPE_FLIPPED), // vetoed
                       DisplayOrientation(SDL_ORIENTATION_UNKNOWN),            // ignored
                       DisplayOrientation(SDL_ORIENTATION_LANDSCAPE),
                       key,
                       right};
    ApplicationEvents::GetInstance().PreUpdateEvent.Register({&injector, &EventInjector::OnPreUpdate});
    KeyboardDevice keyboard;
    KeyboardDevice::SetInstance(&keyboard);

    ShellOptions options = Options(4);
    options.memoryPressureFile = ""; // only the pushed warning counts
    int status = -1;
    {
        ApplicationShellSDL shell(options, &ShellTest::TestGame::Create, ShellServices());
        ASSERT_TRUE(shell.Start()) << shell.GetError();
        // Before the game has started only its own orientation is taken.
        shell.RotateTo(0);
        EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
        status = shell.Run();
        EXPECT_EQ(shell.GetInterfaceOrientation(), 3);
    }
    ApplicationEvents::GetInstance().PreUpdateEvent.UnRegister({&injector, &EventInjector::OnPreUpdate});
    KeyboardDevice::SetInstance(nullptr);
    ASSERT_EQ(status, 0);

    // Raised between the frame that pushed them and the next one.
    const std::vector<std::string> expected = {
        "PostRender",   "MemoryWarning 1",
        "Vote 0",       "WillRotate 0 3 0.000000", "DidRotate 0 3",
        "Vote 2",       "Vote 3",                  "WillRotate 3 0 0.000000",
        "DidRotate 3 0", "PreUpdate 0.016667",
    };
    const std::vector<std::string> seen =
        Only(ShellTest::Trace(), {"PostRender", "PreUpdate", "MemoryWarning", "Vote", "WillRotate", "DidRotate"});
    // The slice begins one line before the warning to take in the PostRender of the frame that
    // pushed the events; the second ASSERT makes sure there is such a line. The closing PreUpdate
    // shows that all was delivered before the next frame.
    auto start = std::find(seen.begin(), seen.end(), "MemoryWarning 1");
    ASSERT_NE(start, seen.end());
    ASSERT_NE(start, seen.begin());
    EXPECT_EQ(std::vector<std::string>(start - 1, std::min(seen.end(), start - 1 + expected.size())), expected);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "MemoryWarning 1"), 1);

    // The key and the button wait in the keyboard for the game's input pass.
    PelvaneTest::RecordingConsumer ui;
    InputManager::GetInstance().SetInputConsumer(&ui);
    keyboard.Update(0);
    InputManager::GetInstance().SetInputConsumer(nullptr);
    // The right mouse button is the second in this numbering, MouseButton1 + 1, though SDL counts
    // it as its third. Each press is offered twice, as PRESSED and then DOWN.
    const std::string esc = "Code" + std::to_string(InputControl::KeyEscape);
    const std::string button2 = "Code" + std::to_string(InputControl::MouseButton1 + 1);
    EXPECT_EQ(ui.offered, (std::vector<std::string>{esc + " PRESSED @1", esc + " DOWN @1", button2 + " PRESSED @1",
                                                    button2 + " DOWN @1"}));
}

TEST_F(ShellHeadless, TheKernelsMemoryPressureRaisesTheMemoryWarning)
{
    const std::string pressure = (folder / "pressure").string();
    std::ofstream(pressure) << "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n";
    // Rewrites the pressure file once, in frame 2. The total then stands 900 s higher, far more
    // than the time that has passed, so the next reading is well over the threshold.
    struct Squeeze
    {
        std::string path;
        int frames = 0;
        void OnPreUpdate(float)
        {
            // After the first reading: a long wait for memory.
            if (++frames == 2)
                std::ofstream(path, std::ios::trunc) << "some avg10=90.00 avg60=50.00 avg300=9.00 total=900000000\n";
        }
    } squeeze{pressure};
    HubListener listener;
    listener.quitOnMemoryWarning = true;
    ApplicationEvents::GetInstance().PreUpdateEvent.Register({&squeeze, &Squeeze::OnPreUpdate});
    // A deadline of a minute: the monitor reads the file once a second, so
    // the frames are paced (no fixed step) and the warning ends the run much
    // sooner.
    ShellOptions options = Options(60 * 60);
    options.fixedStep = false;
    options.memoryPressureFile = pressure;
    int status = -1;
    int64_t frames = 0;
    {
        ApplicationShellSDL shell(options, &ShellTest::TestGame::Create, ShellServices());
        ASSERT_TRUE(shell.Start()) << shell.GetError();
        status = shell.Run();
        frames = shell.GetFrameCount();
    }
    ApplicationEvents::GetInstance().PreUpdateEvent.UnRegister({&squeeze, &Squeeze::OnPreUpdate});
    ASSERT_EQ(status, 0);
    // Fewer frames than allowed means that the quit pushed by the listener ended the run, not the
    // frame limit.
    EXPECT_LT(frames, options.frames) << "no memory warning came";
    EXPECT_EQ(std::count(ShellTest::Trace().begin(), ShellTest::Trace().end(), "MemoryWarning 1"), 1);
}

TEST_F(ShellHeadless, ACommandLineAddressIsOpenedOnceTheGameHasStarted)
{
    HubListener listener;
    ASSERT_EQ(Run({"--frames", "2", "kivastorel://level/3?from=mail&x=%20"}), 0);
    // The minimum keeps the range inside a trace shorter than four lines, so a failed run gives a
    // mismatch instead of a read past the end.
    const std::vector<std::string> start(ShellTest::Trace().begin(),
                                         ShellTest::Trace().begin() + std::min<size_t>(4, ShellTest::Trace().size()));
    // The address arrives as written, %20 not decoded, after GameInit and before the first update;
    // "(none)" is the null source.
    EXPECT_EQ(start, (std::vector<std::string>{"SystemInit", "GameInit",
                                               "OpenURL kivastorel://level/3?from=mail&x=%20 (none)",
                                               "PreUpdate 0.000000"}));
    EXPECT_EQ(Only(ShellTest::Trace(), {"OpenURL"}).size(), 1u);

    // A game that refuses it runs on.
    ShellTest::Trace().clear();
    listener.refuse = true;
    PelvaneTest::LogCapture log;
    EXPECT_EQ(Run({"--frames", "2", "https://example.invalid/a"}), 0);
    EXPECT_EQ(Only(ShellTest::Trace(), {"OpenURL"}).size(), 1u);
    EXPECT_TRUE(log.Contains("refused to open \"https://example.invalid/a\""));
}

TEST(TouchScriptText, KeysAndButtonsAreReadLikeFingers)
{
    TouchScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("2 key Escape down\n2 down 0 0.5 0.5\n3 key escape up\n3 button right down\n"
                             "4 button right up\n4 key P down\n4 button middle down\n",
                             error))
        << error;
    // Events keep the order of the script's lines, also within a frame. finger holds an SDL
    // keycode for a key and an SDL button number for a button; phase is 0 for down and 2 for up.
    // Key names ignore case: "Escape" goes down and "escape" comes up.
    const auto& events = script.GetEvents();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, TouchScriptEvent::Key);
    EXPECT_EQ(events[0].finger, static_cast<uint32_t>(SDLK_ESCAPE));
    EXPECT_EQ(events[0].phase, 0);
    EXPECT_EQ(events[1].kind, TouchScriptEvent::Touch);
    EXPECT_EQ(events[2].phase, 2);
    EXPECT_EQ(events[3].kind, TouchScriptEvent::Button);
    EXPECT_EQ(events[3].finger, static_cast<uint32_t>(SDL_BUTTON_RIGHT));
    EXPECT_EQ(events[5].finger, static_cast<uint32_t>(SDLK_p));
    EXPECT_EQ(events[6].finger, static_cast<uint32_t>(SDL_BUTTON_MIDDLE));

    struct Bad
    {
        const char* text;
        const char* cause;
    };
    const Bad bad[] = {
        {"1 key Escape up\n", "line 1: key Escape is not down"},
        {"1 key P down\n2 key p down\n", "line 2: key p is already down"},
        {"1 key Shift down\n", "unknown key \"Shift\""},
        {"1 key P press\n", "a key goes down or up"},
        {"1 key P\n", "expected FRAME key NAME down|up"},
        {"1 key P down now\n", "unexpected text after down"},
        {"1 button left down\n", "the button must be right or middle"},
        {"1 button right up\n", "button right is not down"},
        {"2 key P down\n1 key P up\n", "frames must not decrease"},
        // A key and a finger with the same number are different things.
        {"1 down 27 0.5 0.5\n1 key Escape up\n", "key Escape is not down"},
    };
    for (const Bad& b : bad)
    {
        error.clear();
        // The same script object takes the good text and the bad ones, so Parse has to forget what
        // it held: the good text leaves P down, yet a later "1 key P down" is accepted as its
        // first press, and after a failure there are no events.
        EXPECT_FALSE(script.Parse(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.cause), std::string::npos) << b.text << " -> " << error;
        EXPECT_TRUE(script.GetEvents().empty());
    }
}

TEST(TouchScriptText, WheelLinesCarryThePointerAndWholeNotches)
{
    TouchScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("3 wheel 0.25 0.75 -1\n3 down 0 0.5 0.5\n4 wheel 1 0 100\n", error)) << error;
    const auto& events = script.GetEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, TouchScriptEvent::Wheel);
    EXPECT_EQ(events[0].notches, -1);
    EXPECT_FLOAT_EQ(events[0].x, 0.25f);
    EXPECT_FLOAT_EQ(events[0].y, 0.75f);
    EXPECT_EQ(events[2].notches, 100);

    struct Bad
    {
        const char* text;
        const char* cause;
    };
    // The rows mark the limits: 100 notches pass above and 101 do not, and neither zero nor a
    // fraction is taken. A place of 1 is allowed, 1.5 is outside the window.
    const Bad bad[] = {
        {"1 wheel 0.5 0.5\n", "expected FRAME wheel X Y NOTCHES"},
        {"1 wheel 0.5 0.5 0\n", "NOTCHES must be"},
        {"1 wheel 0.5 0.5 101\n", "NOTCHES must be"},
        {"1 wheel 0.5 0.5 1.5\n", "NOTCHES must be"},
        {"1 wheel 1.5 0.5 1\n", "X and Y must be numbers from 0 to 1"},
        {"1 wheel 0.5 0.5 1 more\n", "unexpected text after NOTCHES"},
        {"2 wheel 0.5 0.5 1\n1 wheel 0.5 0.5 1\n", "frames must not decrease"},
    };
    for (const Bad& b : bad)
    {
        error.clear();
        EXPECT_FALSE(script.Parse(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.cause), std::string::npos) << b.text << " -> " << error;
    }
}

TEST(ShellCommandLine, RejectsWhatItCannotRead)
{
    // Frames are counted from 1, a size needs exactly two numbers in range, and only one address
    // may be given. Each row must fail with a cause.
    const std::vector<std::vector<const char*>> bad = {
        {"k", "--frames"},          {"k", "--frames", "0"},           {"k", "--frames", "ten"},
        {"k", "--screenshot", "x"}, {"k", "--screenshot", "0:a.png"}, {"k", "--screenshot", "3:"},
        {"k", "--fly"},             {"k", "a://one", "b://two"},      {"k", "--size", "1024"},
        {"k", "--size", "0x768"},   {"k", "--size", "1024x"},         {"k", "--size", "1024x768x2"},
        {"k", "--size", "99999x10"},
    };
    for (const auto& argv : bad)
    {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(ShellOptions::Parse(static_cast<int>(argv.size()), argv.data(), options, error)) << argv[1];
        EXPECT_FALSE(error.empty());
        // The same arguments through the program's entry give status 2, set apart from the 1 of a
        // run that failed; help gives 0.
        EXPECT_EQ(RunApplicationShell(static_cast<int>(argv.size()), argv.data(), &ShellTest::TestGame::Create), 2);
    }
    const char* help[] = {"k", "--help"};
    EXPECT_EQ(RunApplicationShell(2, help, &ShellTest::TestGame::Create), 0);
}

TEST(ShellCommandLine, ReadsEveryOption)
{
    // The address stands among the options, so it is not bound to the end of the line. The 18
    // handed to Parse is the length of this array and must follow it when an argument is added.
    const char* argv[] = {"k", "--headless", "--frames", "12", "--fixed-step", "--touch-script", "t.txt",
                          "--screenshot", "7:out.png", "--data", "d", "kivastorel://shop", "--save", "s",
                          "--size", "1024x768", "--screenshot", "3:early.png"};
    ShellOptions o;
    std::string error;
    ASSERT_TRUE(ShellOptions::Parse(18, argv, o, error)) << error;
    EXPECT_EQ(o.url, "kivastorel://shop");
    EXPECT_TRUE(o.headless && o.fixedStep);
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.touchScript, "t.txt");
    // Every screenshot is kept, in the order given.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].frame, 7);
    EXPECT_EQ(o.screenshots[0].file, "out.png");
    EXPECT_EQ(o.screenshots[1].frame, 3);
    EXPECT_EQ(o.screenshots[1].file, "early.png");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.saveDir, "s");
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.height, 768);
}

TEST(ShellCommandLine, SaveFolderFollowsXdgDataHome)
{
    const char* old = getenv("XDG_DATA_HOME");
    // Copied at once, since the text getenv points at may no longer be there after setenv.
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(ShellOptions::DefaultSaveDir(), "/tmp/xdg-test/pelvane");
    unsetenv("XDG_DATA_HOME");
    // HOME keeps its value, or gets one where the machine has none, so the comparison below has
    // something to build on.
    setenv("HOME", getenv("HOME") != nullptr ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(ShellOptions::DefaultSaveDir(), std::string(getenv("HOME")) + "/.local/share/pelvane");
    if (old != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

} // namespace

TEST(TouchScriptText, TextLinesTypeQuotedUtf8WithEscapes)
{
    TouchScript script;
    std::string error;
    // Blanks around the quoted text are skipped, a # inside the quotes belongs to the text, and a
    // line may end in CR LF.
    ASSERT_TRUE(script.Parse("5 text \"é日本\"\n"
                             "5 text   \"a \\\"b\\\" \\\\ c\\n\\t\\u{65E5}\\u{1F600}\"  \n"
                             "6 text \"# not a comment\"\r\n",
                             error))
        << error;
    const auto& events = script.GetEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, TouchScriptEvent::Text);
    EXPECT_EQ(events[0].frame, 5);
    EXPECT_EQ(events[0].text, "é日本");
    // U+1F600 lies beyond what three bytes can hold, so it takes the four bytes F0 9F 98 80.
    EXPECT_EQ(events[1].text, "a \"b\" \\ c\n\t日\xF0\x9F\x98\x80");
    EXPECT_EQ(events[2].text, "# not a comment");

    struct Bad
    {
        std::string text;
        const char* cause;
    };
    // An escaped quote does not close the text. D800 is a surrogate, which UTF-8 may not hold;
    // 110000 is one past the last code point; E6 97 is a three-byte character without its third
    // byte. The long row has 4097 letters, one over the limit.
    const Bad bad[] = {
        {"1 text abc\n", "expected FRAME text \"TEXT\""},
        {"1 text\n", "expected FRAME text \"TEXT\""},
        {"1 text \"abc\n", "no closing quote"},
        {"1 text \"abc\\\"\n", "no closing quote"},
        {"1 text \"\"\n", "the text is empty"},
        {"1 text \"a\" b\n", "unexpected text after the closing quote"},
        {"1 text \"\\q\"\n", "unknown escape \\q"},
        {"1 text \"\\u{D800}\"\n", "no surrogate"},
        {"1 text \"\\u{110000}\"\n", "from 1 to 10FFFF"},
        {"1 text \"\\u{0}\"\n", "from 1 to 10FFFF"},
        {"1 text \"\\u41\"\n", "\\u takes {HEX}"},
        {"1 text \"\xE6\x97\"\n", "not UTF-8"},
        {"1 text \"" + std::string(TouchScript::MaxTextBytes + 1, 'a') + "\"\n", "longer than 4096 bytes"},
        {"2 text \"a\"\n1 text \"b\"\n", "frames must not decrease"},
    };
    for (const Bad& b : bad)
    {
        error.clear();
        EXPECT_FALSE(script.Parse(b.text, error)) << b.text.substr(0, 40);
        EXPECT_NE(error.find(b.cause), std::string::npos) << b.text.substr(0, 40) << " -> " << error;
        EXPECT_TRUE(script.GetEvents().empty());
    }
}
