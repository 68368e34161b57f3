// The "tapmenu" screen through the whole shell, headless at the fixed step:
// compiled by the build from tests/fixtures/screens/tapmenu.xml, displayed by
// name with its half-second linear Zoom, and tapped by a touch script. The
// first frame's step is 0, so frame n has seen (n - 1) / 60 s.
#include "ShellRunCheck.h"

#include "Render/Drawing/Simple2D.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace UITestSupport;

namespace
{

// 15 steps: halfway through the 30-step zoom.
constexpr int64_t kHalfway = 16;
constexpr int64_t kZoomed = 36;
constexpr int64_t kTapped = 46;

} // namespace

TEST(TapMenuRun, ZoomsInAndATapTurnsTheButtonGreenUnheardByTheGame)
{
    UIShellRun run;
    run.screen = "tapmenu";
    run.frames = 60;
    run.pictureFrames = {kHalfway, kZoomed, kTapped};
    // A tap beside the button (100, 100), which lands on the screen alone,
    // then one on the button (500, 350).
    run.touchScript = "36 down 2 0.09765625 0.13020833\n"
                      "38 up 2 0.09765625 0.13020833\n"
                      "40 down 1 0.48828125 0.45572917\n"
                      "42 up 1 0.48828125 0.45572917\n";
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);
    EXPECT_EQ(run.result.frames, 60);

    // Halfway, the background is half its size about the viewport's centre:
    // 256..768 by 192..576.
    const UIShellPicture* half = run.result.Picture(kHalfway);
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(half->width, 1024);
    ASSERT_EQ(half->height, 768);
    EXPECT_EQ(half->At(512, 384), kRed);
    EXPECT_EQ(half->At(258, 194), kBlue);
    EXPECT_EQ(half->At(765, 573), kBlue);
    EXPECT_EQ(half->At(253, 194), kBlack);
    EXPECT_EQ(half->At(258, 189), kBlack);
    EXPECT_EQ(half->At(771, 573), kBlack);
    EXPECT_EQ(half->At(765, 579), kBlack);

    // After it, the button sits at (400, 300)-(600, 400) in red on blue.
    const UIShellPicture* zoomed = run.result.Picture(kZoomed);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->At(2, 2), kBlue);
    EXPECT_EQ(zoomed->At(1021, 765), kBlue);
    EXPECT_EQ(zoomed->At(402, 302), kRed);
    EXPECT_EQ(zoomed->At(597, 397), kRed);
    EXPECT_EQ(zoomed->At(397, 302), kBlue);
    EXPECT_EQ(zoomed->At(603, 397), kBlue);

    // The tap's script turned it green.
    const UIShellPicture* tapped = run.result.Picture(kTapped);
    ASSERT_NE(tapped, nullptr);
    EXPECT_EQ(tapped->At(500, 350), kGreen);
    EXPECT_EQ(tapped->At(402, 302), kGreen);
    EXPECT_EQ(tapped->At(2, 2), kBlue);

    EXPECT_EQ(run.result.events, ShownScreenEvents({"buttonPressed", "Command pressed"}));
    // The game heard the press and release of the tap beside the button, as
    // finger and as mouse button, and nothing of the tap on the button.
    EXPECT_EQ(run.result.gameInput,
              (Strings{"touch press 36", "mouse press 36", "touch release 38", "mouse release 38"}));
}

TEST(TapMenuRun, AUIThatOtherCodeLeftUpWithoutABatcherIsStartedFromTheProject)
{
    // As the UI benchmarks leave it: up, with no batcher.
    KestUI::UIProjectConfig config;
    config.createsSimple2D = false;
    config.loadsDefaultTextures = false;
    KestUI::UIManager::GetInstance().Init(config, "~default");
    ASSERT_EQ(Pelvane::Simple2D::GetInstance().GetLayerCount(), 0);

    PelvaneTest::LogCapture log;
    UIShellRun run;
    run.screen = "tapmenu";
    run.frames = kZoomed;
    run.pictureFrames = {kZoomed};
    int32_t batcherLayers = 0;
    run.afterUpdate = [&batcherLayers](int64_t) {
        batcherLayers = Pelvane::Simple2D::GetInstance().GetLayerCount();
    };
    ASSERT_EQ(RunUIShell(run), 0);
    ASSERT_TRUE(run.result.screenShown);
    EXPECT_GT(batcherLayers, 0);
    EXPECT_FALSE(log.Contains("was dropped"));
    const UIShellPicture* zoomed = run.result.Picture(kZoomed);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->At(2, 2), kBlue);
    EXPECT_EQ(zoomed->At(402, 302), kRed);
}
