// The HTTP client over libcurl, its transfers run by the shared network
// thread (HttpTransferThread).
//
// Send configures a transfer and hands it over; Update never waits and only
// completes the requests whose transfers have ended, in the order they were
// sent. Send, Update and the completions are main-thread only.
#pragma once

#include "Network/HttpClient.h"
#include "Network/HttpRequestCurl.h"
#include "Network/HttpTransferThread.h"

#include <memory>
#include <vector>

namespace Pelvane
{

class HttpClientCurl : public HttpClient
{
public:
    HttpClientCurl();
    ~HttpClientCurl() override;

    void Update() override;
    void Send(const HttpRequest& request) override;
    bool HasPending() const override { return !pending.empty(); }

    // The requests that have finished and wait for the next Update.
    uint32_t GetFinishedCount() const { return finished->load(std::memory_order_acquire); }

private:
    // Taken at the first Send: a client made at start-up that has sent
    // nothing yet has not loaded the transfer library.
    std::shared_ptr<HttpTransferThread> network;
    std::shared_ptr<HttpFinishedCount> finished = std::make_shared<HttpFinishedCount>(0);
    std::vector<HttpRequestCurl*> pending;
    // Cleared by the destructor, so that an Update in progress knows when a
    // completion has deleted the client.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace Pelvane
