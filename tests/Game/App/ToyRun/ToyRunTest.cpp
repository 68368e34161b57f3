// The toy game under the whole program, three ways.
//
// Headless at the fixed step, 480 x 320, with a touch script of three
// fingers that stand for the toy's feet (the toy's unit is 36.378 pixels; an
// unturned toy reported at window point (X, Y) stands on (X + 18.19,
// Y + 72.76), (X - 54.57, Y + 72.76) and (X + 54.57, Y - 36.38)). The toy is
// laid on the title menu beside its button, where no button lies: it is
// found ("toy on"), unlocks the toy game ("Kobbleton unlock toy") and starts
// it; the belt comes in on the left and starts to carry fruit. Once the
// title menu has gone the toy slides, rigidly and less than 53 pixels a
// frame, onto the belt's arc, where the next fruit the belt brings up
// reaches it and is thrown ("belt-throw"). The thrown fruit leave the
// screen, the turn ends and blue's begins ("turn 2"). The game and wave
// traces equal golden tables (tests/fixtures/toy; the test prints the
// table it saw when they differ), the save holds the first unlock, and the
// pictures show the belt's colour along its arc at its radius, the darker
// shadow inside it, and the thrown fruit gone from the belt.
//
// Started with the toy's launch address, the toy game begins as soon as
// the game task starts, without taking any screen away.
//
// In a real window on a virtual X server the mouse is the only finger: held
// down with xdotool on the toy's button until the finger unlock is heard
// (over two seconds), it starts the game; dragged up and down on the belt's
// arc (through the server's test extension, a step a frame), it throws the
// fruit that comes by. Every wait there follows the game trace, with a
// generous deadline.
#include "Picture/Formats/PngFile.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/SaveContainer.h"

#include "support/Runs/WindowRun.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::Joined;
using PelvaneTest::ParseAll;
using PelvaneTest::ReadLines;
using PelvaneTest::TraceFollower;
using PelvaneTest::TraceLine;
using Clock = std::chrono::steady_clock;

namespace
{

namespace fs = std::filesystem;

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261217";
constexpr auto kDeadline = 280s;
constexpr int kWidth = 480;
constexpr int kHeight = 320;

// ---- The toy's feet ---------------------------------------------------------

struct Point
{
    float x;
    float y;
};

// The feet of an unturned toy whose reported centre is c (window pixels).
std::vector<Point> Feet(Point c)
{
    return {{c.x + 18.19f, c.y + 72.76f}, {c.x - 54.57f, c.y + 72.76f}, {c.x + 54.57f, c.y - 36.38f}};
}

// Where the toy stands from a frame on.
struct Stand
{
    int frame;
    Point centre;
};

// Beside the toy's button (top left), clear of every button of the title
// menu; then down onto the belt's arc at the height of the belt's centre,
// 60 pixels in from the left edge.
constexpr Point kOnTheMenu{60.0f, 40.0f};
constexpr Point kOnTheBelt{60.0f, 160.0f};
constexpr int kLaid = 90;
// The title menu has gone by then: the toy's feet would cut its fruit.
constexpr int kSlides = 200;
constexpr float kMostAFrame = 53.0f;

// The script: all three feet down in the toy's first frame, then each move
// of all three in one frame; a toy never lifted. Each step moves the toy as
// one rigid body by less than kMostAFrame.
std::vector<Stand> ToyPath()
{
    std::vector<Stand> path{{kLaid, kOnTheMenu}};
    const float distance = kOnTheBelt.y - kOnTheMenu.y;
    const int steps = static_cast<int>(std::ceil(distance / (kMostAFrame - 13.0f)));
    for (int s = 1; s <= steps; ++s)
        path.push_back({kSlides + s - 1, {kOnTheMenu.x, kOnTheMenu.y + distance * s / steps}});
    return path;
}

void WriteToyScript(const fs::path& file, const std::vector<Stand>& path)
{
    std::ofstream out(file);
    out << "# The toy's three feet, 480 x 320 view: laid in one frame, moved together.\n";
    char line[96];
    for (size_t s = 0; s < path.size(); ++s)
    {
        const std::vector<Point> feet = Feet(path[s].centre);
        for (size_t f = 0; f < feet.size(); ++f)
        {
            std::snprintf(line, sizeof line, "%d %s %zu %.6f %.6f\n", path[s].frame, s == 0 ? "down" : "move", f,
                          feet[f].x / kWidth, feet[f].y / kHeight);
            out << line;
        }
    }
}

// ---- Runs and traces --------------------------------------------------------

struct Traces
{
    std::vector<std::string> game;
    std::vector<std::string> waves;
    std::vector<std::string> output;
    bool ended = false;
};

// Runs the program headless for frames frames with the extra options,
// pictures of the frames asked for (FRAME.png in the folder).
Traces RunHeadless(const fs::path& folder, int frames, const std::vector<std::string>& extra,
                   const std::vector<int>& shots = {})
{
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, frames);
    command.Inside(folder)
        .Traced(folder / "game.trace", kSeed)
        .Set("KIVASTOREL_WAVE_TRACE", (folder / "wave.trace").string())
        .Add("--data", KIVASTOREL_DATA_DIR);
    for (const int frame : shots)
        command.Screenshot(frame, folder / (std::to_string(frame) + ".png"));
    for (const std::string& option : extra)
        command.options.push_back(option);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "errors.log", kDeadline);
    Traces t;
    t.ended = run.RanToTheEnd();
    t.output = run.output;
    t.game = ReadLines((folder / "game.trace").string());
    t.waves = ReadLines((folder / "wave.trace").string());
    return t;
}

