// The transfer of one HTTP request through a libcurl multi handle.
//
// The owning HttpClientCurl drives the multi handle from its Update and
// calls Finish when the transfer is done; nothing here blocks or runs on
// another thread. A request must be destroyed before the multi handle it
// was attached to.
#pragma once

#include "Network/HttpRequest.h"

#include <curl/curl.h>

#include <cstdint>

namespace Pelvane
{

class HttpRequestCurl : public HttpRequest
{
public:
    HttpRequestCurl(const HttpRequest& source, CURLM* multi, uint64_t maxResponseSize);
    ~HttpRequestCurl() override;

    // Starts the transfer. When it cannot be started the request is
    // finished at once with status 0.
    void Submit() override;
    void CreateResponse() override;

    // Called with the transfer's result once the multi handle reports it.
    void Finish(CURLcode result);
    bool IsFinished() const { return finished; }

    // The status a failed transfer reports: 0 when no connection could be
    // made, else the negated transfer error code.
    static int StatusForError(CURLcode result);

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    bool Configure();
    // Builds the header list; false when a line cannot be sent safely.
    bool BuildHeaders();
    void Detach();
    void FinishWithoutConnection();

    CURLM* multi;
    CURL* easy;
    curl_slist* headerList;
    std::vector<uint8_t> upload;
    uint64_t maxResponseSize;
    bool oversized;
    bool finished;
};

} // namespace Pelvane
