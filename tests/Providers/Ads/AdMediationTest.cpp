// The ad-mediation service, its bridge and client with a scripted fetcher
// (the peers' own fetcher has its tests beside): the game's banner
// placement, the banner textures and their refresh, banners loaded again,
// full-screen ads through the ad screen, and the removal of ads.
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/AsciiString.h"
#include "Game/Session/Core/GameWork.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Picture/Pixels/MemoryBlockTextureSource.h"
#include "Providers/Ads/AdMediationBridge.h"
#include "Providers/Ads/AdMediationClient.h"
#include "Providers/Ads/AdScreen.h"
#include "Providers/Ads/Provider_AdMediation.h"
#include "Services/Framework/ServiceManager.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManager.h"
#include "UI/Screens/UIProjectConfig.h"
#include "UI/Screens/UIProjectReader.h"
#include "IO/Documents/Settings.h"
#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Pelvane;

namespace
{

// One request as the client made it. The handler is kept, so a test decides when, in which order
// and with what a load is answered.
struct FetchCall
{
    std::string unit;
    AdFetcher::Kind kind;
    int width;
    int height;
    AdFetcher::Handler handler;
};

// Keeps every request for the test to answer.
class ScriptedFetcher : public AdFetcher
{
public:
    // The list belongs to the fixture and is held by raw pointer, so the fetcher has to be gone
    // before the fixture is; TearDown shuts the bridge down for that.
    explicit ScriptedFetcher(std::vector<FetchCall>* calls) : calls(calls) {}
    bool Fetch(const std::string& unit, Kind kind, int width, int height, Handler handler) override
    {
        calls->push_back({unit, kind, width, height, std::move(handler)});
        // Accepts the request without answering it, so the load stays pending until Answer is
        // called.
        return true;
    }
    std::vector<FetchCall>* calls;
};

// A creative of one colour, with its texture.
AdCreative Creative(int width, int height, uint8_t red, float seconds = 0.0f)
{
    AdCreative creative;
    creative.id = "c";
    creative.seconds = seconds;
    creative.width = width;
    creative.height = height;
    // Every pixel is {red, 0, 0, 255}, so the first byte of a texture's data tells which creative
    // it holds, such as 200 for the first and 90 for the second in the refresh test.
    for (int i = 0; i < width * height; ++i)
        creative.rgba.insert(creative.rgba.end(), {red, 0, 0, 255});
    MemoryBlockImage header;
    header.format = PixelFormatRGBA8;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    header.apparentWidth = static_cast<uint32_t>(width);
    header.apparentHeight = static_cast<uint32_t>(height);
    SmartPtr<MemoryBlockTextureSource> source(new MemoryBlockTextureSource(
        header, creative.rgba.data(), static_cast<uint32_t>(creative.rgba.size()), 1));
    creative.texture = Texture2D::CreateFromSource(source.Get());
    return creative;
}

// Runs the real service, bridge and client on a UI manager. Requests end up in calls, Answer
// completes them, and the counters show what the game was told. The counters add up over a whole
// test, so each expected value includes the earlier steps.
class AdMediationTest : public ::testing::Test
{
public:
    void OnFullscreenLoaded() { ++fullscreenLoaded; }
    void OnFullscreenFailed() { ++fullscreenFailed; }
    void OnBannerLoaded() { ++bannerLoaded; }
    void OnBannerFailed() { ++bannerFailed; }
    void OnDismissed() { ++dismissed; }

protected:
    void SetUp() override
    {
        // The creatives and banner textures are real textures, so a GL context has to exist before
        // any of them is made.
        ASSERT_NE(GLTestContext::Get(), nullptr) << GLTestContext::LastError();
        FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
        registry.UnmountAll();
        for (const char* root : {PELVANE_SOURCE_DIR "/Data", PELVANE_BINARY_DIR "/data"})
        {
            auto* fs = new NativeFileSystem;
            fs->SetRoot(root, true);
            // The two roots are mounted with 10 and 11, the source data first and the built data
            // second.
            registry.Mount(fs, 0, static_cast<int32_t>(10 + mounts++));
        }
        KestUI::UIProjectConfig config;
        ASSERT_EQ(KestUI::UIProjectReader::Read("UserInterface/Kivastorel_SkuLayout.xml", config), 0);
        // Changed between reading the project file and Init, so the manager starts without these
        // two parts.
        config.createsSimple2D = false;
        config.loadsDefaultTextures = false;
        KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
        ui.Init(config, "~iPad");
        ui.SetProjection(480.0f, 320.0f);
        // A global that outlives a test. Left at 1 it would make every load here fail without a
        // request.
        game_work.adsRemoved = 0;

        // Set before the providers start, so the scripted fetcher is in place when the first
        // request is made. The lambda captures the fixture and is cleared again in TearDown.
        AdMediationBridge::SetFetcherFactory([this] { return std::make_unique<ScriptedFetcher>(&calls); });
        ServiceManager& manager = ServiceManager::GetInstance();
        manager.Initialise("Config/Services/", "1.0.0");
        RegisterProviderOf<Provider_AdMediation>(manager);
        manager.InitialiseProviders();
        // The cast rests on the name: the provider registered under kName just above is a
        // Provider_AdMediation.
        auto* provider = static_cast<Provider_AdMediation*>(manager.GetProvider(Provider_AdMediation::kName));
        ASSERT_NE(provider, nullptr);
        ASSERT_TRUE(provider->IsEnabled());
        ads = provider->GetService();
        ads->SetFullscreenAdLoadedCallback({this, &AdMediationTest::OnFullscreenLoaded});
        ads->SetFullscreenAdFailedCallback({this, &AdMediationTest::OnFullscreenFailed});
        ads->SetBannerAdLoadedCallback({this, &AdMediationTest::OnBannerLoaded});
        ads->SetBannerAdFailedCallback({this, &AdMediationTest::OnBannerFailed});
        ads->AddFullscreenAdDismissedListener({this, &AdMediationTest::OnDismissed});
        // Viewport and screen are both 480 x 320, so game coordinates and screen coordinates agree
        // unless a test changes one of them.
        ads->SetViewportBounds(0, 0, 480, 320);
        Client().SetScreenSize(480.0f, 320.0f);
    }

