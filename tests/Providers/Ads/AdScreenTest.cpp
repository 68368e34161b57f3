// The full-screen ad screen as the build compiles it, on a running UI
// manager: it shows the creative and counts down in game time, closes at
// the end or by its button, tells the owner once, and takes one ad at a
// time.
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/AsciiString.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Ads/AdScreen.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/Buttons/ComponentButton.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"
#include "support/Graphics/TestTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Pelvane::AdScreen;

namespace
{

// Shows ads on a running UI manager and steps the frames by hand. The ad screen and the manager
// are shared between tests, so TearDown has to leave both closed. What the owner is told is
// collected in outcomes.
class AdScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pelvane::FileSystemRegistry& registry = Pelvane::FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new Pelvane::NativeFileSystem;
            fs->SetRoot(root, true);
            // The mounts so far give the last argument: 10 for the source data, then 11 for the
            // built data.
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts.size()));
            mounts.push_back(fs);
        }
        KestUI::UIProjectConfig config;
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        manager.Init(config, "~iPad");
        ASSERT_NE(manager.GetRoot(), nullptr);
        manager.SetProjection(480.0f, 320.0f);
    }

    void TearDown() override
    {
        // Closed while the manager is still running and the fixture still exists: the screen lives
        // in the manager, and closing an ad calls back into outcomes.
        AdScreen::Get().Close();
        manager.Shutdown();
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
    }

    // Looked up anew at each call, because the screen is in the manager just while an ad is up.
    // Null when the screen or the part is missing.
    KestUI::Component* Part(const char* name)
    {
        KestUI::ComponentScreen* screen = manager.FindScreen(AdScreen::kScreen);
        return screen != nullptr ? screen->FindDescendant(Pelvane::AsciiString(name)) : nullptr;
    }

    std::string Countdown()
    {
        // The cast relies on kCountdown naming a text component.
        auto* text = static_cast<KestUI::ComponentText*>(Part(AdScreen::kCountdown));
        return text != nullptr ? text->GetText().CStr() : "(none)";
    }

    // Frames through the application hub, as the shell steps them.
    void Frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            // The hub comes first: it moves the ad's clock on, and the manager's update in the
            // same frame then removes a screen that has closed.
            Pelvane::ApplicationEvents::GetInstance().RaisePreUpdate(dt);
            manager.Update(dt);
        }
    }

    // The callback appends to this fixture's outcomes, so the number of entries tells how often an
    // owner was told.
    AdScreen::Closed Record()
    {
        return [this](const AdScreen::Outcome& outcome) { outcomes.push_back(outcome); };
    }

    Pelvane::SmartPtr<Pelvane::Texture> picture{new TestTexture(Pelvane::Colour::White)};
    std::vector<Pelvane::IFileSystem*> mounts;
    KestUI::UIManager& manager = KestUI::UIManager::GetInstance();
    std::vector<AdScreen::Outcome> outcomes;
};

