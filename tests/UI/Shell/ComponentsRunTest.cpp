// The "components" screen through the whole shell, headless at the fixed
// step: the window, sprite, polygon, clipping and texture components drawn
// together, read back after a few frames.
#include "ShellRunCheck.h"
#include "support/NotchPolygon.h"

#include "UI/ComponentScreen.h"

#include <gtest/gtest.h>

using namespace UITestSupport;

namespace
{

constexpr int64_t kShot = 10;
// Half the diagonal of the 192 x 192 pictures, and a little more.
constexpr int kReach = 140;

// The sprite sheet's cells (1, 1) and (3, 1).
constexpr RGB kMagenta{255, 0, 255};
constexpr RGB kPurple{0x80, 0, 0xff};

} // namespace

TEST(ComponentsRun, DrawsTheWindowSpritesPolygonClippedChildAndTurnedSvg)
{
    UIShellRun run;
    run.screen = "components";
    run.frames = kShot;
    run.pictureFrames = {kShot};
    run.onDisplayed = [](KestUI::ComponentScreen* screen) {
        KestUI::Component* place = screen->FindComponent("polygonPlace");
        ASSERT_NE(place, nullptr);
        auto* polygon = new NotchPolygon;
        polygon->SetSize(100, 100);
        place->AddChild(polygon);
    };
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);
    const UIShellPicture* shot = run.result.Picture(kShot);
    ASSERT_NE(shot, nullptr);
    struct Sample
    {
        const char* what;
        int x, y;
        RGB expected;
    };
    const Sample samples[] = {
        // The 200 x 100 window at (40, 40): 15-pixel corners in the corner
        // colour, the one-pixel edges stretched along the sides, the middle
        // colour at the centre.
        {"top left corner", 47, 47, kCorner},
        {"top left corner's inner end", 53, 53, kCorner},
        {"top right corner", 232, 47, kCorner},
        {"bottom left corner", 47, 132, kCorner},
        {"bottom right corner", 232, 132, kCorner},
        {"top edge", 140, 47, kEdge},
        {"bottom edge", 140, 132, kEdge},
        {"left edge", 47, 90, kEdge},
        {"right edge", 232, 90, kEdge},
        {"middle", 140, 90, kMiddle},
        {"outside the window", 36, 90, kGrey},
        // Sprite frame 5 is cell (1, 1); frame -1 is frame 7, cell (3, 1).
        {"frame 5", 332, 72, kMagenta},
        {"frame 5, near its corner", 304, 44, kMagenta},
        {"frame -1", 432, 72, kPurple},
        {"frame -1, near its corner", 460, 100, kPurple},
        // The notch polygon at (520, 40): the notch stays empty, the rest of
        // the square is filled.
        {"inside the notch", 570, 60, kGrey},
        {"left of the notch", 530, 70, kWhite},
        {"right of the notch", 610, 70, kWhite},
        {"below the notch", 570, 120, kWhite},
        // The red child leaves its white clipping parent at (680, 40)-(780,
        // 140) and is cut at the parent's edges.
        {"parent", 700, 60, kWhite},
        {"child inside the parent", 760, 120, kRed},
        {"child at the parent's right edge", 777, 120, kRed},
        {"child beyond the right edge", 784, 120, kGrey},
        {"child beyond the bottom edge", 760, 144, kGrey},
        {"child beyond the corner", 800, 160, kGrey},
    };
    for (const Sample& s : samples)
    {
        const RGB actual = shot->At(s.x, s.y);
        EXPECT_TRUE(NearColour(actual, s.expected, 8))
            << s.what << " at " << s.x << ", " << s.y << ": " << int(actual[0]) << "," << int(actual[1]) << ","
            << int(actual[2]);
    }

    // The SVG turned 30 degrees about its centre (250, 450) covers the pixels
    // of its rasterised picture turned alike about (650, 450).
    size_t covered = 0;
    size_t matched = 0;
    for (int y = 450 - kReach; y <= 450 + kReach; ++y)
    {
        for (int x = 650 - kReach; x <= 650 + kReach; ++x)
        {
            const RGB expected = shot->At(x, y);
            if (NearColour(expected, kGrey, 3))
                continue;
            ++covered;
            matched += NearColour(shot->At(x - 400, y), expected, 63) ? 1 : 0;
        }
    }
    // 192 x 192 turned: about 36,900 pixels.
    EXPECT_GT(covered, 30000u);
    EXPECT_GE(double(matched), 0.95 * double(covered)) << matched << " of " << covered;
}
