// The online service's sync endpoint on 127.0.0.1 and a free port, for tests.
// It serves POST "/0.5/sync/sync.php" and "/sync/sync.php": the form body
// "api=0.5&encrypted=..." is decoded with the sync codec under the key pair
// it was given, and answered with the encrypted reply JSON, or misbehaves as
// its mode says. Every decoded request is kept in order (GetRequests) and
// appended, one compact JSON line each, to "requests.log" in its folder.
//
// Accounts. A member is known by its "username"; a guest by the device it
// syncs from ("device"/"deviceId"), or by its "tollamerId" when the request
// names a guest's id. Every account gets a "tollamerId" ("peer-<n>").
//  - Registration: "user" holds the texts "newPassword", "email" and a
//    non-empty "username". A free name becomes a member with that password:
//    the guest named by "user"/"tollamerId", else the device's guest, is
//    turned into it (same id, wallet and achievements; the device then gets
//    a fresh guest on its next sync), else a new account is made. A taken
//    name answers kCodeNameTaken. A registration applies no differences.
//  - Members: "user"/"isMember" true. An unknown name answers 219
//    (kCodeUnknownUser), a "password" other than the member's 217
//    (kCodeBadPassword); nothing is applied then.
//  - Anything else is a guest's sync.
//
// Differences. A request that carries "syncKey" (a text or an integer)
// applies "bank"/"currencies"/<id>/"differenceSinceLastSync",
// "inventory"/"items"/<id>/"differenceSinceLastSync" and
// "achievementProgress"/"items"/<id>/"differenceSinceLastSync" to the
// account once per (account, device, key): a key seen before is answered
// with the current state and changes nothing. Clients count keys per account
// and device, so a guest turned member keeps the keys it applied as a guest
// apart from those it applies as a member. Sums saturate at the 32-bit
// range; achievement progress stays within 0 and the achievement's
// "maxProgress" of the product data "achievements"/"items"/<id> (no upper
// bound when it has none). Non-integer differences are ignored. A request
// without "syncKey" applies nothing; a member's request with one (sign-in or
// sync alike: they look the same) applies what it carries, so a client sends
// under a key only what it keeps parked under that key.
//
// Reply: {"error": 0, "user": {"tollamerId", "username" (members),
// "isMember", "email" (members), "lastSyncedServerTime": T}, "bank":
// {"lastSyncedServerTime": T, "currencies": {id: {"qty", "currencyId"}}},
// "inventory": {"lastSyncedServerTime": T, "items": {id: {"count"}}},
// "achievementProgress": {"lastSyncedServerTime": T, "items": {id:
// {"progress", "maxProgress", "achievementId"}}}} and every product section
// (SetProductData) whose "lastSyncedServerTime" is greater than the one the
// request sent under the same name. T is the account's time on the server
// clock, which grows with every change the peer makes (an applied sync that
// changed something, a registration, a new account, new product data).
//
// Media. GET "/media/NAME" serves the payload the test set under NAME
// (SetPayload), sound or hostile; the GETs are counted by name.
//
// State (accounts, wallets, achievements, applied keys, product data, the
// clock) is kept in "peer-state.json" in the folder after every change: a
// new peer on the same folder carries on where the last one stopped.
#pragma once

#include "Services/Online/Sync/TollamerSyncCodec.h"