    void TearDown() override
    {
        ServiceManager::GetInstance().Initialise("no-such-folder/", "1.0.0");
        // The bridge goes, and then the factory, while the fixture still exists: the fetcher
        // points at calls and the factory captures this.
        AdMediationBridge::Shutdown();
        AdMediationBridge::SetFetcherFactory(nullptr);
        game_work.adsRemoved = 0;
        ui.Shutdown();
        FileSystemRegistry::GetInstance().UnmountAll();
    }

    static AdMediationClient& Client() { return AdMediationBridge::GetInstance().GetClient(); }

    // Completes the request at that position in calls, counted from 0 in the order of the
    // requests. A null creative stands for a load that failed.
    void Answer(size_t call, const AdCreative* creative)
    {
        ASSERT_LT(call, calls.size());
        // Moved out before it is called, because the handler may start another load. That would
        // append to calls, which can move its elements while the handler is running.
        AdFetcher::Handler handler = std::move(calls[call].handler);
        ASSERT_TRUE(handler) << "answered twice";
        handler(creative);
    }

    // The refresh is counted in calls of Update and not in seconds, so tests step it exactly.
    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            ads->Update();
    }

    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    int mounts = 0;
    std::vector<FetchCall> calls;
    AdvertisingService_AdMediation* ads = nullptr;
    int fullscreenLoaded = 0;
    int fullscreenFailed = 0;
    int bannerLoaded = 0;
    int bannerFailed = 0;
    int dismissed = 0;
};

// The game's names for the ad spaces. The configuration maps them to the unit names the fetcher is
// asked for, here "kv-after-game-banner".
const AsciiString kBanner("KV_AFTER_GAME_BANNER");
const AsciiString kFullscreen("KV_AFTER_GAME_FULLSCREEN");

