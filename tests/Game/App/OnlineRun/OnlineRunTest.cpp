// Two devices, A and B, on one member account of the online service: the
// `kivastorel` program (headless, fixed step, the menu run's wave list and
// the wallet run's coin weights) against the test's own sync peer on
// 127.0.0.1 ("online_host_dev" and the sync key pair given as KIVASTOREL_*
// variables). Each device's save folder holds a login backup of the member
// (the cloud store's record and its key-store entry) and starts as a guest.
//
//  A1: the menu run's classic game pays its coins into the wallet; after the
//      game the restore signs the member in (bringing the achievement the
//      member earned elsewhere), and the sync that follows the sign-in
//      carries the guest's coins to the member.
//  B1: a game that cuts nothing; the sign-in after it brings A's coins.
//  A2, B2: start as the member; A2's game sends its coins, B2's first sync
//      brings them.
//  Then A's encrypted files are checked, and two failures: the peer down
//  (the run is killed after its failed sync), and a peer that applies a
//  sync and answers garbage (killed likewise). The next run sends what was
//  left, and the peer counts every game once.
//
// Every wait is on a trace line or on the peer's state, with a deadline.
#include "support/Peers/OnlineServicePeer.h"
#include "support/Runs/DataOverlay.h"
#include "support/Runs/GameRun.h"
#include "support/Runs/StagedRun.h"

#include "Crypto/Base64.h"
#include "Services/Online/Sync/TollamerDocument.h"
#include "Services/Online/Sync/TollamerDocumentKey.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::TraceLine;

namespace
{

namespace fs = std::filesystem;

const std::string kFixtures = KIVASTOREL_FIXTURES_DIR;
const std::string kMenuScript = kFixtures + "/app/menu-run.touch";
const std::string kNoCutScript = kFixtures + "/app/online-run-nocut.touch";
constexpr const char* kSeed = "20261215";
constexpr auto kDeadline = 280s;
constexpr int kCoinsAPoint = 5;

constexpr const char* kSyncKey = "0123456789ABCDEF";
constexpr const char* kSyncIv = "FEDCBA9876543210";
constexpr const char* kMember = "fruitfan";
constexpr const char* kPassword = "Kiwi-Secret-77";
// The achievement of a game that scores nothing.
constexpr const char* kAchievement = "kivastorel.zero";

// One "online WHAT RESULT CODE STARFRUIT" line.
struct OnlineLine
{
    size_t index = 0;
    int frame = -1;
    int result = -1;
    int code = -1;
    int starfruit = -1;
};

std::vector<OnlineLine> Online(const std::vector<TraceLine>& trace, const std::string& what)
{
    std::vector<OnlineLine> found;
    for (size_t i = 0; i < trace.size(); ++i)
    {
        const TraceLine& line = trace[i];
        if (line.kind != "online" || line.words.size() != 4 || line.words[0] != what)
            continue;
        found.push_back({i, line.frame, std::atoi(line.words[1].c_str()), std::atoi(line.words[2].c_str()),
                         std::atoi(line.words[3].c_str())});
    }
    return found;
}

// The index of the first line of that text after index from; npos when none.
size_t FindText(const std::vector<TraceLine>& trace, const std::string& text, size_t from = 0)
{
    for (size_t i = from; i < trace.size(); ++i)
    {
        const std::string& line = trace[i].text;
        const size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, std::string::npos, text) == 0)
            return i;
    }
    return std::string::npos;
}

// The starfruit wallet lines' (delta, total).
std::vector<std::pair<int, int>> StarfruitLines(const std::vector<TraceLine>& trace)
{
    std::vector<std::pair<int, int>> found;
    for (const TraceLine& line : trace)
        if (line.kind == "wallet" && line.words.size() == 3 && line.words[0] == "1")
            found.emplace_back(std::atoi(line.words[1].c_str()), std::atoi(line.words[2].c_str()));
    return found;
}

