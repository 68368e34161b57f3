// The advertising space against a scripted advertising service: its size in
// the banner's aspect ratio, the banner's life from the request to shown,
// hidden and parked, the close button's delay, and a new space name while
// the banner is shown.
#include "UI/Manager/UIManagerFixture.h"

#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/UI/ComponentAdvertisingSpace.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Components/DefinitionCheck.h"
#include "support/Fakes/FakeService.h"
#include "support/Graphics/TestTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Pelvane::AsciiString;
using Pelvane::ComponentAdvertisingSpace;

namespace
{

// Records each call as a line; answers loaded and the texture as told.
class ScriptedAds : public PelvaneTest::FakeService<Pelvane::IAdvertisingService>
{
public:
    ScriptedAds() : FakeService("Provider_Scripted") {}

    // Fullscreen calls leave no line in calls, so the lists the tests compare say nothing about
    // them.
    void LoadFullscreenAd(const AsciiString&) override {}
    void ShowFullscreenAd() override {}
    void DismissFullscreenAd() override {}
    // Answers 0 by 0 for every name, so the banner sizes the tests expect can come only from the
    // adspaceDimensions property.
    void GetAdSize(const AsciiString&, int& w, int& h) override { w = h = 0; }
    // One flag answers for every space name; a test that changes the name has to clear it if the
    // new banner is to count as not yet loaded.
    bool IsBannerAdLoaded(const AsciiString&) override { return loaded; }
    void LoadBannerAd(const AsciiString& space) override { Log("load " + Text(space)); }
    void ShowBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) override
    {
        // "centred" is written only when the flag is true, so an expected line without the word
        // also checks that the flag was false.
        Log("show " + Text(space) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            (centred ? "centred " : "") + Scale(scale));
    }
    // The overloads the space is not expected to use log under words of their own, so a call to
    // the wrong one breaks an exact comparison of lines.
    void ShowBannerAd(const AsciiString& space, int, int, bool, int, int) override { Log("show-sized " + Text(space)); }
    void HideBannerAd(const AsciiString& space) override { Log("hide " + Text(space)); }
    void MoveBannerAd(const AsciiString& space, int, int, bool) override { Log("move-unscaled " + Text(space)); }
    void MoveBannerAd(const AsciiString& space, int x, int y, bool centred, float scale) override
    {
        Log("move " + Text(space) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
            (centred ? "centred " : "") + Scale(scale));
    }
    void SetBannerAdOpacity(const AsciiString& space, float opacity) override
    {
        Log("opacity " + Text(space) + " " + Scale(opacity));
    }
    void AddFullscreenAdDismissedListener(const Callback&) override {}
    void RemoveFullscreenAdDismissedListener(const Callback&) override {}
    void SetFullscreenAdLoadedCallback(const Callback&) override {}
    void SetFullscreenAdFailedCallback(const Callback&) override {}
    // The callbacks are dropped and never run, so the space can learn that a banner has loaded
    // only by asking IsBannerAdLoaded.
    void SetBannerAdLoadedCallback(const Callback&) override {}
    void SetBannerAdFailedCallback(const Callback&) override {}
    void SetViewportBounds(int left, int top, int right, int bottom) override
    {
        Log("viewport " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
            std::to_string(bottom));
    }
    Pelvane::SmartPtr<Pelvane::Texture> GetBannerTexture(const AsciiString&) override { return texture; }
    bool SupportsBannerAds() override { return true; }
    bool SupportsBannerTextures() override { return true; }

    static std::string Text(const AsciiString& text) { return text.CStr(); }
    // Two decimals keep float noise out of the compared text: a scale of 1.5 reads "1.50".
    static std::string Scale(float value)
    {
        char out[32];
        std::snprintf(out, sizeof out, "%.2f", static_cast<double>(value));
        return out;
    }
    void Log(const std::string& line) { calls.push_back(line); }

    bool loaded = false;
    Pelvane::SmartPtr<Pelvane::Texture> texture;
    std::vector<std::string> calls;
};

