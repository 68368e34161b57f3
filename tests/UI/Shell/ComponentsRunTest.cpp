// The "components" screen through the whole shell, headless at the fixed
// step: the window, sprite, polygon, clipping and texture components drawn
// together, read back after a few frames.
#include "ShellRunCheck.h"
#include "support/Graphics/NotchPolygon.h"

#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Manager/UIManager.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <cstdlib>
#include <string>
#include <vector>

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

// Text drawn in the same batch as the window under it shows on the window.
TEST(ComponentsRun, TextShowsOverTheWindowDrawnBeforeIt)
{
    UIShellRun run;
    run.screen = "components";
    run.frames = kShot;
    run.pictureFrames = {kShot};
    run.onDisplayed = [](KestUI::ComponentScreen* screen) {
        KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
        KestUI::Component* text = manager.CreateByType("ComponentText");
        ASSERT_NE(text, nullptr);
        text->SetName(Pelvane::AsciiString("label"));
        const std::pair<const char*, const char*> settings[] = {
            {"text", "HHHH"},        {"position", "10,10,0"},   {"width", "180"},
            {"height", "80"},        {"fontSize", "30"},        {"alignment", "topleft"},
            {"colour", "255,0,0,255"},
        };
        for (const auto& [name, value] : settings)
        {
            KestUI::ComponentProperty* property = text->FindProperty(Pelvane::AsciiString(name));
            ASSERT_NE(property, nullptr) << name;
            property->FromString(value);
        }
        KestUI::Component* frame = screen->FindComponent("frame");
        ASSERT_NE(frame, nullptr);
        frame->AddChild(text);
        text->FinishLoading();
    };
    ASSERT_EQ(RunUIShell(run), 0);
    const UIShellPicture* shot = run.result.Picture(kShot);
    ASSERT_NE(shot, nullptr);
    size_t red = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 40; x < 240; ++x)
            red += NearColour(shot->At(x, y), kRed, 40) ? 1 : 0;
    EXPECT_GT(red, 200u);
}

// The engine's GL objects follow the context: a second run in the same
// process draws the frame the first drew.
TEST(ComponentsRun, ASecondRunInTheSameProcessDrawsTheSameFrame)
{
    std::vector<uint8_t> frames[2];
    for (std::vector<uint8_t>& pixels : frames)
    {
        UIShellRun run;
        run.screen = "components";
        run.frames = kShot;
        run.pictureFrames = {kShot};
        ASSERT_EQ(RunUIShell(run), 0);
        const UIShellPicture* shot = run.result.Picture(kShot);
        ASSERT_NE(shot, nullptr);
        pixels = shot->pixels;
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        differing += std::abs(int(frames[0][i]) - int(frames[1][i])) > 2 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // And the frame is the screen, not an empty picture.
    size_t grey = 0;
    for (size_t i = 0; i + 3 < frames[1].size(); i += 4)
        grey += NearColour({frames[1][i], frames[1][i + 1], frames[1][i + 2]}, kGrey, 3) ? 1 : 0;
    EXPECT_GT(grey, frames[1].size() / 8);
}
