#include "Network/HttpRequestCurl.h"

#include "Core/Log.h"

namespace Pelvane
{

namespace
{

constexpr long kMaxRedirects = 10;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && IsBlank(text[begin]))
    {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1]))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

// A line is split at its first colon, so values may hold colons of their own
// (times, URLs); blanks around name and value are not part of either.
bool SplitHeaderLine(const std::string& line, std::string& name, std::string& value)
{
    if (line.find_first_of("\r\n") != std::string::npos)
    {
        return false;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
    {
        return false;
    }
    name = Trimmed(line, 0, colon);
    value = Trimmed(line, colon + 1, line.size());
    return !name.empty() && name.find_first_of(" \t") == std::string::npos;
}

} // namespace

HttpRequestCurl::HttpRequestCurl(const HttpRequest& source, CURLM* multiHandle, uint64_t maxSize)
    : HttpRequest(source),
      multi(multiHandle),
      easy(nullptr),
      headerList(nullptr),
      maxResponseSize(maxSize),
      oversized(false),
      finished(false)
{
}

HttpRequestCurl::~HttpRequestCurl()
{
    Detach();
}

void HttpRequestCurl::Detach()
{
    if (easy != nullptr)
    {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
    if (headerList != nullptr)
    {
        curl_slist_free_all(headerList);
        headerList = nullptr;
    }
}

void HttpRequestCurl::CreateResponse()
{
    delete response;
    response = new HttpResponse();
}

void HttpRequestCurl::Submit()
{
    CreateResponse();
    easy = curl_easy_init();
    if (easy == nullptr || !Configure())
    {
        FinishWithoutConnection();
        return;
    }
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
    {
        PELVANE_LOG_ERROR("HTTP: the transfer of %s could not be started", url.c_str());
        FinishWithoutConnection();
    }
}

void HttpRequestCurl::FinishWithoutConnection()
{
    curl_easy_cleanup(easy);
    easy = nullptr;
    finished = true;
    response->SetReceived(0, nullptr);
}

bool HttpRequestCurl::Configure()
{
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PRIVATE, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequestCurl::OnData) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout) * 1000L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseSize)) == CURLE_OK;
    if (!ok)
    {
        PELVANE_LOG_ERROR("HTTP: the request for %s could not be set up", url.c_str());
        return false;
    }

    // Only POST and PUT carry a body; other methods leave it in the request.
    switch (method)
    {
    case MethodPost:
    case MethodPut:
        upload.swap(body);
        body.clear();
        ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.size())) == CURLE_OK;
        ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, upload.empty() ? "" : reinterpret_cast<const char*>(upload.data())) == CURLE_OK;
        if (method == MethodPut)
        {
            ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT") == CURLE_OK;
        }
        break;
    case MethodDelete:
        ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
        break;
    default:
        ok = curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        break;
    }
    return ok && BuildHeaders();
}

bool HttpRequestCurl::BuildHeaders()
{
    std::string name;
    std::string value;
    std::vector<std::string> lines;
    for (const std::string& line : headers)
    {
        if (!SplitHeaderLine(line, name, value))
        {
            PELVANE_LOG_WARNING("HTTP: header line \"%s\" skipped (expected name:value on one line)", line.c_str());
            continue;
        }
        // An empty value is written "Name;" so that the header is still sent.
        lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!cookies.empty())
    {
        std::string joined;
        for (const std::string& cookie : cookies)
        {
            if (cookie.find_first_of("\r\n;") != std::string::npos)
            {
                PELVANE_LOG_WARNING("HTTP: cookie \"%s\" skipped", cookie.c_str());
                continue;
            }
            joined += joined.empty() ? cookie : ";" + cookie;
        }
        if (!joined.empty())
        {
            lines.push_back("Cookie: " + joined);
        }
    }
    // Bodies are sent at once rather than after a "continue" round trip.
    lines.push_back("Expect:");

    for (const std::string& line : lines)
    {
        curl_slist* grown = curl_slist_append(headerList, line.c_str());
        if (grown == nullptr)
        {
            return false;
        }
        headerList = grown;
    }
    return curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList) == CURLE_OK;
}

size_t HttpRequestCurl::OnData(char* data, size_t size, size_t count, void* self)
{
    HttpRequestCurl* request = static_cast<HttpRequestCurl*>(self);
    const size_t bytes = size * count;
    const uint64_t total = static_cast<uint64_t>(request->response->GetBodySize()) + bytes;
    if (total > request->maxResponseSize || total > UINT32_MAX)
    {
        request->oversized = true;
        return 0; // aborts the transfer
    }
    request->response->AppendBody(data, static_cast<uint32_t>(bytes));
    return bytes;
}

int HttpRequestCurl::StatusForError(CURLcode result)
{
    switch (result)
    {
    case CURLE_OK:
        return 0;
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return 0;
    default:
        return -static_cast<int>(result);
    }
}

void HttpRequestCurl::Finish(CURLcode result)
{
    finished = true;
    if (oversized || result == CURLE_FILESIZE_EXCEEDED)
    {
        PELVANE_LOG_ERROR("HTTP: the response from %s is larger than %llu bytes", url.c_str(),
                          static_cast<unsigned long long>(maxResponseSize));
        response->ClearBody();
        response->SetReceived(-static_cast<int>(CURLE_FILESIZE_EXCEEDED), nullptr);
    }
    else if (result != CURLE_OK)
    {
        PELVANE_LOG_WARNING("HTTP: %s failed: %s", url.c_str(), curl_easy_strerror(result));
        response->ClearBody();
        response->SetReceived(StatusForError(result), nullptr);
    }
    else
    {
        long code = 0;
        char* type = nullptr;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
        response->SetReceived(static_cast<int>(code), type);
    }
    Detach();
}

} // namespace Pelvane
