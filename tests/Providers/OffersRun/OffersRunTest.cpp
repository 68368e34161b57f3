// The game against our location-offers routes on the partner peer:
// `kivastorel --headless --fixed-step` with the offers run's script (a look
// at the offers' map, then the menu run's classic game, its results and the
// reward on them redeemed) on one save, twice.
//
// Run 1: a deal is near from the start, which enables the offers button; the
// map opens on the deal's map picture and the peer hears of it. As the
// classic game starts the player walks into the deal's trigger radius: the
// reward waits for the results, where it is redeemed, and the peer's
// confirmation pays 25 starfruit.
// Run 2: the peer offers and confirms the same deal again (a replay): the
// deal is not paid twice.
#include "Picture/Formats/PngFile.h"
#include "support/Peers/PartnerOffers.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::Find;
using PelvaneTest::OfferDeal;
using PelvaneTest::PartnerOffers;
using PelvaneTest::PartnerPeer;
using PelvaneTest::TraceLine;

namespace
{

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
constexpr const char* kSeed = "20261216";
constexpr const char* kKey = "oK5v9Lq2Tz7w";
// The frame of the screenshot: the map has opened on the deal's map.
constexpr int kMapFrame = 215;
// A sanitizer build on a busy machine is slow: the deadline is for a run
// that hangs.
constexpr auto kDeadline = 300s;

OfferDeal TheDeal()
{
    OfferDeal deal;
    deal.id = "D25";
    deal.rewardId = 1;
    deal.map = 0x20a040ffu;
    return deal;
}

class OffersRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("offers-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/menu-run-data", folder / "data");
        std::filesystem::create_directories(folder / "save");
        const std::filesystem::path file = folder / "save" / "KeyStore.offers_api_key.txt";
        std::ofstream(file) << kKey;
        ::chmod(file.c_str(), 0600);
        peer.RequireSignature(PartnerOffers::kRole, kKey);
    }

    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    // Plays the script on the save, each new trace line to onLine, until
    // done says so; the program is then ended with SIGTERM and must end
    // cleanly.
    std::vector<TraceLine> Play(const std::string& name, const std::function<void(const TraceLine&)>& onLine,
                                const std::function<bool(const std::vector<TraceLine>&)>& done)
    {
        const std::filesystem::path trace = folder / (name + ".trace");
        const PelvaneTest::GameCommand command =
            PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                .Add("--data", (folder / "data").string())
                .Add("--touch-script", kFixtures + "/offers-run.touch")
                .Screenshot(kMapFrame, folder / (name + "-map.png"))
                .Inside(folder)
                .Traced(trace, kSeed)
                .Set("KIVASTOREL_OFFERS_URL", peer.Url(PartnerOffers::kRole))
                .Set("KIVASTOREL_OFFERS_POLL_SECONDS", "1");
        const PelvaneTest::StagedRun ran =
            PelvaneTest::RunThroughStages(name, command, folder, trace, {PelvaneTest::FollowLines(onLine, done)}, kDeadline);
        output += ran.log;
        return ran.trace;
    }

    // The colour (0xRRGGBBAA) of the screenshot at (x, y) in UI units of the
    // 480 x 320 view; 0 when there is no screenshot.
    uint32_t ColourAt(const std::filesystem::path& png, float x, float y)
    {
        std::vector<uint8_t> pixels;
        uint32_t width = 0;
        uint32_t height = 0;
        if (!Pelvane::PngFile::ReadRGBA8(png.c_str(), pixels, width, height))
            return 0;
        const size_t at = (static_cast<size_t>(y / 320.0f * static_cast<float>(height)) * width +
                           static_cast<size_t>(x / 480.0f * static_cast<float>(width))) *
                          4;
        return (uint32_t(pixels[at]) << 24) | (uint32_t(pixels[at + 1]) << 16) | (uint32_t(pixels[at + 2]) << 8) |
               pixels[at + 3];
    }

    // Starting the classic game: the player stands in the deal's trigger
    // radius from now on.
    std::function<void(const TraceLine&)> WalkInAtTheStart()
    {
        return [this](const TraceLine& line) {
            if (line.kind == "start" && line.words == std::vector<std::string>{"CLASSIC"})
                offers.SetDeals({}, {TheDeal()});
        };
    }

    std::filesystem::path folder;
    PartnerPeer peer;
    PartnerOffers offers{peer};
    std::string output;
};

} // namespace

TEST_F(OffersRunTest, ANearbyDealsRewardIsShownAfterTheGameAndPaidOnceOnThePeersWord)
{
    offers.SetClosest(TheDeal());
    const std::vector<TraceLine> one =
        Play("run1", WalkInAtTheStart(), [&](const std::vector<TraceLine>& lines) {
            return Find(lines, "wallet", {"1", "+25"}) < lines.size() && offers.RedeemedOffers().size() == 1;
        });
    ASSERT_FALSE(HasFailure());

    // The map was opened before the game, on the deal's map picture.
    const std::vector<std::string> reports = offers.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], "map_viewed D25 mainscreen");
    EXPECT_EQ(ColourAt(folder / "run1-map.png", 240.0f, 150.0f), 0x20a040ffu) << "the map picture is not shown";
    // The reward came during the game and was redeemed on the results.
    const size_t start = Find(one, "start", {"CLASSIC"});
    const size_t results = Find(one, "show", {"resultsScreen"});
    const size_t redeemed = Find(one, "offer", {"D25", "redeemed"});
    ASSERT_LT(redeemed, one.size()) << PelvaneTest::Joined({PelvaneTest::ReadAll(folder / "run1.trace")});
    EXPECT_LT(start, results);
    EXPECT_LT(results, redeemed);
    const size_t wallet = Find(one, "wallet", {"1", "+25"});
    EXPECT_LT(redeemed, wallet);
    EXPECT_EQ(offers.RedeemedRewards(), std::vector<std::string>{"D25"});
    EXPECT_EQ(offers.RedeemedOffers(), std::vector<std::string>{"D25"});
    for (const PartnerPeer::Request& request : peer.Requests(PartnerOffers::kRole))
        EXPECT_TRUE(request.signatureOk) << request.method << " " << request.target;

    // Run 2: the peer replays the deal and confirms it again.
    peer.SetHostile(PartnerOffers::kRole, PartnerPeer::Hostile::Replay);
    offers.SetDeals({}, {});
    const std::vector<TraceLine> two =
        Play("run2", WalkInAtTheStart(), [&](const std::vector<TraceLine>& lines) {
            return Find(lines, "offer", {"D25"}) < lines.size() && offers.RedeemedOffers().size() == 2;
        });
    ASSERT_FALSE(HasFailure());
    EXPECT_LT(Find(two, "offer", {"D25", "refused"}), two.size());
    EXPECT_EQ(offers.RedeemedRewards(), (std::vector<std::string>{"D25", "D25"})) << "the peer confirmed it again";
    EXPECT_EQ(Find(two, "wallet", {"1", "+25"}), two.size()) << "the deal was paid twice";
    EXPECT_EQ(output.find(kKey), std::string::npos) << "the API key shows in the game's output";
}