// Space() builds a space on the screen, Frames() drives it through the manager's updates, and
// Calls() hands over what the service was told meanwhile. The service is a member of the fixture
// while the ServiceManager is a singleton that outlives it, so SetUp and TearDown have to pair
// adding and removing it.
class ComponentAdvertisingSpaceTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        SetViewport(480, 320);
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        // The advertising space has a registrar of its own beside the general one; the tests
        // create components of both kinds by type name.
        KestUI::UIManager::AddComponentRegistrar(&Pelvane::RegisterAdvertisingSpaceCreator);
        KestUI::UIProjectConfig config = Config();
        config.workspaceWidth = 480;
        config.workspaceHeight = 320;
        manager = &Init(config);
        screen = manager->CreateByType("ComponentScreen");
        ASSERT_NE(screen, nullptr);
        manager->GetRoot()->AddChild(screen);

        Pelvane::ServiceManager& services = Pelvane::ServiceManager::GetInstance();
        services.Initialise("no-such-folder/", "1.0.0");
        services.GetBackend()->AddService(&ads);
        ads.SetEnabled(true);
        float w = 0.0f;
        float h = 0.0f;
        // The expected texts are built from the size the manager reports instead of repeating 480
        // and 320. For a report of 480 by 320, viewport becomes " 480 320", its leading space
        // letting it follow "viewport 0 0", and parkedX becomes "-960".
        manager->GetViewportSize(w, h);
        viewport = " " + std::to_string(std::lround(w)) + " " + std::to_string(std::lround(h));
        parkedX = std::to_string(-2 * std::lround(w));
    }

    void TearDown() override
    {
        // Must come before the fixture is destroyed: the backend was given the address of ads,
        // which dies with it. Initialising again leaves the singleton without this test's service
        // for the next one.
        Pelvane::ServiceManager::GetInstance().GetBackend()->RemoveService(&ads);
        Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        UIManagerFixture::TearDown();
    }

    // A loaded space at (40, 250), 320 x 50, with the properties given.
    ComponentAdvertisingSpace* Space(const char* dimensions, const char* name = "BANNER", bool withClose = false)
    {
        auto* space = static_cast<ComponentAdvertisingSpace*>(manager->CreateByType("ComponentAdvertisingSpace"));
        // EXPECT and not ASSERT, because gtest's fatal checks compile only in functions that
        // return void.
        EXPECT_NE(space, nullptr);
        space->SetPosition({40.0f, 250.0f, 0.0f});
        // The same size as a "320x50" banner, which is why the first moves are expected at scale
        // 1.00.
        space->SetSize(320.0f, 50.0f);
        space->FindProperty(AsciiString("adspaceDimensions"))->FromString(dimensions);
        space->FindProperty(AsciiString("adspaceName"))->FromString(name);
        screen->AddChild(space);
        // Input is enabled on both, so that a hit test that misses the space does so because the
        // space takes no touches and not because input was off.
        screen->SetInputEnabled(true);
        space->SetInputEnabled(true);
        if (withClose)
        {
            // The button is named and added before FinishLoading, so the space already has it when
            // loading ends; GetCloseButton is expected to give it afterwards.
            KestUI::Component* close = manager->CreateByType("ComponentButton");
            close->SetName(AsciiString("closeButton"));
            space->AddChild(close);
        }
        space->FinishLoading();
        return space;
    }

    // At the default step 60 frames make one second: 180 frames are 3 s.
    void Frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            manager->Update(dt);
    }

    // Takes the calls and empties the record, so each check sees only what came since the last
    // one. Calling it and ignoring the answer discards the calls so far.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> out = ads.calls;
        ads.calls.clear();
        return out;
    }

    KestUI::UIManager* manager = nullptr;
    KestUI::Component* screen = nullptr;
    ScriptedAds ads;
    std::string viewport;
    std::string parkedX;
};

using Strings = std::vector<std::string>;

TEST_F(ComponentAdvertisingSpaceTest, IsMadeAsRecord31AndMatchesItsDefinitionFile)
{
    KestUI::Component* made = manager->CreateByType("ComponentAdvertisingSpace");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetComponentType(), &KestUI::ComponentTypes::ComponentAdvertisingSpace);
    EXPECT_EQ(KestUI::ComponentTypes::ComponentAdvertisingSpace.GetId(), 31u);
    EXPECT_TRUE(made->IsOfType(&KestUI::ComponentTypes::ComponentTexture));
    // It was never added to a parent, so the test deletes it itself.
    delete made;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentAdvertisingSpace");
}

