// One HTTP request: URL, method, header lines, body, cookies, time-out and
// the delegate that receives the finished request and its response.
//
// Owners build a request on their stack and hand it to HttpClient::Send,
// which sends a copy. The completion runs from the client's Update on the
// main thread; the request and response are deleted as soon as it returns,
// so the delegate must not keep pointers to either.
#pragma once

#include "Core/Delegate.h"
#include "Network/HttpResponse.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{

class HttpRequest;

using HttpCompletion = Delegate2<void, HttpRequest*, HttpResponse*>;

class HttpRequest
{
public:
    enum Method
    {
        MethodGet = 0,
        MethodPost = 1,
        MethodPut = 2,
        MethodDelete = 3,
    };

    static constexpr int kDefaultTimeout = 60;

    HttpRequest();
    HttpRequest(const char* url, int method);
    // Copies url, method, completion, time-out, header lines and body; the
    // cookies and the response are not copied.
    HttpRequest(const HttpRequest& other);
    HttpRequest& operator=(const HttpRequest&) = delete;
    virtual ~HttpRequest();

    // Hands the request to the transfer layer; the base does nothing.
    virtual void Submit();
    // Makes the response that the transfer fills in; the base does nothing.
    virtual void CreateResponse();
    virtual HttpResponse* GetResponse();
    // Calls the completion delegate, when one is set, with this request and
    // its response.
    virtual void HandleCompletion();

    const std::string& GetUrl() const { return url; }
    void SetUrl(const char* newUrl) { url = newUrl != nullptr ? newUrl : ""; }
    int GetMethod() const { return method; }
    void SetMethod(int newMethod) { method = newMethod; }

    // A header line is a name, a colon and the value ("Accept: text/plain").
    void AddHeader(const char* line);
    const std::vector<std::string>& GetHeaders() const { return headers; }
    // A cookie string is a name, an equals sign and the value.
    void AddCookie(const char* cookie);
    const std::vector<std::string>& GetCookies() const { return cookies; }

    void AppendBody(const void* data, uint32_t count);
    // Copies up to count bytes from the front of the body; with consume they
    // are removed. Returns the number copied.
    uint32_t ReadBody(void* out, uint32_t count, bool consume);
    uint32_t GetBodySize() const { return static_cast<uint32_t>(body.size()); }

    void SetCompletion(const HttpCompletion& delegate) { completion = delegate; }

    // Seconds; negative values become 0. A request with 0 is sent with its
    // client's default time-out: a transfer is never left without one.
    void SetTimeout(int seconds) { timeout = seconds < 0 ? 0 : seconds; }
    int GetTimeout() const { return timeout; }

protected:
    std::string url;
    int method;
    std::vector<std::string> headers;
    std::vector<uint8_t> body;
    HttpResponse* response;
    HttpCompletion completion;
    std::vector<std::string> cookies;
    int timeout;
};

} // namespace Pelvane
