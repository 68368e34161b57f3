// The game against the ad peers of the partner peer on 127.0.0.1:
// `kivastorel --headless --fixed-step` with the menu run's script (the title
// menu, a classic game, its results), the mediation peer serving a
// full-screen ad of a colour the test picks for 3 seconds and a banner of
// another.
//
// The game loads the full-screen ad as the classic game starts; after the
// game's end the HUD's "ShowAd" brings it up ("ad KV_AFTER_GAME_FULLSCREEN
// shown"), a screenshot taken while it is up has the ad's colour at its
// centre, it goes 3 s of game time later ("... closed") and only then do the
// results come in, their ad space drawing the banner in its colour.
#include "Picture/Formats/PngFile.h"
#include "support/Peers/PartnerAds.h"
#include "support/Peers/PartnerPeer.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261217";
constexpr auto kDeadline = 300s;
constexpr uint32_t kAdColour = 0x2080e0ffu;
constexpr uint32_t kBannerColour = 0xe02020ffu;
// The ad is up 3 s: 180 frames at the fixed step.
constexpr double kAdSeconds = 3.0;
constexpr int kAdFrames = 180;
// Screenshots over the span the ad can come up in (the menu run's game is
// over at frame 778; its HUD's animation runs 2.6 s more).
constexpr int kFirstShot = 860;
constexpr int kShotStep = 20;
constexpr int kShots = 30;
// The banner is looked at this many frames after the ad went (its load
// takes a few frames of the peer's time).
constexpr int kBannerLookAfter = 120;
// The ad space's centre in UI units (resultsScreen.adSpace).
constexpr float kBannerX = 240.0f;
constexpr float kBannerY = 301.25f;

// The colour at (x, y) in UI units of a 480 x 320 UI, as 0xRRGGBB, of a
// screenshot; false when it cannot be read.
bool ColourAt(const std::filesystem::path& png, float x, float y, uint32_t& rgb)
{
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!Pelvane::PngFile::ReadRGBA8(png.c_str(), pixels, width, height) || width == 0 || height == 0)
        return false;
    const uint32_t px = static_cast<uint32_t>(x * static_cast<float>(width) / 480.0f);
    const uint32_t py = static_cast<uint32_t>(y * static_cast<float>(height) / 320.0f);
    const uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
    rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return true;
}

bool Near(uint32_t rgb, uint32_t rgba)
{
    for (int shift : {24, 16, 8})
    {
        const int want = static_cast<int>((rgba >> shift) & 0xff);
        const int got = static_cast<int>((rgb >> (shift - 8)) & 0xff);
        if (std::abs(want - got) > 3)
            return false;
    }
    return true;
}