#include <httplib.h>
#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace PelvaneTest
{

class OnlineServicePeer
{
public:
    enum class Mode
    {
        Serve,             // the reply
        Slow,              // holds the connection, applying nothing, until the test releases it
                           // (ReleaseHeld, Stop, SetMode) or kSlowMilliseconds pass; then closes it
                           // without a reply body
        Truncated,         // announces the reply's length, sends half of it, closes
        Oversized,         // a well-formed reply of more than 4 MiB
        TooDeep,           // a well-formed reply nested 100 levels deep
        NotBase64,         // a body without one base64 character
        WrongKey,          // the reply encrypted under another key pair
        NonJson,           // a text that is not JSON, encrypted under the right pair
        Http500,           // status 500
        AppliesThenGarbage // applies the request like Serve, then answers half the reply and junk
    };
    static constexpr int kSlowMilliseconds = 120000;

    static constexpr int kCodeBadPassword = 217;
    static constexpr int kCodeUnknownUser = 219;
    static constexpr int kCodeNameTaken = 211;

    static constexpr const char* kSyncPath = "/0.5/sync/sync.php";
    static constexpr const char* kShortSyncPath = "/sync/sync.php";
    static constexpr const char* kStateFile = "peer-state.json";
    static constexpr const char* kLogFile = "requests.log";

    // The counts of an account: currencies, items, achievement progress.
    struct Wallet
    {
        std::map<std::string, int64_t> currencies;
        std::map<std::string, int64_t> items;
        std::map<std::string, int64_t> achievements;
    };

    // folder: where the state and the log live (made when missing); key, iv:
    // the sync key pair's texts. Reads the state a former peer left there.
    OnlineServicePeer(const std::string& folder, const std::string& key, const std::string& iv);
    ~OnlineServicePeer();
    OnlineServicePeer(const OnlineServicePeer&) = delete;
    OnlineServicePeer& operator=(const OnlineServicePeer&) = delete;

    // Stops serving (held connections are released first); the destructor
    // does it.
    void Stop();
    // Down: the port is closed (connections are refused); up again: the
    // same port serves once more. False when the port cannot be taken back.
    bool SetDown(bool down);

    int GetPort() const { return port; }
    // "127.0.0.1:<port>", the form of the "online_host_<server>" setting.
    std::string HostText() const;
    // "http://127.0.0.1:<port>/0.5/sync/sync.php".
    std::string SyncUrl() const;

    // How the next requests are answered: count of them (then Serve again),
    // or every one until the next call when count is 0.
    void SetMode(Mode mode, int count = 0);
    // Ends the connections held by Slow (without an answer).
    void ReleaseHeld();
    // The next count requests are answered {"error": code} (as its decimal
    // text when asText), applying nothing; code 0 answers as Serve with that
    // "error".
    void SetError(int code, bool asText = false, int count = 1);
    // The next count replies of Serve get these top-level members in place
    // of their own (a null member removes it), e.g. a "user" of the wrong
    // type.
    void OverrideReplyMembers(const Json::Value& members, int count = 1);

    // The product sections ("catalogue", "currencies", "achievements", ...),
    // each an object; a section without an integer "lastSyncedServerTime" is
    // stamped with the server clock. Replaces the former product data.
    void SetProductData(const Json::Value& sections);
    // A member made directly (its wallet as given); returns its id, or an
    // empty text when the name is taken or empty.
    std::string GiveMember(const std::string& name, const std::string& password, const Wallet& wallet = {});
    // An account's counts by member name, or of the guest of a device.
    bool GetMemberWallet(const std::string& name, Wallet& out) const;
    bool GetGuestWallet(const std::string& deviceId, Wallet& out) const;
    bool HasMember(const std::string& name) const;
    // How often the key's differences were applied to the member (0 or 1 for
    // a sound peer), over every device, or of the one device given.
    int TimesApplied(const std::string& memberName, const std::string& syncKey,
                     const std::string& deviceId = std::string()) const;
    // The same for the guest of a device.
    int TimesAppliedToGuest(const std::string& deviceId, const std::string& syncKey) const;
    int64_t GetServerTime() const;

    // Payloads served at "GET /media/NAME" (NAME: letters, digits, '.', '-',
    // '_'), each answered as its kind says. Unknown names answer 404.
    enum class Payload
    {
        Serve,     // the bytes, status 200
        NotFound,  // status 404
        Http500,   // status 500
        Slow,      // held like Mode::Slow, then closed without a body
        Truncated, // the length of the bytes announced, half of them sent, then closed
    };
    void SetPayload(const std::string& name, const std::string& bytes, Payload kind = Payload::Serve);
    // A PNG's signature and the start of an IHDR chunk, then size bytes of
    // garbage: a payload that looks like a picture and is none.
    static std::string PngHeaderOverGarbage(size_t size);
    // "http://127.0.0.1:<port>/media/<name>".
    std::string MediaUrl(const std::string& name) const;
    // GETs of /media/NAME received (whatever the answer).
    int GetMediaCount(const std::string& name) const;
    int GetMediaCount() const;

    // Every decoded request, in order; bodies that did not decode are
    // answered 400 and only counted.
    std::vector<Json::Value> GetRequests() const;
    size_t GetRequestCount() const;
    int GetUndecodableCount() const;
    // Waits (up to the deadline) until at least count requests arrived.
    bool WaitForRequests(size_t count, std::chrono::milliseconds deadline);
    // Waits (up to the deadline) until condition holds; it is tried again
    // after every request and every change. condition may call the peer.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

private:
    struct Account
    {
        std::string id;
        std::string name; // members only
        std::string password;
        std::string email;
        std::string device; // guests: the device they belong to
        bool member = false;
        int64_t time = 0;
        Wallet wallet;
        // "<device>\n<member name or Guest>\n<key>" -> times applied
        std::map<std::string, int> applied;
    };
    struct Answer
    {
        int status = 200;
        std::string body;
        bool truncate = false;
        bool hold = false;
    };

    struct MediaPayload
    {
        std::string bytes;
        Payload kind = Payload::Serve;
    };

    bool Listen(int wantedPort);
    void HandleMedia(const httplib::Request& request, httplib::Response& response);
    void Handle(const httplib::Request& request, httplib::Response& response);
    Answer Process(const std::string& formBody);
    // Identifies the account, applies what the request carries when commit
    // is true, and fills the reply.
    void ProcessDecoded(const Json::Value& request, bool commit, Json::Value& reply);
    Account* FindMember(const std::string& name);
    const Account* FindMember(const std::string& name) const;
    Account* FindAccountById(const std::string& id);
    Account* GuestFor(const Json::Value& request, bool create);
    Account& NewAccount();
    bool ApplyDifferences(Account& account, const Json::Value& request, const std::string& device);
    void FillReply(const Account& account, const Json::Value& request, Json::Value& reply) const;
    std::string Encrypt(const Json::Value& reply) const;
    int64_t MaxProgress(const std::string& achievementId) const;
    void Changed();
    void SaveState() const;
    void LoadState();
    static int CountApplied(const Account& account, const std::string& key, const std::string& device);

    std::string folder;
    Pelvane::TollamerSyncCodec codec;
    Pelvane::TollamerSyncCodec otherCodec;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::condition_variable released;
    uint64_t changes = 0;
    uint64_t releases = 0;
    bool stopping = false;

    Mode mode = Mode::Serve;
    int modeCount = 0;
    int errorCode = 0;
    bool errorAsText = false;
    int errorCount = 0;
    Json::Value overrideMembers;
    int overrideCount = 0;

    int64_t clock = 0;
    int64_t nextId = 1;
    std::vector<std::unique_ptr<Account>> accounts;
    Json::Value product;
    std::vector<Json::Value> requests;
    int undecodable = 0;
    std::map<std::string, MediaPayload> payloads;
    std::map<std::string, int> mediaGets;
};

} // namespace PelvaneTest
