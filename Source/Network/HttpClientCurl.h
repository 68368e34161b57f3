// The HTTP client over libcurl's multi interface.
//
// Update drives every transfer a step without waiting and then completes the
// finished requests in the order they were sent. Main thread only.
#pragma once

#include "Network/HttpClient.h"
#include "Network/HttpRequestCurl.h"

#include <curl/curl.h>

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

private:
    // Moves transfer results from the multi handle onto their requests.
    void CollectResults();

    CURLM* multi;
    std::vector<HttpRequestCurl*> pending;
    // Cleared by the destructor, so that an Update in progress knows when a
    // completion has deleted the client.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace Pelvane