// The lines of the game trace that tell the toy game's story: the toy, the
// unlock and the start, the turns, the belt's phases, spawns, throws and
// removals, and the misses.
std::vector<std::string> Story(const std::vector<std::string>& game)
{
    static const std::set<std::string> kinds = {"toy",        "turn",        "start",       "belt-phase",
                                                "belt-spawn", "belt-throw",  "belt-remove", "miss",
                                                "gameover"};
    std::vector<std::string> story;
    for (const std::string& text : game)
    {
        const TraceLine line = PelvaneTest::ParseLine(text);
        const bool toyCommand = line.kind == "command" && !line.words.empty() &&
                                (line.words[0] == "Kobbleton" || line.words[0] == "StartGame");
        if (kinds.count(line.kind) != 0 || toyCommand)
            story.push_back(text);
    }
    return story;
}

void ExpectGolden(const std::vector<std::string>& seen, const std::string& golden)
{
    const std::vector<std::string> expected = ReadLines(kFixtures + "/" + golden);
    ASSERT_FALSE(expected.empty()) << golden << " is missing";
    EXPECT_EQ(seen, expected) << "the run's table, for " << golden << ":\n" << Joined(seen);
}

// The "score" of the save document's counter named name; -1 when the
// container, the document or the counter is missing.
int SavedCounter(const fs::path& save, const std::string& name)
{
    const std::optional<std::string> document = PelvaneTest::ReadFromSave(save, "DuvozeSaveHD.xml");
    if (!document)
        return -1;
    const std::regex counter("<total[^>]*\\btype=\"" + name + "\"[^>]*\\bscore=\"(-?[0-9]+)\"");
    std::smatch match;
    if (!std::regex_search(*document, match, counter))
        return -1;
    return std::stoi(match[1].str());
}

// ---- Pictures ---------------------------------------------------------------

struct Picture
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    bool Read(const fs::path& png) { return Pelvane::PngFile::ReadRGBA8(png.c_str(), rgba, width, height); }
    bool Inside(float x, float y) const
    {
        return x >= 0.0f && y >= 0.0f && x < static_cast<float>(width) && y < static_cast<float>(height);
    }
    const uint8_t* At(float x, float y) const
    {
        const uint32_t col = static_cast<uint32_t>(std::lround(x));
        const uint32_t row = static_cast<uint32_t>(std::lround(y));
        return &rgba[(std::min(row, height - 1) * width + std::min(col, width - 1)) * 4];
    }
};

