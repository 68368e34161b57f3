// The tests' online-service peer, driven with raw form bodies: a sync's
// differences counted once per key (also after a restart), registration and
// sign-in, and its hostile answers as the client's decoder sees them.
#include "Services/Online/Sync/TollamerSyncCodec.h"
#include "support/Peers/OnlineServicePeer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/value.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

using namespace Pelvane;
using PelvaneTest::OnlineServicePeer;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// Talks to an OnlineServicePeer over loopback HTTP, as a client would. A test builds a JSON
// request with GuestSync or SignIn, and Post encodes it, sends it and decodes the answer with a
// codec made from the same key pair as the peer's. The peer keeps guests, members and applied sync
// keys in the scratch folder, so a test can destroy it and make another on that folder to imitate
// a restart. Balances are checked both in the replies and through the peer's own counters and
// wallets.
constexpr const char* kKey = "0123456789ABCDEF";
constexpr const char* kIv = "FEDCBA9876543210";

// Keeps two failures apart: without an answer the status is 0 and the body empty, while an answer
// that does not decode keeps its status and raw body for the failure message. In both cases reply
// is null.
struct Posted
{
    int status = 0; // 0: no answer
    std::string body;
    Json::Value reply; // null when the body did not decode
};

class OnlineServicePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id separates test programs running at once, and the counter separates the
        // tests within one program.
        folder = fs::temp_directory_path() /
                 ("online-peer-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(folder);
        ASSERT_TRUE(TollamerSyncCodec::FromTexts(kKey, kIv, codec));
        peer = std::make_unique<OnlineServicePeer>(folder.string(), kKey, kIv);
    }
    void TearDown() override
    {
        // The peer works in this folder, so it has to go before the folder is deleted.
        peer.reset();
        fs::remove_all(folder);
    }

    // Makes one round trip on a new connection. The port is read from the peer at each call, so it
    // also works after a test has replaced the peer. A short readTimeoutSeconds lets a test give
    // up on an answer that is being held back.
    Posted Post(const Json::Value& request, int readTimeoutSeconds = 30)
    {
        std::string form;
        EXPECT_TRUE(codec.EncodeRequest(request, form));
        httplib::Client client("127.0.0.1", peer->GetPort());
        client.set_read_timeout(readTimeoutSeconds, 0);
        Posted posted;
        const auto result = client.Post(OnlineServicePeer::kSyncPath, form, "application/x-www-form-urlencoded");
        if (!result)
            return posted;
        posted.status = result->status;
        posted.body = result->body;
        // A failed decode is reset to null explicitly, so tests can rely on isNull whatever the
        // decoder left in reply.
        if (!codec.DecodeReply(posted.body, posted.reply))
            posted.reply = Json::Value();
        return posted;
    }

    // A guest's sync from a device with one difference of each kind.
    static Json::Value GuestSync(const std::string& device, const std::string& key, int coins, int blades,
                                 int progress)
    {
        Json::Value request;
        request["device"]["deviceId"] = device;
        request["user"]["isMember"] = false;
        // Together with the device id this identifies the request: sending the same pair again
        // must not count the differences twice.
        request["syncKey"] = key;
        request["bank"]["currencies"]["1"]["differenceSinceLastSync"] = coins;
        request["bank"]["currencies"]["1"]["currencyId"] = "1";
        request["inventory"]["items"]["blade"]["differenceSinceLastSync"] = blades;
        request["inventory"]["items"]["blade"]["catalogueId"] = "blade";
        request["achievementProgress"]["items"]["slicer"]["differenceSinceLastSync"] = progress;
        request["achievementProgress"]["items"]["slicer"]["achievementId"] = "slicer";
        // Zero tells the peer that the client holds no catalogue, so the reply carries one. A test
        // that wants it left out replaces this with the time from an earlier reply.
        request["catalogue"]["lastSyncedServerTime"] = 0;
        return request;
    }

    // Carries no sync key and no differences, so it only reads the member's state. A test that
    // wants to count something adds both, and may replace the device id.
    static Json::Value SignIn(const std::string& name, const std::string& password)
    {
        Json::Value request;
        request["device"]["deviceId"] = "device-sign-in";
        request["user"]["isMember"] = true;
        request["user"]["username"] = name;
        request["user"]["password"] = password;
        return request;
    }

    fs::path folder;
    TollamerSyncCodec codec;
    std::unique_ptr<OnlineServicePeer> peer;
};

