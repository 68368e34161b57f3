// Swipes across the title menu's classic fruit where it is drawn, through
// the `kivastorel` program at 480 x 320, 960 x 640 and 1920 x 1080,
// headless at the fixed step with a new save.
//
// For each size a first short run takes a picture of the title menu at rest
// and the test measures the watermelon there: its centre and its half
// widths across and down, from the pixels of its skin. A second run plays a
// touch script made from that measure: a stroke well beside the fruit (1.6
// of its half height above it), which must cut nothing, then a stroke
// through the drawn fruit at an offset and a speed of that size's own (0.9
// of the half height below the centre, slowly; 0.9 of the half width left
// of it, downwards at 200 pixels a frame, so that the fruit lies between
// two samples; through the centre). The game trace must show the
// watermelon cut during the second stroke and the classic game asked for,
// and the second run's picture just before that stroke must show the fruit
// where the first one did, so the stroke went where it was meant to.
#include "../MenuRun/MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;

namespace
{

// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 280s;
// Frames after the title menu is shown before its fruit are looked at: its
// animations are over by then.
constexpr int kSettleFrames = 8;
constexpr const char* kFruitButton = "classicMode.menuButton";

struct Size
{
    int width;
    int height;
    // The cutting stroke: its offset beside the centre as a share of the
    // measured half extent across it, its direction and its speed in
    // pixels a frame (a share of the half extent when below 1).
    float offset;
    bool downwards;
    float step;
};

std::string Name(const Size& size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// What a run leaves: its wait status, output, trace and picture.
struct ProgramRun : PelvaneTest::GameRun
{
    std::vector<TraceLine> trace;
    Picture picture;
};

ProgramRun RunProgram(const std::filesystem::path& folder, const Size& size, int frames, int pictureFrame,
                      const std::string& touchScript)
{
    std::filesystem::create_directories(folder);
    const std::string trace = (folder / "run.trace").string();
    const std::string png = (folder / "picture.png").string();
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames)
                                           .Set("ALSOFT_DRIVERS", "null")
                                           .Add("--size", Name(size))
                                           .Add("--data", KIVASTOREL_DATA_DIR)
                                           .Inside(folder)
                                           .Screenshot(pictureFrame, png)
                                           .Traced(trace, kSeed);
    if (!touchScript.empty())
        command.Add("--touch-script", touchScript);
    ProgramRun run{PelvaneTest::RunGame(command, folder / "errors.txt", kDeadline), {}, {}};
    run.trace = ParseAll(ReadLines(trace));
    uint32_t width = 0;
    uint32_t height = 0;
    if (Pelvane::PngFile::ReadRGBA8(png.c_str(), run.picture.pixels, width, height))
    {
        run.picture.frame = pictureFrame;
        run.picture.width = static_cast<int>(width);
        run.picture.height = static_cast<int>(height);
    }
    return run;
}

// The drawn fruit: its centre and half extents in pixels.
struct Silhouette
{
    float x = 0.0f;
    float y = 0.0f;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

bool GreenAt(const Picture& p, int x, int y)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return false;
    return HasSkin(&p.pixels[(static_cast<size_t>(y) * p.width + x) * 4], Skin::Green);
}

// The last skin pixel from (x, y) in direction (dx, dy) before a gap of a
// few pixels without skin.
int Edge(const Picture& p, int x, int y, int dx, int dy)
{
    constexpr int kGap = 4;
    int last = 0;
    for (int step = 1, missing = 0; missing < kGap; ++step)
    {
        if (GreenAt(p, x + step * dx, y + step * dy))
        {
            last = step;
            missing = 0;
        }
        else
        {
            ++missing;
        }
    }
    return last;
}

// The watermelon around the button's centre, measured along the row and
// the column through the middle of its skin.
Silhouette Measure(const Picture& p, float aroundX, float aroundY)
{
    int x = static_cast<int>(std::lround(aroundX));
    int y = static_cast<int>(std::lround(aroundY));
    Silhouette s;
    if (!GreenAt(p, x, y))
        return s;
    // Twice, the second time from the middle the first one found.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int left = Edge(p, x, y, -1, 0), right = Edge(p, x, y, 1, 0);
        const int up = Edge(p, x, y, 0, -1), down = Edge(p, x, y, 0, 1);
        s.x = static_cast<float>(x) + 0.5f * static_cast<float>(right - left);
        s.y = static_cast<float>(y) + 0.5f * static_cast<float>(down - up);
        s.halfWidth = 0.5f * static_cast<float>(left + right + 1);
        s.halfHeight = 0.5f * static_cast<float>(up + down + 1);
        x = static_cast<int>(std::lround(s.x));
        y = static_cast<int>(std::lround(s.y));
    }
    return s;
}

