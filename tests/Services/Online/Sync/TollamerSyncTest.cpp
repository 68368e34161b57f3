// The sync against the tests' peer: the decoded request bodies against
// golden ones, every way a reply can fail (the entry stays parked and goes
// again, alone, under its key, and the peer counts it once), refusals that
// put the differences back before any code clears an account, nothing sent
// without a key pair or a host, asks that coalesce, the retry's waits, and the
// result listener that hears every reply.
#include "Services/Online/OnlinePeerFixture.h"

#include "Core/Strings/AsciiString.h"
#include "Core/Time/Clock.h"
#include "Services/Online/Scores/TollamerStatistics.h"
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "Services/Online/TollamerAccount.h"
#include "Services/Online/TollamerProvider.h"
#include "Services/Social/SocialAchievement.h"
#include "support/JsonText.h"
#include "support/LogCapture.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Pelvane;
using PelvaneTest::OnlineServicePeer;

namespace
{

// The macro must expand to a string literal, since it is joined to the path by the preprocessor's
// neighbour rule for literals. The closing slash lets file names be appended directly.
const std::string kFixtures = PELVANE_SOURCE_DIR "/tests/fixtures/online/";

using Heard = OnlineTest::HeardResult;

// A file that can't be opened or parsed is reported with its path, and the caller goes on with
// whatever value was read, so a comparison with it will normally fail too.
Json::Value ParseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << path << ": " << errors;
    return value;
}

// Fake ticks for the retry's waits.
uint64_t fakeTicks = 0;
// Ticks are nanoseconds here: the retry test adds seconds times 1000000000. The count sits at file
// level because a plain function has no captures to reach it through.
uint64_t FakeTicks() { return fakeTicks; }

// A test starts the provider, changes the account's documents, runs a sync to its end and then
// compares three views: what the provider counts, what is still parked, and what the peer received
// and added up. The helpers read the current account afresh at each call, so they follow a switch
// of account or a restart of the provider.
class TollamerSyncTest : public OnlineTest::OnlinePeerFixture
{
protected:

    // Returns the result and the code the callback heard. In these tests (0, 0) is success, 2 is a
    // request that got no usable transfer, with the HTTP status such as 500 or 0 when the peer is
    // down, and 4 is a reply that was refused, with the server's error code or 0 when it couldn't
    // be read. The wait also keeps heard alive on this frame until the callback has written to it.
    std::pair<int, int> SyncAndWait()
    {
        Heard heard;
        provider->Sync(heard.Callback());
        EXPECT_TRUE(PumpUntil([&] { return heard.calls > 0; }));
        return {heard.result, heard.code};
    }

    // as_const selects the read-only GetData. Indexing a const Json::Value yields null for an
    // absent member, where the non-const one would add it to the document under test.
    std::string DeviceId() const { return std::as_const(provider->Device().GetData())["deviceId"].asString(); }
    TollamerAccount& Current() const { return *provider->GetCurrentAccount(); }
    // Maps each parked entry's sync key to the entry. With no "syncs" member this is a null value,
    // whose size is 0, so callers can test it without a check. The reference points into the live
    // document and changes as syncs go out and are answered.
    const Json::Value& Parked() const { return std::as_const(Current().Sync().GetData())["syncs"]; }
    int64_t PeerCoins()
    {
        OnlineServicePeer::Wallet wallet;
        peer->GetGuestWallet(DeviceId(), wallet);
        return wallet.currencies["1"];
    }
    // At least one request must have reached the peer, since back() on an empty list is undefined.
    // The copy stays as it was when more requests arrive.
    static Json::Value LastRequest(const OnlineServicePeer& from) { return from.GetRequests().back(); }
};

} // namespace

