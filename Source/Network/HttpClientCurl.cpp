#include "Network/HttpClientCurl.h"

#include "Core/Log.h"

#include <algorithm>

namespace Pelvane
{

namespace
{

void InitialiseTransferLibrary()
{
    // Once per process, before the first handle; later calls are no-ops.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
    {
        PELVANE_LOG_ERROR("HTTP: the transfer library could not be initialised");
    }
}

} // namespace

HttpClientCurl::HttpClientCurl() : multi(nullptr)
{
    InitialiseTransferLibrary();
    multi = curl_multi_init();
    if (multi == nullptr)
    {
        PELVANE_LOG_ERROR("HTTP: no transfer handle; requests will fail with status 0");
    }
}

HttpClientCurl::~HttpClientCurl()
{
    *alive = false;
    // Each request takes its transfer out of the multi handle before it is
    // freed, and all of them go before the multi handle itself.
    for (HttpRequestCurl* request : pending)
    {
        delete request;
    }
    pending.clear();
    if (multi != nullptr)
    {
        curl_multi_cleanup(multi);
    }
}

void HttpClientCurl::Send(const HttpRequest& request)
{
    HttpRequestCurl* copy = new HttpRequestCurl(request, multi, maxResponseSize);
    pending.push_back(copy);
    for (const std::string& cookie : cookies)
    {
        copy->AddCookie(cookie.c_str());
    }
    if (multi == nullptr)
    {
        copy->CreateResponse();
        copy->Finish(CURLE_FAILED_INIT);
        return;
    }
    copy->Submit();
}

void HttpClientCurl::CollectResults()
{
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK)
    {
        PELVANE_LOG_ERROR("HTTP: transfer step failed: %s", curl_multi_strerror(code));
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
    {
        if (message->msg != CURLMSG_DONE)
        {
            continue;
        }
        HttpRequestCurl* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        if (request != nullptr)
        {
            // Finish detaches the handle, which invalidates message.
            request->Finish(message->data.result);
        }
    }
}

void HttpClientCurl::Update()
{
    if (pending.empty())
    {
        return;
    }
    if (multi != nullptr)
    {
        CollectResults();
    }

    // The finished requests leave pending before any completion runs, so a
    // completion that updates this client again cannot complete one twice.
    // A completion may send new requests; they join pending and wait for a
    // later Update.
    std::vector<HttpRequestCurl*> done;
    auto kept = pending.begin();
    for (HttpRequestCurl* request : pending)
    {
        if (request->IsFinished())
        {
            done.push_back(request);
        }
        else
        {
            *kept++ = request;
        }
    }
    pending.erase(kept, pending.end());
    // A completion may delete this client: the requests still to complete
    // then go without their completions, as every request of a deleted
    // client does.
    const std::shared_ptr<bool> clientAlive = alive;
    for (HttpRequestCurl* request : done)
    {
        if (*clientAlive)
        {
            request->HandleCompletion();
        }
        delete request;
    }
}

} // namespace Pelvane