Json::Value ProductData()
{
    Json::Value product;
    product["catalogue"]["items"]["blade"]["name"] = "Blade";
    // The maximum is low enough that two syncs of 7 go past it, which shows the limit being
    // applied.
    product["achievements"]["items"]["slicer"]["maxProgress"] = 10;
    return product;
}

} // namespace

TEST_F(OnlineServicePeerTest, ASyncKeyIsAppliedOnceEvenAfterThePeerRestarts)
{
    peer->SetProductData(ProductData());
    const Posted first = Post(GuestSync("device-a", "1", 5, 2, 7));
    ASSERT_EQ(first.status, 200);
    ASSERT_TRUE(first.reply.isObject()) << first.body;
    EXPECT_EQ(first.reply["error"], 0);
    EXPECT_EQ(first.reply["user"]["isMember"], false);
    const Json::Int64 time = first.reply["user"]["lastSyncedServerTime"].asInt64();
    EXPECT_GT(time, 0);
    EXPECT_EQ(first.reply["bank"]["currencies"]["1"]["qty"], 5);
    EXPECT_EQ(first.reply["bank"]["currencies"]["1"]["currencyId"], "1");
    EXPECT_EQ(first.reply["inventory"]["items"]["blade"]["count"], 2);
    EXPECT_EQ(first.reply["achievementProgress"]["items"]["slicer"]["progress"], 7);
    EXPECT_EQ(first.reply["achievementProgress"]["items"]["slicer"]["maxProgress"], 10);
    // The client held no catalogue yet.
    EXPECT_EQ(first.reply["catalogue"]["items"]["blade"]["name"], "Blade");

    // The same key again, to a new peer on the same folder: answered, not
    // counted again; the catalogue is not sent to a client that holds it.
    const std::string guestId = first.reply["user"]["tollamerId"].asString();
    // The old peer is destroyed before its successor opens the same folder, so the two do not
    // overlap.
    peer.reset();
    peer = std::make_unique<OnlineServicePeer>(folder.string(), kKey, kIv);
    Json::Value resend = GuestSync("device-a", "1", 5, 2, 7);
    resend["catalogue"]["lastSyncedServerTime"] = first.reply["catalogue"]["lastSyncedServerTime"];
    const Posted again = Post(resend);
    ASSERT_TRUE(again.reply.isObject()) << again.body;
    EXPECT_EQ(again.reply["user"]["tollamerId"], guestId);
    // A resend that applies nothing leaves the server time where it was; the next new key moves it
    // on.
    EXPECT_EQ(again.reply["user"]["lastSyncedServerTime"], time);
    // Counting the resend would have given 10.
    EXPECT_EQ(again.reply["bank"]["currencies"]["1"]["qty"], 5);
    EXPECT_FALSE(again.reply.isMember("catalogue"));
    EXPECT_EQ(peer->TimesAppliedToGuest("device-a", "1"), 1);

    // A new key counts; progress stops at the achievement's maximum.
    const Posted next = Post(GuestSync("device-a", "2", -3, 1, 7));
    ASSERT_TRUE(next.reply.isObject()) << next.body;
    EXPECT_GT(next.reply["user"]["lastSyncedServerTime"].asInt64(), time);
    // The second key adds to the first: 5 - 3 = 2 coins and 2 + 1 = 3 blades, while the progress
    // of 7 + 7 = 14 is held at 10.
    EXPECT_EQ(next.reply["bank"]["currencies"]["1"]["qty"], 2);
    EXPECT_EQ(next.reply["inventory"]["items"]["blade"]["count"], 3);
    EXPECT_EQ(next.reply["achievementProgress"]["items"]["slicer"]["progress"], 10);

    // Another device with the same key is another request.
    ASSERT_EQ(Post(GuestSync("device-b", "1", 4, 0, 0)).status, 200);
    OnlineServicePeer::Wallet wallet;
    ASSERT_TRUE(peer->GetGuestWallet("device-b", wallet));
    EXPECT_EQ(wallet.currencies["1"], 4);
    // The sync of device-b under the same key leaves the balance of device-a at 2.
    ASSERT_TRUE(peer->GetGuestWallet("device-a", wallet));
    EXPECT_EQ(wallet.currencies["1"], 2);
    // The resend, key "2" and the sync of device-b.
    EXPECT_EQ(peer->GetRequestCount(), 3u); // the first peer's one is not carried over
}

