// Every partner role of the game on one loopback partner peer, end to end:
// the program in its real window on a virtual X server, driven with the
// mouse like a person, each touch sent only after the trace line (or the
// peer's request) it waits for. Two runs on one save.
//
// Run 1: a deal is near from the start: the title menu's offers button
// opens the map. The top bar's free starfruit plays the reward network's
// video to its end, the network confirms it and collecting pays 5 starfruit.
// A classic game, during which the player walks into the deal, ends in the
// full-screen ad of the mediation peer (its colour on screen), then the
// results with the banner's colour in their ad space, and the deal's reward,
// which the peer confirms: 25 starfruit. The prize network heard a contest
// request and got the score, signed.
// Run 2: the networks offer the view and the deal they confirmed before
// again, and confirm them again: the view is refused as it is offered, the
// deal once it is redeemed; neither pays a second time.
#include "Game/App/MenuRun/MenuRunSupport.h"
#include "support/Peers/PartnerAds.h"
#include "support/Peers/PartnerOffers.h"
#include "support/Peers/PartnerPrize.h"
#include "support/Peers/PartnerRewards.h"
#include "support/Runs/GameRun.h"

#include "support/Runs/WindowRun.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::OfferDeal;
using PelvaneTest::PartnerAds;
using PelvaneTest::PartnerOffers;
using PelvaneTest::PartnerPeer;
using PelvaneTest::PartnerRewards;
using PelvaneTest::ReadAll;
using PelvaneTest::TraceFollower;

namespace
{

constexpr auto kDeadline = 240s;

constexpr const char* kOffersKey = "oK5v9Lq2Tz7w";
constexpr const char* kPrizeSecret = "pR1ze-s3cret-77";
constexpr uint32_t kAdColour = 0x2080e0ffu;
constexpr uint32_t kBannerColour = 0xe02020ffu;

// Where the screens' buttons are, in UI units (the window's pixels).
constexpr int kOffersButton[] = {34, 122};
constexpr int kMapBack[] = {120, 255};
constexpr int kFreeStarfruit[] = {368, 16};
constexpr int kWatchOrCollect[] = {240, 215};
constexpr int kRedeem[] = {300, 245};
constexpr int kOfferDone[] = {320, 245};
// The middle of the results' banner space.
constexpr int kBanner[] = {240, 301};

OfferDeal TheDeal()
{
    OfferDeal deal;
    deal.id = "D25";
    deal.rewardId = 1;
    return deal;
}

bool Near(const uint8_t* px, uint32_t rgba)
{
    const int want[] = {int(rgba >> 24), int((rgba >> 16) & 255), int((rgba >> 8) & 255)};
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - want[c]) > 24)
            return false;
    return true;
}

void WriteKey(const std::filesystem::path& save, const std::string& item, const std::string& value)
{
    std::filesystem::create_directories(save);
    const std::filesystem::path file = save / ("KeyStore." + item + ".txt");
    std::ofstream(file) << value;
    ::chmod(file.c_str(), 0600);
}

class PartnersWindow : public PelvaneTest::WindowRunTest
{
protected:
    void SetUp() override
    {
        StartDisplay("partners-window");
        if (IsSkipped() || HasFatalFailure())
            return;
        // The menu run's data with the catalogue's prize page after every
        // game (its product's parameters 0), which submits the score.
        const std::filesystem::path over = folder / "over";
        std::filesystem::copy(kFixtures + "/menu-run-data", over, std::filesystem::copy_options::recursive);
        std::string catalogue = ReadAll(std::string(KIVASTOREL_DATA_DIR) + "/Config/catalogue.xml");
        const size_t end = catalogue.rfind("</catalogue>");
        ASSERT_NE(end, std::string::npos);
        catalogue.insert(end, "  <product catalogueId=\"60002\" name=\"Prize page\" categoryId=\"settings\" "
                              "customParameters=\"0\" visible=\"false\"/>\n");
        std::filesystem::create_directories(over / "Config");
        std::ofstream(over / "Config" / "catalogue.xml") << catalogue;
        OverlayDataFolder(KIVASTOREL_DATA_DIR, over, folder / "data");
        prize.signedIn = true;
        prize.covered = true;
        WriteKey(folder / "save", "offers_api_key", kOffersKey);
        WriteKey(folder / "save", "prize_secret", kPrizeSecret);
        peer.RequireSignature(PartnerOffers::kRole, kOffersKey);
        peer.RequireSignature("prize", kPrizeSecret);
        PartnerAds::Ad full;
        full.id = "full-1";
        full.rgba = kAdColour;
        full.width = 480;
        full.height = 320;
        full.seconds = 3.0;
        ads.Script("kv-after-game-fullscreen", "fullscreen", full);
        PartnerAds::Ad banner;
        banner.id = "banner-1";
        banner.rgba = kBannerColour;
        ads.Script("kv-after-game-banner", "banner", banner);
        PelvaneTest::ServePrize(peer, prize);
    }

