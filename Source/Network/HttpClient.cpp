#include "Network/HttpClient.h"

#include "Network/HttpClientCurl.h"

namespace Pelvane
{

HttpClient* HttpClient::Create()
{
    return new HttpClientCurl();
}

HttpClient::HttpClient() : maxResponseSize(kDefaultMaxResponseSize)
{
}

HttpClient::~HttpClient() = default;

void HttpClient::Update()
{
}

void HttpClient::Send(const HttpRequest&)
{
}

void HttpClient::AddCookie(const char* cookie)
{
    if (cookie != nullptr)
    {
        cookies.emplace_back(cookie);
    }
}

} // namespace Pelvane
