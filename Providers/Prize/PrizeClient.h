// Our prize network client: the game's side of the prize peer (role "prize"
// of PartnerLink), every request signed with the key-store item
// "prize_secret", the network's product secret (never logged).
//
// The peer's routes, below the role's address (query values URL-encoded;
// KEY is the product key, DEVICE this device's id, PLAYER the player's id
// on the network, empty until the peer names one):
//   GET  /player?key=KEY&device=DEVICE
//        -> {"player": id, "signedIn": bool, "signedUp": bool}
//   GET  /threshold?key=KEY&device=DEVICE&player=PLAYER&contest=CONTEST
//        -> {"threshold": int}            the player's threshold score
//   POST /score {"key", "device", "player", "contest", "score", "threshold",
//               "multiple": false}
//        -> {"goods": [{"id": text, "name": text}, ...]}   prizes awarded
//   GET  /coverage?key=KEY&device=DEVICE&player=PLAYER
//        -> {"covered": bool}             rewards offered in the region
// and two pages the system browser opens (not signed; nothing secret in
// them): /dashboard?device=DEVICE&player=PLAYER&orientation=N and
// /signup?device=DEVICE&orientation=N.
//
// Answers are bounded before they are trusted: ids of at most 64 letters,
// digits, '-' or '_'; thresholds from 0 to 1 000 000 000; at most 16 goods,
// names of at most 64 bytes. An answer outside them is a failure.
//
// After a page was opened the client asks /player every 5 s, at most 60
// times, until the peer reports the player signed in. The device id is the
// key-store item "prize_device", made once from the system's random source.
// With the prize address unset nothing is sent and nothing is told; a
// request the link will not send now (backing off) fails at the next Update.
// Main thread only; the notices come from Update.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane
{
class PartnerLink;
struct PartnerReply;
} // namespace Pelvane

class PrizeClient
{
public:
    static constexpr const char* kRole = "prize";
    static constexpr const char* kSecretItem = "prize_secret";
    static constexpr const char* kDeviceItem = "prize_device";
    static constexpr int64_t kWatchPeriodMs = 5000;
    static constexpr int kWatchPolls = 60;
    static constexpr int64_t kMaxThreshold = 1000000000;
    static constexpr size_t kMaxGoods = 16;
    static constexpr size_t kMaxText = 64;
    static constexpr size_t kMaxStoredThresholds = 64;
    // The least time between two coverage questions.
    static constexpr int64_t kCoverageIntervalMs = 60000;

    struct Good
    {
        std::string id;
        std::string name;
    };

    // What the client tells its owner.
    struct Notices
    {
        std::function<void()> loggedIn;
        std::function<void()> loginFailed;
        std::function<void()> signedUp;
        std::function<void(const std::string& contest)> scoreReceived;
        std::function<void(const std::string& error)> scoreFailed;
        std::function<void()> scoreSubmitted;
        std::function<void(const std::string& error)> submitFailed;
        std::function<void(const std::vector<Good>& goods)> goodsGenerated;
        std::function<void(bool covered)> coverage;
    };
    using Clock = std::function<int64_t()>;
    // Opens a page with the system browser.
    using PageOpener = std::function<void(const std::string& url)>;

    // link null: the role "prize" on its own HTTP client.
    PrizeClient(const std::string& productKey, Pelvane::PartnerLink* link = nullptr);
    ~PrizeClient();
    PrizeClient(const PrizeClient&) = delete;
    PrizeClient& operator=(const PrizeClient&) = delete;

    void SetNotices(Notices given) { notices = std::move(given); }
    void SetClock(Clock given);
    void SetPageOpener(PageOpener opener) { pageOpener = std::move(opener); }

    // Whether the peer can be reached (the role is on).
    bool IsConnected() const;
    bool IsLoggedIn() const { return loggedIn; }
    const std::string& GetPlayerId() const { return playerId; }
    const std::string& GetDeviceId() const { return deviceId; }

    // Asks the peer who the player is.
    void Login();
    void OpenDashboard(int orientation);
    void OpenSignup(int orientation);
    void RequestScore(const std::string& contest);
    void SubmitScore(const std::string& contest, int score, int threshold);
    // Asks the peer whether rewards are offered: one question at a time, at
    // most one a minute.
    void CheckCoverage();

    // The threshold stored for "PlayerThresholdScore_PLAYER_CONTEST"; 0 when
    // none is.
    int GetStoredThreshold(const std::string& key) const;
    static std::string ThresholdKey(const std::string& player, const std::string& contest);

    // Answers and the sign-in watch; every frame.
    void Update();
    Pelvane::PartnerLink& GetLink() { return *link; }

private:
    std::string Query() const;
    void OpenPage(const char* page, const std::string& query);
    void OnPlayer(const Pelvane::PartnerReply& reply);
    int64_t Now() const;
    // A failure told at the next Update, never inside the caller's call.
    void Later(std::function<void()> notice) { deferred.push_back(std::move(notice)); }

    std::unique_ptr<Pelvane::PartnerLink> link;
    std::string productKey;
    std::string deviceId;
    std::string playerId;
    bool loggedIn = false;
    bool playerPending = false;
    bool coveragePending = false;
    bool coverageAsked = false;
    int64_t coverageAskedAt = 0;
    bool watchingSignup = false;
    int watchPolls = 0;
    int64_t nextWatch = 0;
    std::map<std::string, int> thresholds;
    Notices notices;
    Clock clock;
    PageOpener pageOpener;
    std::vector<std::function<void()>> deferred;
};