TEST_F(AdMediationTest, ThePlacementMapsTheViewportOntoTheScreenTurnedLikeIt)
{
    // Position and viewport are in the game's coordinates, the size is the ad's own before
    // scaling, and the expected frame is in screen coordinates.
    struct Case
    {
        const char* what;
        float screen[2];
        AdViewportBounds viewport;
        AdSize size;
        float x, y;
        bool centred;
        float scale;
        AdMediationClient::Frame expected;
    };
    // The frame is the position less the viewport's origin, times screen over viewport, with the
    // screen's sides swapped when it is turned the other way. In the second case the factor is 480
    // / 960 = 0.5: 320 x 50 becomes 160 x 25, the centre (480, 320) becomes (240, 160), and the
    // corner is 240 - 80 = 160 and 160 - 12.5 = 147.5. In the third, 140 - 100 = 40 and 20 - 20 =
    // 0, and the scale of 1.5 makes the size 480 x 75.
    const Case cases[] = {
        {"landscape viewport on a portrait screen", {320, 480}, {0, 0, 480, 320}, {480, 50}, 0, 0, false, 1.0f,
         {0, 0, 480, 50}},
        {"twice the screen, centred", {480, 320}, {0, 0, 960, 640}, {320, 50}, 480, 320, true, 1.0f,
         {160, 147.5f, 160, 25}},
        {"an offset viewport, scaled", {480, 320}, {100, 20, 580, 340}, {320, 50}, 140, 20, false, 1.5f,
         {40, 0, 480, 75}},
        {"portrait viewport on a landscape screen", {480, 320}, {0, 0, 320, 480}, {320, 50}, 0, 430, false, 1.0f,
         {0, 430, 320, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AdMediationClient& client = Client();
        client.SetScreenSize(c.screen[0], c.screen[1]);
        client.SetViewportBounds(c.viewport);
        // Loading the same unit again drops the banner of the case before. Without it the show
        // below would be ignored, as the banner would count as shown already.
        client.LoadBannerAd("unit", c.size);
        client.ShowBannerAd("unit", c.x, c.y, c.centred, c.scale);
        AdMediationClient::Frame frame;
        // No request is answered in this test: a banner has its frame as soon as it is loaded and
        // shown, with or without a creative.
        ASSERT_TRUE(client.GetBannerFrame("unit", frame));
        EXPECT_FLOAT_EQ(frame.left, c.expected.left);
        EXPECT_FLOAT_EQ(frame.top, c.expected.top);
        EXPECT_FLOAT_EQ(frame.width, c.expected.width);
        EXPECT_FLOAT_EQ(frame.height, c.expected.height);
    }

    // Shown once, a second show changes nothing; a move does, at the scale
    // it has.
    AdMediationClient& client = Client();
    client.SetScreenSize(480, 320);
    client.SetViewportBounds({0, 0, 480, 320});
    client.LoadBannerAd("unit", {320, 50});
    // The scale of 2 makes the width 320 * 2 = 640. Neither the position nor the scale of the
    // second show is taken over.
    client.ShowBannerAd("unit", 10, 10, false, 2.0f);
    client.ShowBannerAd("unit", 100, 100, false, 1.0f);
    AdMediationClient::Frame frame;
    ASSERT_TRUE(client.GetBannerFrame("unit", frame));
    EXPECT_FLOAT_EQ(frame.left, 10);
    EXPECT_FLOAT_EQ(frame.width, 640);
    client.MoveBannerAd("unit", 100, 100, false);
    ASSERT_TRUE(client.GetBannerFrame("unit", frame));
    EXPECT_FLOAT_EQ(frame.left, 100);
    EXPECT_FLOAT_EQ(frame.top, 100);
    EXPECT_FLOAT_EQ(frame.width, 640);

    // No viewport yet: nothing to map from, the banner stays where it was.
    client.SetViewportBounds({0, 0, 0, 0});
    // A viewport without width or height gives no ratio to the screen, so the whole move is
    // dropped, including the scale of 1, which would have made the width 320.
    client.MoveBannerAd("unit", 5, 5, false, 1.0f);
    ASSERT_TRUE(client.GetBannerFrame("unit", frame));
    EXPECT_FLOAT_EQ(frame.left, 100);
    EXPECT_FLOAT_EQ(frame.width, 640);
}

TEST_F(AdMediationTest, ABannerTextureStartsTransparentThenTakesTheCreativeAndRefreshesEvery45Updates)
{
    ads->LoadBannerAd(kBanner);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].unit, "kv-after-game-banner");
    EXPECT_EQ(calls[0].kind, AdFetcher::Kind::Banner);
    EXPECT_EQ(calls[0].width, 320);
    EXPECT_EQ(calls[0].height, 50);

    // Held to the end of the test, to compare with the texture handed out after the refreshes.
    const SmartPtr<Texture> texture = ads->GetBannerTexture(kBanner);
    ASSERT_TRUE(texture);
    const auto& entries = AdMediationBridge::GetInstance().GetBannerTextures();
    ASSERT_EQ(entries.size(), 1u);
    // A reference into the bridge's own table, so the checks below see the entry change without
    // fetching it again.
    const AdMediationBridge::BannerTextureEntry& entry = entries.begin()->second;
    EXPECT_EQ(entry.width, 320);
    EXPECT_EQ(entry.height, 50);
    // 320 x 50 pixels of 4 bytes are 64000 bytes, all zero at the start. The pointer is used just
    // here; later checks ask the source again, since a picture of another size needs other
    // storage.
    const uint8_t* pixels = entry.source->GetData();
    EXPECT_EQ(std::count(pixels, pixels + 320 * 50 * 4, 0), 320 * 50 * 4) << "transparent";

    EXPECT_FALSE(ads->IsBannerAdLoaded(kBanner));
    // Smaller than the 320 x 50 asked for, so the change of size shows when the pixels go up.
    const AdCreative first = Creative(300, 40, 200);
    Answer(0, &first);
    // The game hears of the load as soon as the answer comes, well before the pixels reach the
    // texture.
    EXPECT_EQ(bannerLoaded, 1);
    EXPECT_TRUE(ads->IsBannerAdLoaded(kBanner));

    // The pixels go up on the 45th update, at the creative's own size.
    Updates(44);
    EXPECT_EQ(entry.width, 320);
    Updates(1);
    EXPECT_EQ(entry.width, 300);
    EXPECT_EQ(entry.height, 40);
    EXPECT_EQ(entry.source->GetData()[0], 200);
    // The update that puts the pixels up doesn't also ask for a new creative; the two steps take
    // turns, 45 updates apart.
    EXPECT_EQ(calls.size(), 1u);

    // 45 later a new creative is asked for, 45 after that it goes up: the
    // same size replaces the pixels in the same texture.
    Updates(45);
    // Counted from the first update, the pixels go up at 45, a new creative is asked for at 90,
    // that one goes up at 135 and the third is asked for at 180.
    ASSERT_EQ(calls.size(), 2u);
    const AdCreative second = Creative(300, 40, 90);
    Answer(1, &second);
    Updates(44);
    // The answer has come, but 44 updates later the texture still has the first creative.
    EXPECT_EQ(entry.source->GetData()[0], 200);
    Updates(1);
    EXPECT_EQ(entry.source->GetData()[0], 90);
    EXPECT_EQ(entry.width, 300);
    // The game may keep the texture it was given: the refresh changed its contents and not the
    // object.
    EXPECT_EQ(ads->GetBannerTexture(kBanner).Get(), texture.Get());

    // A refresh without a creative keeps the last picture.
    Updates(45);
    ASSERT_EQ(calls.size(), 3u);
    // A refresh without a creative is not reported as a failed banner, so bannerFailed stays at 0.
    // The 90 updates that follow give the old picture time for two more turns.
    Answer(2, nullptr);
    Updates(90);
    EXPECT_EQ(entry.source->GetData()[0], 90);
    EXPECT_EQ(bannerFailed, 0);

    // Unknown spaces have no texture.
    EXPECT_FALSE(ads->GetBannerTexture("NO_SUCH_SPACE"));
}

