// The game at the usual window sizes. Headless, one run at each size takes a
// screenshot of the title menu at rest. In every picture:
// - the classic mode's ring is round (its width over its height within 2 %),
//   sits where the layout puts it (its workspace position carried by the
//   screen's scale) and keeps its size in the game's units (the window's
//   pixels over the smaller of its two scales);
// - the playfield's picture reaches every edge of the window: no pixel
//   keeps the clear colour, and near the edges the rows and columns show
//   the picture's grain, not one texel smeared into a bar.
//
// A second run in a real window on a virtual X server starts at 480 x 320
// and is resized twice, to 16:9 and to 4:3, the way a person drags the
// window's corner: after each resize the window's picture must measure the
// same way.
//
// Every wait is for an event (the program's end, a window, a picture that
// measures right) with a generous deadline: a sanitizer build on a busy
// machine is slow.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define names such as None.
#include "support/Runs/VirtualDisplay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using PelvaneTest::ReadAll;

namespace
{

constexpr auto kDeadline = 240s;
// The UI's workspace and where the classic ring's centre sits in it.
constexpr float kWorkspaceWidth = 480.0f;
constexpr float kWorkspaceHeight = 320.0f;
constexpr float kClassicX = 240.0f;
constexpr float kClassicY = 186.0f;
// The ring's outer size in game units (its 112-unit texture, the band's
// outer edge at 0.96 of it): about 108.
constexpr float kRingDiameter = 108.0f;

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// The ring's light wooden band; the fruit, the labels, the title and the
// playfield are other colours.
bool IsRingBand(const uint8_t* p)
{
    return p[0] > 150 && p[1] > 100 && p[1] < 190 && p[2] < 120 && p[0] - p[2] > 80;
}

// Distinct colours along n pixels from (x, y) in steps of (dx, dy).
int DistinctColours(const Picture& p, int x, int y, int dx, int dy, int n)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < n; ++i, x += dx, y += dy)
    {
        const uint8_t* px = p.At(x, y);
        seen.insert(static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2]);
    }
    return static_cast<int>(seen.size());
}

// What one picture shows; Problems() names what is wrong, empty when all
// is well.
struct Measure
{
    int width = 0;
    int height = 0;
    int ringPixels = 0;
    float ringWidth = 0.0f;
    float ringHeight = 0.0f;
    float ringX = 0.0f;
    float ringY = 0.0f;
    float scale = 1.0f; // pixels per game unit
    float expectedX = 0.0f;
    float expectedY = 0.0f;
    int clearPixels = 0;
    std::vector<std::string> bars;

    std::string Problems() const
    {
        std::ostringstream out;
        if (ringPixels < 100)
            out << "no ring near (" << expectedX << ", " << expectedY << "); ";
        else
        {
            const float ratio = ringWidth / ringHeight;
            if (std::fabs(ratio - 1.0f) > 0.02f)
                out << "the ring is " << ringWidth << " x " << ringHeight << " pixels (ratio " << ratio << "); ";
            const float units = std::max(ringWidth, ringHeight) / scale;
            if (std::fabs(units - kRingDiameter) > kRingDiameter * 0.08f)
                out << "the ring is " << units << " game units across; ";
            if (std::fabs(ringX - expectedX) > 4.0f * scale || std::fabs(ringY - expectedY) > 4.0f * scale)
                out << "the ring's centre is (" << ringX << ", " << ringY << "), not (" << expectedX << ", "
                    << expectedY << "); ";
        }
        if (clearPixels != 0)
            out << clearPixels << " pixels of the clear colour; ";
        for (const std::string& bar : bars)
            out << "a bar at the " << bar << "; ";
        return out.str();
    }
};

Measure MeasurePicture(const Picture& p)
{
    Measure m;
    m.width = p.width;
    m.height = p.height;
    const float sx = static_cast<float>(p.width) / kWorkspaceWidth;
    const float sy = static_cast<float>(p.height) / kWorkspaceHeight;
    m.scale = std::min(sx, sy);
    m.expectedX = kClassicX * sx;
    m.expectedY = kClassicY * sy;

    const float reach = 80.0f * m.scale;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = std::max(0, static_cast<int>(m.expectedY - reach));
         y < std::min(p.height, static_cast<int>(m.expectedY + reach)); ++y)
        for (int x = std::max(0, static_cast<int>(m.expectedX - reach));
             x < std::min(p.width, static_cast<int>(m.expectedX + reach)); ++x)
            if (IsRingBand(p.At(x, y)))
            {
                ++m.ringPixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (m.ringPixels > 0)
    {
        m.ringWidth = static_cast<float>(right - left + 1);
        m.ringHeight = static_cast<float>(bottom - top + 1);
        m.ringX = (static_cast<float>(left) + static_cast<float>(right) + 1.0f) * 0.5f;
        m.ringY = (static_cast<float>(top) + static_cast<float>(bottom) + 1.0f) * 0.5f;
    }

    // The clear colour (black) anywhere but inside the menu's rings, where
    // the buttons and the rings' shadows draw black of their own.
    // The versus ring below the classic one is drawn at 0.4 of the others.
    struct Ring
    {
        float x, y, scale;
    };
    const Ring rings[] = {{100.0f, 200.0f, 1.0f}, {kClassicX, kClassicY, 1.0f}, {380.0f, 200.0f, 1.0f}, {240.0f, 290.0f, 0.4f}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
        {
            const uint8_t* px = p.At(x, y);
            if (px[0] != 0 || px[1] != 0 || px[2] != 0)
                continue;
            bool inRing = false;
            for (const Ring& r : rings)
                inRing = inRing || std::hypot(static_cast<float>(x) - r.x * sx, static_cast<float>(y) - r.y * sy) <
                                       0.6f * kRingDiameter * r.scale * m.scale;
            m.clearPixels += inRing ? 0 : 1;
        }

    // Strips along the edges that the title menu leaves bare: a texel
    // smeared over a strip gives one colour along it.
    const int across = std::max(8, p.width / 12);
    const int down = std::max(8, p.height / 12);
    for (float f : {0.45f, 0.5f, 0.55f})
    {
        const int y = static_cast<int>(static_cast<float>(p.height) * f);
        if (DistinctColours(p, 0, y, 1, 0, across) < 4)
            m.bars.push_back("left edge, row " + std::to_string(y));
        if (DistinctColours(p, p.width - across, y, 1, 0, across) < 4)
            m.bars.push_back("right edge, row " + std::to_string(y));
    }
    const int leftColumn = p.width / 10;
    const int rightColumn = p.width - 1 - p.width / 10;
    if (DistinctColours(p, leftColumn, 0, 0, 1, down) < 4)
        m.bars.push_back("top edge, column " + std::to_string(leftColumn));
    if (DistinctColours(p, rightColumn, p.height - down, 0, 1, down) < 4)
        m.bars.push_back("bottom edge, column " + std::to_string(rightColumn));
    return m;
}

class ScaleRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("scale-run");
    }

    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    std::filesystem::path folder;
};