TEST_F(ComponentAdvertisingSpaceTest, KeepsItsSizeInTheBannersAspectRatioAndNeedsDimensionsForIt)
{
    struct Case
    {
        const char* what;
        const char* dimensions;
        const char* changed;
        float value;
        float width;
        float height;
        float bannerWidth;
        float bannerHeight;
    };
    // With "320x50" a width of 640 gives a height of 640 * 50 / 320 = 100, and a height of 100
    // gives a width of 640. In "0.5x0" both numbers are raised to 1, so the ratio is 1 and a width
    // of 30 gives a height of 30. Without usable dimensions the banner size is 0 by 0 and the
    // other side keeps its value from Space(), 320 or 50.
    const Case cases[] = {
        {"width doubled", "320x50", "width", 640.0f, 640.0f, 100.0f, 320.0f, 50.0f},
        {"height doubled", "320x50", "height", 100.0f, 640.0f, 100.0f, 320.0f, 50.0f},
        {"small values read as 1 by 1", "0.5x0", "width", 30.0f, 30.0f, 30.0f, 1.0f, 1.0f},
        {"no dimensions: the change alone", "", "width", 640.0f, 640.0f, 50.0f, 0.0f, 0.0f},
        {"no 'x': no dimensions", "320", "height", 80.0f, 320.0f, 80.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The empty name keeps the space from requesting a banner, so only the sizing is at work
        // here.
        ComponentAdvertisingSpace* space = Space(c.dimensions, "");
        EXPECT_FLOAT_EQ(space->GetBannerWidth(), c.bannerWidth);
        EXPECT_FLOAT_EQ(space->GetBannerHeight(), c.bannerHeight);
        space->FindProperty(AsciiString(c.changed))->FromString(std::to_string(c.value).c_str());
        Frames(2);
        EXPECT_FLOAT_EQ(space->GetWidth(), c.width);
        EXPECT_FLOAT_EQ(space->GetHeight(), c.height);
    }
}

TEST_F(ComponentAdvertisingSpaceTest, LoadsShowsMovesDrawsAndParksTheBanner)
{
    ComponentAdvertisingSpace* space = Space("320x50");
    Frames(1);
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Loading);
    EXPECT_EQ(Calls(), Strings{"load BANNER"});
    Frames(3);
    EXPECT_TRUE(Calls().empty()) << "nothing times out while loading";

    ads.loaded = true;
    ads.texture = Pelvane::SmartPtr<Pelvane::Texture>(new TestTexture(Pelvane::Colour::White));
    Frames(1);
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Shown);
    // All of this happens in the one frame that finds the banner loaded, and the order counts: it
    // is shown at 0 0, made transparent, and only then moved over the space.
    EXPECT_EQ(Calls(), (Strings{"show BANNER 0 0 1.00", "opacity BANNER 0.00", "viewport 0 0" + viewport,
                                "move BANNER 40 250 1.00"}));
    // Every shown frame: the texture drawn, the banner kept over the space.
    Frames(1);
    EXPECT_EQ(space->GetTextureHandler().GetTexture().Get(), ads.texture.Get());
    EXPECT_EQ(Calls(), (Strings{"viewport 0 0" + viewport, "move BANNER 40 250 1.00"}));
    // The banner is given opacity 0 and nothing of it takes a tap: a touch
    // on the space reaches what lies under it.
    KestUI::Component* target = nullptr;
    EXPECT_FALSE(screen->HitTest({200.0f, 275.0f}, &target));
    EXPECT_EQ(target, nullptr);
    // Positions are rounded to the nearest whole number: 40.4 becomes 40 and 100.6 becomes 101.
    // The new size is 1.5 times the banner both ways, 480 / 320 and 75 / 50, hence the scale 1.50
    // below.
    space->SetPosition({40.4f, 100.6f, 0.0f});
    space->SetSize(480.0f, 75.0f);
    Frames(1);
    const Strings moved = Calls();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was called.
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back(), "move BANNER 40 101 1.50");

    // Made invisible: hidden, loaded again and parked two screens left.
    space->SetVisible(false);
    Frames(1);
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Hidden);
    EXPECT_EQ(Calls(), (Strings{"hide BANNER", "load BANNER", "viewport 0 0" + viewport,
                                "move BANNER " + parkedX + " 0 1.00"}));
    // Visible again: shown again.
    space->SetVisible(true);
    // One frame is enough because loaded is still true from before.
    Frames(1);
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Shown);

    // Disabled while shown: hidden at once.
    space->SetEnabled(false);
    // No frame runs in between: SetEnabled itself must hide the banner, without waiting for the
    // next update.
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Hidden);
}