TEST_F(AdMediationTest, LoadingALoadedBannerAgainDropsTheOldOneUntilTheNewOneLoaded)
{
    ads->LoadBannerAd(kBanner);
    const AdCreative creative = Creative(320, 50, 10);
    Answer(0, &creative);
    ASSERT_TRUE(ads->IsBannerAdLoaded(kBanner));
    ads->ShowBannerAd(kBanner, 0, 0, false, 1.0f);
    // Opacity is kept apart from being shown: at 0 the banner still counts as shown.
    ads->SetBannerAdOpacity(kBanner, 0.0f);
    EXPECT_TRUE(Client().IsBannerShown("kv-after-game-banner"));
    EXPECT_FLOAT_EQ(Client().GetBannerOpacity("kv-after-game-banner"), 0.0f);

    ads->LoadBannerAd(kBanner);
    // Both go back at once, before the new request is answered.
    EXPECT_FALSE(ads->IsBannerAdLoaded(kBanner));
    EXPECT_FALSE(Client().IsBannerShown("kv-after-game-banner")) << "the old one is gone";
    // Loaded again before that answer came: the late answer of the dropped
    // load counts for nothing.
    ads->LoadBannerAd(kBanner);
    // Request 0 was the first load, 1 is the one replaced while pending, and 2 is the one that
    // counts.
    ASSERT_EQ(calls.size(), 3u);
    Answer(1, &creative);
    EXPECT_FALSE(ads->IsBannerAdLoaded(kBanner));
    // Still 1 from the first load: the late answer neither marks the banner as loaded nor calls
    // the game back.
    EXPECT_EQ(bannerLoaded, 1);
    Answer(2, &creative);
    EXPECT_TRUE(ads->IsBannerAdLoaded(kBanner));
    EXPECT_EQ(bannerLoaded, 2);

    // A failed load, and a space that is not configured, report failure.
    ads->LoadBannerAd(kBanner);
    Answer(3, nullptr);
    EXPECT_EQ(bannerFailed, 1);
    EXPECT_FALSE(ads->IsBannerAdLoaded(kBanner));
    ads->LoadBannerAd("NO_SUCH_SPACE");
    // Reported inside the call itself, as there is no unit to request and so no answer to wait
    // for.
    EXPECT_EQ(bannerFailed, 2);
    // Starts at -1, so the zeros below show that GetAdSize writes both values for an unknown
    // space.
    int width = -1;
    int height = -1;
    ads->GetAdSize("NO_SUCH_SPACE", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The last load failed, so no banner is loaded now; the size comes from the space and not from
    // a creative.
    ads->GetAdSize(kBanner, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 50);
}

TEST_F(AdMediationTest, AFullScreenAdShowsInTheAdScreenAndIsDismissedOnce)
{
    // Not configured: the failure is reported at once.
    ads->LoadFullscreenAd("NO_SUCH_SPACE");
    EXPECT_EQ(fullscreenFailed, 1);
    EXPECT_TRUE(calls.empty());

    // No ad ready: a show request is dismissed at once.
    ads->ShowFullscreenAd();
    EXPECT_EQ(dismissed, 1);

    ads->LoadFullscreenAd(kFullscreen);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].unit, "kv-after-game-fullscreen");
    EXPECT_EQ(calls[0].kind, AdFetcher::Kind::Fullscreen);
    // Asks for 480 x 320, the size the fixture gave both viewport and screen, where a banner asks
    // for the size of its space.
    EXPECT_EQ(calls[0].width, 480);
    EXPECT_EQ(calls[0].height, 320);
    const AdCreative creative = Creative(64, 32, 250, 2.0f);
    Answer(0, &creative);
    EXPECT_EQ(fullscreenLoaded, 1);
    ads->ShowFullscreenAd();
    ASSERT_TRUE(AdScreen::Get().IsShowing());
    // Still 1, from the request that had no ad to show; putting an ad up dismisses nothing.
    EXPECT_EQ(dismissed, 1);
    // Its seconds of game time run out: dismissed, once.
    for (int i = 0; i < 130 && AdScreen::Get().IsShowing(); ++i)
        ApplicationEvents::GetInstance().RaisePreUpdate(1.0f / 60.0f);
    // 2 s at 1/60 s a frame are 120 frames. The loop's limit of 130 leaves a little room for
    // rounding, and a screen that stayed open would fail here and not hang the test.
    EXPECT_FALSE(AdScreen::Get().IsShowing());
    EXPECT_EQ(dismissed, 2);
    ads->DismissFullscreenAd();
    EXPECT_EQ(dismissed, 3) << "a dismissal asked for is always told";

    // Closed early by the game: once as well.
    ads->LoadFullscreenAd(kFullscreen);
    // This is request 1: the unknown space and the show without an ad made none.
    Answer(1, &creative);
    ads->ShowFullscreenAd();
    ASSERT_TRUE(AdScreen::Get().IsShowing());
    ads->DismissFullscreenAd();
    EXPECT_FALSE(AdScreen::Get().IsShowing());
    // One more and not two, though this dismissal both closes the screen and was asked for by the
    // game.
    EXPECT_EQ(dismissed, 4);

    // A failed load reports failure and leaves nothing to show.
    ads->LoadFullscreenAd(kFullscreen);
    Answer(2, nullptr);
    EXPECT_EQ(fullscreenFailed, 2);
    ads->ShowFullscreenAd();
    EXPECT_FALSE(AdScreen::Get().IsShowing());
    // A show with nothing ready is still answered with a dismissal, so a game waiting for the ad
    // to end can go on.
    EXPECT_EQ(dismissed, 5);
}

