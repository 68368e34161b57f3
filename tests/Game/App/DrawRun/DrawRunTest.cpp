// A classic game headless at the fixed step with a new save, its touches
// from tests/fixtures/app/draw-run.touch and the wave list of
// tests/fixtures/app/draw-run-data laid over the build's data: the
// watermelon is cut just before the third miss ends the game, the results
// come while its juice still lies on the play field, and the fruit that
// leaves them brings the title menu back with more juice of its own. A bomb
// falls beside a plum, an apple, an orange and the watermelon on the way.
//
// The game application runs under the whole shell in this process and the
// frames below are read back as they are drawn: the screens are drawn over
// the juice (the results' panels hold no juice, the title's labels show
// every pixel they showed before any juice), and the bomb reads as a bomb
// beside the fruit (a dark, grey body, unlike each fruit, and a burning
// fuse at it: the fuse turns with the bomb's spin, so its tip may be on
// any side).
//
// A second, short run starts the real program in arcade mode with the
// arcade list of the same folder and takes its screenshot of the arcade
// bomb falling beside a plum: the bomb is dark, the plum is not, and the
// fuse burns.
#include "../MenuRun/MenuRunSupport.h"
#include "Game/App/GameApplication.h"
#include "Render/Device/RenderDeviceFrameRenderer.h"
#include "support/Graphics/PlayfieldPicture.h"
#include "support/Runs/GameInProcess.h"
#include "support/Runs/GameSessionReset.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace MenuRun;
using namespace std::chrono_literals;

namespace
{

const std::string kDrawTouch = kFixtures + "/draw-run.touch";
const std::string kArcadeTouch = kFixtures + "/draw-run-arcade.touch";
// The arcade screenshot's frame: the bomb and the plum side by side.
constexpr int kArcadeFrame = 160;
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 120s;

// The frames looked at: the title menu before any game, the bomb beside the
// fruit, the results at rest and the title menu again once it has come.
constexpr int kTitleFrame = 60;
constexpr int kBombFrame = 138;
constexpr int kResultsFrame = 440;
constexpr int kTitleAgainFrame = 510;

struct Shot
{
    int frame;
    Picture picture;
};

std::vector<Shot>& Shots()
{
    static std::vector<Shot> shots;
    return shots;
}

int& FrameNumber()
{
    static int frame = 1;
    return frame;
}

class ShotApplication : public GameApplication
{
public:
    static Pelvane::PelvaneGame* Create() { return new ShotApplication(); }

