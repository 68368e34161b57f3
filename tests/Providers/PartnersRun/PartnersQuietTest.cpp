// The menu run's game (a classic game from the title menu, its results and
// back) with the partners absent or hostile, headless with the menu run's
// touch script:
// - without addresses each role says once that it is off, and the game
//   shows no ad, no free starfruit and no offers: the run is the menu run;
// - with every role on a peer that misbehaves, each its own way, nothing is
//   paid and the game plays through as without them.
// Both runs write their frame times (frame_time_trace): the test reports the
// slowest frame of the hostile run against the median frame of the run
// without addresses (a figure, not a check: the machine's load decides it).
#include "Game/App/MenuRun/MenuRunSupport.h"
#include "support/Peers/PartnerAds.h"
#include "support/Peers/PartnerOffers.h"
#include "support/Peers/PartnerPrize.h"
#include "support/Peers/PartnerRewards.h"
#include "support/Runs/GameRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace MenuRun;
using PelvaneTest::PartnerPeer;

namespace
{

constexpr int kFrames = 1400;
constexpr auto kDeadline = 600s;

// Every role of the game and the provider that says it is off.
const std::vector<std::string> kRoles = {"ad_mediation", "reward_list", "reward_zones", "reward_spaces",
                                         "offers",       "prize",       "share"};

class PartnersQuiet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelvaneTest::FreshRunFolder("partners-quiet");
        MakeDataFolder(folder / "data");
        for (const char* item : {"offers_api_key", "prize_secret", "share_signing_key"})
        {
            std::filesystem::create_directories(folder / "save");
            const std::filesystem::path file = folder / "save" / (std::string("KeyStore.") + item + ".txt");
            std::ofstream(file) << "key-of-" << item;
            ::chmod(file.c_str(), 0600);
        }
    }

    void TearDown() override { PelvaneTest::RemoveUnlessFailed(folder, HasFailure()); }

    // The menu run's game; with peer, every role's address on it.
    std::vector<TraceLine> Play(const std::string& name, PartnerPeer* peer)
    {
        PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, kFrames)
                                               .Add("--data", (folder / "data").string())
                                               .Add("--touch-script", kTouchScript)
                                               .Inside(folder, name + "-save")
                                               .Traced(folder / (name + ".trace"), kSeed)
                                               .Set("KIVASTOREL_FRAME_TIME_TRACE", (folder / (name + ".frames")).string())
                                               .Set("KIVASTOREL_OFFERS_POLL_SECONDS", "1");
        if (peer != nullptr)
            for (const std::string& role : kRoles)
            {
                std::string variable = "KIVASTOREL_" + role + "_URL";
                std::transform(variable.begin(), variable.end(), variable.begin(), ::toupper);
                command.Set(variable, peer->Url(role));
            }
        std::filesystem::copy(folder / "save", folder / (name + "-save"),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        run = PelvaneTest::RunGame(command, folder / (name + "-sh-errors"), kDeadline);
        EXPECT_TRUE(run.RanToTheEnd()) << name << " ended with wait status " << run.status << ":\n"
                                       << PelvaneTest::Joined(run.output);
        return ParseAll(ReadLines((folder / (name + ".trace")).string()));
    }

    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& line : run.output)
            if (line.find(text) != std::string::npos)
                ++count;
        return count;
    }

    std::filesystem::path folder;
    PelvaneTest::GameRun run;
};

// The run went from the title menu through a classic game and its results
// back to the title menu.
void ExpectTheMenuRun(const std::vector<TraceLine>& t)
{
    const size_t start = Find(t, "start", {"CLASSIC"});
    const size_t results = Find(t, "show", {"resultsScreen"}, start);
    const size_t back = Find(t, "show", {"mainscreen"}, results);
    EXPECT_LT(back, t.size()) << "the run did not get back to the title menu";
}

// The update and render microseconds of each frame past the start-up.
std::vector<long long> FrameTimes(const std::filesystem::path& file)
{
    std::vector<long long> times;
    std::ifstream in(file);
    for (long long update = 0, render = 0; in >> update >> render;)
        times.push_back(update + render);
    // The start-up's frames (loading, the splash) are the same in both runs.
    constexpr size_t kStartUp = 60;
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(std::min(kStartUp, times.size())));
    return times;
}

