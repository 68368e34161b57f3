// The prize network's provider against our prize peer on 127.0.0.1, every
// request signed with the key-store item: a score submitted while signed
// out, the threshold of the latest contest, a provider that is not the
// manager's, coverage answered later, the pages' orientation, the sign-in
// that is the dashboard's alone, the sign-up watch, a wrong key, hostile
// answers and a network without an address.
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Strings/StringHash.h"
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "Providers/Partners/PartnerLink.h"
#include "Providers/Prize/PrizeClient.h"
#include "Providers/Prize/PrizeProvider.h"
#include "Providers/Share/PartnerScreens.h"
#include "Services/Social/IPlayerDashboard.h"
#include "Services/Social/SocialNetworkManager.h"
#include "Services/Users/KeyStore.h"
#include "support/LogCapture.h"
#include "support/Peers/PartnerPrize.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using PelvaneTest::PartnerPeer;

// The same value names the mount in SetUp and is handed to the key store, so its items land as
// plain files under root/save, where the device id test reads and damages them.
const uint32_t kSave = Pelvane::HashString("save", 4);
// Written to the key store and required by the peer, so a request passes the peer's signature
// check only while both hold this value.
constexpr const char* kSecret = "prize-secret-7Qx";

// The dashboard's six callbacks, as they fire.
struct Heard
{
    using Triple = std::tuple<int, int, int>;
    // The tests read each triple as a result code (0 for success, 4 for a failure), the provider's
    // number 8192 and a last value. For scores the last value is the threshold; for submits it is
    // 0 after a success and 1 after a failure.
    std::vector<Triple> scores, submits, logins;
    std::vector<int> signedOut;
    int signups = 0;
    int alerts = 0;

    void OnScore(int a, int b, int c) { scores.emplace_back(a, b, c); }
    void OnSubmit(int a, int b, int c) { submits.emplace_back(a, b, c); }
    void OnLogin(int a, int b, int c) { logins.emplace_back(a, b, c); }
    void OnSignup() { ++signups; }
    void OnSignedOut(int score) { signedOut.push_back(score); }
    void OnAlert() { ++alerts; }

    // The callbacks keep the address of this object, so it has to stay in place for as long as the
    // dashboard may call them. Assigning a fresh Heard to it is fine, since that empties the lists
    // without moving the object.
    void Listen(Pelvane::IPlayerDashboard& dashboard)
    {
        dashboard.SetScoreThresholdReceivedCallback({this, &Heard::OnScore});
        dashboard.SetScoreSubmittedCallback({this, &Heard::OnSubmit});
        dashboard.SetSignedInCallback({this, &Heard::OnLogin});
        dashboard.SetSignedUpCallback({this, &Heard::OnSignup});
        dashboard.SetScoreNotSubmittedCallback({this, &Heard::OnSignedOut});
        dashboard.SetPrizeShownCallback({this, &Heard::OnAlert});
    }
};

// The screens, recorded.
class Screens : public PartnerScreens
{
public:
    bool Show(const char* screen, const Texts& texts, const char*, const Pelvane::SmartPtr<Pelvane::Texture>&,
              const std::vector<std::string>&, const Pressed& given) override
    {
        // An entry is the screen's name and the value of its first text, such as
        // "prizeAlert:Golden Peach"; with no texts nothing follows the colon.
        shown.push_back(std::string(screen) + ":" + (texts.empty() ? "" : texts.front().second));
        // Kept so that a test can press a button later with pressed.Call; a second Show replaces
        // it.
        pressed = given;
        return true;
    }
    void Remove(const char* screen) override { removed.push_back(screen); }

    std::vector<std::string> shown;
    std::vector<std::string> removed;
    Pressed pressed;
};