TEST_F(OnlineServicePeerTest, RegistrationTurnsTheGuestIntoAMemberWhoSignsInWithItsPassword)
{
    const Posted guest = Post(GuestSync("device-r", "1", 30, 0, 0));
    ASSERT_TRUE(guest.reply.isObject()) << guest.body;

    Json::Value registration;
    registration["device"]["deviceId"] = "device-r";
    registration["user"]["username"] = "kiwi";
    registration["user"]["newPassword"] = "melon";
    registration["user"]["email"] = "kiwi@example.org";
    registration["user"]["isMember"] = false;
    // Ties the registration to the existing guest: the new member keeps this id and the guest's 30
    // coins.
    registration["user"]["tollamerId"] = guest.reply["user"]["tollamerId"];
    // A registration's differences are not counted (the client parks none).
    registration["syncKey"] = "2";
    registration["bank"]["currencies"]["1"]["differenceSinceLastSync"] = 100;
    const Posted registered = Post(registration);
    ASSERT_TRUE(registered.reply.isObject()) << registered.body;
    EXPECT_EQ(registered.reply["error"], 0);
    EXPECT_EQ(registered.reply["user"]["isMember"], true);
    EXPECT_EQ(registered.reply["user"]["username"], "kiwi");
    EXPECT_EQ(registered.reply["user"]["tollamerId"], guest.reply["user"]["tollamerId"]);
    EXPECT_GT(registered.reply["user"]["lastSyncedServerTime"].asInt64(),
              guest.reply["user"]["lastSyncedServerTime"].asInt64());
    // Still the guest's 30, not 130.
    EXPECT_EQ(registered.reply["bank"]["currencies"]["1"]["qty"], 30);
    EXPECT_FALSE(registered.reply["user"].isMember("password"));

    // The name is taken now, from any device; the device's next guest sync
    // is a new guest.
    registration["device"]["deviceId"] = "device-s";
    // Without the guest's id and from another device, the request has nothing in common with the
    // first registration except the name and the details sent with it.
    registration["user"].removeMember("tollamerId");
    EXPECT_EQ(Post(registration).reply["error"], OnlineServicePeer::kCodeNameTaken);
    const Posted nextGuest = Post(GuestSync("device-r", "3", 0, 0, 0));
    EXPECT_NE(nextGuest.reply["user"]["tollamerId"], guest.reply["user"]["tollamerId"]);
    // The 30 coins went to the member, so the new guest starts without an entry for this currency.
    EXPECT_FALSE(nextGuest.reply["bank"]["currencies"].isMember("1"));

    // The member counts its keys afresh: the guest's key "1" is not its own.
    Json::Value memberSync = SignIn("kiwi", "melon");
    // Uses the guest's device and key "1" on purpose, so the pair is one the peer has already
    // applied for the guest.
    memberSync["device"]["deviceId"] = "device-r";
    memberSync["syncKey"] = "1";
    memberSync["bank"]["currencies"]["1"]["differenceSinceLastSync"] = 5;
    // The member starts from the guest's 30 coins, and 30 + 5 = 35 shows that the key counted.
    EXPECT_EQ(Post(memberSync).reply["bank"]["currencies"]["1"]["qty"], 35);
    EXPECT_EQ(peer->TimesApplied("kiwi", "1", "device-r"), 2); // once as the guest, once as the member

    const struct
    {
        const char* name;
        const char* password;
        int error;
    } cases[] = {
        {"kiwi", "melon", 0},
        {"kiwi", "lemon", OnlineServicePeer::kCodeBadPassword},
        {"lime", "melon", OnlineServicePeer::kCodeUnknownUser},
    };
    for (const auto& c : cases)
    {
        const Posted signedIn = Post(SignIn(c.name, c.password));
        ASSERT_TRUE(signedIn.reply.isObject()) << c.name << " " << signedIn.body;
        EXPECT_EQ(signedIn.reply["error"], c.error) << c.name << " " << c.password;
        // A refused sign-in must not reveal a balance.
        EXPECT_EQ(signedIn.reply.isMember("bank"), c.error == 0) << c.name;
        if (c.error == 0)
        {
            EXPECT_EQ(signedIn.reply["bank"]["currencies"]["1"]["qty"], 35);
        }
    }
    // The member and its wallet outlive the peer.
    peer.reset();
    peer = std::make_unique<OnlineServicePeer>(folder.string(), kKey, kIv);
    OnlineServicePeer::Wallet wallet;
    ASSERT_TRUE(peer->GetMemberWallet("kiwi", wallet));
    EXPECT_EQ(wallet.currencies["1"], 35);
    // The same member sync after the restart: the applied key was stored too, so the balance stays
    // at 35 instead of rising to 40.
    EXPECT_EQ(Post(memberSync).reply["bank"]["currencies"]["1"]["qty"], 35);
    EXPECT_EQ(peer->TimesApplied("kiwi", "1", "device-r"), 2);
}