// One finger's straight stroke in pixels, a point a frame.
struct Stroke
{
    int firstFrame = 0;
    std::vector<std::pair<float, float>> points;
    int LastFrame() const { return firstFrame + static_cast<int>(points.size()) - 1; }
};

Stroke Straight(int firstFrame, float fromX, float fromY, float toX, float toY, float step)
{
    Stroke stroke{firstFrame, {}};
    const float length = std::hypot(toX - fromX, toY - fromY);
    const int count = static_cast<int>(std::ceil(length / step)) + 1;
    for (int i = 0; i < count; ++i)
    {
        const float t = std::min(static_cast<float>(i) * step / length, 1.0f);
        stroke.points.emplace_back(fromX + t * (toX - fromX), fromY + t * (toY - fromY));
    }
    return stroke;
}

void WriteScript(const std::string& path, const Size& size, const std::vector<Stroke>& strokes)
{
    std::ofstream out(path, std::ios::trunc);
    out << "# frame action finger x y\n";
    for (const Stroke& stroke : strokes)
    {
        for (size_t i = 0; i < stroke.points.size(); ++i)
        {
            const char* action = i == 0 ? "down" : (i + 1 == stroke.points.size() ? "up" : "move");
            char line[128];
            std::snprintf(line, sizeof line, "%d %s 0 %.5f %.5f\n", stroke.firstFrame + static_cast<int>(i), action,
                          static_cast<double>(stroke.points[i].first / static_cast<float>(size.width)),
                          static_cast<double>(stroke.points[i].second / static_cast<float>(size.height)));
            out << line;
        }
    }
}

// The frames of the trace lines of a kind (and first word), in order.
std::vector<int> FramesOf(const std::vector<TraceLine>& trace, const std::string& kind, const std::string& word = "")
{
    std::vector<int> frames;
    for (const TraceLine& line : trace)
        if (line.kind == kind && (word.empty() || (!line.words.empty() && line.words[0] == word)))
            frames.push_back(line.frame);
    return frames;
}

class CutRun : public ::testing::TestWithParam<Size>
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("cut-run-" + Name(GetParam()));
    }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure(), "the runs' files"); }

    std::filesystem::path folder;
};