TEST_F(ComponentAdvertisingSpaceTest, TheCloseButtonComesTheDelayAfterTheBannerWasShownNotAfterTheRequest)
{
    ComponentAdvertisingSpace* space = Space("320x50", "BANNER", true);
    ASSERT_NE(space->GetCloseButton(), nullptr);
    Frames(1);
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Loading);
    // Long enough to tell the two starting points apart: a delay of 5 s counted from the request
    // would bring the button about 2 s after the banner is shown, well inside the 299 frames
    // checked below.
    Frames(180); // 3 s loading
    ads.loaded = true;
    Frames(1);
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Shown);
    KestUI::Component* close = space->GetCloseButton();
    EXPECT_FALSE(close->GetVisibleValue());
    EXPECT_FALSE(close->GetEnabledValue());
    Frames(299);
    EXPECT_FALSE(close->GetVisibleValue()) << "4.98 s after it was shown";
    // Steps from 299 to 301 frames, past 300, which is 5 s exactly and where the sum of float
    // steps could fall on either side.
    Frames(2);
    EXPECT_TRUE(close->GetVisibleValue());
    EXPECT_TRUE(close->GetEnabledValue());
}

TEST_F(ComponentAdvertisingSpaceTest, ANewNameWhileShownWaitsForTheBannerToBeHidden)
{
    ads.loaded = true;
    ComponentAdvertisingSpace* space = Space("320x50");
    // One frame to request the banner and one to find it loaded and show it.
    Frames(2);
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Shown);
    Calls();
    space->FindProperty(AsciiString("adspaceName"))->FromString("OTHER");
    Frames(1);
    EXPECT_TRUE(space->IsRequestPending());
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Shown);
    // The shown banner may go on being moved each frame, so the test looks for the new name in the
    // calls and does not expect none.
    for (const std::string& call : Calls())
        EXPECT_EQ(call.find("OTHER"), std::string::npos) << call;

    // The flag answers for OTHER too; cleared, it leaves the new banner in Loading for the last
    // check.
    ads.loaded = false;
    space->SetVisible(false);
    Frames(1);
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Hidden);
    // Hiding a banner also loads it again under its old name. Those calls are dropped, so that the
    // first one left has to come from the new request.
    Calls();
    // The waiting request starts in the frame after the one that hid the banner.
    Frames(1);
    EXPECT_FALSE(space->IsRequestPending());
    const Strings calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "load OTHER");
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::State::Loading);
}

TEST_F(ComponentAdvertisingSpaceTest, WithoutANameOrAServiceItStaysInStateNone)
{
    ComponentAdvertisingSpace* unnamed = Space("320x50", "");
    Frames(2);
    EXPECT_EQ(unnamed->GetState(), ComponentAdvertisingSpace::State::None);
    EXPECT_TRUE(Calls().empty());

    // TearDown removes the same service again, so RemoveService has to accept one that is already
    // gone.
    Pelvane::ServiceManager::GetInstance().GetBackend()->RemoveService(&ads);
    Pelvane::ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
    ComponentAdvertisingSpace* named = Space("320x50");
    Frames(2);
    EXPECT_EQ(named->GetState(), ComponentAdvertisingSpace::State::None);
    // Without a service the request is not kept waiting either, although the space has a name.
    EXPECT_FALSE(named->IsRequestPending());
    EXPECT_TRUE(Calls().empty());
}

} // namespace