// Sends one coin per case under a new key, first into a bad answer and then again under the same
// key. Whichever of the two requests is counted, the balance must rise by exactly one, so after
// the seven cases it is 7.
TEST_F(OnlineServicePeerTest, HostileAnswersAreUnreadableAndOnlyAppliesThenGarbageCounts)
{
    const struct
    {
        OnlineServicePeer::Mode mode;
        const char* what;
        int status;
        bool applies;
    } cases[] = {
        {OnlineServicePeer::Mode::NotBase64, "not base64", 200, false},
        {OnlineServicePeer::Mode::WrongKey, "wrong key", 200, false},
        {OnlineServicePeer::Mode::NonJson, "non-JSON", 200, false},
        {OnlineServicePeer::Mode::Oversized, "oversized", 200, false},
        {OnlineServicePeer::Mode::TooDeep, "too deep", 200, false},
        {OnlineServicePeer::Mode::Http500, "500", 500, false},
        {OnlineServicePeer::Mode::AppliesThenGarbage, "applies, then garbage", 200, true},
    };
    int key = 0;
    // The balance expected so far. It rises before the resend when the bad answer had already
    // applied the key, and after it otherwise.
    int64_t coins = 0;
    for (const auto& c : cases)
    {
        // The mode lasts for one request only, so the resend below gets a normal answer.
        peer->SetMode(c.mode, 1);
        const std::string syncKey = std::to_string(++key);
        const Posted posted = Post(GuestSync("device-h", syncKey, 1, 0, 0));
        EXPECT_EQ(posted.status, c.status) << c.what;
        EXPECT_TRUE(posted.reply.isNull()) << c.what << ": " << posted.body.substr(0, 200);
        if (c.applies)
            ++coins;
        // This is the case that matters to a client: after AppliesThenGarbage it cannot tell that
        // its differences were counted, and only the repeated key keeps the resend from counting
        // them again.
        EXPECT_EQ(peer->TimesAppliedToGuest("device-h", syncKey), c.applies ? 1 : 0) << c.what;
        // The count of 1 served the mode: the resend is answered in full.
        const Posted resent = Post(GuestSync("device-h", syncKey, 1, 0, 0));
        ASSERT_TRUE(resent.reply.isObject()) << c.what;
        if (!c.applies)
            ++coins;
        EXPECT_EQ(resent.reply["bank"]["currencies"]["1"]["qty"], Json::Int64(coins)) << c.what;
        EXPECT_EQ(peer->TimesAppliedToGuest("device-h", syncKey), 1) << c.what;
    }

    // A truncated answer announces more than it sends.
    peer->SetMode(OnlineServicePeer::Mode::Truncated, 1);
    // Only the unreadable reply is checked here, not the status or whether the key was applied.
    const Posted truncated = Post(GuestSync("device-h", "t", 1, 0, 0));
    EXPECT_TRUE(truncated.reply.isNull()) << truncated.body.size();

    // An "error" given as a text, changing nothing.
    peer->SetError(535, true);
    const Posted refused = Post(GuestSync("device-h", "e", 1, 0, 0));
    ASSERT_TRUE(refused.reply.isObject());
    // The comparison is with a text; the number 535 would not be equal to it.
    EXPECT_EQ(refused.reply["error"], "535");
    EXPECT_FALSE(refused.reply.isMember("user"));
    EXPECT_EQ(peer->TimesAppliedToGuest("device-h", "e"), 0);

    // A reply member of the wrong type, in an otherwise sound reply.
    Json::Value members;
    members["user"] = "not an object";
    // A null override removes the member from the reply instead of sending null.
    members["bank"] = Json::Value();
    peer->OverrideReplyMembers(members);
    const Posted overridden = Post(GuestSync("device-h", "o", 1, 0, 0));
    ASSERT_TRUE(overridden.reply.isObject());
    EXPECT_EQ(overridden.reply["user"], "not an object");
    EXPECT_FALSE(overridden.reply.isMember("bank"));
    // Members that were not overridden still arrive in their normal form.
    EXPECT_TRUE(overridden.reply["inventory"]["lastSyncedServerTime"].isInt64());
}