TEST_F(AdScreenTest, ShowsTheCreativeCountsDownAndClosesWatchedAtTheEnd)
{
    AdScreen& screen = AdScreen::Get();
    ASSERT_TRUE(screen.Show(picture, 2.0f, Record()));
    ASSERT_NE(manager.FindScreen(AdScreen::kScreen), nullptr);
    auto* creative = static_cast<KestUI::ComponentTexture*>(Part(AdScreen::kCreative));
    ASSERT_NE(creative, nullptr);
    EXPECT_EQ(creative->GetTextureHandler().GetTexture().Get(), picture.Get());
    EXPECT_EQ(Countdown(), "2");
    // The refused call's callback is dropped as well: at the end there is one outcome, that of the
    // first ad.
    EXPECT_FALSE(screen.Show(picture, 1.0f, Record())) << "one ad at a time";

    // 61 frames are about 1.017 s, which leaves 0.983 s. The text says "1", so the seconds left
    // are rounded up. One frame past the full second keeps the check clear of float rounding.
    Frames(61);
    EXPECT_EQ(Countdown(), "1");
    EXPECT_TRUE(outcomes.empty());
    Frames(58);
    EXPECT_TRUE(outcomes.empty()) << "119 frames are short of 2 s";
    // Frame 61 + 58 + 1 = 120 completes the 2 s.
    Frames(1);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].watched);
    EXPECT_NEAR(outcomes[0].secondsShown, 2.0f, 1e-3f);
    EXPECT_FALSE(screen.IsShowing());
    EXPECT_EQ(manager.FindScreen(AdScreen::kScreen), nullptr) << "removed after the pass";

    // Told once: more frames, a Close, nothing more.
    Frames(10);
    screen.Close();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(AdScreenTest, TheCloseButtonEndsItEarlyNotWatchedAndTheOwnerMayShowTheNext)
{
    AdScreen& screen = AdScreen::Get();
    bool nextShown = false;
    // Shows the next ad from inside the callback. This works because the first one no longer
    // counts as showing when its owner is told.
    ASSERT_TRUE(screen.Show(picture, 5.0f, [&](const AdScreen::Outcome& outcome) {
        outcomes.push_back(outcome);
        nextShown = AdScreen::Get().Show(picture, 1.0f, Record());
    }));
    Frames(30);
    auto* close = static_cast<KestUI::ComponentButton*>(Part(AdScreen::kCloseButton));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->IsOfType(&KestUI::ComponentTypes::ComponentButton));
    bool handled = false;
    // Raises the button's own event, so no touch has to be placed on it.
    close->onButtonPressedEvent.Raise(close, handled);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].watched);
    // 30 frames of 1/60 s.
    EXPECT_NEAR(outcomes[0].secondsShown, 0.5f, 1e-3f);
    EXPECT_TRUE(nextShown);
    EXPECT_TRUE(screen.IsShowing());
    screen.Close();
    // The second outcome is that of the ad shown from the callback, whose own callback is Record.
    // Closed by code before its second was up, it isn't watched either.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[1].watched);
}

TEST_F(AdScreenTest, LongStepsCountAsTheLongestFrameAndBadAsksAreRefused)
{
    AdScreen& screen = AdScreen::Get();
    ASSERT_TRUE(screen.Show(picture, 1.0f, Record()));
    // Counts as kLongestStep and not as 30 s, which would have ended the 1 s ad at once.
    screen.Update(30.0f); // back from the background
    // Neither this nor the NaN step moves the clock, so the time left below is short by a single
    // longest step.
    screen.Update(-1.0f);
    screen.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(screen.IsShowing());
    EXPECT_NEAR(screen.GetSecondsLeft(), 1.0f - AdScreen::kLongestStep, 1e-5f);
    screen.Close();

    const Pelvane::SmartPtr<Pelvane::Texture> none;
    struct Case
    {
        const char* what;
        // A pointer, so a case can name either the empty picture or the fixture's.
        const Pelvane::SmartPtr<Pelvane::Texture>* creative;
        float seconds;
    };
    // NaN compares false with everything, so a plain test for seconds at or below 0 would let it
    // through; infinity passes that test too and has to fall to the upper limit.
    const Case cases[] = {
        {"no picture", &none, 5.0f},
        {"no time", &picture, 0.0f},
        {"negative time", &picture, -3.0f},
        {"not a number", &picture, std::numeric_limits<float>::quiet_NaN()},
        {"endless", &picture, std::numeric_limits<float>::infinity()},
        {"too long", &picture, AdScreen::kMaxSeconds + 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(screen.Show(*c.creative, c.seconds, Record()));
        EXPECT_FALSE(screen.IsShowing());
    }
    // The one outcome is from the Close above the table: a refused Show doesn't call its callback.
    EXPECT_EQ(outcomes.size(), 1u);
}

} // namespace