    void StartGame(const std::string& name)
    {
        const PelvaneTest::GameCommand command =
            WindowCommand(name, folder / "data", kSeed)
                .Set("KIVASTOREL_AD_MEDIATION_URL", peer.Url("ad_mediation"))
                .Set("KIVASTOREL_REWARD_LIST_URL", peer.Url("reward_list"))
                .Set("KIVASTOREL_OFFERS_URL", peer.Url(PartnerOffers::kRole))
                .Set("KIVASTOREL_OFFERS_POLL_SECONDS", "1")
                .Set("KIVASTOREL_PRIZE_URL", peer.Url("prize"));
        WindowRunTest::StartGame(command, name);
    }

    // Ends the run, keeping what the program said.
    void EndRun()
    {
        EndGame();
        output += Log();
    }

    // Until done, tapping at (x, y) now and then; false at the deadline.
    bool TapUntil(const int at[2], const std::function<bool()>& done)
    {
        const Clock::time_point giveUp = Clock::now() + kDeadline;
        while (!done())
        {
            if (Clock::now() > giveUp || GameEnded())
                return false;
            Tap(at[0], at[1]);
            for (const Clock::time_point next = Clock::now() + 2s; Clock::now() < next && !done();)
                std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    void DragThrough(const Rect& r)
    {
        std::vector<std::pair<int, int>> points;
        const int y = static_cast<int>(r.CentreY());
        for (int step = 0; step <= 10; ++step)
            points.emplace_back(r.left - 20 + (r.Width() + 40) * step / 10, y);
        Drag(points);
    }

    Picture ReadWindow()
    {
        Picture picture;
        if (x.ReadWindow(window, kWidth, kHeight, picture.pixels))
        {
            picture.width = kWidth;
            picture.height = kHeight;
        }
        return picture;
    }

    // Until the window shows the colour at (px, py); the last picture, kept
    // as stage.png, at the deadline.
    bool AwaitColour(const std::string& stage, const int at[2], uint32_t rgba)
    {
        Picture picture = ReadWindow();
        const auto shows = [&](const Picture& p) {
            return !p.pixels.empty() && Near(&p.pixels[(static_cast<size_t>(at[1]) * kWidth + at[0]) * 4], rgba);
        };
        for (const Clock::time_point giveUp = Clock::now() + kDeadline; !shows(picture) && Clock::now() < giveUp;)
            picture = ReadWindow();
        KeepPicture(picture, folder, stage);
        return shows(picture);
    }

    // From the title menu: a classic game, which the player leaves to its
    // misses; walkIn runs as it starts. The index of its game-over line.
    size_t PlayClassicGame(size_t menu, const std::function<void()>& walkIn)
    {
        const std::vector<TraceLine>& t = trace->Lines();
        Rect classic;
        for (const Shown& b : Buttons(t[menu], "fruit"))
            if (b.name == kClassicFruit)
                classic = b.rect;
        EXPECT_GT(classic.Width(), 0) << t[menu].text;
        const size_t started = WaitFor("command", {"StartGame", "CLASSIC"}, menu, [&] { DragThrough(classic); });
        const size_t start = WaitFor("start", {"CLASSIC"}, started);
        walkIn();
        return WaitFor("gameover", {}, start);
    }

    std::string output;
    PartnerPeer peer;
    PartnerAds ads{peer, "ad_mediation"};
    PartnerRewards rewards{peer, "reward_list"};
    PartnerOffers offers{peer};
    PelvaneTest::PrizeScript prize;
};

TEST_F(PartnersWindow, EveryPartnerRoleEndToEndInAWindowPaysOncePerViewAndDeal)
{
    offers.SetClosest(TheDeal());
    ASSERT_NO_FATAL_FAILURE(StartGame("run1"));
    const std::vector<TraceLine>& t = trace->Lines();
    const size_t menu = WaitFor("show", {"mainscreen"}, 0);
    ASSERT_LT(menu, t.size());

    // The deal nearby enables the offers button; it opens the map, which the
    // peer hears of. Back to the title menu.
    ASSERT_TRUE(peer.WaitForRequest(PartnerOffers::kRole, "/deals", kDeadline));
    ASSERT_TRUE(TapUntil(kOffersButton, [&] { return !offers.Reports().empty(); })) << ReadAll(log);
    EXPECT_EQ(offers.Reports()[0], "map_viewed D25 mainscreen");
    Tap(kMapBack[0], kMapBack[1]);

    // Free starfruit: the pre-screen, the video watched to its end, the
    // network's word, and the collect button pays.
    ASSERT_TRUE(TapUntil(kFreeStarfruit, [&] { return Has("show", {"rewardedAdPreScreen"}, menu); })) << ReadAll(log);
    const size_t preScreen = WaitFor("show", {"rewardedAdPreScreen"}, menu);
    ASSERT_TRUE(TapUntil(kWatchOrCollect, [&] { return Has("show", {"adScreen"}, preScreen); })) << ReadAll(log);
    const size_t earned = WaitFor("video", {"", "earned"}, preScreen);
    ASSERT_LT(earned, t.size());
    const std::string view = t[earned].words[0];
    ASSERT_TRUE(TapUntil(kWatchOrCollect, [&] { return Has("wallet", {"1", "+5"}, earned); })) << trace->Text();
    const size_t paidVideo = WaitFor("wallet", {"1", "+5"}, earned);
    ASSERT_LT(paidVideo, t.size());
    EXPECT_EQ(rewards.Earned(), std::vector<std::string>{view});

    // A classic game; the player walks into the deal as it starts. After it
    // the mediation's full-screen ad, in its colour, then the results with
    // the banner.
    const size_t over = PlayClassicGame(menu, [&] { offers.SetDeals({}, {TheDeal()}); });
    ASSERT_LT(over, t.size());
    const size_t adShown = WaitFor("ad", {"KV_AFTER_GAME_FULLSCREEN", "shown"}, over);
    ASSERT_LT(adShown, t.size());
    const int centre[] = {kWidth / 2, kHeight / 2};
    EXPECT_TRUE(AwaitColour("full-screen ad", centre, kAdColour)) << "the full-screen ad's colour never showed";
    const size_t adClosed = WaitFor("ad", {"KV_AFTER_GAME_FULLSCREEN", "closed"}, adShown);
    const size_t results = WaitFor("show", {"resultsScreen"}, adClosed);
    ASSERT_LT(results, t.size());

    // The deal's reward over the results, redeemed on the peer's word; then
    // the sponsor's offer, done.
    ASSERT_TRUE(TapUntil(kRedeem, [&] { return Has("offer", {"D25"}, results); })) << trace->Text();
    const size_t redeemed = WaitFor("offer", {"D25", "redeemed"}, results);
    ASSERT_LT(redeemed, t.size());
    const size_t paidDeal = WaitFor("wallet", {"1", "+25"}, redeemed);
    ASSERT_LT(paidDeal, t.size());
    EXPECT_TRUE(TapUntil(kOfferDone, [&] { return !offers.RedeemedOffers().empty(); }));
    // Once the offers' dimmed backing has gone, the results' ad space shows
    // the banner in its colour.
    EXPECT_TRUE(AwaitColour("results banner", kBanner, kBannerColour)) << "the banner never showed in its space";

    // The prize network: a contest request, and the game's score, signed.
    EXPECT_TRUE(peer.WaitForRequest("prize", "/threshold", kDeadline));
    EXPECT_TRUE(peer.WaitForRequest("prize", "/score", kDeadline));
    for (const PartnerPeer::Request& request : peer.Requests("prize"))
        EXPECT_TRUE(request.signatureOk) << request.method << " " << request.target;
    {
        std::lock_guard<std::mutex> lock(prize.lock);
        ASSERT_FALSE(prize.scores.empty());
        EXPECT_EQ(std::to_string(prize.scores.back().score), t[over].words.size() > 1 ? t[over].words[1] : "");
    }
    ASSERT_NO_FATAL_FAILURE(EndRun());

    // Run 2: the networks offer the confirmed view and deal again and
    // confirm them again; nothing is paid.
    peer.SetHostile("reward_list", PartnerPeer::Hostile::Replay);
    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::Replay);
    offers.SetDeals({}, {});
    ASSERT_NO_FATAL_FAILURE(StartGame("run2"));
    const std::vector<TraceLine>& t2 = trace->Lines();
    // The view paid in run 1 is refused as the network offers it.
    const size_t refusedVideo = WaitFor("video", {view, "refused"}, 0);
    ASSERT_LT(refusedVideo, t2.size());
    const size_t menu2 = WaitFor("show", {"mainscreen"}, 0);
    ASSERT_LT(menu2, t2.size());
    const size_t over2 = PlayClassicGame(menu2, [&] { offers.SetDeals({}, {TheDeal()}); });
    ASSERT_LT(over2, t2.size());
    const size_t results2 = WaitFor("show", {"resultsScreen"}, over2);
    ASSERT_LT(results2, t2.size());
    ASSERT_TRUE(TapUntil(kRedeem, [&] { return Has("offer", {"D25"}, results2); })) << trace->Text();
    const size_t refusedDeal = WaitFor("offer", {"D25", "refused"}, results2);
    ASSERT_LT(refusedDeal, t2.size());
    EXPECT_EQ(PelvaneTest::Find(t2, "wallet"), t2.size()) << "run 2 paid:\n" << trace->Text();
    ASSERT_NO_FATAL_FAILURE(EndRun());
    EXPECT_EQ(output.find(kOffersKey), std::string::npos) << "the offers key shows in the game's output";
    EXPECT_EQ(output.find(kPrizeSecret), std::string::npos) << "the prize secret shows in the game's output";
}

} // namespace
