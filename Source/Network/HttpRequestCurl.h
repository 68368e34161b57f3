// The transfer of one HTTP request through libcurl, run by the network
// thread (HttpTransferThread).
//
// Submit configures the transfer on the main thread and hands it to the
// network thread; the owning HttpClientCurl asks IsFinished from its Update
// and, once it is, Finish moves the outcome into the response. Destroying a
// request whose transfer still runs cancels it without waiting.
#pragma once

#include "Network/HttpClient.h"
#include "Network/HttpRequest.h"
#include "Network/HttpTransferThread.h"

#include <curl/curl.h>

#include <cstdint>
#include <memory>

namespace Pelvane
{

class HttpRequestCurl : public HttpRequest
{
public:
    // network may be null (no network thread): the request then fails at
    // Submit with status 0. A request time-out of 0 sends with
    // defaultTimeout seconds. finishedCount goes up by one when the request
    // finishes.
    HttpRequestCurl(const HttpRequest& source, std::shared_ptr<HttpTransferThread> network, uint64_t maxResponseSize,
                    int defaultTimeout, std::shared_ptr<HttpFinishedCount> finishedCount);
    ~HttpRequestCurl() override;

    // Starts the transfer. When it cannot be started the request is
    // finished at once with status 0.
    void Submit() override;
    void CreateResponse() override;

    // True once the transfer has ended (it then waits for Finish).
    bool IsFinished() const;
    // Fills the response from the transfer's outcome; main thread, once
    // IsFinished.
    void Finish();

    // After the completion: hands what is left of a large response body to
    // the network thread to free.
    void DiscardBody();

    // Where its redirects may lead (HttpClient::SetRedirectRule); set before
    // Submit. Without one, no redirect is followed.
    void SetRedirectRule(HttpClient::RedirectRule rule) { redirectRule = std::move(rule); }

    // The time-out the transfer is given, in seconds: never 0.
    int GetEffectiveTimeout() const { return timeout > 0 ? timeout : defaultTimeout; }

    // The status a failed transfer reports: 0 when no connection could be
    // made, else the negated transfer error code. A reply that is not HTTP
    // reports CURLE_WEIRD_SERVER_REPLY.
    static int StatusForError(CURLcode result, bool connected);

private:
    bool Configure(HttpTransfer& made);
    // Builds the header list; false when it cannot be made.
    bool BuildHeaders(HttpTransfer& made);
    void FinishWithoutConnection();

    std::shared_ptr<HttpTransferThread> network;
    std::shared_ptr<HttpFinishedCount> finishedCount;
    std::shared_ptr<HttpTransfer> transfer;
    HttpClient::RedirectRule redirectRule;
    uint64_t maxResponseSize;
    int defaultTimeout;
    bool failedAtOnce;
};

} // namespace Pelvane
