// The "animated" screen through the whole shell, headless at the fixed
// step: its one-second "intro" read back halfway, then a tap on the check
// box and a press held on the push button. The first frame's step is 0, so
// frame n has seen (n - 1) / 60 s.
#include "ShellRunCheck.h"

#include <gtest/gtest.h>

using namespace UITestSupport;

namespace
{

constexpr int64_t kHalfway = 31;
constexpr int64_t kHeld = 83;
constexpr int64_t kLast = 92;

// The title halfway through red to blue on EaseInQuad: 255 x (1 - 0.25),
// 255 x 0.25.
constexpr RGB kTitleHalfway{191, 0, 63};
// The panel frame's corner colour under the pressed tint 127.
constexpr RGB kCornerPressed{0x1f * 127 / 255, 0x4e * 127 / 255, 0x8c * 127 / 255};

// The title's box and the button's row through its top corners.
constexpr int kTitleLeft = 40, kTitleTop = 40, kTitleRight = 680, kTitleBottom = 200;
constexpr int kButtonRow = 307;

// How many pixels of the title's box are within tolerance of colour.
int TitlePixels(const UIShellPicture& picture, const RGB& colour, int tolerance)
{
    int count = 0;
    for (int y = kTitleTop; y < kTitleBottom; ++y)
        for (int x = kTitleLeft; x < kTitleRight; ++x)
            count += NearColour(picture.At(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The first x from `from` on the row whose pixel is not black.
int FirstLit(const UIShellPicture& picture, int from, int y)
{
    for (int x = from; x < picture.width; ++x)
        if (!NearColour(picture.At(x, y), kBlack, 8))
            return x;
    return -1;
}

// How many pixels of the row (or, with column, of the column) between a and
// b are within tolerance of colour.
int Span(const UIShellPicture& picture, const RGB& colour, int a, int b, int across, bool column)
{
    int count = 0;
    for (int i = a; i < b; ++i)
        count += NearColour(column ? picture.At(across, i) : picture.At(i, across), colour, 8) ? 1 : 0;
    return count;
}

} // namespace

TEST(AnimatedRun, TheIntroPlaysOnEachComponentAndTheTapsLandOnTheUIAlone)
{
    UIShellRun run;
    run.screen = "animated";
    run.frames = kLast;
    run.pictureFrames = {kHalfway, kHeld, kLast};
    // A tap on the check box (700, 550); then a finger held on the button,
    // which the intro left at (240, 300)-(440, 400), from frame 80 to 86.
    run.touchScript = "70 down 1 0.68359375 0.71614583\n"
                      "72 up 1 0.68359375 0.71614583\n"
                      "80 down 2 0.33203125 0.45572917\n"
                      "86 up 2 0.33203125 0.45572917\n";
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);

    // Halfway: the title's ink, the button's left edge at x 140 (40 to 240
    // at an even pace) and the check box 1.0877 times its 200 pixels
    // (EaseOutBack at 0.5), each within one frame's change (4.25 levels of
    // colour, 3.3 pixels, 1.1 pixels).
    const UIShellPicture* half = run.result.Picture(kHalfway);
    ASSERT_NE(half, nullptr);
    EXPECT_GT(TitlePixels(*half, kTitleHalfway, 5), 2000);
    EXPECT_EQ(TitlePixels(*half, kRed, 40), 0);
    EXPECT_NEAR(FirstLit(*half, 100, kButtonRow), 140, 4);
    EXPECT_NEAR(Span(*half, kRed, 500, 900, 550, false), 217.5, 2.5);
    EXPECT_NEAR(Span(*half, kRed, 350, 750, 700, true), 217.5, 2.5);

    // While the finger holds the button, its frame shows at 127/255.
    const UIShellPicture* held = run.result.Picture(kHeld);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(NearColour(held->At(247, kButtonRow), kCornerPressed, 3));
    EXPECT_TRUE(NearColour(held->At(432, 392), kCornerPressed, 3));

    // At the end: the check box checked (green, at its full 200 pixels), the
    // title turned green by the button's script, the button at 240 again in
    // its own colours.
    const UIShellPicture* last = run.result.Picture(kLast);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Span(*last, kGreen, 500, 900, 550, false), 200);
    EXPECT_EQ(Span(*last, kRed, 500, 900, 550, false), 0);
    EXPECT_GT(TitlePixels(*last, kGreen, 5), 2000);
    EXPECT_EQ(FirstLit(*last, 100, kButtonRow), 240);
    EXPECT_TRUE(NearColour(last->At(247, kButtonRow), kCorner, 3));

    // The intro's event at its end sent its message once; the taps reached
    // no binding of the game.
    EXPECT_EQ(run.result.events, ShownScreenEvents({"Command introDone", "buttonPressed"}));
    EXPECT_TRUE(run.result.gameInput.empty()) << run.result.gameInput.front();
}