class PrizeProviderTest : public ::testing::Test
{
protected:
    // The order matters: the save folder has to be mounted before the key store writes the secret
    // through it, and the secret, the settings and the peer's routes have to be in place before a
    // test calls Start.
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folders;
        // whatever an earlier process with the same id left there is removed next.
        root = std::filesystem::temp_directory_path() / ("prize-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "save");
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        auto* save = new Pelvane::NativeFileSystem;
        save->SetRoot((root / "save").c_str(), false);
        Pelvane::FileSystemRegistry::GetInstance().Mount(save, kSave, 1);
        keyStore = std::make_unique<Pelvane::KeyStore>("", "", kSave);
        Pelvane::KeyStore::SetInstance(keyStore.get());
        keyStore->Write(PrizeClient::kSecretItem, kSecret);
        Pelvane::Settings::SetInstance(&settings);
        peer.RequireSignature("prize", kSecret);
        PelvaneTest::ServePrize(peer, script);
        SetPartnerScreens(&screens);
    }

    void TearDown() override
    {
        // Providers go first, while the key store, the settings and the screens they were started
        // with are still set.
        Pelvane::SocialNetworkManager::GetInstance().RemoveAllProviders();
        if (loose != nullptr)
            loose->Release();
        // The globals point at members of this fixture, which is destroyed after TearDown. Left
        // set, they would dangle into the next test.
        SetPartnerScreens(nullptr);
        Pelvane::Settings::SetInstance(nullptr);
        Pelvane::KeyStore::SetInstance(nullptr);
        Pelvane::FileSystemRegistry::GetInstance().UnmountAll();
        std::filesystem::remove_all(root);
    }

    // A provider on the peer (or on no address), the program's manager's
    // unless held is false; initialised, its callbacks heard.
    PrizeProvider* Start(bool withAddress = true, bool held = true)
    {
        // The address has to be in the settings before the provider is initialised. Without one
        // the line is still written, with an empty value.
        settings.Parse(("prize_url = " + (withAddress ? peer.Url("prize") : std::string()) + "\n").c_str());
        auto* provider = new PrizeProvider();
        if (held)
            Pelvane::SocialNetworkManager::GetInstance().AddProvider(provider);
        else
            loose = provider;
        provider->Initialise();
        // Time for the client is the fixture's now, which stands still until a test moves it, so
        // intervals of seconds or a minute are tested without waiting. The client exists only
        // between Initialise and Shutdown, hence the place of this line.
        provider->GetClient()->SetClock([this] { return now; });
        provider->GetClient()->SetPageOpener([this](const std::string& url) { pages.push_back(url); });
        dashboard = provider->GetPlayerDashboard();
        heard.Listen(*dashboard);
        return provider;
    }