TEST_F(AdMediationTest, OnceAdsWereRemovedNothingLoads)
{
    // Set once the service is running, so the flag takes effect at the load and not just at the
    // start.
    game_work.adsRemoved = 1;
    ads->LoadFullscreenAd(kFullscreen);
    ads->LoadBannerAd(kBanner);
    EXPECT_TRUE(calls.empty());
    // Nothing is requested, but the failures are still reported, so the game gets an answer to
    // each load.
    EXPECT_EQ(fullscreenFailed, 1);
    EXPECT_EQ(bannerFailed, 1);
}

// Without the mediation peer's address the provider stays off with the
// link's one line: no advertising service, nothing read or logged besides.
TEST(AdMediationOff, WithoutTheMediationAddressTheGameHasNoAdServiceAndOneLogLine)
{
    // Sets up by itself without the fixture, which requires an enabled provider. No UI, GL context
    // or fetcher is needed here.
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    auto* data = new NativeFileSystem;
    data->SetRoot(PELVANE_SOURCE_DIR "/Data", true);
    registry.Mount(data, 0, 10);
    Settings settings;
    settings.Parse("ad_mediation_url =\n");
    // The instance is this local object, so it has to be in place before the provider reads it and
    // taken out again before the test returns.
    Settings::SetInstance(&settings);
    ServiceManager& manager = ServiceManager::GetInstance();
    manager.Initialise("Config/Services/", "1.0.0");
    {
        // Opened after Initialise, so the checks cover just what registering and starting the
        // provider logs.
        PelvaneTest::LogCapture log;
        RegisterProviderOf<Provider_AdMediation>(manager);
        manager.InitialiseProviders();
        EXPECT_TRUE(log.Contains("ad_mediation is off"));
        EXPECT_FALSE(log.Contains("KV_AFTER_GAME"));
        EXPECT_FALSE(log.Contains("Ads:"));
    }
    const IProvider* provider = manager.GetProvider(Provider_AdMediation::kName);
    // A provider that is off is still registered and can be found by name; the difference shows in
    // IsEnabled and in the missing service.
    ASSERT_NE(provider, nullptr);
    EXPECT_FALSE(provider->IsEnabled());
    EXPECT_EQ(manager.GetServiceAggregate<IAdvertisingService>(), nullptr);
    manager.Initialise("no-such-folder/", "1.0.0");
    AdMediationBridge::Shutdown();
    Settings::SetInstance(nullptr);
    registry.UnmountAll();
}

} // namespace
