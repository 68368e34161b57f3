// The collision debug drawing in the real program: a headless run at the
// fixed step with "drawCollision = 2" in the debug settings (laid over the
// build's data) shows a shaded, teal disc around each fruit of the title
// menu, centred where the game trace places the fruit button, lit from
// above; the same run with the shipped settings shows none.
#include "../MenuRun/MenuRunSupport.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace MenuRun;
using namespace std::chrono_literals;

namespace
{

// The title menu at rest, its fruit collidable.
constexpr int kShotFrame = 90;
constexpr auto kDeadline = 120s;
// How far from a fruit's centre its disc is looked for.
constexpr int kReach = 60;

bool Teal(const uint8_t* c)
{
    return c[1] > 90 && c[2] > 90 && c[0] < 90 && std::abs(int(c[1]) - int(c[2])) < 50;
}

struct Disc
{
    int pixels = 0;
    int left = 10000, top = 10000, right = -1, bottom = -1;
    float upperGreen = 0.0f;
    float lowerGreen = 0.0f;
    int upper = 0;
    int lower = 0;
};

Disc FindDisc(const Picture& p, int cx, int cy)
{
    Disc d;
    for (int y = std::max(cy - kReach, 0); y < std::min(cy + kReach, p.height); ++y)
        for (int x = std::max(cx - kReach, 0); x < std::min(cx + kReach, p.width); ++x)
        {
            const uint8_t* c = &p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + size_t(x)) * 4];
            if (!Teal(c))
                continue;
            ++d.pixels;
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
            if (y < cy)
            {
                d.upperGreen += c[1];
                ++d.upper;
            }
            else
            {
                d.lowerGreen += c[1];
                ++d.lower;
            }
        }
    return d;
}

struct TitleRun
{
    Picture shot;
    std::vector<Shown> fruit;
};

TitleRun RunTitle(const std::filesystem::path& folder, const std::string& data)
{
    TitleRun run;
    const std::string trace = (folder / "run.trace").string();
    const std::string png = (folder / "shot.png").string();
    const PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kShotFrame + 2)
                                                 .Screenshot(kShotFrame, png)
                                                 .Add("--data", data)
                                                 .Inside(folder)
                                                 .Traced(trace, kSeed);
    const PelvaneTest::GameRun game = PelvaneTest::RunGame(command, folder / "sh-errors", kDeadline);
    EXPECT_TRUE(game.RanToTheEnd()) << PelvaneTest::Joined(game.output);
    const std::vector<TraceLine> t = ParseAll(ReadLines(trace));
    const size_t title = Find(t, "show", {"mainscreen"});
    if (title < t.size())
    {
        EXPECT_LT(t[title].frame, kShotFrame);
        run.fruit = Buttons(t[title], "fruit");
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (Pelvane::PngFile::ReadRGBA8(png.c_str(), run.shot.pixels, width, height))
    {
        run.shot.width = static_cast<int>(width);
        run.shot.height = static_cast<int>(height);
    }
    return run;
}

} // namespace

TEST(CollisionDebugRun, ShadedDiscsLieAtTheTracedFruitOnlyWhenSwitchedOn)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("collision-debug");
    std::filesystem::create_directories(folder / "on");
    std::filesystem::create_directories(folder / "off");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/collision-debug-data", folder / "data");
    const TitleRun on = RunTitle(folder / "on", (folder / "data").string());
    const TitleRun off = RunTitle(folder / "off", KIVASTOREL_DATA_DIR);
    ASSERT_EQ(on.shot.width, 480);
    ASSERT_EQ(on.shot.height, 320);
    ASSERT_EQ(off.shot.width, 480);
    // The menu's four fruit, in the same places in both runs.
    ASSERT_EQ(on.fruit.size(), 4u);
    ASSERT_EQ(off.fruit.size(), on.fruit.size());

    int discs = 0;
    for (size_t i = 0; i < on.fruit.size(); ++i)
    {
        const Shown& fruit = on.fruit[i];
        const int cx = static_cast<int>(fruit.rect.CentreX());
        const int cy = static_cast<int>(fruit.rect.CentreY());
        EXPECT_EQ(off.fruit[i].name, fruit.name);
        EXPECT_LT(FindDisc(off.shot, cx, cy).pixels, 20) << fruit.name << ": teal without the switch";

        const Disc disc = FindDisc(on.shot, cx, cy);
        // The fruit is drawn over its sphere: the disc shows as a ring
        // around it at least (a thin one round the apple and the orange).
        if (disc.pixels < 50)
        {
            ADD_FAILURE() << fruit.name << ": no disc at " << cx << "," << cy << " (" << disc.pixels << " pixels)";
            continue;
        }
        ++discs;
        EXPECT_NEAR(0.5f * float(disc.left + disc.right), float(cx), 4.0f) << fruit.name;
        EXPECT_NEAR(0.5f * float(disc.top + disc.bottom), float(cy), 4.0f) << fruit.name;
        EXPECT_NEAR(float(disc.right - disc.left), float(disc.bottom - disc.top), 6.0f) << fruit.name << ": not round";
        EXPECT_GT(disc.right - disc.left, fruit.rect.Width()) << fruit.name << ": smaller than the fruit";
        // Shaded: lit from above.
        ASSERT_GT(disc.upper, 0) << fruit.name;
        ASSERT_GT(disc.lower, 0) << fruit.name;
        EXPECT_GT(disc.upperGreen / float(disc.upper), disc.lowerGreen / float(disc.lower) + 15.0f) << fruit.name;
    }
    EXPECT_EQ(discs, 4);
    if (::testing::Test::HasFailure())
    {
        KeepPicture(on.shot, folder, "switched on");
        KeepPicture(off.shot, folder, "switched off");
    }
    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure(), "the runs' files and pictures");
}