// Each section gets an entry with something to report, and most get one with nothing beside it
// (shield, zen, idle), so the golden files also settle what becomes of entries without a
// difference.
TEST_F(TollamerSyncTest, TheDecodedRequestsMatchTheGoldenBodies)
{
    StartProvider();
    TollamerAccount& account = Current();
    // The documents are edited in place through references, so each edit is followed by
    // MarkChanged with the name of the member that was touched.
    Json::Value& items = account.Inventory().GetData()["items"];
    items["blade"]["count"] = 4;
    items["blade"]["differenceSinceLastSync"] = 2;
    items["shield"]["count"] = 1;
    items["shield"]["differenceSinceLastSync"] = 0;
    account.Inventory().MarkChanged("items");
    Json::Value& scores = account.LeaderboardUp().GetData()["items"];
    scores["classic"]["usersScore"] = 120;
    scores["classic"]["daily"] = 5;
    scores["classic"]["weekly"] = 6;
    scores["classic"]["allTime"] = 7;
    scores["zen"]["usersScore"] = 0;
    account.LeaderboardUp().MarkChanged("items");
    Json::Value& progress = account.AchievementsUp().GetData()["items"];
    progress["slicer"]["differenceSinceLastSync"] = 3;
    progress["slicer"]["progress"] = 9;
    progress["idle"]["differenceSinceLastSync"] = 0;
    progress["idle"]["progress"] = 1;
    account.AchievementsUp().MarkChanged("items");
    provider->AddCurrencyDifference("1", 25);
    provider->Statistics().GetData()["statistics"]["events"].append("start");
    values->GetProperties()[AsciiString("blade")] = AsciiString("blade-ember");

    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    // The first request has been answered by now, so the 25 coins are settled and -4 is the sole
    // open coin difference when the second body is built. It also puts a negative difference on
    // the wire.
    provider->AddCurrencyDifference("1", -4);
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));

    const std::vector<Json::Value> requests = peer->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        Json::Value request = requests[i];
        // The device's own description differs from machine to machine.
        ASSERT_TRUE(request["device"].isObject());
        // The device section is left out of the golden files, but its id must still be the same in
        // both requests, or the peer would take them for two devices.
        EXPECT_EQ(request["device"]["deviceId"], requests[0]["device"]["deviceId"]);
        request.removeMember("device");
        const std::string golden = kFixtures + "sync-request-" + std::to_string(i + 1) + ".json";
        // Both sides go through CompactText, so the layout and member order of the golden file
        // don't matter, only its values.
        EXPECT_EQ(TollamerSyncCodec::CompactText(request), TollamerSyncCodec::CompactText(ParseFile(golden)))
            << golden;
    }
}

TEST_F(TollamerSyncTest, AFailedReplyLeavesTheEntryParkedAndItsResendIsCountedOnce)
{
    StartProvider();
    using Arrange = std::function<void(OnlineServicePeer&)>;
    // arrange runs after the coins are added and just before the sync; heard is the result and
    // code the callback must then get.
    struct Case
    {
        const char* name;
        Arrange arrange;
        std::pair<int, int> heard;
    };
    // Each disturbance lasts for one reply: the loop never resets the peer, yet expects the very
    // next sync to succeed. The last three cases decrypt and parse well and fail on the type of a
    // single member, so a reply must be checked as a whole before it may release the parked entry.
    const Case cases[] = {
        {"status 500", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::Http500, 1); }, {2, 500}},
        {"not JSON", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::NonJson, 1); }, {4, 0}},
        {"not base64", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::NotBase64, 1); }, {4, 0}},
        {"wrong key", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::WrongKey, 1); }, {4, 0}},
        {"too deep", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::TooDeep, 1); }, {4, 0}},
        // Past what the codec reads, cut off as it arrives rather than held
        // whole: a transfer that failed ("too large").
        {"oversized", [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::Oversized, 1); }, {2, -63}},
        {"applied, then garbage",
         [](OnlineServicePeer& p) { p.SetMode(OnlineServicePeer::Mode::AppliesThenGarbage, 1); },
         {4, 0}},
        {"user of the wrong type",
         [](OnlineServicePeer& p) {
             Json::Value members;
             members["user"] = "member";
             p.OverrideReplyMembers(members);
         },
         {4, 0}},
        {"a section of the wrong type",
         [](OnlineServicePeer& p) {
             Json::Value members;
             members["bank"] = Json::Value(Json::arrayValue);
             members["bank"].append(1);
             p.OverrideReplyMembers(members);
         },
         {4, 0}},
        {"error of the wrong type",
         [](OnlineServicePeer& p) {
             Json::Value members;
             members["error"] = "soon";
             p.OverrideReplyMembers(members);
         },
         {4, 0}},
    };
    // What the peer has counted over all cases so far. Device and peer are kept from case to case
    // and each case adds 5 + 1 coins, so the second case starts at 6 and expects 11 while its 5
    // are parked.
    int64_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        provider->AddCurrencyDifference("1", 5);
        c.arrange(*peer);
        EXPECT_EQ(SyncAndWait(), c.heard);
        ASSERT_EQ(Parked().size(), 1u);
        // The entry's member name is its sync key. It is noted before the next sync, which removes
        // the entry once the server has answered.
        const std::string key = Parked().getMemberNames()[0];
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), sent + 5) << "still counted while parked";

        // A change made meanwhile travels in a request of its own, after the
        // parked entry went again alone under its key.
        provider->AddCurrencyDifference("1", 1);
        const size_t before = peer->GetRequestCount();
        EXPECT_EQ(SyncAndWait(), std::make_pair(0, 0));
        const std::vector<Json::Value> requests = peer->GetRequests();
        // One ask leads to two requests: the parked 5 coins under the old key, then the new coin
        // under a new one. Merging them into a single 6 under either key would make it impossible
        // for the peer to tell a repeat from new coins.
        ASSERT_EQ(requests.size(), before + 2);
        const Json::Value& resend = requests[before];
        EXPECT_EQ(resend["syncKey"].asString(), key);
        EXPECT_EQ(resend["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), 5);
        EXPECT_NE(requests[before + 1]["syncKey"].asString(), key);
        EXPECT_EQ(requests[before + 1]["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), 1);

        sent += 6;
        EXPECT_TRUE(Parked().empty());
        // The "applied, then garbage" case rests on this: the peer had counted the 5 coins before
        // its reply went bad, so it has to recognise the key and not add them again.
        EXPECT_EQ(peer->TimesAppliedToGuest(DeviceId(), key), 1);
        EXPECT_EQ(PeerCoins(), sent);
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), sent);
    }
}

