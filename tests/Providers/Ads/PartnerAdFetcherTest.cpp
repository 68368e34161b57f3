// The creatives from the ad peers against the loopback partner peer: the
// mediation peer's ads and its "no ad", the hand-off to a custom network
// (its key, a missing key, a size it has not), every hostile mode, and a
// picture that never comes.
#include "Providers/Ads/CustomNetwork.h"
#include "Providers/Ads/PartnerAdFetcher.h"

#include "IO/Documents/Settings.h"
#include "Providers/Partners/PartnerPictures.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "support/Graphics/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/Peers/PartnerAds.h"
#include "support/Peers/PartnerPeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

using namespace Pelvane;
using PelvaneTest::PartnerAds;
using PelvaneTest::PartnerPeer;

namespace
{

// got and ad are kept apart so that a callback with null, which means "no ad", reads differently
// from no callback at all. Both leave ad false, but only the first sets got.
struct Outcome
{
    bool got = false;
    bool ad = false;
    AdCreative creative;
};

class PartnerAdFetcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The creatives are expected to carry a texture, so a GL context has to be there first. A
        // fatal failure here skips the test body.
        ASSERT_NE(GLTestContext::Get(), nullptr) << GLTestContext::LastError();
        static int counter = 0;
        // The process id keeps parallel runs apart, and the counter keeps the tests of one process
        // apart.
        root = std::filesystem::temp_directory_path() /
               ("adfetch-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root);
        settings = std::make_unique<Settings>();
        // The document holds three lines, one address for each service name of the same loopback
        // peer. SetInstance gets a raw pointer, so the settings object must stay alive until
        // TearDown clears it.
        settings->Parse(("ad_mediation_url = " + peer.Url("ad_mediation") + "\nad_alpha_url = " +
                         peer.Url("ad_alpha") + "\nad_beta_url = " + peer.Url("ad_beta") + "\n")
                            .c_str());
        Settings::SetInstance(settings.get());
        // The networks are singletons, so a key set by one test would still be there in the next.
        // They are emptied on both sides of each test.
        CustomNetwork_Alpha::Get().Init("");
        CustomNetwork_Beta::Get().Init("");
        fetcher = std::make_unique<PartnerAdFetcher>(std::make_unique<PartnerPictures>(
            std::make_unique<TollamerDownloadManager>((root / "media/").string(), std::string())));
        // The fetcher reads its time from the member now, so a test passes a back-off or deadline
        // by adding to it. The peer's answers still take real time.
        fetcher->SetClock([this] { return now; });
    }

    void TearDown() override
    {
        // The fetcher goes first, while the settings and its download folder still exist.
        fetcher.reset();
        CustomNetwork_Alpha::Get().Init("");
        CustomNetwork_Beta::Get().Init("");
        Settings::SetInstance(nullptr);
        std::filesystem::remove_all(root);
    }

    // Asks and pumps until the answer came, a minute at most.
    Outcome Fetch(const std::string& unit, AdFetcher::Kind kind, int width = 320, int height = 50)
    {
        // The outcome is shared with the callback because Fetch can give up after the minute while
        // the request is still open. A late callback then writes to memory that is still alive.
        auto outcome = std::make_shared<Outcome>();
        const bool asked = fetcher->Fetch(unit, kind, width, height, [outcome](const AdCreative* creative) {
            outcome->got = true;
            outcome->ad = creative != nullptr;
            // The creative is copied so that the caller can read it after the callback has
            // returned.
            if (creative != nullptr)
                outcome->creative = *creative;
        });
        EXPECT_TRUE(asked);
        if (asked)
            Pump([&] { return outcome->got; });
        return *outcome;
    }