TEST_F(PartnersQuiet, WithoutAddressesNothingIsOfferedAndWithEveryRoleHostileNothingIsPaid)
{
    const std::vector<TraceLine> t = Play("none", nullptr);
    ExpectTheMenuRun(t);
    for (const std::string& role : kRoles)
        EXPECT_EQ(Count("Partners: " + role + " is off (" + role + "_url is empty)"), 1u)
            << role << ":\n"
            << PelvaneTest::Joined(run.output);
    EXPECT_EQ(Find(t, "ad"), t.size()) << "an ad showed";
    EXPECT_EQ(Find(t, "video"), t.size());
    EXPECT_EQ(Find(t, "offer"), t.size());
    EXPECT_EQ(Find(t, "wallet"), t.size());
    // The free starfruit, the offers button and sharing are not offered.
    for (const TraceLine& line : t)
    {
        if (line.kind != "show")
            continue;
        for (const Shown& b : Buttons(line))
        {
            EXPECT_TRUE(b.name.find("freeStarfruit") == std::string::npos &&
                        b.name.find("offersButton") == std::string::npos &&
                        b.name.find("socialButton") == std::string::npos)
                << line.text;
        }
    }

    PartnerPeer peer;
    PelvaneTest::PartnerAds ads(peer, "ad_mediation");
    PelvaneTest::PartnerAds::Ad full;
    full.width = 480;
    full.height = 320;
    ads.Script("kv-after-game-fullscreen", "fullscreen", full);
    ads.Script("kv-after-game-banner", "banner", PelvaneTest::PartnerAds::Ad());
    PelvaneTest::PartnerRewards list(peer, "reward_list");
    PelvaneTest::PartnerRewards zones(peer, "reward_zones");
    PelvaneTest::PartnerRewards spaces(peer, "reward_spaces");
    PelvaneTest::PartnerOffers offers(peer);
    PelvaneTest::OfferDeal deal;
    deal.id = "D25";
    offers.SetClosest(deal);
    offers.SetDeals({}, {deal});
    PelvaneTest::PrizeScript prize;
    PelvaneTest::ShareScript share;
    PelvaneTest::ServePrize(peer, prize);
    PelvaneTest::ServeShare(peer, share);
    const struct
    {
        const char* role;
        PartnerPeer::Hostile mode;
    } hostile[] = {
        {"ad_mediation", PartnerPeer::Hostile::Garbage}, {"reward_list", PartnerPeer::Hostile::Refuse},
        {"reward_zones", PartnerPeer::Hostile::Truncated}, {"reward_spaces", PartnerPeer::Hostile::Oversized},
        {"offers", PartnerPeer::Hostile::Refuse},        {"prize", PartnerPeer::Hostile::ServerError},
        {"share", PartnerPeer::Hostile::Slow},
    };
    for (const auto& h : hostile)
        peer.SetHostile(h.role, h.mode);
    // The offers peer refuses every request: it checks a key the game has not.
    peer.RequireSignature("offers", "another-key");

    const std::vector<TraceLine> h = Play("hostile", &peer);
    ExpectTheMenuRun(h);
    EXPECT_EQ(Find(h, "wallet"), h.size()) << "a hostile peer was paid for";
    EXPECT_EQ(Find(h, "ad", {"", "shown"}), h.size()) << "a garbage answer showed an ad";
    for (const char* role : {"ad_mediation", "offers", "prize"})
        EXPECT_FALSE(peer.Requests(role).empty()) << role << " was never asked";

    const std::vector<long long> quiet = FrameTimes(folder / "none.frames");
    const std::vector<long long> busy = FrameTimes(folder / "hostile.frames");
    ASSERT_FALSE(quiet.empty());
    ASSERT_FALSE(busy.empty());
    std::vector<long long> sorted = quiet;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const long long median = std::max(1LL, sorted[sorted.size() / 2]);
    // Each run's slowest frame and its frames over 3x the quiet median: the
    // quiet run's own say what loading screens cost without any partner.
    for (const auto& [name, times] : {std::pair<const char*, const std::vector<long long>&>{"quiet", quiet},
                                      std::pair<const char*, const std::vector<long long>&>{"hostile", busy}})
    {
        const long long slowest = *std::max_element(times.begin(), times.end());
        const size_t over = static_cast<size_t>(
            std::count_if(times.begin(), times.end(), [&](long long us) { return us > 3 * median; }));
        RecordProperty(std::string(name) + "_slowest_frame_us", std::to_string(slowest));
        RecordProperty(std::string(name) + "_frames_over_3x_quiet_median", std::to_string(over));
        std::printf("frames (%s): quiet median %lld us; slowest %lld us (%.1fx); %zu of %zu over 3x\n", name, median,
                    slowest, static_cast<double>(slowest) / static_cast<double>(median), over, times.size());
    }
}

} // namespace
