/*
 * Asks the prize peer about the player, thresholds, scores and coverage, and turns its answers
 * into notices for the owner. Each request goes to the PartnerLink with a handler, which checks
 * the JSON before it changes state or tells anything. The player id that OnPlayer stores goes into
 * the later requests and is empty until then, so Login belongs before them. Update has to keep
 * running: it tells the deferred failures, lets the link deliver answers, and then drives the
 * sign-in watch that OpenPage starts.
 */
#include "Providers/Prize/PrizeClient.h"

#include "Core/Log.h"
#include "Crypto/UrlEncoding.h"
#include "Providers/Partners/PartnerLink.h"
#include "Services/Framework/DialogPresenter.h"
#include "Services/Users/KeyStore.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>

namespace
{

std::string Encoded(const std::string& text)
{
    std::string out;
    Pelvane::UrlEncode(text.c_str(), out, 1, 0);
    return out;
}

// An empty text passes, which lets the peer answer with no player id yet. SubmitScore checks for
// an empty id itself, since a good must have one.
bool IsIdText(const std::string& text)
{
    if (text.size() > PrizeClient::kMaxText)
        return false;
    for (char c : text)
    {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// What NewDeviceId makes, and all it ever made: 32 lower-case hex digits.
// Anything else (a cut-short id among them) was damaged on disk.
bool IsMadeDeviceId(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Empty when the random source fails, so callers must be ready for that.
std::string NewDeviceId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
        return std::string();
    std::string id;
    char pair[3];
    for (unsigned char b : bytes)
    {
        // The padding to two digits matters: byte 10 gives "0a", and 16 bytes always give the 32
        // digits that IsMadeDeviceId demands at the next start.
        std::snprintf(pair, sizeof(pair), "%02x", b);
        id += pair;
    }
    return id;
}

// Gives the stored id when it is well formed, else makes one and tries to store it. An id that
// could not be stored is still returned, and the next run will then have another.
std::string DeviceId()
{
    Pelvane::KeyStore& store = Pelvane::KeyStore::GetInstance();
    Pelvane::AsciiString stored;
    if (store.Read(PrizeClient::kDeviceItem, stored))
    {
        if (IsMadeDeviceId(stored.CStr()))
            return stored.CStr();
        // Not replaced unseen: the stored text is kept aside first.
        std::string kept;
        if (store.KeepAside(PrizeClient::kDeviceItem, kept))
            PELVANE_LOG_ERROR("Prize: the stored device id is no id; it is kept as %s and a new one is made",
                              kept.c_str());
        else
            PELVANE_LOG_ERROR("Prize: the stored device id is no id and cannot be kept aside; this run has one of "
                              "its own");
        // With no name of a kept copy the stored item is left as it is, so the id made here is not
        // written and lasts for this run only.
        if (kept.empty())
            return NewDeviceId();
    }
    const std::string made = NewDeviceId();
    // An empty id is not written, because the test for it comes first.
    if (made.empty() || !store.Write(PrizeClient::kDeviceItem, made.c_str()))
        PELVANE_LOG_ERROR("Prize: no device id could be kept; this run has one of its own");
    return made;
}

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Takes ownership of the given link. The device id is read or made here, once, and stays the same
// for the life of the client.
PrizeClient::PrizeClient(const std::string& key, Pelvane::PartnerLink* given)
    : link(given != nullptr ? given : new Pelvane::PartnerLink(kRole)), productKey(key), deviceId(DeviceId()),
      clock(&SteadyMilliseconds),
      pageOpener([](const std::string& url) { Pelvane::DialogPresenter::Get().OpenLink(url.c_str()); })
{
    // Set before any request can be made, so that the first one is signed too.
    link->SignWithKeyStoreItem(kSecretItem);
}

PrizeClient::~PrizeClient() = default;

void PrizeClient::SetClock(Clock given)
{
    // A null clock brings back the steady one. The link has a clock of its own, which this does
    // not change.
    clock = given ? std::move(given) : Clock(&SteadyMilliseconds);
    // Times taken on the old clock mean nothing on the new one.
    coverageAsked = false;
    // Zero makes a running watch due as soon as the new clock reads zero or more.
    nextWatch = 0;
}

int64_t PrizeClient::Now() const
{
    return clock();
}

bool PrizeClient::IsConnected() const
{
    return link->IsOn();
}

std::string PrizeClient::Query() const
{
    return "key=" + Encoded(productKey) + "&device=" + Encoded(deviceId) + "&player=" + Encoded(playerId);
}

std::string PrizeClient::ThresholdKey(const std::string& player, const std::string& contest)
{
    // Player "p1" and contest "c7" give "PlayerThresholdScore_p1_c7". RequestScore stores under
    // this form, so lookups have to build the same text.
    return "PlayerThresholdScore_" + player + "_" + contest;
}

int PrizeClient::GetStoredThreshold(const std::string& key) const
{
    const auto found = thresholds.find(key);
    // A stored threshold of 0 looks the same as none.
    return found != thresholds.end() ? found->second : 0;
}

void PrizeClient::Login()
{
    if (playerPending)
        return;
    // Stays true until OnPlayer clears it, which keeps one question in flight at a time. This
    // relies on the link running handlers from its Update and not inside Get: otherwise the
    // assignment would come after the clearing and block later calls. When the link refuses, it
    // stays false and a later call may ask again.
    playerPending = link->Get("/player?key=" + Encoded(productKey) + "&device=" + Encoded(deviceId),
                              [this](const Pelvane::PartnerReply& reply) { OnPlayer(reply); });
}

// Takes the answer whole or not at all: a bad one leaves playerId and loggedIn as they were and
// does not end the watch. signedUp may be missing, but if present it must be a bool.
void PrizeClient::OnPlayer(const Pelvane::PartnerReply& reply)
{
    playerPending = false;
    const Json::Value& player = reply.body["player"];
    const Json::Value& signedIn = reply.body["signedIn"];
    const Json::Value& signedUp = reply.body["signedUp"];
    // The object test is needed beside ok, because a 204 is ok with a null body.
    if (!reply.ok || !reply.body.isObject() || !player.isString() || !IsIdText(player.asString()) ||
        !signedIn.isBool() || (!signedUp.isNull() && !signedUp.isBool()))
    {
        PELVANE_LOG_INFO("Prize: the player could not be asked for (%s)",
                         reply.error.empty() ? "a malformed answer" : reply.error.c_str());
        if (notices.loginFailed)
            notices.loginFailed();
        return;
    }
    playerId = player.asString();
    const bool wasLoggedIn = loggedIn;
    loggedIn = signedIn.asBool();
    // The notices below mark the change from signed out to signed in, so asking again about a
    // signed-in player tells nothing.
    if (!loggedIn || wasLoggedIn)
        return;
    watchPolls = 0;
    const bool afterSignup = watchingSignup;
    watchingSignup = false;
    // signedUp is told only if the sign-up page was asked for before this sign-in, and it comes
    // ahead of loggedIn.
    if (afterSignup && signedUp.isBool() && signedUp.asBool() && notices.signedUp)
        notices.signedUp();
    if (notices.loggedIn)
        notices.loggedIn();
}

// page starts with a slash, which the address needs and the log line skips with page + 1.
void PrizeClient::OpenPage(const char* page, const std::string& query)
{
    if (!IsConnected())
    {
        PELVANE_LOG_INFO("Prize: the %s page cannot open: the prize network is off", page + 1);
        return;
    }
    if (pageOpener)
        pageOpener(link->GetBaseUrl() + page + "?" + query);
    // The player signs in on the page: watch for it.
    watchPolls = kWatchPolls;
    // The first question comes one period after the page opens, and 60 of them at 5000 ms cover
    // about five minutes. Opening another page starts the count afresh.
    nextWatch = Now() + kWatchPeriodMs;
}

void PrizeClient::OpenDashboard(int orientation)
{
    OpenPage("/dashboard", "device=" + Encoded(deviceId) + "&player=" + Encoded(playerId) +
                               "&orientation=" + std::to_string(orientation));
}

void PrizeClient::OpenSignup(int orientation)
{
    // Remembered until the next sign-in, where OnPlayer uses it to decide whether to tell
    // signedUp.
    watchingSignup = true;
    OpenPage("/signup", "device=" + Encoded(deviceId) + "&orientation=" + std::to_string(orientation));
}

void PrizeClient::RequestScore(const std::string& contest)
{
    if (!IsConnected())
        return;
    // contest is captured by value, because the answer comes after this call has returned.
    const bool sent =
        link->Get("/threshold?" + Query() + "&contest=" + Encoded(contest), [this, contest](const Pelvane::PartnerReply& reply) {
            const Json::Value& value = reply.body["threshold"];
            // The upper bound of 1000000000 also lets an accepted value fit the int it is stored
            // in.
            if (!reply.ok || !reply.body.isObject() || !value.isIntegral() || value.asLargestInt() < 0 ||
                value.asLargestInt() > kMaxThreshold)
            {
                if (notices.scoreFailed)
                    notices.scoreFailed(reply.error.empty() ? "a malformed answer" : reply.error);
                return;
            }
            const std::string key = ThresholdKey(playerId, contest);
            // Keeps the map at 64 entries or fewer. A new key in a full map pushes out the first
            // in key order, not the oldest, while a key already present is overwritten and pushes
            // out nothing.
            if (thresholds.size() >= kMaxStoredThresholds && thresholds.count(key) == 0)
                thresholds.erase(thresholds.begin());
            thresholds[key] = static_cast<int>(value.asLargestInt());
            if (notices.scoreReceived)
                notices.scoreReceived(contest);
        });
    // After a refusal the handler above never runs, so without this the caller would hear nothing.
    if (!sent)
        Later([this] {
            if (notices.scoreFailed)
                notices.scoreFailed("backing off");
        });
}

void PrizeClient::SubmitScore(const std::string& contest, int score, int threshold)
{
    if (!IsConnected())
        return;
    Json::Value body(Json::objectValue);
    body["key"] = productKey;
    body["device"] = deviceId;
    body["player"] = playerId;
    body["contest"] = contest;
    body["score"] = score;
    body["threshold"] = threshold;
    body["multiple"] = false;
    const bool sent = link->Post("/score", body, [this](const Pelvane::PartnerReply& reply) {
        const Json::Value& list = reply.body["goods"];
        // A missing list counts as malformed: a peer that awards no prize has to send an empty
        // array.
        if (!reply.ok || !reply.body.isObject() || !list.isArray() || list.size() > kMaxGoods)
        {
            if (notices.submitFailed)
                notices.submitFailed(reply.error.empty() ? "a malformed answer" : reply.error);
            return;
        }
        std::vector<Good> goods;
        for (const Json::Value& entry : list)
        {
            // An entry that is no object has no fields to read.
            static const Json::Value none;
            const Json::Value& id = entry.isObject() ? entry["id"] : none;
            const Json::Value& name = entry.isObject() ? entry["name"] : none;
            // One bad entry fails the whole answer. Nothing has been told yet at this point, so
            // the owner hears submitFailed alone and gets no part of the list.
            if (!id.isString() || !IsIdText(id.asString()) || id.asString().empty() || !name.isString() ||
                name.asString().empty() || name.asString().size() > kMaxText)
            {
                if (notices.submitFailed)
                    notices.submitFailed("a malformed good");
                return;
            }
            goods.push_back({id.asString(), name.asString()});
        }
        // The score is confirmed before its prizes are told, and an empty list brings only the
        // confirmation.
        if (notices.scoreSubmitted)
            notices.scoreSubmitted();
        if (!goods.empty() && notices.goodsGenerated)
            notices.goodsGenerated(goods);
    });
    if (!sent)
        Later([this] {
            if (notices.submitFailed)
                notices.submitFailed("backing off");
        });
}

void PrizeClient::CheckCoverage()
{
    // coverageAsked tells "not asked yet" from a question asked at time 0. With one sent at 10000
    // ms, the next can go at 70000 ms at the earliest.
    if (coveragePending || !IsConnected() || (coverageAsked && Now() - coverageAskedAt < kCoverageIntervalMs))
        return;
    coveragePending = link->Get("/coverage?" + Query(), [this](const Pelvane::PartnerReply& reply) {
        coveragePending = false;
        const Json::Value& covered = reply.body["covered"];
        if (!reply.ok || !reply.body.isObject() || !covered.isBool())
        {
            PELVANE_LOG_INFO("Prize: no answer on rewards coverage (%s)",
                             reply.error.empty() ? "a malformed answer" : reply.error.c_str());
            return;
        }
        if (notices.coverage)
            notices.coverage(covered.asBool());
    });
    // Only a question that was sent starts the interval, so a refused one may be tried again at
    // once. A failed answer does not shorten the wait.
    if (coveragePending)
    {
        coverageAsked = true;
        coverageAskedAt = Now();
    }
}

void PrizeClient::Update()
{
    std::vector<std::function<void()>> due;
    // Swapped out first, because a notice may ask again and defer a new failure. That one lands in
    // the emptied list and waits for the next Update, and the loop's own list does not change
    // under it.
    due.swap(deferred);
    for (const auto& notice : due)
        notice();
    link->Update();
    // Checked after the link's Update, so a sign-in reported in this same call ends the watch
    // without another question.
    if (watchPolls > 0 && !loggedIn && Now() >= nextWatch)
    {
        // A poll is spent even when Login sends nothing, as with a question still pending or a
        // link backing off, so the watch ends in any case. The next time counts from now, so a
        // long pause is not made up with a burst of questions.
        --watchPolls;
        nextWatch = Now() + kWatchPeriodMs;
        Login();
    }
}