int Luminance(const uint8_t* p)
{
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

bool IsBeltColour(const uint8_t* p)
{
    return std::abs(p[0] - 120) <= 2 && std::abs(p[1] - 70) <= 2 && std::abs(p[2] - 49) <= 2;
}

// The belt of blue's fruit as the HUD places it for red's turn: its ring's
// centre 315 pixels left of the screen at mid-height, radius 375, width 75,
// a shadow of 15 inside, rollers 12 deep; drawn 12 pixels further left (its
// "lowerOffset"), the lighter top strip over all of it but the side that
// shows along the inner edge, between the rollers.
constexpr float kCentreX = -315.0f;
constexpr float kCentreY = 160.0f;
constexpr float kRadius = 375.0f;
constexpr float kThickness = 75.0f;
constexpr float kShadow = 15.0f;
constexpr float kLower = 12.0f;
constexpr float kPi = 3.14159265f;

Point OnTheRing(float radius, float angle)
{
    return {kCentreX - kLower + radius * std::cos(angle), kCentreY + radius * std::sin(angle)};
}

// The angles halfway between two rollers (every sixteenth of a half turn
// from -45 degrees), finely spread over that gap's middle third.
std::vector<float> BetweenRollers()
{
    std::vector<float> angles;
    for (int roller = 0; roller < 8; ++roller)
        for (int step = -3; step <= 3; ++step)
            angles.push_back((roller + 0.5f) * kPi / 16.0f - kPi / 4.0f + step * kPi / 16.0f / 18.0f);
    return angles;
}

// Fruit colours: strong, not blue (the throw's burst on blue's belt is).
bool IsFruitColour(const uint8_t* p)
{
    const int high = std::max({p[0], p[1], p[2]});
    const int low = std::min({p[0], p[1], p[2]});
    return high - low > 90 && p[2] < high;
}

// The fruit-coloured pixels within reach pixels of the point: how many,
// and how far their middle lies from the belt's centre line (the line the
// belt carries its fruit along: radius 375 around the ring's centre).
struct FruitSeen
{
    int count = 0;
    float offLine = 0.0f;
};

FruitSeen FruitNear(const Picture& picture, Point near, float reach)
{
    FruitSeen seen;
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (float y = near.y - reach; y <= near.y + reach; y += 1.0f)
        for (float x = near.x - reach; x <= near.x + reach; x += 1.0f)
            if (picture.Inside(x, y) && IsFruitColour(picture.At(x, y)))
            {
                ++seen.count;
                sumX += x;
                sumY += y;
            }
    if (seen.count > 0)
        seen.offLine = std::fabs(std::hypot(sumX / seen.count - kCentreX, sumY / seen.count - kCentreY) - kRadius);
    return seen;
}

// ---- The headless run -------------------------------------------------------

// The frames of the pictures: the belt at rest in its place, a fruit riding
// up to the toy just before it is thrown, and just after.
constexpr int kFrames = 820;
constexpr int kBeltShot = 300;
constexpr int kBeforeThrow = 334;
constexpr int kAfterThrow = 340;

TEST(ToyRun, ATurnWithTheToyFromTheTitleMenuToBluesTurn)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("toy-run");
    // The slide: a step a frame, each shorter than the most a frame.
    const std::vector<Stand> path = ToyPath();
    for (size_t s = 2; s < path.size(); ++s)
        EXPECT_EQ(path[s].frame, path[s - 1].frame + 1);
    for (size_t s = 1; s < path.size(); ++s)
        EXPECT_LT(std::hypot(path[s].centre.x - path[s - 1].centre.x, path[s].centre.y - path[s - 1].centre.y),
                  kMostAFrame);
    WriteToyScript(folder / "toy.touch", path);
    const Traces t = RunHeadless(folder, kFrames, {"--touch-script", (folder / "toy.touch").string()},
                                 {kBeltShot, kBeforeThrow, kAfterThrow});
    ASSERT_TRUE(t.ended) << Joined(t.output);
    const std::vector<TraceLine> game = ParseAll(t.game);

    // The toy is found where its feet say, in the frame they went down.
    const size_t on = Find(game, "toy", {"on"});
    ASSERT_LT(on, game.size()) << Joined(t.game);
    EXPECT_EQ(game[on].frame, kLaid);
    ASSERT_EQ(game[on].words.size(), 4u) << game[on].text;
    EXPECT_NEAR(std::stof(game[on].words[1]), kOnTheMenu.x - kWidth / 2.0f, 1.0f) << game[on].text;
    EXPECT_NEAR(std::stof(game[on].words[2]), kHeight / 2.0f - kOnTheMenu.y, 1.0f) << game[on].text;
    EXPECT_NEAR(std::stof(game[on].words[3]), 2.1994f, 0.02f) << game[on].text;

    // The whole story, and the waves thrown meanwhile, as the golden tables
    // hold them: the unlock, the start, the belt's spawns, the throws, the
    // end of red's turn and the start of blue's.
    ExpectGolden(Story(t.game), "toy-run.golden");
    ExpectGolden(t.waves, "toy-run-waves.golden");
    const size_t throwLine = Find(game, "belt-throw", {});
    ASSERT_LT(throwLine, game.size());
    ASSERT_LT(kBeforeThrow, game[throwLine].frame);
    ASSERT_LT(game[throwLine].frame, kAfterThrow);
    EXPECT_LT(Find(game, "turn", {"2"}, throwLine), game.size());

    // The first unlock is saved.
    EXPECT_EQ(SavedCounter(folder / "save", "kobbletonVsUnlock"), 1);

    // The belt's own colour along its arc, at its radius: the side that
    // shows along the inner edge between the rollers.
    Picture belt;
    ASSERT_TRUE(belt.Read(folder / (std::to_string(kBeltShot) + ".png")));
    const float inner = kRadius - kThickness * 0.5f;
    int sampled = 0;
    int brown = 0;
    int shadowSum = 0;
    int shadowCount = 0;
    for (const float angle : BetweenRollers())
    {
        const Point side = OnTheRing(inner + 5.0f, angle);
        if (!belt.Inside(side.x, side.y))
            continue;
        ++sampled;
        brown += IsBeltColour(belt.At(side.x, side.y)) ? 1 : 0;
        const Point shadow = OnTheRing(inner - kShadow * 0.3f, angle);
        if (belt.Inside(shadow.x, shadow.y))
        {
            shadowSum += Luminance(belt.At(shadow.x, shadow.y));
            ++shadowCount;
        }
    }
    ASSERT_GE(sampled, 20);
    EXPECT_GE(brown * 2, sampled) << brown << " of " << sampled << " points of the arc show the belt's colour";
    // Darker inside: the shadow over the play field's background, against
    // the background itself beside the belt's outer edge.
    ASSERT_GT(shadowCount, 0);
    int backgroundSum = 0;
    int backgroundCount = 0;
    for (float y = 40.0f; y < 280.0f; y += 8.0f)
        for (float x = 120.0f; x < 220.0f; x += 8.0f)
        {
            backgroundSum += Luminance(belt.At(x, y));
            ++backgroundCount;
        }
    EXPECT_LT(shadowSum / shadowCount * 10, backgroundSum / backgroundCount * 7)
        << "the shadow inside the belt is not darker than the play field";

    // The thrown fruit: riding on the belt towards the toy just before, off
    // the belt (gone, or away from the line the belt carries along) after.
    Picture before;
    Picture after;
    ASSERT_TRUE(before.Read(folder / (std::to_string(kBeforeThrow) + ".png")));
    ASSERT_TRUE(after.Read(folder / (std::to_string(kAfterThrow) + ".png")));
    const FruitSeen riding = FruitNear(before, kOnTheBelt, 80.0f);
    EXPECT_GT(riding.count, 20) << "no fruit rode up to the toy";
    EXPECT_LT(riding.offLine, 12.0f) << "the fruit near the toy was not on the belt";
    const FruitSeen thrown = FruitNear(after, kOnTheBelt, 80.0f);
    EXPECT_TRUE(thrown.count == 0 || thrown.offLine > 12.0f)
        << "the thrown fruit is still on the belt, " << thrown.offLine << " off its line";

    PelvaneTest::RemoveUnlessFailed(folder, testing::Test::HasFailure());
}

