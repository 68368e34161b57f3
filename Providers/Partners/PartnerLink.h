// The link of one partner role (an ad network, a reward network, the
// location offers, the prize network, the share service) to its server.
//
// The server's address is the setting ROLE_url: https, or http to this
// machine; empty or anything else turns the role off with one log line, and
// an off link sends nothing. Requests carry JSON both ways: a reply is
// taken only when its status is 2xx and its body is a JSON object of at most
// kMaxBody bytes (or empty with 204), within kTimeoutSeconds. A server in
// trouble (no answer, a 5xx, 408 or 429, a 2xx that is no such object)
// starts a back-off of kFirstBackOffMs, doubled by each further failure up
// to kMaxBackOffMs, during which nothing is sent; an accepted reply ends it.
// Any other 4xx is the server's answer to that request (too large, not
// allowed): the caller gets it and may send again at once. With a signing key every request carries the partner
// signature (Crypto/PartnerSignature.h).
//
// Main thread only: handlers run from Update, once each, in no set order.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Pelvane
{

class HttpClient;
class HttpRequest;
class HttpResponse;

struct PartnerReply
{
    // The HTTP status; 0 when no answer came.
    int status = 0;
    // A 2xx answer with a JSON object (or nothing, with 204).
    bool ok = false;
    // The object; null with 204 or when not ok.
    Json::Value body;
    // Why the reply was not taken, for a log line.
    std::string error;
};

class PartnerLink
{
public:
    using Handler = std::function<void(const PartnerReply&)>;
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    static constexpr int kTimeoutSeconds = 10;
    static constexpr size_t kMaxBody = 64 * 1024;
    static constexpr int64_t kFirstBackOffMs = 5000;
    static constexpr int64_t kMaxBackOffMs = 300000;
    static constexpr int kMaxJsonDepth = 16;

    // role names the setting (ROLE_url) and the log lines. client: the HTTP
    // client to send through, owned; null makes the platform's.
    explicit PartnerLink(const char* role, HttpClient* client = nullptr);
    ~PartnerLink();
    PartnerLink(const PartnerLink&) = delete;
    PartnerLink& operator=(const PartnerLink&) = delete;

    bool IsOn() const { return !baseUrl.empty(); }
    const std::string& GetRole() const { return role; }
    // The address of the role, without a trailing slash; empty when off.
    const std::string& GetBaseUrl() const { return baseUrl; }

    // Signs every later request with the key-store item's value. Without the
    // item requests are refused at once (logged once), never sent unsigned.
    void SignWithKeyStoreItem(const char* item);

    // target: the path and query below the address, query values already
    // URL-encoded. False, sending nothing and never calling handler, when the
    // link is off or backing off.
    bool Get(const std::string& target, Handler handler);
    bool Post(const std::string& target, const Json::Value& body, Handler handler);

    bool IsBackingOff() const;
    // The wait after the last failure; 0 after an accepted reply.
    int64_t GetBackOffMs() const { return backOffMs; }
    // Requests sent and not answered yet.
    size_t GetPendingCount() const { return calls.size(); }

    void Update();
    void SetClock(Clock newClock) { clock = std::move(newClock); }

private:
    // One request in flight: the HTTP client's completion lands here.
    struct Call
    {
        PartnerLink* link = nullptr;
        uint64_t ticket = 0;
        Handler handler;
        void OnComplete(HttpRequest* request, HttpResponse* response);
    };

    bool Send(int method, const std::string& target, const std::string& body, Handler handler);
    void Complete(uint64_t ticket, HttpResponse* response);
    PartnerReply Judge(HttpResponse* response) const;
    void Failed(const std::string& why);
    int64_t Now() const;

    std::string role;
    std::string baseUrl;
    // The address's own path ("/role" of "http://host:port/role"), the start
    // of every signed target.
    std::string basePath;
    // Before http: the client goes first, cancelling what it still holds.
    std::map<uint64_t, std::unique_ptr<Call>> calls;
    std::unique_ptr<HttpClient> http;
    std::string signingItem;
    bool signingWarned = false;
    Clock clock;
    int64_t backOffMs = 0;
    int64_t backOffUntil = 0;
    uint64_t nextTicket = 1;
};

} // namespace Pelvane