    void Render(float dt) override
    {
        GameApplication::Render(dt);
        for (Shot& shot : Shots())
        {
            if (shot.frame == FrameNumber())
            {
                shot.picture.frame = shot.frame;
                shot.picture.pixels = ReadViewportTopDown(shot.picture.width, shot.picture.height);
            }
        }
        ++FrameNumber();
    }
};

const Picture& At(int frame)
{
    for (const Shot& shot : Shots())
        if (shot.frame == frame)
            return shot.picture;
    static const Picture none;
    return none;
}

struct Box
{
    int left, top, right, bottom;
};

const uint8_t* Pixel(const Picture& p, int x, int y)
{
    return &p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
}

// The picture is the 480 x 320 view: UI units are pixels.
template <typename Test>
int Count(const Picture& p, const Box& b, Test test)
{
    int n = 0;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
        {
            const uint8_t* c = Pixel(p, x, y);
            n += test(c[0], c[1], c[2]) ? 1 : 0;
        }
    return n;
}

// Watermelon juice (red) and orange juice.
bool Juice(int r, int g, int b)
{
    return (r > 180 && g < 100 && b < 120) || (r > 200 && g > 110 && g < 190 && b < 60);
}

// The light cream of the menus' labels.
bool Label(int r, int g, int b)
{
    return r > 200 && g > 190 && b > 140;
}

// Bright, warm light: a burning fuse.
bool Burning(int r, int g, int b)
{
    return r > 200 && g > 110 && b < 140 && r - b > 90;
}

struct Look
{
    float r = 0, g = 0, b = 0;
    float Brightness() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
    float Chroma() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

// The mean colour of a disc of radius 9 (inside the smallest object).
Look MeanDisc(const Picture& p, int cx, int cy)
{
    Look look;
    int n = 0;
    for (int y = cy - 9; y <= cy + 9; ++y)
        for (int x = cx - 9; x <= cx + 9; ++x)
        {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > 81)
                continue;
            const uint8_t* c = Pixel(p, x, y);
            look.r += c[0];
            look.g += c[1];
            look.b += c[2];
            ++n;
        }
    look.r /= static_cast<float>(n);
    look.g /= static_cast<float>(n);
    look.b /= static_cast<float>(n);
    return look;
}

TEST(DrawRun, ScreensLieOverTheJuiceAndTheBombReadsAsABomb)
{
    Shots() = {{kTitleFrame, {}}, {kBombFrame, {}}, {kResultsFrame, {}}, {kTitleAgainFrame, {}}};
    FrameNumber() = 1;
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("draw-run");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/draw-run-data", folder / "data");
    const std::string trace = (folder / "run.trace").string();
    ResetGameSession();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless("kivastorel", kTitleAgainFrame + 2)
                                                 .Add("--data", (folder / "data").string())
                                                 .Add("--save", (folder / "save").string())
                                                 .Add("--touch-script", kDrawTouch)
                                                 .Traced(trace, kSeed);
    const int status = PelvaneTest::RunInThisProcess(command, &Pelvane::RunApplicationShellWithRenderDevice,
                                                     &ShotApplication::Create);
    ResetGameSession();
    ASSERT_EQ(status, 0);
    for (const Shot& shot : Shots())
    {
        ASSERT_FALSE(shot.picture.Empty()) << "no picture of frame " << shot.frame;
        ASSERT_EQ(shot.picture.width, 480);
        ASSERT_EQ(shot.picture.height, 320);
        KeepPicture(shot.picture, folder, "frame " + std::to_string(shot.frame));
    }

    // The story the pictures rely on: the watermelon cut, then the third
    // miss, the results at rest before their picture, the title menu back
    // before its picture.
    const std::vector<TraceLine> t = ParseAll(ReadLines(trace));
    const size_t cut = Find(t, "cut", {"watermelon"}, Find(t, "start", {"CLASSIC"}));
    const size_t over = Find(t, "gameover", {});
    const size_t results = Find(t, "show", {"resultsScreen"});
    const size_t back = Find(t, "show", {"mainscreen"}, results);
    ASSERT_TRUE(cut < t.size() && over < t.size() && results < t.size() && back < t.size());
    EXPECT_LT(t[over].frame - t[cut].frame, 30) << "the cut came long before the game's end";
    EXPECT_LT(t[results].frame, kResultsFrame);
    EXPECT_LT(t[back].frame, kTitleAgainFrame);
    EXPECT_GT(t[back].frame, kTitleAgainFrame - 30) << "the title menu's juice is old by its picture";

    // The results' panels (score and fruit fact) hold no juice, though
    // the cut watermelon's juice lies under them. Each panel is counted
    // within its frame: the play field shows between them and above them,
    // under the top bar, and its juice may lie there. The fact's title and
    // picture, in the colours of whichever fruit the fact is drawn for,
    // are left out.
    const Box scorePanel{140, 46, 218, 180};
    const Box factPanel{242, 46, 440, 180};
    const Box factHeading{262, 52, 440, 118};
    // The part of the info box's orange arrow to its previous page that
    // lies over the fact's panel is left out too.
    const Box prevArrow{242, 104, 248, 134};
    EXPECT_LT(Count(At(kResultsFrame), scorePanel, Juice) + Count(At(kResultsFrame), factPanel, Juice) -
                  Count(At(kResultsFrame), factHeading, Juice) - Count(At(kResultsFrame), prevArrow, Juice),
              100)
        << "juice over the results' panels";
    EXPECT_GT(Count(At(kResultsFrame), Box{0, 0, 480, 320}, Juice), 500) << "no juice on the play field to hide";

    // The title menu's labels ("SLICE A FRUIT TO PLAY" and "ZEN", where the
    // juice of the fruit that left the results lies) show every pixel they
    // showed before the game.
    for (const Box& label : {Box{110, 92, 370, 114}, Box{340, 255, 420, 282}})
    {
        const int before = Count(At(kTitleFrame), label, Label);
        const int after = Count(At(kTitleAgainFrame), label, Label);
        EXPECT_GT(before, 300);
        EXPECT_GE(after, before * 99 / 100) << "juice over the label at " << label.left << "," << label.top;
    }

    // The bomb (x -30 of the play field) beside the fruit of the wave: its
    // body dark and grey, each fruit brighter or plainly coloured, and its
    // fuse burning at it.
    const Picture& field = At(kBombFrame);
    // The bomb is where the darkest disc lies around its line of flight:
    // whole fruit passing close nudge it aside.
    Look bomb = MeanDisc(field, 210, 125);
    for (int y = 105; y <= 165; y += 2)
        for (int x = 190; x <= 230; x += 2)
            if (const Look look = MeanDisc(field, x, y); look.Brightness() < bomb.Brightness())
                bomb = look;
    EXPECT_LT(bomb.Brightness(), 50.0f);
    EXPECT_LT(bomb.Chroma(), 20.0f);
    struct Seen
    {
        const char* name;
        int x, y;
    };
    for (const Seen& fruit : {Seen{"plum", 315, 95}, Seen{"apple", 135, 75}, Seen{"orange", 345, 75},
                              Seen{"watermelon", 270, 25}})
    {
        const Look look = MeanDisc(field, fruit.x, fruit.y);
        EXPECT_TRUE(look.Brightness() > bomb.Brightness() + 20.0f || look.Chroma() > bomb.Chroma() + 30.0f)
            << fruit.name << " looks like the bomb: " << look.r << "," << look.g << "," << look.b;
    }
    EXPECT_GE(Count(field, Box{170, 85, 250, 165}, Burning), 4) << "no burning fuse at the bomb";
    EXPECT_EQ(Count(field, Box{250, 130, 470, 250}, Burning), 0) << "burning light away from the bomb";

    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure(), "the run's files and pictures");
}