TEST(AdsRunTest, AfterAClassicGameTheFullScreenAdShowsInItsColourThenTheResultsComeIn)
{
    const std::filesystem::path folder = PelvaneTest::FreshRunFolder("ads-run");
    OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/menu-run-data", folder / "data");
    PelvaneTest::PartnerPeer peer;
    PelvaneTest::PartnerAds ads(peer, "ad_mediation");
    PelvaneTest::PartnerAds::Ad full;
    full.id = "after-game";
    full.rgba = kAdColour;
    full.width = 64;
    full.height = 48;
    full.seconds = kAdSeconds;
    ads.Script("kv-after-game-fullscreen", "fullscreen", full);
    PelvaneTest::PartnerAds::Ad banner;
    banner.id = "strip";
    banner.rgba = kBannerColour;
    ads.Script("kv-after-game-banner", "banner", banner);

    const std::filesystem::path trace = folder / "run.trace";
    PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                                           .Add("--data", (folder / "data").string())
                                           .Add("--touch-script", kFixtures + "/menu-run.touch")
                                           .Inside(folder)
                                           .Traced(trace, kSeed)
                                           .Set("KIVASTOREL_AD_MEDIATION_URL", peer.Url("ad_mediation"));
    std::vector<std::pair<int, std::filesystem::path>> shots;
    for (int i = 0; i < kShots; ++i)
    {
        const int frame = kFirstShot + i * kShotStep;
        shots.emplace_back(frame, folder / ("frame-" + std::to_string(frame) + ".png"));
        command.Screenshot(frame, shots.back().second);
    }

    const auto resultsShown = [&](const std::vector<TraceLine>& lines) {
        const size_t closed = Find(lines, "ad", {"KV_AFTER_GAME_FULLSCREEN", "closed"});
        // The last screenshot whole (a PNG that reads) is the end of the run.
        uint32_t ignored = 0;
        return closed < lines.size() && Find(lines, "show", {"resultsScreen"}, closed) < lines.size() &&
               std::filesystem::exists(shots.back().second) && ColourAt(shots.back().second, 0.0f, 0.0f, ignored);
    };
    const PelvaneTest::StagedRun ran =
        PelvaneTest::RunThroughStages("run", command, folder, trace, {resultsShown}, kDeadline);
    const std::vector<TraceLine>& lines = ran.trace;
    ASSERT_TRUE(ran.reached) << "the run never got as far as the results after the ad";

    // The ad was asked for as the game started, came up after it and went
    // its seconds later; the results came after it, not before.
    const size_t start = Find(lines, "start", {"CLASSIC"});
    const size_t over = Find(lines, "gameover");
    const size_t shown = Find(lines, "ad", {"KV_AFTER_GAME_FULLSCREEN", "shown"});
    const size_t closed = Find(lines, "ad", {"KV_AFTER_GAME_FULLSCREEN", "closed"});
    ASSERT_LT(shown, lines.size());
    EXPECT_LT(start, over);
    EXPECT_LT(over, shown);
    EXPECT_EQ(lines[closed].frame - lines[shown].frame, kAdFrames);
    EXPECT_GE(Find(lines, "show", {"resultsScreen"}), closed) << "the results waited for the ad";
    EXPECT_EQ(Find(lines, "ad", {"", "shown"}, shown + 1), lines.size()) << "one ad";
    bool asked = false;
    for (const PelvaneTest::PartnerPeer::Request& request : peer.Requests("ad_mediation"))
        asked |= request.path == "/ad" && request.query.count("kind") && request.query.at("kind") == "fullscreen";
    EXPECT_TRUE(asked);

    // A frame while it is up: the ad's colour at the centre.
    const int from = lines[shown].frame + 2;
    const int until = lines[closed].frame - 2;
    const auto shot = std::find_if(shots.begin(), shots.end(),
                                   [&](const auto& entry) { return entry.first >= from && entry.first <= until; });
    ASSERT_NE(shot, shots.end()) << "no screenshot while the ad was up (frames " << from << " to " << until << ")";
    uint32_t centre = 0;
    ASSERT_TRUE(ColourAt(shot->second, 240.0f, 160.0f, centre)) << shot->second;
    EXPECT_TRUE(Near(centre, kAdColour)) << std::hex << "0x" << centre << " at the centre of frame " << std::dec
                                         << shot->first;

    // The results after it: their ad space draws the banner's colour.
    const int bannerFrom = lines[closed].frame + kBannerLookAfter;
    const auto bannerShot = std::find_if(shots.begin(), shots.end(),
                                         [&](const auto& entry) { return entry.first >= bannerFrom; });
    ASSERT_NE(bannerShot, shots.end()) << "no screenshot of the results from frame " << bannerFrom;
    uint32_t strip = 0;
    ASSERT_TRUE(ColourAt(bannerShot->second, kBannerX, kBannerY, strip)) << bannerShot->second;
    EXPECT_TRUE(Near(strip, kBannerColour)) << std::hex << "0x" << strip << " in the ad space of frame " << std::dec
                                            << bannerShot->first;
    bool bannerAsked = false;
    for (const PelvaneTest::PartnerPeer::Request& request : peer.Requests("ad_mediation"))
        bannerAsked |= request.path == "/ad" && request.query.count("kind") && request.query.at("kind") == "banner";
    EXPECT_TRUE(bannerAsked);

    PelvaneTest::RemoveUnlessFailed(folder, ::testing::Test::HasFailure());
}

} // namespace