// Parking has to reach the disk, not just memory: the provider is stopped with an entry still open
// and a new one must find it.
TEST_F(TollamerSyncTest, AnEntryLeftByAnEarlierRunIsSentAgainFirst)
{
    StartProvider();
    provider->AddCurrencyDifference("1", 7);
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    provider->AddCurrencyDifference("1", 3);
    // With the peer down no HTTP status exists, so the failure is heard as (2, 0).
    ASSERT_TRUE(peer->SetDown(true));
    EXPECT_EQ(SyncAndWait(), std::make_pair(2, 0));
    ASSERT_EQ(Parked().size(), 1u);
    const std::string key = Parked().getMemberNames()[0];

    StopProvider();
    ASSERT_TRUE(peer->SetDown(false));
    StartProvider();
    // Right after the restart and before any sync, 7 coins settled with the server and 3 still
    // parked add up to 10.
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 10);
    EXPECT_EQ(SyncAndWait(), std::make_pair(0, 0));
    const std::vector<Json::Value> requests = peer->GetRequests();
    // The check keeps size() - 2 from wrapping. The request before the last is the resend, because
    // the parked entry goes first and the ordinary request follows it.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2]["syncKey"].asString(), key);
    EXPECT_EQ(requests[requests.size() - 2]["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), 3);
    EXPECT_EQ(PeerCoins(), 10);
    EXPECT_EQ(provider->GetCurrencyQuantity("1"), 10);
}

// A reply answers the request as it went out: what the device changed
// while it was on its way stays. The achievement completed meanwhile keeps
// its open difference (on disk too) and reaches the server with the next
// sync; the save value written meanwhile stays beside the server's others.
TEST_F(TollamerSyncTest, AReplyKeepsWhatTheDeviceChangedWhileItWasOnItsWay)
{
    Json::Value product;
    // The achievement is done at 10, so completing it later opens a difference of 10.
    product["achievements"]["items"]["slicer"]["maxProgress"] = 10;
    peer->SetProductData(product);
    StartProvider();
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    // Both values are synced before the server's own set arrives, so level 3 is no longer a
    // pending change and may give way to the server's 5.
    provider->SetStoredValue("level", "3");
    provider->SetStoredValue("sound", "on");
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));

    // The server's save values, as another device left them.
    Json::Value members;
    members["metaData"]["lastSyncedServerTime"] = 1000;
    // The save values travel as JSON text inside a string member, which is why the request's value
    // has to be parsed again further down.
    members["metaData"]["value"] = R"({"save": {"level": "5", "sound": "on", "name": "Ada"}})";
    peer->OverrideReplyMembers(members);
    // A coin makes the server's reply newer than what the device holds.
    provider->AddCurrencyDifference("1", 1);
    Heard heard;
    // The request is out; its reply is handled in a later frame.
    provider->Sync(heard.Callback());
    // These changes fall between sending and answer: no frame is pumped until they are all made,
    // so the reply is certain to be handled after them.
    SocialAchievement* achievement = provider->CreateAchievement("slicer");
    achievement->SetProviderId("slicer");
    achievement->SetMaxProgress(10);
    achievement->Complete();
    provider->SetStoredValue("sound", "off");
    ASSERT_TRUE(PumpUntil([&] { return heard.calls > 0; }));
    EXPECT_EQ(heard.result, 0);

    // The same checks run on the live documents and on copies read from their files, since a merge
    // that was right in memory but not saved would be lost at the next start.
    for (const bool fromDisk : {false, true})
    {
        SCOPED_TRACE(fromDisk ? "on disk" : "in memory");
        TollamerDocument progressFile(Current().AchievementsUp().GetPath(), false);
        TollamerDocument saveFile(Current().MetaData().GetPath(), false);
        const TollamerDocument& progress = fromDisk ? progressFile : Current().AchievementsUp();
        const TollamerDocument& saved = fromDisk ? saveFile : Current().MetaData();
        const Json::Value& entry = progress.GetData()["items"]["slicer"];
        EXPECT_EQ(entry["differenceSinceLastSync"], 10);
        EXPECT_EQ(entry["progress"], 10);
        EXPECT_TRUE(progress.GetMeta()["hasChanged"]["items"].asBool()) << "it goes up with the next sync";
        // Three origins meet here: level 5 is the server's, as the device had not touched it since
        // its last sync; sound off is the device's, written during the request; name was known to
        // the server alone.
        EXPECT_EQ(saved.GetData()["value"]["save"],
                  PelvaneTest::ParsedJson(R"({"level": "5", "sound": "off", "name": "Ada"})"));
    }
    EXPECT_EQ(PeerCoins(), 1);
    EXPECT_FALSE(achievement->IsCompleted()) << "complete once the server has counted it";

    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    // The difference held back during the last reply goes up now. When the peer has counted the
    // 10, the achievement reports itself complete and the difference returns to 0, so it can't be
    // sent a second time.
    const Json::Value request = LastRequest(*peer);
    EXPECT_EQ(request["achievementProgress"]["items"]["slicer"]["differenceSinceLastSync"], 10);
    EXPECT_EQ(PelvaneTest::ParsedJson(request["metaData"]["value"].asString())["save"]["sound"], "off");
    OnlineServicePeer::Wallet wallet;
    ASSERT_TRUE(peer->GetGuestWallet(DeviceId(), wallet));
    EXPECT_EQ(wallet.achievements["slicer"], 10);
    EXPECT_TRUE(achievement->IsCompleted());
    EXPECT_EQ(Current().AchievementsUp().GetData()["items"]["slicer"]["differenceSinceLastSync"].asInt(), 0);
    // The pointer from CreateAchievement is used up to here, so its release comes after the last
    // check on it.
    achievement->Release();
}