size_t WalletLineIndex(const std::vector<TraceLine>& trace)
{
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].kind == "wallet" && !trace[i].words.empty() && trace[i].words[0] == "1")
            return i;
    return std::string::npos;
}

// The first sync line after index from with that result.
std::optional<OnlineLine> SyncAfter(const std::vector<TraceLine>& trace, size_t from, int result)
{
    for (const OnlineLine& line : Online(trace, "sync"))
        if (line.index > from && line.result == result)
            return line;
    return std::nullopt;
}

// A request's sync key as text ("" for none).
std::string KeyText(const Json::Value& key)
{
    if (key.isString())
        return key.asString();
    return key.isIntegral() ? std::to_string(key.asInt64()) : std::string();
}

// The text of the first "online account" line.
std::string FirstAccountLine(const std::vector<TraceLine>& trace)
{
    for (const TraceLine& line : trace)
        if (line.kind == "online" && !line.words.empty() && line.words[0] == "account")
            return line.text.substr(line.text.find(' ') + 1);
    return {};
}

int EarnedCoins(const std::vector<TraceLine>& trace)
{
    const size_t over = PelvaneTest::Find(trace, "gameover");
    if (over == trace.size() || trace[over].words.size() < 2)
        return -1;
    return kCoinsAPoint * std::atoi(trace[over].words[1].c_str());
}