// The launch address with "Kobbleton" in it: the toy game begins in the
// frame the game task starts, red's turn, the belt attached, no screen taken
// away for it; the first unlock is saved.
TEST(ToyRun, TheToysLaunchAddressStartsTheToyGameOnceTheGameTaskStarts)
{
    const fs::path folder = PelvaneTest::FreshRunFolder("toy-launch-run");
    const Traces t = RunHeadless(folder, 300, {"kivastorel://x?Kobbleton"});
    ASSERT_TRUE(t.ended) << Joined(t.output);
    const std::vector<TraceLine> game = ParseAll(t.game);
    const size_t start = Find(game, "start", {"VS_KOBBLETON"});
    ASSERT_LT(start, game.size()) << Joined(t.game);
    EXPECT_EQ(game[start].frame, 1) << Joined(t.game);
    const size_t turn = Find(game, "turn", {"1"});
    ASSERT_LT(turn, game.size());
    EXPECT_EQ(game[turn].frame, game[start].frame);
    EXPECT_LT(Find(game, "command", {"Kobbleton", "attachBelt"}), game.size());
    EXPECT_EQ(Find(game, "remove", {}), game.size()) << "a screen was taken away:\n" << Joined(t.game);
    EXPECT_EQ(Find(game, "start", {}, start + 1), game.size()) << "started twice:\n" << Joined(t.game);
    // The belt takes over: the first turn starts and fruit ride the belt.
    const size_t running = Find(game, "belt-phase", {"1"}, start);
    ASSERT_LT(running, game.size()) << Joined(t.game);
    EXPECT_LT(Find(game, "belt-spawn", {}, running), game.size());
    EXPECT_EQ(SavedCounter(folder / "save", "kobbletonVsUnlock"), 1);
    PelvaneTest::RemoveUnlessFailed(folder, testing::Test::HasFailure());
}