TEST_P(CutRun, StrokesAcrossTheDrawnTitleFruitCutIt)
{
    const Size& size = GetParam();

    // The title menu at rest: where the watermelon is drawn. The menu shows
    // by frame 64; its picture is taken once its animations have settled.
    const int lookFrame = 64 + kSettleFrames;
    const ProgramRun look = RunProgram(folder / "look", size, lookFrame + 1, lookFrame, "");
    ASSERT_TRUE(look.RanToTheEnd()) << "the first run ended with wait status " << look.status << ":\n"
                                   << PelvaneTest::Joined(look.output);
    int showFrame = -1;
    Rect button;
    for (const TraceLine& line : look.trace)
        if (line.kind == "show" && !line.words.empty() && line.words[0] == "mainscreen")
            for (const Shown& shown : Buttons(line, "fruit"))
                if (shown.name == kFruitButton)
                {
                    showFrame = line.frame;
                    button = shown.rect;
                }
    ASSERT_GE(showFrame, 0) << "the title menu was not shown with " << kFruitButton;
    ASSERT_LE(showFrame, 64) << "the title menu came late";
    ASSERT_FALSE(look.picture.Empty()) << "no picture of the title menu";
    KeepPicture(look.picture, folder, "title");
    const Silhouette fruit = Measure(look.picture, button.CentreX(), button.CentreY());
    ASSERT_GT(fruit.halfWidth, 10.0f) << "no watermelon drawn at the classic button [" << button.left << ","
                                      << button.top << "," << button.right << "," << button.bottom << "]";
    ASSERT_GT(fruit.halfHeight, 10.0f);

    // The strokes: first well above the fruit, then through it.
    const float across = size.downwards ? fruit.halfWidth : fruit.halfHeight;
    const float along = size.downwards ? fruit.halfHeight : fruit.halfWidth;
    const float step = size.step < 1.0f ? size.step * along : size.step;
    const Stroke beside = Straight(lookFrame + 2, fruit.x - 2.2f * fruit.halfWidth, fruit.y - 1.6f * fruit.halfHeight,
                                   fruit.x + 2.2f * fruit.halfWidth, fruit.y - 1.6f * fruit.halfHeight,
                                   0.4f * fruit.halfWidth);
    const float offset = size.offset * across;
    const int throughFrame = beside.LastFrame() + 6;
    // Starting so that no sample falls on the fruit's middle line.
    const float reach = 2.0f * along + 0.37f * step;
    const Stroke through = size.downwards
                               ? Straight(throughFrame, fruit.x + offset, fruit.y - reach, fruit.x + offset,
                                          fruit.y + 2.0f * along, step)
                               : Straight(throughFrame, fruit.x - reach, fruit.y + offset, fruit.x + 2.0f * along,
                                          fruit.y + offset, step);
    const std::string script = (folder / "strokes.touch").string();
    std::filesystem::create_directories(folder);
    WriteScript(script, size, {beside, through});

    const int pictureFrame = throughFrame - 1;
    const ProgramRun cut = RunProgram(folder / "cut", size, through.LastFrame() + 12, pictureFrame, script);
    ASSERT_TRUE(cut.RanToTheEnd()) << "the second run ended with wait status " << cut.status << ":\n"
                                  << PelvaneTest::Joined(cut.output);
    KeepPicture(cut.picture, folder, "before-the-cut");

    // The fruit was where the first picture had it when the stroke began
    // (it turns slowly, so its extents change a little).
    ASSERT_FALSE(cut.picture.Empty());
    const Silhouette before = Measure(cut.picture, fruit.x, fruit.y);
    EXPECT_NEAR(before.x, fruit.x, 3.0f);
    EXPECT_NEAR(before.y, fruit.y, 3.0f);
    const float acrossBefore = size.downwards ? before.halfWidth : before.halfHeight;
    ASSERT_GT(acrossBefore, 10.0f);
    EXPECT_NEAR(offset / acrossBefore, size.offset, 0.08f)
        << "the stroke is not where it was meant to be on the fruit drawn then";

    std::ostringstream context;
    context << Name(size) << ": watermelon at " << fruit.x << "," << fruit.y << ", half " << fruit.halfWidth
            << " x " << fruit.halfHeight << "; stroke beside in frames " << beside.firstFrame << "-"
            << beside.LastFrame() << ", through at " << offset << " px, " << step << " px a frame, in frames "
            << through.firstFrame << "-" << through.LastFrame() << "; the trace:\n";
    for (const TraceLine& line : cut.trace)
        context << line.text << "\n";
    const std::vector<int> cuts = FramesOf(cut.trace, "cut", "watermelon");
    ASSERT_EQ(cuts.size(), 1u) << context.str();
    EXPECT_GT(cuts[0], beside.LastFrame() + 2) << "the stroke beside the fruit cut it\n" << context.str();
    EXPECT_GE(cuts[0], through.firstFrame) << context.str();
    EXPECT_LE(cuts[0], through.LastFrame() + 2) << context.str();
    const std::vector<int> started = FramesOf(cut.trace, "command", "StartGame");
    ASSERT_EQ(started.size(), 1u) << context.str();
    EXPECT_GE(started[0], cuts[0]) << context.str();
    EXPECT_EQ(FramesOf(cut.trace, "start", "CLASSIC").size(), 1u) << context.str();
}