bool WriteOwnerOnly(const fs::path& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// The login backup of the member as the game keeps it: the 136-byte record
// (the name, and a reference to the key-store entry in place of the
// password) in the cloud store's file, the password in the entry.
void WriteLoginBackup(const fs::path& save)
{
    fs::create_directories(save);
    uint8_t record[136] = {};
    std::memcpy(record + 4, kMember, std::strlen(kMember));
    const char* reference = "keystore:TollamerLoginBackup";
    std::memcpy(record + 72, reference, std::strlen(reference));
    std::vector<char> text(Pelvane::Base64EncodedSize(sizeof record));
    ASSERT_EQ(Pelvane::Base64Encode(record, sizeof record, text.data(), text.size()), 1);
    Json::Value cloud(Json::objectValue);
    cloud["saveData_0"] = text.data();
    cloud["NumBytes"] = static_cast<int>(sizeof record);
    ASSERT_TRUE(WriteOwnerOnly(save / "CloudKeyValueStore.json", Json::FastWriter().write(cloud)));
    ASSERT_TRUE(WriteOwnerOnly(save / "LocalKeyStore.TollamerLoginBackup.txt", std::string(kPassword) + '\0'));
}

int64_t MemberStarfruit(const PelvaneTest::OnlineServicePeer& peer)
{
    PelvaneTest::OnlineServicePeer::Wallet wallet;
    if (!peer.GetMemberWallet(kMember, wallet))
        return -1;
    const auto found = wallet.currencies.find("1");
    return found != wallet.currencies.end() ? found->second : 0;
}

bool MemberHoldsAchievement(const PelvaneTest::OnlineServicePeer& peer)
{
    PelvaneTest::OnlineServicePeer::Wallet wallet;
    if (!peer.GetMemberWallet(kMember, wallet))
        return false;
    const auto found = wallet.achievements.find(kAchievement);
    return found != wallet.achievements.end() && found->second >= 1;
}

using Stage = PelvaneTest::RunStage;
using Ran = PelvaneTest::StagedRun;

class OnlineRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = PelvaneTest::FreshRunFolder("online-run");
        OverlayDataFolder(KIVASTOREL_DATA_DIR, kFixtures + "/app/menu-run-data", root / "menu-data");
        OverlayDataFolder(root / "menu-data", kFixtures + "/social/wallet-run-data", root / "data");
    }

    static void TearDownTestSuite()
    {
        PelvaneTest::RemoveUnlessFailed(root, ::testing::UnitTest::GetInstance()->Failed());
    }

    void SetUp() override
    {
        peer = std::make_unique<PelvaneTest::OnlineServicePeer>((root / "peer").string(), kSyncKey, kSyncIv);
        Json::Value product(Json::objectValue);
        product["achievements"]["items"][kAchievement]["maxProgress"] = 1;
        product["achievements"]["items"][kAchievement]["name"] = "Nothing cut";
        peer->SetProductData(product);
        // The member has earned an achievement on another device already.
        PelvaneTest::OnlineServicePeer::Wallet earned;
        earned.achievements[kAchievement] = 1;
        ASSERT_FALSE(peer->GiveMember(kMember, kPassword, earned).empty());
    }

    void TearDown() override { peer.reset(); }

    // A run of device (its save in root/device/save), touched by script
    // (empty: none), through the stages in turn; then the signal ends it.
    Ran Run(const std::string& device, const std::string& name, const std::string& script,
            const std::vector<Stage>& stages, int signal) const
    {
        const fs::path folder = root / device;
        fs::create_directories(folder);
        const fs::path trace = folder / (name + ".trace");
        PelvaneTest::GameCommand command = PelvaneTest::GameCommand::Headless(KIVASTOREL_PROGRAM, std::nullopt)
                                               .Add("--data", (root / "data").string())
                                               .Inside(folder)
                                               .Traced(trace, kSeed)
                                               .Set("KIVASTOREL_ONLINE_HOST_DEV", peer->HostText())
                                               .Set("KIVASTOREL_REMOTE_CONFIG_KEY", kSyncKey)
                                               .Set("KIVASTOREL_REMOTE_CONFIG_IV", kSyncIv);
        if (!script.empty())
            command.Add("--touch-script", script);
        return PelvaneTest::RunThroughStages(name, command, folder, trace, stages, kDeadline, signal);
    }

    // The sync keys the member's requests from the first'th on carried with
    // the starfruit difference given, each with its device.
    std::vector<std::pair<std::string, std::string>> KeysCarrying(int difference, size_t first = 0) const
    {
        std::vector<std::pair<std::string, std::string>> keys;
        const std::vector<Json::Value> requests = peer->GetRequests();
        for (size_t i = first; i < requests.size(); ++i)
        {
            const Json::Value& request = requests[i];
            const Json::Value& sent = request["bank"]["currencies"]["1"]["differenceSinceLastSync"];
            if (!request["syncKey"].isNull() && request["user"]["username"].asString() == kMember &&
                sent.isIntegral() && sent.asInt() == difference)
                keys.emplace_back(KeyText(request["syncKey"]), request["device"]["deviceId"].asString());
        }
        return keys;
    }

    // Whether every request the peer had since count requests was answered
    // in the trace (the run read each reply).
    bool AllAnswered(const std::vector<TraceLine>& trace, size_t count) const
    {
        return Online(trace, "sync").size() + Online(trace, "signin").size() >= peer->GetRequestCount() - count;
    }

    // How often the peer was sent that key from that device.
    int TimesSent(const std::pair<std::string, std::string>& sent) const
    {
        int times = 0;
        for (const Json::Value& request : peer->GetRequests())
            if (KeyText(request["syncKey"]) == sent.first && request["device"]["deviceId"].asString() == sent.second)
                ++times;
        return times;
    }

    static inline fs::path root;
    std::unique_ptr<PelvaneTest::OnlineServicePeer> peer;
};

