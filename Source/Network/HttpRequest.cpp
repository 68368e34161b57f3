/*
 * Stores what a request is made of and passes the request with its response to the completion
 * delegate. Submit and CreateResponse are empty hooks here, so the response stays null until a
 * derived class makes one; the destructor deletes it.
 */
#include "Network/HttpRequest.h"

#include "Network/ByteQueue.h"

namespace Pelvane
{

HttpRequest::HttpRequest() : method(MethodGet), response(nullptr), timeout(kDefaultTimeout)
{
}

HttpRequest::HttpRequest(const char* newUrl, int newMethod)
    : url(newUrl != nullptr ? newUrl : ""), method(newMethod), response(nullptr), timeout(kDefaultTimeout)
{
}

// The response starts null because each request deletes its own: a copied pointer would be deleted
// twice.
HttpRequest::HttpRequest(const HttpRequest& other)
    : url(other.url),
      method(other.method),
      headers(other.headers),
      body(other.body),
      response(nullptr),
      completion(other.completion),
      timeout(other.timeout)
{
}

HttpRequest::~HttpRequest()
{
    delete response;
}

void HttpRequest::Submit()
{
}

void HttpRequest::CreateResponse()
{
}

HttpResponse* HttpRequest::GetResponse()
{
    return response;
}

void HttpRequest::HandleCompletion()
{
    if (!completion.IsEmpty())
    {
        // The delegate receives a null response if none was made.
        completion.Call(this, GetResponse());
    }
}

void HttpRequest::AddHeader(const char* line)
{
    if (line != nullptr)
    {
        headers.emplace_back(line);
    }
}

void HttpRequest::AddCookie(const char* cookie)
{
    if (cookie != nullptr)
    {
        cookies.emplace_back(cookie);
    }
}

void HttpRequest::AppendBody(const void* data, uint32_t count)
{
    AppendBytes(body, data, count);
}

uint32_t HttpRequest::ReadBody(void* out, uint32_t count, bool consume)
{
    return ReadBytes(body, out, count, consume);
}

} // namespace Pelvane