// Start-ups over a damaged bank: each damage is logged with its cause and
// kept aside, the second copy of the bank's last save is used (its last
// change, saved but not synced, is not lost), and at server time 0, so the
// next sync asks the server for its copy again; the top bar's count, the
// wallet and the server then agree.
TEST_F(TollamerSyncTest, ADamagedBankStartsFromTheSecondCopyOfItsLastSaveAndTheServerSendsItsOwnAgain)
{
    Json::Value product;
    product["currencies"]["currencies"]["1"]["description"] = "Starfruit";
    peer->SetProductData(product);
    // Each damage turns the saved bytes into those written back, and logged is the start of the
    // cause expected in the log. The garbage keeps the file's length, so its size can't give it
    // away and decrypting has to fail.
    const struct
    {
        const char* what;
        std::function<std::string(const std::string&)> damage;
        const char* logged;
    } cases[] = {
        {"truncated", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 5); },
         "Bank.json is damaged (cut short"},
        {"empty", [](const std::string&) { return std::string(); }, "Bank.json is damaged (empty)"},
        {"oversized", [](const std::string&) { return std::string(TollamerDocument::kMaxFileSize + 16, 'x'); },
         "Bank.json is damaged (larger than"},
        {"garbage", [](const std::string& bytes) { return std::string(bytes.size(), '\x5a'); },
         "Bank.json does not decrypt under this device's document key"},
    };
    // Runs on through the cases, as the peer keeps its count: each adds 5 synced and 100 unsynced
    // coins, so the cases end at 105, 210, 315 and 420.
    int64_t held = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartProvider();
        wallet->Load("save");
        provider->AddCurrencyDifference("1", 5);
        ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
        held += 5;
        // The last change: saved, not synced.
        provider->AddCurrencyDifference("1", 100);
        held += 100;
        const std::string bank = Current().Bank().GetPath();
        // The file is read and overwritten only after the provider has stopped, so no later save
        // can replace the damaged bytes.
        StopProvider();
        std::ifstream in(bank, std::ios::binary);
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string damaged = c.damage(saved);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the provider opens it.
        std::ofstream(bank, std::ios::binary | std::ios::trunc) << damaged;
        // The copy kept aside in the case before must go, or the check below could read that one.
        std::filesystem::remove(bank + ".bad");

        {
            // The capture covers the start-up alone. Exactly one error is allowed, so the cause
            // and the use of the second copy have to stand in the same log entry.
            PelvaneTest::LogCapture log;
            StartProvider();
            EXPECT_EQ(log.Count(LogLevel::Error), 1);
            EXPECT_TRUE(log.Contains(c.logged, LogLevel::Error));
            EXPECT_TRUE(log.Contains("the second copy of its last save is used at server time 0", LogLevel::Error));
        }
        std::ifstream kept(bank + ".bad", std::ios::binary);
        // The file kept aside must hold the damaged bytes unchanged. Comparing inside EXPECT_TRUE
        // keeps a mismatch from printing whole binary files.
        EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()) == damaged);
        wallet->Load("save");
        // The count already includes the 100 coins that never reached the server, which shows the
        // second copy is as new as the damaged file.
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), held);
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), held);

        ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
        EXPECT_EQ(LastRequest(*peer)["bank"]["lastSyncedServerTime"], 0) << "the server's copy is asked again";
        // The 100 coins arrive now. Server time 0 must not make the device add the server's count
        // on top of its own: after the first case the total is 105 on each side, and the record in
        // values follows it.
        EXPECT_EQ(PeerCoins(), held);
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), held);
        EXPECT_EQ(wallet->GetCurrencyAmount("1"), held);
        ASSERT_NE(values->FindRecord("1"), nullptr);
        EXPECT_EQ(values->FindRecord("1")->value, held);
        StopProvider();
    }
}