TEST(DrawRun, TheArcadeBombFallsBesideAPlumAndReadsAsABomb)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("draw-arcade");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/draw-run-data", folder / "data");
    const std::string trace = (folder / "run.trace").string();
    const std::string shot = (folder / "shot.png").string();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kArcadeFrame + 2)
                                                 .Add("--touch-script", kArcadeTouch)
                                                 .Screenshot(kArcadeFrame, shot)
                                                 .Add("--data", (folder / "data").string())
                                                 .Inside(folder)
                                                 .Traced(trace, kSeed);
    const PelvaneTest::GameRun run = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
    ASSERT_TRUE(run.RanToTheEnd()) << PelvaneTest::Joined(run.output);

    // The run is an arcade game and the bomb thrown is the arcade kind.
    const std::vector<TraceLine> t = ParseAll(ReadLines(trace));
    ASSERT_LT(Find(t, "start", {"ARCADE"}), t.size()) << "no arcade game started";

    Picture field;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(Pelvane::PngFile::ReadRGBA8(shot.c_str(), field.pixels, width, height));
    ASSERT_EQ(width, 480u);
    ASSERT_EQ(height, 320u);
    field.width = 480;
    field.height = 320;

    // The bomb (x -30 of the play field) and the plum (x 30).
    const Look bomb = MeanDisc(field, 210, 66);
    const Look plum = MeanDisc(field, 270, 100);
    EXPECT_LT(bomb.Brightness(), 50.0f) << bomb.r << "," << bomb.g << "," << bomb.b;
    EXPECT_GT(plum.Brightness(), bomb.Brightness() + 30.0f)
        << "the plum looks like the bomb: " << plum.r << "," << plum.g << "," << plum.b;
    EXPECT_GE(Count(field, Box{170, 26, 250, 106}, Burning), 4) << "no burning fuse at the bomb";
    EXPECT_EQ(Count(field, Box{240, 60, 470, 300}, Burning), 0) << "burning light away from the bomb";

    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

} // namespace