// ---- In a window ------------------------------------------------------------

class ToyWindow : public PelvaneTest::WindowRunTest
{
protected:
    ToyWindow() : WindowRunTest(kDeadline) {}

    void SetUp() override { StartDisplay("toy-window"); }

    void StartGame() { WindowRunTest::StartGame(WindowCommand("run", KIVASTOREL_DATA_DIR, kSeed), "run"); }
};

TEST_F(ToyWindow, AHeldMouseUnlocksTheToyGameAndADragThrowsAFruitOffTheBelt)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::vector<TraceLine>& t = trace->Lines();

    // The toy's button on the title menu, from the show line.
    const size_t menu = WaitFor("show", {"mainscreen"}, 0);
    ASSERT_LT(menu, t.size());
    const std::regex button("button:toyButton=(-?[0-9]+),(-?[0-9]+),(-?[0-9]+),(-?[0-9]+)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(t[menu].text, found, button)) << t[menu].text;
    const int bx = (std::stoi(found[1].str()) + std::stoi(found[3].str())) / 2;
    const int by = (std::stoi(found[2].str()) + std::stoi(found[4].str())) / 2;

    // Held with xdotool (the button's "holdTime" is 2 seconds) until the
    // finger unlock is heard, then let go.
    const std::string where = "mousemove --window " + std::to_string(window) + " " + std::to_string(bx) + " " +
                              std::to_string(by);
    ASSERT_TRUE(x.Xdotool(where + " mousedown 1"));
    const size_t unlock = WaitFor("command", {"Kobbleton", "unlock", "finger"}, menu);
    ASSERT_TRUE(x.Xdotool("mouseup 1"));
    ASSERT_LT(unlock, t.size());
    const size_t started = WaitFor("start", {"VS_KOBBLETON"}, unlock);
    ASSERT_LT(started, t.size());
    EXPECT_LT(Find(t, "command", {"StartGame", "VS_KOBBLETON"}, unlock), started);
    EXPECT_EQ(Find(t, "toy", {"on"}), t.size()) << "no toy lay on the window";

    // The belt comes in and brings fruit; the mouse drags up and down on its
    // arc until one is thrown.
    const size_t spawned = WaitFor("belt-spawn", {"fruit"}, started);
    ASSERT_LT(spawned, t.size());
    const int ax = static_cast<int>(kOnTheBelt.x);
    const int ay = static_cast<int>(kOnTheBelt.y);
    x.MovePointer(window, ax, ay + 30);
    x.SetButton(1, true);
    int step = 0;
    const size_t thrown = WaitFor("belt-throw", {}, spawned, [&] {
        // Up and down 30 pixels around the arc's middle, a frame a step.
        const int phase = step++ % 12;
        const int offset = phase < 6 ? 30 - phase * 10 : -30 + (phase - 6) * 10;
        x.MovePointer(window, ax, ay + offset);
        AwaitNextFrame();
    });
    x.SetButton(1, false);
    ASSERT_LT(thrown, t.size());
    EXPECT_EQ(t[thrown].words.size(), 3u) << t[thrown].text;
}

} // namespace