    // Updates the provider until the condition holds (a generous deadline).
    bool Pump(PrizeProvider* provider, const std::function<bool()>& condition)
    {
        // The deadline uses the real clock, not now: the client's clock may stand still for the
        // whole wait and would never end it.
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        // The condition is tested before the first Update, so one that already holds returns true
        // without driving the provider at all.
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            provider->Update();
            // Gives the peer time to answer between two updates instead of spinning.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Thresholds are kept by player: a test that reads them back asks once
    // the player is known, or an answer before the player's would be kept
    // under none.
    bool AwaitPlayer(PrizeProvider* provider)
    {
        // The id is empty until the network's answer about the player has been taken in by an
        // Update.
        return Pump(provider, [&] { return !provider->GetClient()->GetPlayerId().empty(); });
    }

    // Counts the requests the peer has received whose target begins with the prefix. Searching
    // backwards from position 0 can match only at the start, so the prefix elsewhere in a target
    // does not count.
    size_t Requests(const std::string& prefix)
    {
        size_t count = 0;
        for (const PartnerPeer::Request& request : peer.Requests("prize"))
            count += request.target.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::filesystem::path root;
    std::unique_ptr<Pelvane::KeyStore> keyStore;
    Pelvane::Settings settings;
    PartnerPeer peer;
    // Shared with the peer's routes. The tests fill it without a lock before Start, when no
    // request has been sent yet, and take script.lock for what they read or change afterwards.
    PelvaneTest::PrizeScript script;
    Screens screens;
    Heard heard;
    Pelvane::IPlayerDashboard* dashboard = nullptr;
    // The fixture's own reference to a provider the manager does not hold. A test that releases it
    // early has to set it back to null, or TearDown would release it a second time.
    PrizeProvider* loose = nullptr;
    std::vector<std::string> pages;
    // In milliseconds, the unit of the client's interval constants that tests add to it.
    int64_t now = 0;
};

TEST_F(PrizeProviderTest, ASignedOutSubmissionIsStillSentAndAScoreAboveTheThresholdWinsAPrize)
{
    script.thresholds["classic_mode"] = 100;
    PrizeProvider* provider = Start();
    // Waits until the peer has seen the player request; the script leaves the player signed out,
    // so no sign-in is heard.
    ASSERT_TRUE(Pump(provider, [&] { return Requests("/player") == 1 && heard.logins.empty(); }));

    dashboard->SubmitScore("classic_mode", 120, 100);
    // No Update runs between the submission and this check, so the callback has to fire inside
    // SubmitScore.
    EXPECT_EQ(heard.signedOut, (std::vector<int>{120})) << "told at once";
    ASSERT_TRUE(Pump(provider, [&] { return !heard.submits.empty(); }));
    EXPECT_EQ(heard.submits, (std::vector<Heard::Triple>{{0, 8192, 0}}));
    {
        std::lock_guard<std::mutex> hold(script.lock);
        ASSERT_EQ(script.scores.size(), 1u);
        EXPECT_EQ(script.scores[0].contest, "classic_mode");
        EXPECT_EQ(script.scores[0].score, 120);
        EXPECT_EQ(script.scores[0].threshold, 100);
        EXPECT_TRUE(script.scores[0].signatureOk);
    }
    EXPECT_EQ(screens.shown, (std::vector<std::string>{"prizeAlert:Golden Peach"}));
    EXPECT_EQ(heard.alerts, 1);
    // Presses the alert's button through the callback that Show kept; the press is what takes the
    // alert away.
    screens.pressed.Call(0);
    EXPECT_EQ(screens.removed, (std::vector<std::string>{"prizeAlert"}));

    // At the threshold nothing is won.
    dashboard->SubmitScore("classic_mode", 100, 100);
    // The list still holds the first submission, so the second answer makes it two. A score of 100
    // is not above the threshold of 100, and the alert count stays at 1.
    ASSERT_TRUE(Pump(provider, [&] { return heard.submits.size() == 2; }));
    EXPECT_EQ(heard.alerts, 1);
}

// Both answers read the key of the latest request's contest: classic's
// threshold (50) is never told.
TEST_F(PrizeProviderTest, TheThresholdIsTheLatestRequestsContestsNotASubmissions)
{
    script.thresholds = {{"classic_mode", 50}, {"zen_mode", 70}};
    PrizeProvider* provider = Start();
    ASSERT_TRUE(AwaitPlayer(provider));
    dashboard->RequestScoreThreshold("classic_mode");
    dashboard->RequestScoreThreshold("zen_mode");
    // A submission must not become the latest contest: if it did, the last threshold told would be
    // read under arcade_mode and not be 70.
    dashboard->SubmitScore("arcade_mode", 10, 0);
    ASSERT_TRUE(Pump(provider, [&] { return heard.scores.size() == 2 && heard.submits.size() == 1; }));
    for (const auto& [code, id, threshold] : heard.scores)
    {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(id, 8192);
        // The answers may come in either order. If classic's comes first, zen's key has nothing
        // stored yet and 0 is told, then 70; if zen's comes first, 70 is told twice.
        EXPECT_TRUE(threshold == 0 || threshold == 70) << threshold;
    }
    EXPECT_EQ(std::get<2>(heard.scores.back()), 70);
    // Classic's answer was stored under its own key all the same; what differs is the key that is
    // read when the callback fires.
    EXPECT_EQ(provider->GetClient()->GetStoredThreshold(
                  PrizeClient::ThresholdKey(provider->GetClient()->GetPlayerId(), "classic_mode")),
              50);
}

TEST_F(PrizeProviderTest, AProviderTheManagerDoesNotHoldReadsTheClassicContest)
{
    script.thresholds = {{"classic_mode", 50}, {"zen_mode", 70}};
    PrizeProvider* provider = Start(true, false);
    ASSERT_TRUE(AwaitPlayer(provider));
    dashboard->RequestScoreThreshold("classic_mode");
    // Classic's answer is awaited before zen is asked for, so 50 is already stored when the second
    // answer comes. Both then tell 50, although zen's own threshold is 70.
    ASSERT_TRUE(Pump(provider, [&] { return heard.scores.size() == 1; }));
    dashboard->RequestScoreThreshold("zen_mode");
    ASSERT_TRUE(Pump(provider, [&] { return heard.scores.size() == 2; }));
    EXPECT_EQ(heard.scores, (std::vector<Heard::Triple>{{0, 8192, 50}, {0, 8192, 50}}));
}

TEST_F(PrizeProviderTest, CoverageIsFalseUntilTheNetworkHasAnsweredOnce)
{
    PrizeProvider* provider = Start();
    EXPECT_FALSE(dashboard->HasRewardCoverage()) << "the answer comes after the call";
    // The condition itself asks for coverage on every round, and turns true once an Update has
    // taken in the answer.
    ASSERT_TRUE(Pump(provider, [&] { return dashboard->HasRewardCoverage(); }));
    {
        std::lock_guard<std::mutex> hold(script.lock);
        script.covered = false;
    }
    // Asked again only a minute later.
    const size_t asked = Requests("/coverage");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(dashboard->HasRewardCoverage());
    // The clock has not moved since the first answer, so the five calls are served from the kept
    // one, even though the peer would now say false.
    EXPECT_EQ(Requests("/coverage"), asked);
    now += PrizeClient::kCoverageIntervalMs;
    // Once the interval has passed the old answer may still be given until the new one arrives,
    // hence a wait and not a single check.
    ASSERT_TRUE(Pump(provider, [&] { return !dashboard->HasRewardCoverage(); }));
}

TEST_F(PrizeProviderTest, PagesFollowTheInterfaceOrientation)
{
    const std::pair<int, int> cases[] = {{0, 3}, {1, 3}, {2, 4}, {3, 3}};
    for (const auto& [engine, interface] : cases)
        EXPECT_EQ(PrizeProvider::InterfaceOrientationFor(engine), interface) << engine;

    PrizeProvider* provider = Start();
    EXPECT_EQ(provider->GetInterfaceOrientation(), 3);
    // The first argument decides the orientation. Here 2 gives 4, where the second argument, 3,
    // would give 3; in the later call 0 gives 3, where 2 would give 4.
    Pelvane::ApplicationEvents::GetInstance().RaiseDidRotate(2, 3);
    dashboard->ShowDashboard(0);
    Pelvane::ApplicationEvents::GetInstance().RaiseDidRotate(0, 2);
    dashboard->ShowSignUp();
    // Both pages are opened within the Show calls, with no Update in between.
    ASSERT_EQ(pages.size(), 2u);
    const std::string base = peer.Url("prize");
    EXPECT_EQ(pages[0].rfind(base + "/dashboard?device=", 0), 0u) << pages[0];
    EXPECT_NE(pages[0].find("&orientation=4"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[1].rfind(base + "/signup?device=", 0), 0u) << pages[1];
    EXPECT_NE(pages[1].find("&orientation=3"), std::string::npos) << pages[1];
    for (const std::string& page : pages)
        EXPECT_EQ(page.find(kSecret), std::string::npos);
}

// The device id is kept across runs; a stored one that is no id (damaged,
// or cut short: every id made is 32 hex digits) is kept aside with a log line before a new one takes its place.
TEST_F(PrizeProviderTest, TheDeviceIdIsKeptAndADamagedOneIsKeptAsideBeforeItIsReplaced)
{
    const std::string file = (root / "save" / "KeyStore.prize_device.txt").string();
    const std::string kept = file + ".bad";
    PrizeProvider* first = Start(true, false);
    const std::string id = first->GetClient()->GetDeviceId();
    EXPECT_EQ(id.size(), 32u);
    // Released before the next Start, which overwrites loose and would lose this reference.
    loose->Release();
    loose = nullptr;
    EXPECT_EQ(Start(true, false)->GetClient()->GetDeviceId(), id) << "the next run has the same id";
    loose->Release();
    loose = nullptr;

    const struct
    {
        const char* what;
        // Written to the file as they stand. The explicit length 11 in the first case keeps the
        // NUL after the ten characters, which a plain literal would drop; the second case has 17
        // hex digits, short of 32.
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"no id", std::string("not an id!\0", 11), "the stored device id is no id; it is kept as KeyStore.prize_device.txt.bad"},
        {"cut short", std::string("531e76783c520b348"), "the stored device id is no id; it is kept as KeyStore.prize_device.txt.bad"},
        {"empty", "", "KeyStore.prize_device.txt is damaged (empty); it is kept as KeyStore.prize_device.txt.bad"},
        {"oversized", std::string(Pelvane::KeyStore::MaxItemSize + 2, '7'),
         "KeyStore.prize_device.txt is damaged (larger than"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Removes the copy kept by the case before, so the one read below can only come from this
        // case.
        std::filesystem::remove(kept);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // Start reads the item.
        std::ofstream(file, std::ios::binary) << c.bytes;
        PelvaneTest::LogCapture log;
        const std::string made = Start(true, false)->GetClient()->GetDeviceId();
        loose->Release();
        loose = nullptr;
        EXPECT_EQ(log.Count(Pelvane::LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.logged, Pelvane::LogLevel::Error));
        std::ifstream in(kept, std::ios::binary);
        // Compares every byte, NUL included, and on failure does not print the oversized content.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == c.bytes);
        EXPECT_EQ(made.size(), 32u);
        EXPECT_NE(made, id);
        Pelvane::AsciiString stored;
        // The new id has to be stored as well as used, or the next run would make yet another one.
        ASSERT_TRUE(keyStore->Read(PrizeClient::kDeviceItem, stored));
        EXPECT_EQ(stored.CStr(), made);
    }
}

TEST_F(PrizeProviderTest, OnlyTheDashboardReportsTheSignIn)
{
    script.signedIn = true;
    PrizeProvider* provider = Start();
    ASSERT_TRUE(Pump(provider, [&] { return dashboard->IsPlayerSignedIn(); }));
    EXPECT_FALSE(provider->IsSignedIn());
    EXPECT_EQ(heard.logins, (std::vector<Heard::Triple>{{0, 8192, 0}}));
    // A player who was signed in from the start counts as a login and not as a sign-up; the script
    // has to report signedUp for that.
    EXPECT_EQ(heard.signups, 0);
    EXPECT_TRUE(provider->SupportsFeature(28));
    EXPECT_EQ(FindPrizeDashboard(), dashboard) << "the menus reach it as provider 8192";

    // Signed in, a submission is not a signed-out one.
    dashboard->SubmitScore("zen_mode", 5, 0);
    // Can be checked at once, because the signed-out callback fires within SubmitScore.
    EXPECT_TRUE(heard.signedOut.empty());
}

// After the sign-up page the network is asked every 5 s until the player
// is in.
TEST_F(PrizeProviderTest, TheSignUpPageIsWatchedUntilThePlayerIsIn)
{
    PrizeProvider* provider = Start();
    ASSERT_TRUE(Pump(provider, [&] { return provider->GetClient()->GetPlayerId() == "player-1"; }));
    dashboard->ShowSignUp();
    {
        std::lock_guard<std::mutex> hold(script.lock);
        script.signedIn = true;
        script.signedUp = true;
    }
    for (int i = 0; i < 5; ++i)
        provider->Update();
    // The one request is the one made at the start. The clock still stands at 0, so the five
    // updates send no other.
    EXPECT_EQ(Requests("/player"), 1u) << "not before 5 s";
    now += PrizeClient::kWatchPeriodMs;
    ASSERT_TRUE(Pump(provider, [&] { return heard.logins.size() == 1; }));
    EXPECT_EQ(heard.signups, 1);
    EXPECT_TRUE(dashboard->IsPlayerSignedIn());
}

TEST_F(PrizeProviderTest, AWrongKeyIsRefusedAndEveryRequestFails)
{
    // Replaces the secret SetUp wrote, before Start, while the peer goes on requiring the right
    // one.
    keyStore->Write(PrizeClient::kSecretItem, "not-the-secret");
    PrizeProvider* provider = Start();
    dashboard->RequestScoreThreshold("classic_mode");
    dashboard->SubmitScore("classic_mode", 500, 0);
    ASSERT_TRUE(Pump(provider, [&] { return !heard.scores.empty() && !heard.submits.empty(); }));
    EXPECT_EQ(heard.scores, (std::vector<Heard::Triple>{{4, 8192, 0}}));
    EXPECT_EQ(heard.submits, (std::vector<Heard::Triple>{{4, 8192, 1}}));
    EXPECT_EQ(heard.alerts, 0);
    std::lock_guard<std::mutex> hold(script.lock);
    EXPECT_TRUE(script.scores.empty()) << "the peer refused before its route";
    // Refused requests are still recorded by the peer, each marked with its failed signature.
    for (const PartnerPeer::Request& request : peer.Requests("prize"))
        EXPECT_FALSE(request.signatureOk);
}

TEST_F(PrizeProviderTest, HostileAnswersFailWithoutAPrize)
{
    for (PartnerPeer::Hostile mode :
         {PartnerPeer::Hostile::Garbage, PartnerPeer::Hostile::Truncated, PartnerPeer::Hostile::ServerError})
    {
        // Clears what the last mode left while the object stays at the address the callbacks hold.
        heard = Heard();
        peer.SetHostile("prize", mode);
        PrizeProvider* provider = Start();
        dashboard->SubmitScore("classic_mode", 500, 0);
        ASSERT_TRUE(Pump(provider, [&] { return !heard.submits.empty(); }));
        EXPECT_EQ(heard.submits, (std::vector<Heard::Triple>{{4, 8192, 1}}));
        EXPECT_EQ(heard.alerts, 0);
        EXPECT_FALSE(dashboard->IsPlayerSignedIn());
        // Drops this mode's provider, so the next Start adds a new one to an empty manager.
        Pelvane::SocialNetworkManager::GetInstance().RemoveAllProviders();
    }
    EXPECT_TRUE(screens.shown.empty());
}

TEST_F(PrizeProviderTest, WithoutAnAddressNothingIsSentAndNothingIsTold)
{
    PrizeProvider* provider = Start(false);
    dashboard->RequestScoreThreshold("classic_mode");
    dashboard->SubmitScore("classic_mode", 500, 0);
    dashboard->ShowDashboard(0);
    // Gives anything that might have been queued ten chances to go out before the checks.
    for (int i = 0; i < 10; ++i)
        provider->Update();
    EXPECT_FALSE(dashboard->HasRewardCoverage());
    EXPECT_TRUE(peer.Requests("prize").empty());
    EXPECT_TRUE(pages.empty());
    // Even the signed-out callback, which otherwise fires at once, stays silent when there is no
    // address.
    EXPECT_TRUE(heard.scores.empty() && heard.submits.empty() && heard.signedOut.empty());
}

TEST_F(PrizeProviderTest, ClearReleasesTheDashboard)
{
    PrizeProvider* provider = Start();
    // The manager still holds the provider, so it can be asked after Shutdown, and the menus'
    // lookup then finds no dashboard.
    provider->Shutdown();
    EXPECT_EQ(provider->GetPlayerDashboard(), nullptr);
    EXPECT_EQ(provider->GetClient(), nullptr);
    EXPECT_EQ(FindPrizeDashboard(), nullptr);
}

} // namespace
