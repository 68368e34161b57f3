/*
 * Holds what HTTP clients share: limits, cookies and the redirect rule. Create picks the curl
 * client; Update and Send do nothing here and are left to the derived class.
 */
#include "Network/HttpClient.h"

#include "Network/LoopbackHost.h"

#include "Network/HttpClientCurl.h"

#include "Core/Log.h"
#include "IO/Documents/Settings.h"

namespace Pelvane
{

HttpClient* HttpClient::Create()
{
    return new HttpClientCurl();
}

HttpClient::HttpClient() : redirectRule(&IsSecureOrLoopbackUrl), maxResponseSize(kDefaultMaxResponseSize)
{
    const int64_t configured =
        Settings::GetInstance().GetInt(kMaxResponseSizeSetting, static_cast<int64_t>(kDefaultMaxResponseSize));
    // The initialiser has already stored the default, so a value of zero or less is logged and the
    // default stays.
    if (configured > 0)
        maxResponseSize = static_cast<uint64_t>(configured);
    else
        PELVANE_LOG_ERROR("HTTP: the setting %s must be above zero", kMaxResponseSizeSetting);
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