// One size a test, so that each is a run of its own (in parallel, each
// within its own time).
class ScaleRunSizes : public ScaleRun, public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(ScaleRunSizes, TheRingsAreRoundAndThePlayfieldFillsTheWindow)
{
    const auto [width, height] = GetParam();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::filesystem::path shot = folder / (size + ".png");
    // The title menu is at rest from about frame 100 on.
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, 125)
                                                 .Add("--size", size)
                                                 .Screenshot(120, shot)
                                                 .Inside(folder, "save-" + size);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / (size + ".sh-errors"), kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);
    Picture picture;
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(shot.c_str(), picture.rgba, w, h)) << PelvaneTest::Joined(run.output);
    picture.width = static_cast<int>(w);
    picture.height = static_cast<int>(h);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    const Measure m = MeasurePicture(picture);
    EXPECT_EQ(m.Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(UsualSizes, ScaleRunSizes,
                         ::testing::Values(std::pair{480, 320}, std::pair{960, 640}, std::pair{1024, 768},
                                           std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The title menu in a real window, resized while it runs: each size's
// picture is taken from the X server until it measures right (the menu's
// fruit turn, so pictures never stop changing) or the deadline passes.
TEST_F(ScaleRun, AResizedWindowKeepsTheRingsRoundAndThePlayfieldFillsIt)
{
    if (!PelvaneTest::VirtualDisplay::ToolsPresent())
        GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
    PelvaneTest::VirtualDisplay x;
    ASSERT_TRUE(x.Start((folder / "xvfb-errors").string(), kDeadline, 1600, 1000)) << x.Error();

    const std::filesystem::path log = folder / "window.log";
    PelvaneTest::ChildProcess game;
    const PelvaneTest::GameCommand command =
        PelvaneTest::GameCommand::InWindow(KIVASTOREL_PROGRAM).Add("--size", "480x320").Inside(folder, "save-window");
    ASSERT_TRUE(game.Start(command.LineTo(log), (folder / "sh-errors").string()));
    const auto running = [&] { return game.Wait(0ms) == -1; };

    Window window = 0;
    for (const Clock::time_point deadline = Clock::now() + kDeadline; (window = x.FindWindow("Kivastorel")) == 0;)
    {
        ASSERT_TRUE(running()) << "the game ended before its window showed:\n" << ReadAll(log);
        ASSERT_LT(Clock::now(), deadline) << "no window named Kivastorel:\n" << ReadAll(log);
        std::this_thread::sleep_for(50ms);
    }

    const std::pair<int, int> sizes[] = {{480, 320}, {1280, 720}, {1024, 768}};
    for (auto [width, height] : sizes)
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        // At the screen's corner, so that the whole window is on the screen.
        const std::string resize = "xdotool windowmove --sync " + std::to_string(window) + " 0 0 windowsize --sync " +
                                   std::to_string(window) + " " + std::to_string(width) + " " + std::to_string(height);
        ASSERT_EQ(std::system(resize.c_str()), 0) << resize;
        int shownWidth = 0;
        int shownHeight = 0;
        ASSERT_TRUE(x.GetSize(window, shownWidth, shownHeight));
        ASSERT_EQ(shownWidth, width);
        ASSERT_EQ(shownHeight, height);

        Picture picture;
        picture.width = width;
        picture.height = height;
        std::string problems = "no picture";
        for (const Clock::time_point deadline = Clock::now() + kDeadline; !problems.empty() && Clock::now() < deadline;)
        {
            ASSERT_TRUE(running()) << "the game ended:\n" << ReadAll(log);
            if (x.ReadWindow(window, width, height, picture.rgba))
                problems = MeasurePicture(picture).Problems();
            if (!problems.empty())
                std::this_thread::sleep_for(100ms);
        }
        if (!picture.rgba.empty())
            Pelvane::PngFile::WriteRGBA8((folder / ("window-" + size + ".png")).c_str(), picture.rgba.data(),
                                         static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        EXPECT_EQ(problems, "") << ReadAll(log);
    }

    ASSERT_TRUE(game.Signal(SIGTERM));
    const int status = game.Wait(kDeadline);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the program ended with wait status " << status << ":\n"
        << ReadAll(log);
}

} // namespace