// Every file of the account's folders but the state file and the meta
// files: whole blocks, nothing readable, the document key's JSON.
void ExpectEncryptedDocuments(const fs::path& save)
{
    const std::string keyText = PelvaneTest::ReadAll(save / "LocalKeyStore.online_document_key.txt");
    Pelvane::TollamerDocumentKey key;
    ASSERT_TRUE(Pelvane::TollamerDocumentKey::FromText(keyText.substr(0, keyText.find('\0')), key))
        << "the document key is in its key-store entry";
    int documents = 0;
    for (const auto& entry : fs::recursive_directory_iterator(save / "online"))
    {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file() || file == "tollamer.json" || file.ends_with("_meta"))
            continue;
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = PelvaneTest::ReadAll(entry.path());
        EXPECT_EQ(bytes.size() % 16, 0u);
        EXPECT_EQ(bytes.find(kMember), std::string::npos);
        EXPECT_EQ(bytes.find("qty"), std::string::npos);
        EXPECT_EQ(bytes.find(kPassword), std::string::npos);
        Json::Value value;
        EXPECT_TRUE(Pelvane::TollamerDocument::DecodeDataFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                              bytes.size(), key, value));
        ++documents;
    }
    EXPECT_GT(documents, 10) << "the device's, the product's and the accounts' documents";

    // The password: only in owner-only key-store entries, one of them the
    // member account's own.
    bool accountEntry = false;
    for (const auto& entry : fs::recursive_directory_iterator(save))
    {
        if (!entry.is_regular_file() || PelvaneTest::ReadAll(entry.path()).find(kPassword) == std::string::npos)
            continue;
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(file.starts_with("LocalKeyStore.") || file.starts_with("KeyStore.")) << file;
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << file;
        if (file.find("online_password") != std::string::npos)
            accountEntry = true;
    }
    EXPECT_TRUE(accountEntry) << "the member's password entry";
}