    bool Pump(const std::function<bool()>& done)
    {
        // This limit runs on the real clock, not on now, so moving the test's time never shortens
        // the wait. Fetch ignores a false from here, and its caller sees it as got staying false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            fetcher->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The three PartnerAds are built on the peer, so it must be declared before them and is
    // destroyed after them.
    PartnerPeer peer;
    PartnerAds mediation{peer, "ad_mediation"};
    PartnerAds alpha{peer, "ad_alpha"};
    PartnerAds beta{peer, "ad_beta"};
    std::filesystem::path root;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<PartnerAdFetcher> fetcher;
    int64_t now = 1000;
};

TEST_F(PartnerAdFetcherTest, TheMediationPeersAdsAndItsNoAd)
{
    PartnerAds::Ad full;
    full.id = "full-1";
    // The colour is packed with red in the top byte: 0x20c040ff gives the bytes 0x20, 0xc0, 0x40,
    // 0xff, of which the first two are checked below.
    full.rgba = 0x20c040ffu;
    full.width = 48;
    full.height = 32;
    full.seconds = 4.5;
    mediation.Script("unit-f", "fullscreen", full);
    PartnerAds::Ad banner;
    banner.id = "banner-1";
    banner.rgba = 0x0000ffffu;
    mediation.Script("unit b", "banner", banner);
    fetcher->SetApplicationId("store-9");

    const Outcome shown = Fetch("unit-f", AdFetcher::Kind::Fullscreen, 480, 320);
    ASSERT_TRUE(shown.ad);
    EXPECT_EQ(shown.creative.id, "full-1");
    EXPECT_FLOAT_EQ(shown.creative.seconds, 4.5f);
    EXPECT_TRUE(shown.creative.texture);
    EXPECT_EQ(shown.creative.width, 48);
    // Four bytes a pixel make 48 x 32 x 4 = 6144 bytes. This is an ASSERT because the lines after
    // it index into the buffer.
    ASSERT_EQ(shown.creative.rgba.size(), 48u * 32u * 4u);
    EXPECT_EQ(shown.creative.rgba[0], 0x20);
    EXPECT_EQ(shown.creative.rgba[1], 0xc0);

    const Outcome strip = Fetch("unit b", AdFetcher::Kind::Banner);
    ASSERT_TRUE(strip.ad);
    EXPECT_EQ(strip.creative.width, 320);
    EXPECT_EQ(strip.creative.rgba[2], 0xff);

    // unit-x was never scripted, so the peer has nothing for it. The callback must still come,
    // with null.
    const Outcome none = Fetch("unit-x", AdFetcher::Kind::Banner);
    EXPECT_TRUE(none.got);
    EXPECT_FALSE(none.ad);

    // Fetch waits for its answer, so the first entry is sure to belong to unit-f. Pictures are
    // fetched from the same peer and land in this list too, which is why the banner's request is
    // searched for and not indexed.
    const std::vector<PartnerPeer::Request> requests = peer.Requests("ad_mediation");
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/ad");
    EXPECT_EQ(requests[0].query.at("unit"), "unit-f");
    EXPECT_EQ(requests[0].query.at("kind"), "fullscreen");
    EXPECT_EQ(requests[0].query.at("w"), "480");
    EXPECT_EQ(requests[0].query.at("h"), "320");
    EXPECT_EQ(requests[0].query.at("app"), "store-9");
    bool bannerAsked = false;
    for (const PartnerPeer::Request& request : requests)
        bannerAsked |= request.path == "/ad" && request.query.count("unit") && request.query.at("unit") == "unit b";
    EXPECT_TRUE(bannerAsked) << "the unit id is encoded";
}

TEST_F(PartnerAdFetcherTest, AUnitHandedToACustomNetworkIsFilledByItsPeerWithItsKey)
{
    // The mediation peer names alpha for both kinds, but alpha itself is scripted for the banner
    // alone. The full-screen ask further down therefore ends without an ad at alpha.
    PartnerAds::Ad handOff;
    handOff.network = "alpha";
    mediation.Script("u1", "banner", handOff);
    mediation.Script("u1", "fullscreen", handOff);
    PartnerAds::Ad alphaAd;
    alphaAd.id = "alpha-1";
    alphaAd.rgba = 0xffff00ffu;
    alpha.Script("u1", "banner", alphaAd);

    // No key yet: the request fails at once, with the line, once a request.
    {
        PelvaneTest::LogCapture log;
        EXPECT_FALSE(Fetch("u1", AdFetcher::Kind::Banner).ad);
        EXPECT_FALSE(Fetch("u1", AdFetcher::Kind::Banner).ad);
        EXPECT_EQ(log.Count(LogLevel::Warning), 2) << "the invalid-key line, once a request";
        EXPECT_TRUE(log.Contains("Ad mediation custom Alpha: invalid app key!"));
        // The missing key is noticed before anything goes out to alpha, so its peer has seen no ad
        // request.
        EXPECT_EQ(alpha.AdRequests(), 0);
    }

    // The fetcher already exists at this point, so the key has to be looked up for each request
    // and not when the fetcher is built.
    CustomNetwork_Alpha::Get().Init("key-1");
    const Outcome filled = Fetch("u1", AdFetcher::Kind::Banner);
    ASSERT_TRUE(filled.ad);
    EXPECT_EQ(filled.creative.id, "alpha-1");
    EXPECT_EQ(filled.creative.rgba[0], 0xff);
    EXPECT_EQ(filled.creative.rgba[2], 0x00);
    // A second key replaces the first for later requests.
    CustomNetwork_Alpha::Get().Init("key-2");
    EXPECT_TRUE(Fetch("u1", AdFetcher::Kind::Banner).ad);
    // Picture requests are skipped by their path. Exactly two keys remain, as the two asks without
    // a key never reached alpha.
    const std::vector<PartnerPeer::Request> asked = peer.Requests("ad_alpha");
    std::vector<std::string> keys;
    for (const PartnerPeer::Request& request : asked)
        if (request.path == "/ad")
            keys.push_back(request.query.at("app"));
    EXPECT_EQ(keys, (std::vector<std::string>{"key-1", "key-2"}));

    // The network has no full-screen ad for the unit: none.
    EXPECT_FALSE(Fetch("u1", AdFetcher::Kind::Fullscreen, 480, 320).ad);

    // A size the network has not: nothing asked, nothing answered.
    mediation.Script("wide", "banner", handOff);
    bool answered = false;
    // The ask is accepted because it goes to the mediation peer first. The size only matters once
    // the answer hands the unit to alpha.
    ASSERT_TRUE(fetcher->Fetch("wide", AdFetcher::Kind::Banner, 728, 90,
                               [&](const AdCreative*) { answered = true; }));
    const size_t before = peer.Requests("ad_alpha").size();
    // A pending count of zero shows that the request was dropped and is not merely slow. The extra
    // updates leave room for a late callback.
    ASSERT_TRUE(Pump([&] { return fetcher->GetPendingCount() == 0; }));
    for (int i = 0; i < 20; ++i)
        fetcher->Update();
    // Here the callback is not even called with null, unlike the other ways to get no ad. A caller
    // must not wait for it.
    EXPECT_FALSE(answered);
    EXPECT_EQ(peer.Requests("ad_alpha").size(), before);
}

TEST_F(PartnerAdFetcherTest, AHostilePeerGivesNoAdAndTheNextAskWaitsOutTheBackOff)
{
    PartnerAds::Ad ad;
    mediation.Script("u", "banner", ad);
    using Hostile = PartnerPeer::Hostile;
    for (Hostile mode : {Hostile::Garbage, Hostile::Truncated, Hostile::Oversized, Hostile::ServerError,
                         Hostile::Slow, Hostile::Refuse})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        peer.SetHostile("ad_mediation", mode);
        const Outcome outcome = Fetch("u", AdFetcher::Kind::Banner);
        EXPECT_TRUE(outcome.got);
        EXPECT_FALSE(outcome.ad);
        if (mode != Hostile::Refuse)
        {
            // Backing off: nothing is asked until the wait is over.
            EXPECT_FALSE(fetcher->Fetch("u", AdFetcher::Kind::Banner, 320, 50, [](const AdCreative*) {}));
        }
        // One millisecond past the longest back-off ends the wait however far repeated failures
        // have stretched it. Without this step the next mode's Fetch would be turned down before
        // it asked.
        now += PartnerLink::kMaxBackOffMs + 1;
    }
    // Replayed answers are ads all the same; a good peer again gives ads.
    peer.SetHostile("ad_mediation", Hostile::Replay);
    EXPECT_TRUE(Fetch("u", AdFetcher::Kind::Banner).ad);
    // No time is added between these two asks, so an answered request must leave no back-off
    // behind.
    peer.SetHostile("ad_mediation", Hostile::None);
    EXPECT_TRUE(Fetch("u", AdFetcher::Kind::Banner).ad);
}