TEST_F(OnlineServicePeerTest, DownRefusesAndSlowHoldsUntilReleased)
{
    ASSERT_TRUE(peer->SetDown(true));
    // Status 0 means that no HTTP answer came at all, unlike the 500 of Http500.
    EXPECT_EQ(Post(GuestSync("device-d", "1", 1, 0, 0)).status, 0);
    ASSERT_TRUE(peer->SetDown(false));
    EXPECT_EQ(Post(GuestSync("device-d", "1", 1, 0, 0)).status, 200);

    // The client gives up first; the held request changed nothing.
    peer->SetMode(OnlineServicePeer::Mode::Slow, 1);
    // Taken before the request is sent, so the wait below is for this request and not an earlier
    // one.
    const size_t before = peer->GetRequestCount();
    // The timeout of one second makes the client give up while the peer is still holding the
    // request.
    EXPECT_EQ(Post(GuestSync("device-d", "2", 1, 0, 0), 1).status, 0);
    // The client's timeout does not prove that the request arrived, so the test waits until the
    // peer has counted it before releasing it.
    ASSERT_TRUE(peer->WaitForRequests(before + 1, 30s));
    peer->ReleaseHeld();
    EXPECT_EQ(peer->TimesAppliedToGuest("device-d", "2"), 0);
    const Posted served = Post(GuestSync("device-d", "2", 1, 0, 0));
    // One coin from key "1" and one from the second sending of key "2"; the held request added
    // none.
    EXPECT_EQ(served.reply["bank"]["currencies"]["1"]["qty"], 2);
}

TEST_F(OnlineServicePeerTest, RequestsThatAreNotObjectsOfTheExpectedShapeAreAnsweredSafely)
{
    // Outside input of every wrong type: the peer answers, never crashes.
    Json::Value odd;
    odd["device"] = "a text";
    odd["user"] = Json::Value(Json::arrayValue);
    odd["syncKey"] = 7;
    odd["bank"]["currencies"] = 3;
    odd["inventory"]["items"]["blade"] = "x";
    odd["achievementProgress"] = Json::Value(Json::arrayValue);
    const Posted posted = Post(odd);
    ASSERT_TRUE(posted.reply.isObject()) << posted.body;
    // The request decodes as JSON, so members of the wrong type do not turn it into an error.
    EXPECT_EQ(posted.reply["error"], 0);

    httplib::Client client("127.0.0.1", peer->GetPort());
    // Sent without Post, which would encode it properly. The sync field is a plain "{}" that has
    // not been through the codec, so the peer must refuse the form with 400.
    const auto result = client.Post(OnlineServicePeer::kSyncPath, "api=0.5&sync=%7B%7D",
                                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    // Only the raw form counts as undecodable; the odd request before it decoded.
    EXPECT_EQ(peer->GetUndecodableCount(), 1);
}