TEST_F(OnlineRun, TwoDevicesShareTheMemberAndTheServiceCountsEachGameOnce)
{
    WriteLoginBackup(root / "A" / "save");
    WriteLoginBackup(root / "B" / "save");

    // A1: the game as a guest, the sign-in after it, the guest's coins to
    // the member.
    const Ran a1 = Run("A", "a1", kMenuScript,
                       {[](const std::vector<TraceLine>& trace) {
                           const std::vector<OnlineLine> signIn = Online(trace, "signin");
                           return !signIn.empty() && SyncAfter(trace, signIn[0].index, 0).has_value();
                       }},
                       SIGTERM);
    const int n1 = EarnedCoins(a1.trace);
    ASSERT_GT(n1, 0) << "the menu run's game scores";
    // The game's coins, then the restore's merge of the guest's coins into
    // the member's (none yet).
    ASSERT_EQ(StarfruitLines(a1.trace), (std::vector<std::pair<int, int>>{{n1, n1}, {n1, n1}}));
    const std::vector<OnlineLine> a1SignIn = Online(a1.trace, "signin");
    ASSERT_EQ(a1SignIn.size(), 1u);
    EXPECT_EQ(a1SignIn[0].result, 0);
    EXPECT_EQ(a1SignIn[0].code, 0);
    EXPECT_GT(a1SignIn[0].index, WalletLineIndex(a1.trace)) << "the restore signs in after the game";
    const std::optional<OnlineLine> a1Sync = SyncAfter(a1.trace, a1SignIn[0].index, 0);
    ASSERT_TRUE(a1Sync);
    EXPECT_EQ(a1Sync->code, 0);
    EXPECT_EQ(a1Sync->starfruit, n1);
    EXPECT_NE(FindText(a1.trace, "online account Guest guest"), std::string::npos);
    EXPECT_NE(FindText(a1.trace, std::string("online account ") + kMember + " member", a1SignIn[0].index - 1),
              std::string::npos);
    // The game's end reports the achievement; its wallet line follows once
    // the end's commit has stood, and the sign-in after it.
    const size_t a1GameOver = FindText(a1.trace, "gameover -1 1");
    ASSERT_NE(a1GameOver, std::string::npos);
    EXPECT_NE(FindText(a1.trace, std::string("online achievement ") + kAchievement, a1GameOver), std::string::npos)
        << "the member's achievement came with the game's end";
    EXPECT_EQ(MemberStarfruit(*peer), n1);

    // B1: a game that cuts nothing; the sign-in after it brings A's coins.
    const Ran b1 = Run("B", "b1", kNoCutScript,
                       {[](const std::vector<TraceLine>& trace) {
                           const std::vector<OnlineLine> signIn = Online(trace, "signin");
                           return !signIn.empty() && SyncAfter(trace, signIn[0].index, 0).has_value();
                       }},
                       SIGTERM);
    EXPECT_EQ(EarnedCoins(b1.trace), 0);
    const std::vector<OnlineLine> b1SignIn = Online(b1.trace, "signin");
    ASSERT_EQ(b1SignIn.size(), 1u);
    EXPECT_EQ(b1SignIn[0].result, 0);
    EXPECT_EQ(b1SignIn[0].code, 0);
    EXPECT_EQ(b1SignIn[0].starfruit, n1);
    EXPECT_EQ(SyncAfter(b1.trace, b1SignIn[0].index, 0).value_or(OnlineLine{}).starfruit, n1);
    EXPECT_EQ(MemberStarfruit(*peer), n1);
    EXPECT_TRUE(MemberHoldsAchievement(*peer));

    // A2: the member from the start. Then the game's coins travel.
    const Ran a2 = Run("A", "a2", kMenuScript,
                       {[](const std::vector<TraceLine>& trace) {
                           const size_t wallet = WalletLineIndex(trace);
                           return wallet != std::string::npos && SyncAfter(trace, wallet, 0).has_value();
                       }},
                       SIGTERM);
    ASSERT_TRUE(Online(a2.trace, "signin").empty()) << "no sign-in is needed";
    EXPECT_EQ(FirstAccountLine(a2.trace), std::string("online account ") + kMember + " member");
    const std::vector<OnlineLine> a2Syncs = Online(a2.trace, "sync");
    ASSERT_FALSE(a2Syncs.empty());
    EXPECT_EQ(a2Syncs[0].result, 0);
    EXPECT_EQ(a2Syncs[0].starfruit, n1);
    EXPECT_EQ(FindText(a2.trace, std::string("online achievement ") + kAchievement), std::string::npos)
        << "an achievement is told once, when it first arrives";
    const int n2 = EarnedCoins(a2.trace);
    ASSERT_GT(n2, 0);
    ASSERT_EQ(StarfruitLines(a2.trace), (std::vector<std::pair<int, int>>{{n2, n1 + n2}}));
    EXPECT_EQ(SyncAfter(a2.trace, WalletLineIndex(a2.trace), 0).value_or(OnlineLine{}).starfruit, n1 + n2);
    EXPECT_EQ(MemberStarfruit(*peer), n1 + n2);

    // B2: the member from the start; the first sync brings A's coins.
    const size_t beforeB2 = peer->GetRequestCount();
    const Ran b2 = Run("B", "b2", "",
                       {[this, beforeB2](const std::vector<TraceLine>& trace) {
                           return !Online(trace, "sync").empty() && AllAnswered(trace, beforeB2);
                       }},
                       SIGTERM);
    const std::vector<OnlineLine> b2Syncs = Online(b2.trace, "sync");
    ASSERT_FALSE(b2Syncs.empty());
    EXPECT_EQ(b2Syncs[0].result, 0);
    EXPECT_EQ(b2Syncs[0].code, 0);
    EXPECT_EQ(b2Syncs[0].starfruit, n1 + n2);
    EXPECT_TRUE(Online(b2.trace, "signin").empty());
    EXPECT_EQ(FirstAccountLine(b2.trace), std::string("online account ") + kMember + " member");

    ExpectEncryptedDocuments(root / "A" / "save");

    // The peer down: the game's coins stay on A; the run is killed after its
    // failed sync, and the next one sends them.
    ASSERT_TRUE(peer->SetDown(true));
    const Ran a3 = Run("A", "a3", kMenuScript,
                       {[](const std::vector<TraceLine>& trace) {
                           const size_t wallet = WalletLineIndex(trace);
                           return wallet != std::string::npos && SyncAfter(trace, wallet, 2).has_value();
                       }},
                       SIGKILL);
    const int n3 = EarnedCoins(a3.trace);
    ASSERT_GT(n3, 0);
    ASSERT_EQ(StarfruitLines(a3.trace), (std::vector<std::pair<int, int>>{{n3, n1 + n2 + n3}}));
    EXPECT_EQ(SyncAfter(a3.trace, WalletLineIndex(a3.trace), 2).value_or(OnlineLine{}).code, 0);
    EXPECT_EQ(MemberStarfruit(*peer), n1 + n2);
    ASSERT_TRUE(peer->SetDown(false));
    const int64_t afterDown = n1 + n2 + n3;
    const size_t beforeUp = peer->GetRequestCount();
    const Ran a4 = Run("A", "a4", "",
                       {[this, afterDown, beforeUp](const std::vector<TraceLine>& trace) {
                           return !Online(trace, "sync").empty() && MemberStarfruit(*peer) == afterDown &&
                                  AllAnswered(trace, beforeUp);
                       }},
                       SIGTERM);
    ASSERT_FALSE(Online(a4.trace, "sync").empty());
    EXPECT_EQ(Online(a4.trace, "sync")[0].result, 0);
    EXPECT_EQ(Online(a4.trace, "sync")[0].starfruit, afterDown);

    // A peer that applies the game's sync and answers garbage: the run is
    // killed after the unreadable answer; the next run sends the same key
    // again, and the peer applies it once.
    const size_t beforeGarbage = peer->GetRequestCount();
    const Ran a5 = Run("A", "a5", kMenuScript,
                       {[this, beforeGarbage](const std::vector<TraceLine>& trace) {
                            // The start-up's syncs are through once the game runs
                            // and every request has had its answer.
                            const std::vector<OnlineLine> syncs = Online(trace, "sync");
                            if (PelvaneTest::Find(trace, "start") == trace.size() || syncs.empty() ||
                                syncs.back().result != 0 || !AllAnswered(trace, beforeGarbage))
                                return false;
                            peer->SetMode(PelvaneTest::OnlineServicePeer::Mode::AppliesThenGarbage);
                            return true;
                        },
                        [](const std::vector<TraceLine>& trace) {
                            const size_t wallet = WalletLineIndex(trace);
                            return wallet != std::string::npos && SyncAfter(trace, wallet, 4).has_value();
                        }},
                       SIGKILL);
    peer->SetMode(PelvaneTest::OnlineServicePeer::Mode::Serve);
    const int n5 = EarnedCoins(a5.trace);
    ASSERT_GT(n5, 0);
    EXPECT_EQ(SyncAfter(a5.trace, WalletLineIndex(a5.trace), 4).value_or(OnlineLine{}).code, 0);
    const int64_t total = afterDown + n5;
    EXPECT_EQ(MemberStarfruit(*peer), total) << "the peer applied the sync before its garbage";
    const std::vector<std::pair<std::string, std::string>> sentOnce = KeysCarrying(n5, beforeGarbage);
    ASSERT_FALSE(sentOnce.empty());
    const std::pair<std::string, std::string> garbled = sentOnce.back();

    const size_t beforeResend = peer->GetRequestCount();
    const Ran a6 = Run("A", "a6", "",
                       {[this, &garbled, beforeResend](const std::vector<TraceLine>& trace) {
                           return !Online(trace, "sync").empty() && TimesSent(garbled) >= 2 &&
                                  AllAnswered(trace, beforeResend);
                       }},
                       SIGTERM);
    ASSERT_FALSE(Online(a6.trace, "sync").empty());
    EXPECT_EQ(Online(a6.trace, "sync")[0].result, 0);
    EXPECT_EQ(Online(a6.trace, "sync")[0].starfruit, total);
    EXPECT_EQ(MemberStarfruit(*peer), total) << "the resent key was not applied again";
    EXPECT_EQ(TimesSent(garbled), 2);
    EXPECT_EQ(peer->TimesApplied(kMember, garbled.first, garbled.second), 1);
    // Every game's coins, under whichever key they travelled, counted once.
    for (const int coins : {n1, n2, n3, n5})
        for (const auto& [key, device] : KeysCarrying(coins))
            EXPECT_EQ(peer->TimesApplied(kMember, key, device), 1) << "key " << key;
}

} // namespace
