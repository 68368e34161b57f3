// Sends HTTP requests through the platform and completes finished ones from
// its per-frame Update, on the main thread, in the order they were sent.
//
// Each owner (a provider, a service, a view) makes its own client with
// Create and calls Update every frame. The transfers themselves run on a
// network thread, so an Update costs only the completions it hands out,
// however much data is arriving. Deleting a client cancels the transfers
// still in flight; their completions are never called.
#pragma once

#include "Network/HttpRequest.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpClient
{
public:
    // Whether a request may be redirected to url (absolute); called on the
    // network thread, so it reads nothing that changes.
    using RedirectRule = std::function<bool(const std::string& url)>;

    // Responses larger than this fail rather than grow without bound; the
    // setting kMaxResponseSizeSetting replaces it for every new client.
    static constexpr uint64_t kDefaultMaxResponseSize = 64ull * 1024 * 1024;
    static constexpr const char* kMaxResponseSizeSetting = "http_max_response_bytes";
    // The status of a request whose redirect the rule refused (the transfer
    // library's "too many redirects", negated).
    static constexpr int kRedirectRefused = -47;

    // A new client over the platform's transfer layer; the caller owns it.
    static HttpClient* Create();

    HttpClient();
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Completes the requests that have finished since the last Update.
    virtual void Update();
    // Sends a copy of request, with the client's cookies added to it.
    virtual void Send(const HttpRequest& request);
    virtual bool HasPending() const = 0;

    // A cookie string (name=value) added to every request sent afterwards.
    void AddCookie(const char* cookie);
    const std::vector<std::string>& GetCookies() const { return cookies; }

    // The largest response body accepted, in bytes, for requests sent
    // afterwards.
    void SetMaxResponseSize(uint64_t bytes) { maxResponseSize = bytes; }
    uint64_t GetMaxResponseSize() const { return maxResponseSize; }

    // The time-out, in seconds, of requests sent afterwards whose own
    // time-out is 0; values of 0 or less restore HttpRequest::kDefaultTimeout.
    void SetDefaultTimeout(int seconds) { defaultTimeout = seconds > 0 ? seconds : HttpRequest::kDefaultTimeout; }
    int GetDefaultTimeout() const { return defaultTimeout; }

    // Where the redirects of requests sent afterwards may lead: every new
    // address is checked before it is followed, and one off the rule ends
    // the request (status kRedirectRefused). By default https,
    // or http to a loopback host.
    void SetRedirectRule(RedirectRule rule) { redirectRule = std::move(rule); }

protected:
    RedirectRule redirectRule;
    std::vector<std::string> cookies;
    uint64_t maxResponseSize;
    int defaultTimeout = HttpRequest::kDefaultTimeout;
};

} // namespace Pelvane
