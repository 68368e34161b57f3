#include "Network/HttpClientCurl.h"

namespace Pelvane
{

HttpClientCurl::HttpClientCurl() = default;

HttpClientCurl::~HttpClientCurl()
{
    *alive = false;
    // Each request still in flight cancels its transfer; none waits for the
    // network thread.
    for (HttpRequestCurl* request : pending)
    {
        delete request;
    }
    pending.clear();
}

void HttpClientCurl::Send(const HttpRequest& request)
{
    if (network == nullptr)
    {
        network = HttpTransferThread::GetShared();
    }
    HttpRequestCurl* copy = new HttpRequestCurl(request, network, maxResponseSize, defaultTimeout, finished);
    copy->SetRedirectRule(redirectRule);
    pending.push_back(copy);
    for (const std::string& cookie : cookies)
    {
        copy->AddCookie(cookie.c_str());
    }
    copy->Submit();
}

void HttpClientCurl::Update()
{
    if (pending.empty() || finished->load(std::memory_order_acquire) == 0)
    {
        return;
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
    finished->fetch_sub(static_cast<uint32_t>(done.size()), std::memory_order_relaxed);

    // A completion may delete this client: the requests still to complete
    // then go without their completions, as every request of a deleted
    // client does.
    const std::shared_ptr<bool> clientAlive = alive;
    for (HttpRequestCurl* request : done)
    {
        if (*clientAlive)
        {
            request->Finish();
            request->HandleCompletion();
        }
        request->DiscardBody();
        delete request;
    }
}

} // namespace Pelvane