TEST_F(PartnerAdFetcherTest, RepliesOutOfBoundsAndAPictureThatNeverComesGiveNoAd)
{
    struct Case
    {
        const char* what;
        std::string body;
    };
    // One character over the limit, the shortest id that has to be refused.
    const std::string longId(AdReply::kMaxId + 1, 'i');
    const Case cases[] = {
        {"no seconds for a full-screen ad", R"({"id":"a","image":"/p.png"})"},
        {"seconds past the longest", R"({"id":"a","image":"/p.png","seconds":121})"},
        {"negative seconds", R"({"id":"a","image":"/p.png","seconds":-1})"},
        {"an id too long", R"({"id":")" + longId + R"(","image":"/p.png","seconds":3})"},
        {"no image", R"({"id":"a","seconds":3})"},
        {"an unknown network", R"({"id":"a","network":"gamma","seconds":3})"},
        {"an image that is no text", R"({"id":"a","image":7,"seconds":3})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string body = c.body;
        peer.Route("ad_mediation", "GET", "/ad", [body](const PartnerPeer::Request&) {
            return PartnerPeer::Reply{200, body, "application/json"};
        });
        // now stands still through this loop and Fetch expects each ask to be accepted. A reply
        // that arrives whole but has unusable content must therefore start no back-off, unlike the
        // hostile modes above.
        const Outcome outcome = Fetch("u", AdFetcher::Kind::Fullscreen, 480, 320);
        EXPECT_TRUE(outcome.got);
        EXPECT_FALSE(outcome.ad);
    }

    // The picture is missing on the peer: no handler ever comes from the
    // pictures, the deadline answers instead.
    peer.Route("ad_mediation", "GET", "/ad", [](const PartnerPeer::Request&) {
        return PartnerPeer::Reply{200, R"({"id":"a","image":"/missing.png","seconds":3})", "application/json"};
    });
    // ad starts as true so that the final check proves the callback ran with null and does not
    // just read the initial value.
    bool answered = false;
    bool ad = true;
    ASSERT_TRUE(fetcher->Fetch("u", AdFetcher::Kind::Fullscreen, 480, 320, [&](const AdCreative* creative) {
        answered = true;
        ad = creative != nullptr;
    }));
    const auto pictureAsked = [this] {
        for (const PartnerPeer::Request& request : peer.Requests("ad_mediation"))
            if (request.path == "/missing.png")
                return true;
        return false;
    };
    // Waiting for the picture's request makes sure the reply itself was accepted, so what follows
    // tests the picture's deadline alone.
    ASSERT_TRUE(Pump(pictureAsked));
    // At least 50 ms of real time lets the peer's failure come back, while now does not move and
    // the deadline cannot fire.
    for (int i = 0; i < 50; ++i)
    {
        fetcher->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(answered);
    // now has been 1000 since the ask, so adding exactly the deadline lands on its limit. Reaching
    // it must be enough, without going past it, and a single Update has to deliver the null.
    now += PartnerAdFetcher::kPictureDeadlineMs;
    fetcher->Update();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(ad);
}

} // namespace