TEST_F(TollamerSyncTest, ARefusalPutsTheDifferencesBackBeforeACodeClearsTheAccount)
{
    StartProvider();
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    // asText picks whether the peer sends the code as a string or as a number, as both forms must
    // be understood. clears tells whether the account's documents are emptied.
    struct Case
    {
        int code;
        bool asText;
        bool clears;
    };
    // 535 clears, 219 clears and makes the account current, any other code
    // only signs out.
    const Case cases[] = {{535, true, true}, {219, false, true}, {500, false, false}, {-1, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        TollamerAccount& account = Current();
        // A marker that has nothing to do with the refused sync. Whether it is still there
        // afterwards shows if the account was cleared.
        account.Messages().GetData()["kept"] = true;
        provider->AddCurrencyDifference("1", 5);
        const auto openDifference = [&] {
            return std::as_const(account.Bank().GetData())["currencies"]["1"]["differenceSinceLastSync"].asInt();
        };
        // The round before ended with nothing open, so this is 5 each time, while before also
        // holds what the server has counted. In the 219 round that is 5 + 5 = 10, and clearing
        // leaves just the open 5.
        const int open = openDifference();
        const int before = provider->GetCurrencyQuantity("1");
        peer->SetError(c.code, c.asText);
        EXPECT_EQ(SyncAndWait(), std::make_pair(4, c.code));
        EXPECT_FALSE(provider->IsSignedIn());
        EXPECT_EQ(provider->GetCurrentAccount(), &account);
        // A refusal differs from a lost reply: the server has answered and counted nothing, so the
        // amounts return to the open differences and need no key to guard against a second count.
        EXPECT_TRUE(Parked().empty()) << "nothing stays parked after a refusal";
        // The open differences survive; a cleared account loses only the
        // server's counts, which come again with the next reply.
        EXPECT_EQ(openDifference(), open);
        EXPECT_EQ(provider->GetCurrencyQuantity("1"), c.clears ? open : before);
        EXPECT_EQ(std::as_const(account.Messages().GetData()).isMember("kept"), !c.clears);
        // The next sync carries them.
        ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
        // The next request carries the amount once more as an ordinary difference. The peer's
        // error held for one reply, so this sync succeeds and leaves nothing open.
        EXPECT_EQ(LastRequest(*peer)["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), open);
        EXPECT_EQ(openDifference(), 0);
    }
}

// One member meets two refusals in a row: 500, which must leave it current with its password, and
// 404, which must replace the password and make a guest current.
TEST_F(TollamerSyncTest, OnlyTheSixCodesDropAMemberToGuestAndItKeepsItsDifferences)
{
    ASSERT_FALSE(peer->GiveMember("mia", "secret").empty());
    StartProvider();
    Heard signIn;
    provider->SignIn("mia", "secret", signIn.Callback());
    ASSERT_TRUE(PumpUntil([&] { return signIn.calls > 0; }));
    ASSERT_EQ(std::make_pair(signIn.result, signIn.code), std::make_pair(0, 0));
    // Kept to compare identities later. The account is still read through this pointer after the
    // guest has become current, so it has to outlive the switch.
    TollamerAccount* mia = provider->GetCurrentAccount();
    ASSERT_TRUE(mia != nullptr && mia->IsMember());

    provider->AddCurrencyDifference("1", 9);
    // A code outside the six only signs the member out.
    peer->SetError(500);
    EXPECT_EQ(SyncAndWait(), std::make_pair(4, 500));
    EXPECT_EQ(provider->GetCurrentAccount(), mia);
    EXPECT_STREQ(mia->GetPassword(), "secret");

    peer->SetError(404);
    EXPECT_EQ(SyncAndWait(), std::make_pair(4, 404));
    EXPECT_STREQ(mia->GetPassword(), TollamerAccount::kRejectedPassword);
    // Still 9 after two refusals: the coins were put back both times, neither lost nor doubled,
    // and they stay with the member and don't pass to the guest.
    EXPECT_EQ(std::as_const(mia->Bank().GetData())["currencies"]["1"]["differenceSinceLastSync"].asInt(), 9);
    ASSERT_NE(provider->GetCurrentAccount(), mia);
    EXPECT_STREQ(provider->GetCurrentAccount()->GetDisplayName(), TollamerAccount::kGuestName);
}

// Each round leaves out one half of the settings: first a key pair without a host, then a host
// without a key pair.
TEST_F(TollamerSyncTest, NothingIsSentOrParkedWithoutAKeyPairOrAHost)
{
    for (const bool withHost : {false, true})
    {
        SCOPED_TRACE(withHost ? "no key pair" : "no host");
        // The settings text must be in place before StartProvider, which reads it.
        settingsText = withHost ? "online_host_dev = " + peer->HostText() + "\n"
                                : std::string("remote_config_key = ") + OnlineTest::kSyncKey +
                                      "\nremote_config_iv = " + OnlineTest::kSyncIv + "\n";
        StartProvider();
        provider->AddCurrencyDifference("1", 5);
        // A copy, not a reference, so that any change the sync makes to the bank shows in the
        // comparison below.
        const Json::Value bank = Current().Bank().GetData();
        Heard heard;
        provider->Sync(heard.Callback());
        ASSERT_TRUE(PumpUntil([&] { return heard.calls > 0; }));
        // The callback is still called, with the same (2, 0) as for a peer that is down, so a
        // caller waiting for an answer isn't left hanging.
        EXPECT_EQ(std::make_pair(heard.result, heard.code), std::make_pair(2, 0));
        EXPECT_TRUE(Parked().empty());
        EXPECT_EQ(Current().Bank().GetData(), bank) << "the differences stay open";
        // Two counters have to be zero: a body the peer failed to decode would show in the second
        // and not in the first.
        EXPECT_EQ(peer->GetRequestCount(), 0u);
        EXPECT_EQ(peer->GetUndecodableCount(), 0);
        StopProvider();
    }
}

TEST_F(TollamerSyncTest, AsksWhileOneIsInFlightBecomeOneFollowUp)
{
    StartProvider();
    // Each ask has its own listener, so the test can tell that the two merged asks are both
    // answered although they share one request.
    Heard first, second, third;
    provider->AddCurrencyDifference("1", 1);
    provider->Sync(first.Callback());
    // Added after the first request was built, so these 2 coins must not slip into it. The second
    // and third asks then share one follow-up, which gives two requests with 1 and 2 coins and not
    // three.
    provider->AddCurrencyDifference("1", 2);
    provider->Sync(second.Callback());
    provider->Sync(third.Callback());
    ASSERT_TRUE(PumpUntil([&] { return first.calls > 0 && second.calls > 0 && third.calls > 0; }));
    EXPECT_EQ(std::make_pair(first.result, third.result), std::make_pair(0, 0));
    EXPECT_EQ(second.result, 0);
    const std::vector<Json::Value> requests = peer->GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), 1);
    EXPECT_EQ(requests[1]["bank"]["currencies"]["1"]["differenceSinceLastSync"].asInt(), 2);
    EXPECT_EQ(PeerCoins(), 3);
    EXPECT_FALSE(provider->HasPending());
}

TEST_F(TollamerSyncTest, AFailedSyncIsRetriedAfterWaitsThatDoubleUpToTenMinutes)
{
    fakeTicks = 1;
    // The fake clock goes in before the provider starts, so no wait is measured from real time.
    // The previous source is kept to be put back at the end.
    const TickSource previous = SetTickSource(&FakeTicks);
    StartProvider();
    provider->AddCurrencyDifference("1", 5);
    // Without a count the mode stays on until it is changed, so each retry in the loop fails as
    // well.
    peer->SetMode(OnlineServicePeer::Mode::Http500);
    EXPECT_EQ(SyncAndWait(), std::make_pair(2, 500));

    // The wait expected after each further failure; the first failure has already set 30. Doubling
    // runs 30, 60, 120, 240, 480, and the next step would be 960, which the limit cuts to 600.
    const int waits[] = {60, 120, 240, 480, 600, 600};
    int wait = 30;
    for (const int next : waits)
    {
        EXPECT_EQ(provider->GetSyncRetryDelay(), wait);
        const size_t before = peer->GetRequestCount();
        // One second short of the wait, at 29 of 30 in the first round, nothing may go out. The
        // two seconds added next bring it to 31, past the due time.
        fakeTicks += uint64_t(wait - 1) * 1000000000ull;
        provider->UpdateSync();
        EXPECT_EQ(peer->GetRequestCount(), before) << "not due yet";
        fakeTicks += 2000000000ull;
        provider->UpdateSync();
        ASSERT_TRUE(PumpUntil([&] { return provider->GetSyncRetryDelay() == next; }));
        EXPECT_EQ(peer->GetRequestCount(), before + 1);
        wait = next;
    }

    peer->SetMode(OnlineServicePeer::Mode::Serve);
    // The loop leaves wait at 600, so 601 seconds make the last retry due, this time against a
    // peer that answers. Success empties the parked entries, resets the wait to 0 and counts the 5
    // coins once despite the failed sends before it.
    fakeTicks += uint64_t(wait + 1) * 1000000000ull;
    provider->UpdateSync();
    ASSERT_TRUE(PumpUntil([&] { return Parked().empty(); }));
    EXPECT_EQ(provider->GetSyncRetryDelay(), 0);
    EXPECT_EQ(PeerCoins(), 5);
    // The provider stops while the fake clock is still in place, so it never sees the time jump
    // from one source to the other.
    StopProvider();
    SetTickSource(previous);
}

namespace
{

// What the result listener and the callbacks heard, in order.
std::vector<std::string> told;

// Writes "sync 0 0" for a listener call, while a callback's line has the word "callback" in it.
// Sharing one list is what makes their order testable.
void OnResult(const char* kind, int result, int code)
{
    told.push_back(std::string(kind) + " " + std::to_string(result) + " " + std::to_string(code));
}

// The callback holds a pointer to this object, so it must live until the answer has come. The
// tests keep each one as a local and wait for its line before they return.
struct ToldCallback
{
    const char* name;
    void On(int result, int code)
    {
        told.push_back(std::string(name) + " callback " + std::to_string(result) + " " + std::to_string(code));
    }
    SocialResultCallback Callback() { return SocialResultCallback(this, &ToldCallback::On); }
};

} // namespace

TEST_F(TollamerSyncTest, TheResultListenerHearsEveryReplyOnceAndBeforeItsCallback)
{
    ASSERT_FALSE(peer->GiveMember("mia", "secret").empty());
    StartProvider();
    // The list is at file level and outlasts a single test, so it is emptied before the listener
    // is set.
    told.clear();
    provider->SetResultListener(TollamerProvider::ResultListener(&OnResult));

    // A sync without a callback (Connect) is heard too.
    provider->Connect();
    ASSERT_TRUE(PumpUntil([] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<std::string>{"sync 0 0"});

    told.clear();
    ToldCallback registered{"register"};
    provider->Register("zed", "zed@example.org", "pass-1", "pass-1", registered.Callback());
    // Each exchange must leave two lines, the listener's and the callback's, hence the waits for
    // 2, 4 and 6. The list isn't cleared in between, so a line told twice would upset the
    // comparison at the end.
    ASSERT_TRUE(PumpUntil([] { return told.size() >= 2; }));
    // A wrong password is refused with result 4 and code 217. The listener has to hear it too, and
    // the member must be able to sign in right after.
    ToldCallback wrong{"signin"};
    provider->SignIn("mia", "not-it", wrong.Callback());
    ASSERT_TRUE(PumpUntil([] { return told.size() >= 4; }));
    ToldCallback right{"signin"};
    provider->SignIn("mia", "secret", right.Callback());
    ASSERT_TRUE(PumpUntil([] { return told.size() >= 6; }));
    EXPECT_EQ(told, (std::vector<std::string>{"register 0 0", "register callback 0 0", "signin 4 217",
                                              "signin callback 4 217", "signin 0 0", "signin callback 0 0"}));

    // A reply that never came is an outcome as well.
    told.clear();
    ASSERT_TRUE(peer->SetDown(true));
    provider->Connect();
    ASSERT_TRUE(PumpUntil([] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<std::string>{"sync 2 0"});
}

// Media reads queue one event each; an event added while a sync is in
// flight goes with a later request, and a lost reply sends the parked
// events again under their key.
TEST_F(TollamerSyncTest, StatisticsEventsTravelOnceWithTheRightRequest)
{
    StartProvider();
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    // Lists the event ids one request carries, in order. A request without events gives an empty
    // list, as indexing a const value yields null and a loop over null does nothing.
    const auto ids = [](const Json::Value& request) {
        std::vector<std::string> out;
        for (const auto& event : request["statistics"]["statistics"]["events"])
            out.push_back(event["id"].asString());
        return out;
    };
    TollamerStatistics& statistics = TollamerStatistics::GetInstance();
    // The same id is added twice on purpose: the two must stay separate events and not be merged.
    statistics.AddEvent("MEDIA_M1", TollamerStatistics::kMediaRead);
    statistics.AddEvent("MEDIA_M1", TollamerStatistics::kMediaRead);

    // The number of requests so far is also the index the held request will get in the peer's
    // list.
    const size_t before = peer->GetRequestCount();
    peer->SetMode(OnlineServicePeer::Mode::Slow, 1);
    Heard held;
    provider->Sync(held.Callback());
    // Waiting until the peer has the request fixes its contents, so M2 below is added during the
    // flight and can't be part of it.
    ASSERT_TRUE(PumpUntil([&] { return peer->GetRequestCount() == before + 1; }));
    statistics.AddEvent("MEDIA_M2", TollamerStatistics::kMediaRead);
    peer->ReleaseHeld();
    ASSERT_TRUE(PumpUntil([&] { return held.calls > 0; }));
    // The held request ends in a failure on the device, so its two events stay parked under its
    // key.
    EXPECT_NE(held.result, 0);

    // The first of these syncs sends the parked events again and then M2. The second is there to
    // show that neither goes out once more.
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    ASSERT_EQ(SyncAndWait(), std::make_pair(0, 0));
    const std::vector<Json::Value> requests = peer->GetRequests();
    const Json::Value& heldRequest = requests[before];
    EXPECT_EQ(ids(heldRequest), (std::vector<std::string>{"MEDIA_M1", "MEDIA_M1"}));
    int resent = 0, m2 = 0;
    for (size_t i = before + 1; i < requests.size(); ++i)
    {
        const std::vector<std::string> carried = ids(requests[i]);
        // Same key means the resend, which must carry exactly the events of the held request. In
        // requests with other keys M2 is counted, and one in total shows it was neither lost nor
        // repeated.
        if (requests[i]["syncKey"] == heldRequest["syncKey"])
        {
            ++resent;
            EXPECT_EQ(carried, ids(heldRequest));
        }
        else
            m2 += static_cast<int>(std::count(carried.begin(), carried.end(), "MEDIA_M2"));
    }
    EXPECT_EQ(resent, 1);
    EXPECT_EQ(m2, 1);
    EXPECT_TRUE(statistics.GetEvents().empty());
}