INSTANTIATE_TEST_SUITE_P(Sizes, CutRun,
                         ::testing::Values(Size{480, 320, 0.9f, false, 0.3f}, Size{960, 640, -0.9f, true, 200.0f},
                                           Size{1920, 1080, 0.0f, false, 25.0f}),
                         [](const ::testing::TestParamInfo<Size>& info) { return Name(info.param); });

} // namespace

namespace
{

// A stroke given as its reported positions (in the view's shares), the
// first its touch-down and the last where it is lifted, packed into a few
// frames: the positions are shared out over them in order.
struct PackedStroke
{
    int firstFrame;
    int frames;
    std::vector<std::pair<float, float>> points;
};

void WritePacked(std::ofstream& out, const PackedStroke& stroke)
{
    const size_t n = stroke.points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const char* action = i == 0 ? "down" : (i + 1 == n ? "up" : "move");
        const int frame = stroke.firstFrame + static_cast<int>(i * static_cast<size_t>(stroke.frames) / n);
        char line[128];
        std::snprintf(line, sizeof line, "%d %s 0 %.4f %.4f\n", frame, action,
                      static_cast<double>(stroke.points[i].first), static_cast<double>(stroke.points[i].second));
        out << line;
    }
}

std::vector<std::pair<float, float>> Line(float fromX, float fromY, float toX, float toY, int count)
{
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count - 1);
        points.emplace_back(fromX + t * (toX - fromX), fromY + t * (toY - fromY));
    }
    return points;
}

class FastStroke : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { folder = PelvaneTest::FreshRunFolder("fast-stroke-" + std::to_string(GetParam())); }
    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure(), "the run's files"); }

    std::filesystem::path folder;
};

} // namespace

// Strokes whose touch-down, moves and lift fall into one, two or three
// frames, as a flick on a slow machine does: through the title menu's
// classic fruit (the menu run's stroke, at rest by frame 70) and, in the
// classic game that starts, down the middle of the playfield where the menu
// run's wave list drops its watermelon (in view from about frame 140 to
// 330). Each must cut its fruit within the frames it took, plus the one the
// cut is counted in.
TEST_P(FastStroke, AStrokeBetweenFramesCutsAlongItsWholePath)
{
    const int frames = GetParam();
    const PackedStroke menu{70, frames, Line(0.3542f, 0.5813f, 0.6458f, 0.5813f, 11)};
    const PackedStroke play{150, frames, Line(0.5f, 0.125f, 0.5f, 0.9375f, 14)};
    const std::string script = (folder / "strokes.touch").string();
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(script, std::ios::trunc);
        out << "# frame action finger x y\n";
        WritePacked(out, menu);
        WritePacked(out, play);
    }
    MakeDataFolder(folder / "data");
    const std::string trace = (folder / "run.trace").string();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, 170)
                                                 .Set("ALSOFT_DRIVERS", "null")
                                                 .Add("--size", "480x320")
                                                 .Add("--data", (folder / "data").string())
                                                 .Add("--touch-script", script)
                                                 .Inside(folder)
                                                 .Traced(trace, kSeed);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors.txt", kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << "the run ended with wait status " << run.status << ":\n"
                                   << PelvaneTest::Joined(run.output);
    const std::vector<std::string> lines = ReadLines(trace);
    const std::vector<TraceLine> t = ParseAll(lines);
    const std::string all = PelvaneTest::Joined(lines);

    const std::vector<int> cuts = FramesOf(t, "cut", "watermelon");
    const std::vector<int> started = FramesOf(t, "start", "CLASSIC");
    ASSERT_EQ(started.size(), 1u) << "the menu stroke in " << frames << " frames did not start the game:\n" << all;
    ASSERT_EQ(cuts.size(), 2u) << "strokes in " << frames << " frames:\n" << all;
    EXPECT_GE(cuts[0], menu.firstFrame) << all;
    EXPECT_LE(cuts[0], menu.firstFrame + frames) << all;
    EXPECT_LT(cuts[0], started[0]) << all;
    EXPECT_GE(cuts[1], play.firstFrame) << all;
    EXPECT_LE(cuts[1], play.firstFrame + frames) << all;
}

INSTANTIATE_TEST_SUITE_P(Frames, FastStroke, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });
