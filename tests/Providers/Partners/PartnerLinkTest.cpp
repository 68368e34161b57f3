// The link of a partner role against the loopback partner peer: addresses
// it refuses, signed requests, the replies it will not take, and the
// back-off after failures.
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Partners/PartnerPictures.h"

#include "Core/Strings/StringHash.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Services/Online/Media/TollamerDownloadManager.h"
#include "Services/Users/KeyStore.h"
#include "support/Peers/PartnerPeer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

using namespace Pelvane;
using PelvaneTest::PartnerPeer;

namespace
{

// The save folder is mounted under this hash and the key store is given the same one, so the two
// uses must stay equal. The 4 is the length of the name.
const uint32_t kSave = HashString("save", 4);

// Gives each test its own folder on disk, a save mount, a key store and settings that point
// ad_mediation at the loopback peer. The registry, the key store and the settings are reached
// through process-wide instances, so tests of this fixture must not run side by side in one
// process.
class PartnerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id keeps test programs running at once apart, and the counter keeps the
        // tests within one program apart.
        root = std::filesystem::temp_directory_path() /
               ("partners-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root / "save");
        FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        keyStore = std::make_unique<KeyStore>("", "", kSave);
        KeyStore::SetInstance(keyStore.get());
        Use("ad_mediation_url = " + peer.Url("ad_mediation") + "\n");
    }

    void TearDown() override
    {
        // The instances hold plain pointers to objects the fixture owns, and those objects die
        // after TearDown. Clearing the pointers here keeps them from outliving their targets. The
        // folder is removed last, once nothing is mounted on it.
        KeyStore::SetInstance(nullptr);
        Settings::SetInstance(nullptr);
        FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    // Replaces the settings as a whole: a role set by an earlier call is gone unless text names it
    // again. The tests call it before they build the link that is to see the new address.
    void Use(const std::string& text)
    {
        settings = std::make_unique<Settings>();
        settings->Parse(text.c_str());
        Settings::SetInstance(settings.get());
    }

    // Sends through link until its reply came, a minute at most.
    static std::optional<PartnerReply> Await(PartnerLink& link, const std::function<bool(PartnerLink::Handler)>& send)
    {
        std::optional<PartnerReply> reply;
        // A send the link turns down ends the wait at once with no value, the same result as
        // running out of time. A caller's has_value check therefore covers both.
        if (!send([&](const PartnerReply& r) { reply = r; }))
            return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reply && std::chrono::steady_clock::now() < deadline)
        {
            // The wait has to drive the link itself, as nothing else in the test calls Update. The
            // short sleep keeps the loop from spinning.
            link.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return reply;
    }

    static std::optional<PartnerReply> AwaitGet(PartnerLink& link, const std::string& target)
    {
        return Await(link, [&](PartnerLink::Handler handler) { return link.Get(target, handler); });
    }

    // Declared first, so it is destroyed last, after the settings that carry its address.
    PartnerPeer peer;
    std::filesystem::path root;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<KeyStore> keyStore;
};

TEST_F(PartnerLinkTest, AddressesOtherThanHttpsOrThisMachineTurnTheRoleOff)
{
    const struct
    {
        const char* url;
        bool on;
    } cases[] = {
        {"", false},
        {"http://partner.example/ads", false},
        {"ftp://127.0.0.1/ads", false},
        {"https://partner.example/ads?x=1", false},
        {"https://partner.example/ads/", true},
        {"http://127.0.0.1:9/ads", true},
    };
    for (const auto& c : cases)
    {
        Use(std::string("share_url = ") + c.url + "\n");
        PartnerLink link("share");
        EXPECT_EQ(link.IsOn(), c.on) << c.url;
        if (!c.on)
        {
            EXPECT_FALSE(link.Get("/x", [](const PartnerReply&) {})) << c.url;
        }
    }
    Use("share_url = https://partner.example/ads/\n");
    // The trailing slash is dropped because targets bring their own: the base with "/x" gives
    // ".../ads/x", with a single slash.
    EXPECT_EQ(PartnerLink("share").GetBaseUrl(), "https://partner.example/ads");
}

TEST_F(PartnerLinkTest, SignedRequestsPassThePeersCheckAndAWrongKeyIsRefused)
{
    keyStore->Write("prize_secret", "s3cret");
    peer.RequireSignature("ad_mediation", "s3cret");
    peer.Route("ad_mediation", "POST", "/score", [](const PartnerPeer::Request& request) {
        // The body comes back inside the reply, so the check on the score below covers the whole
        // way out and back.
        return PartnerPeer::Reply{200, "{\"goods\":[],\"echo\":" + request.body + "}"};
    });
    PartnerLink link("ad_mediation");
    link.SignWithKeyStoreItem("prize_secret");
    Json::Value body;
    body["contest"] = "classic_mode";
    body["score"] = 321;
    // The route is registered as "/score" and still answers with the query attached. The target
    // must reach the peer as written, with %20 neither decoded nor encoded a second time.
    auto reply = Await(link, [&](PartnerLink::Handler handler) { return link.Post("/score?x=a%20b", body, handler); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok) << reply->error;
    EXPECT_EQ(reply->body["echo"]["score"].asInt(), 321);
    ASSERT_EQ(peer.Requests("ad_mediation").size(), 1u);
    EXPECT_TRUE(peer.Requests("ad_mediation")[0].signatureOk);
    EXPECT_EQ(peer.Requests("ad_mediation")[0].target, "/score?x=a%20b");

    keyStore->Write("prize_secret", "guessed");
    // A new link, so the outcome does not hang on when a link reads its key.
    PartnerLink wrong("ad_mediation");
    wrong.SignWithKeyStoreItem("prize_secret");
    reply = Await(wrong, [&](PartnerLink::Handler handler) { return wrong.Post("/score", body, handler); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->status, 401);

    // Without the item nothing goes out unsigned.
    keyStore->Remove("prize_secret");
    PartnerLink keyless("ad_mediation");
    keyless.SignWithKeyStoreItem("prize_secret");
    reply = Await(keyless, [&](PartnerLink::Handler handler) { return keyless.Post("/score", body, handler); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->ok);
    // The two requests are the good one and the one answered with 401. The keyless post adds none,
    // yet its handler still ran with ok false, so a caller hears of the failure.
    EXPECT_EQ(peer.Requests("ad_mediation").size(), 2u);
}

TEST_F(PartnerLinkTest, RepliesThatAreNoJsonObjectWithinBoundsAreNotTaken)
{
    peer.Route("ad_mediation", "GET", "/ad", [](const PartnerPeer::Request&) {
        return PartnerPeer::Reply{200, R"({"id":"a1","image":"x","seconds":5})"};
    });
    peer.Route("ad_mediation", "GET", "/none", [](const PartnerPeer::Request&) { return PartnerPeer::Reply{204, ""}; });
    peer.Route("ad_mediation", "GET", "/list", [](const PartnerPeer::Request&) { return PartnerPeer::Reply{200, "[1]"}; });
    {
        PartnerLink link("ad_mediation");
        auto reply = AwaitGet(link, "/ad");
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->ok);
        EXPECT_EQ(reply->body["id"].asString(), "a1");
        reply = AwaitGet(link, "/none");
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->ok);
        // A 204 counts as success without a body, so whoever reads a reply must expect a null body
        // even when ok is true.
        EXPECT_TRUE(reply->body.isNull());
    }
    const struct
    {
        PartnerPeer::Hostile mode;
        const char* target;
        // 0 means the status is not checked, as for the oversized reply. The other rows show that
        // a status of 200 alone does not make a reply ok.
        int status;
    } cases[] = {
        {PartnerPeer::Hostile::Garbage, "/ad", 200},     {PartnerPeer::Hostile::Truncated, "/ad", 200},
        {PartnerPeer::Hostile::Oversized, "/ad", 0},     {PartnerPeer::Hostile::ServerError, "/ad", 500},
        {PartnerPeer::Hostile::None, "/list", 200},
    };
    for (const auto& c : cases)
    {
        peer.SetHostile("ad_mediation", c.mode);
        // Each case needs its own link: the failure before it would leave a shared one backing
        // off, and its Get would be turned down.
        PartnerLink link("ad_mediation");
        const auto reply = AwaitGet(link, c.target);
        ASSERT_TRUE(reply.has_value()) << c.target;
        EXPECT_FALSE(reply->ok) << static_cast<int>(c.mode) << c.target;
        if (c.status != 0)
        {
            EXPECT_EQ(reply->status, c.status) << static_cast<int>(c.mode) << c.target;
        }
        EXPECT_EQ(link.GetBackOffMs(), PartnerLink::kFirstBackOffMs);
    }
    // A request the server refuses on its merits is answered, not a failure
    // of the server: the next one may go at once.
    peer.SetHostile("ad_mediation", PartnerPeer::Hostile::None);
    PartnerLink link("ad_mediation");
    const auto refused = AwaitGet(link, "/missing");
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->status, 404);
    EXPECT_EQ(link.GetBackOffMs(), 0);
    // A link that was backing off would refuse this send and give no value.
    EXPECT_TRUE(AwaitGet(link, "/ad").has_value());
}

TEST_F(PartnerLinkTest, FailuresBackOffFromFiveSecondsDoublingToFiveMinutesAndSuccessEndsIt)
{
    peer.Route("ad_mediation", "GET", "/ad", [](const PartnerPeer::Request&) { return PartnerPeer::Reply{200, "{}"}; });
    peer.SetHostile("ad_mediation", PartnerPeer::Hostile::ServerError);
    int64_t now = 1000;
    PartnerLink link("ad_mediation");
    // The back-off runs on this hand-moved clock, so minutes of waiting cost no real time. Await
    // keeps its own deadline on the real clock.
    link.SetClock([&] { return now; });
    int64_t expected = PartnerLink::kFirstBackOffMs;
    // With a first step of 5 s and a cap of 5 min, as the test's name has them, the waits are 5,
    // 10, 20, 40, 80, 160 and then 300 s, since 320 is over the cap. Nine failures thus reach the
    // cap and stay there for two more.
    for (int failure = 0; failure < 9; ++failure)
    {
        ASSERT_TRUE(AwaitGet(link, "/ad").has_value());
        EXPECT_EQ(link.GetBackOffMs(), expected) << failure;
        EXPECT_TRUE(link.IsBackingOff());
        EXPECT_FALSE(link.Get("/ad", [](const PartnerReply&) { ADD_FAILURE() << "sent while backing off"; }));
        // Tests the edge: one millisecond before the end the link still holds back, and at the
        // exact end the next round's request must go out.
        now += link.GetBackOffMs() - 1;
        EXPECT_TRUE(link.IsBackingOff());
        now += 1;
        expected = std::min(expected * 2, PartnerLink::kMaxBackOffMs);
    }
    // The clock is already past the last wait, but the step is kept until a request succeeds.
    // Another failure here would wait the full cap again.
    EXPECT_EQ(link.GetBackOffMs(), PartnerLink::kMaxBackOffMs);
    peer.SetHostile("ad_mediation", PartnerPeer::Hostile::None);
    const auto reply = AwaitGet(link, "/ad");
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(link.GetBackOffMs(), 0);
    EXPECT_FALSE(link.IsBackingOff());
}

TEST_F(PartnerLinkTest, APictureBecomesATextureOfItsColourAndAnOversizedOneIsRefused)
{
    peer.ServePng("ad_mediation", "/red.png", 4, 2, 0xff0000ffu);
    // Only the width is over the limit, by one pixel, so a single side is enough for a refusal.
    peer.ServePng("ad_mediation", "/huge.png", PartnerPictures::kMaxSide + 1, 1, 0x00ff00ffu);
    PartnerPictures pictures(std::make_unique<TollamerDownloadManager>((root / "media/").string(), std::string()));
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool huge = false;
    EXPECT_NE(pictures.Fetch(peer.Url("ad_mediation") + "/red.png",
                             [&](SmartPtr<Texture2D>, int w, int h, const std::vector<uint8_t>& rgba) {
                                 width = w;
                                 height = h;
                                 pixels = rgba;
                             }),
              0u);
    pictures.Fetch(peer.Url("ad_mediation") + "/huge.png",
                   [&](SmartPtr<Texture2D>, int, int, const std::vector<uint8_t>&) { huge = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The refused picture gives no callback to wait for, so the loop watches for the peer's second
    // request instead. The updates after it give a wrong callback the chance to show.
    while ((width == 0 || peer.Requests("ad_mediation").size() < 2) && std::chrono::steady_clock::now() < deadline)
    {
        pictures.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 50; ++i)
        pictures.Update();
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // 4 by 2 pixels at 4 bytes each make 32. The bytes run red, green, blue, alpha, so 0xff0000ff
    // starts with ff, 00, 00, ff. The size is asserted because the lines below index into it.
    ASSERT_EQ(pixels.size(), 32u);
    EXPECT_EQ(pixels[0], 0xff);
    EXPECT_EQ(pixels[1], 0x00);
    EXPECT_EQ(pixels[3], 0xff);
    EXPECT_FALSE(huge);
}

// The pictures keep a folder of the cache to themselves: the online
// service's media beside it stay, though a manager empties its own folder of
// what it did not fetch.
TEST_F(PartnerLinkTest, PicturesLeaveTheOnlineServicesMediaAlone)
{
    std::filesystem::create_directories(root / "cache" / "media");
    // Must be on disk before the pictures are built, or the check at the end would not show that
    // they spare it.
    std::ofstream(root / "cache" / "media" / "0123abcd") << "a stored payload";
    auto* cache = new NativeFileSystem;
    cache->SetRoot((root / "cache").c_str(), false);
    // Mounted before PartnerPictures is made, as without arguments it has to find its folder
    // through the registry.
    FileSystemRegistry::GetInstance().Mount(cache, HashString("rootCache", 9), 1);
    peer.ServePng("ad_mediation", "/blue.png", 2, 2, 0x0000ffffu);
    PartnerPictures pictures;
    int width = 0;
    pictures.Fetch(peer.Url("ad_mediation") + "/blue.png",
                   [&](SmartPtr<Texture2D>, int w, int, const std::vector<uint8_t>&) { width = w; });
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         width == 0 && std::chrono::steady_clock::now() < deadline;)
    {
        pictures.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(width, 2);
    EXPECT_TRUE(std::filesystem::exists(root / "cache" / "media" / "0123abcd"));
    // Shows that the pictures did use this cache. Had they stored elsewhere, the media file would
    // have survived without proving anything.
    EXPECT_TRUE(std::filesystem::is_directory(root / "cache" / PartnerPictures::kFolder));
}

} // namespace
