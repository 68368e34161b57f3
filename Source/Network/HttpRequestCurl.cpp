/*
 * Turns a request into a libcurl transfer and the transfer's outcome into a response. Submit
 * configures a fresh HttpTransfer and gives it to the network thread, which works on its handle
 * from then on; this side keeps a reference, polls IsFinished and lets Finish collect the result.
 * A request that cannot start is marked failedAtOnce and counted as finished, so the client's
 * Update completes it like the others. Cookies and the redirect rule must be set before Submit,
 * which reads them.
 */
#include "Network/HttpRequestCurl.h"

#include "Core/Log.h"
#include "Network/CurlLibrary.h"

namespace Pelvane
{

namespace
{

constexpr long kMaxRedirects = 10;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Cuts the range [begin, end) down to its non-blank part. For "Accept: text/plain" the value range
// 7 to 18 starts at the blank and yields "text/plain"; an all-blank range yields an empty string.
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
    // A line break inside an entry would end the header early and make the rest a header line of
    // its own.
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
    // An empty value is accepted, but ": x" and "My Name: x" are refused for their names.
    return !name.empty() && name.find_first_of(" \t") == std::string::npos;
}

} // namespace

// The base copy leaves the cookies behind, so the client adds its own afterwards. A fallback
// time-out of 0 or less becomes kDefaultTimeout, which keeps GetEffectiveTimeout above 0.
HttpRequestCurl::HttpRequestCurl(const HttpRequest& source, std::shared_ptr<HttpTransferThread> networkThread,
                                 uint64_t maxSize, int fallbackTimeout, std::shared_ptr<HttpFinishedCount> count)
    : HttpRequest(source),
      network(std::move(networkThread)),
      finishedCount(std::move(count)),
      maxResponseSize(maxSize),
      defaultTimeout(fallbackTimeout > 0 ? fallbackTimeout : kDefaultTimeout),
      failedAtOnce(false)
{
}

HttpRequestCurl::~HttpRequestCurl()
{
    // The transfer is null once Finish has taken it or if it never started; then there is nothing
    // to cancel.
    if (transfer != nullptr && network != nullptr)
    {
        network->Cancel(std::move(transfer));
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
    if (network == nullptr)
    {
        FinishWithoutConnection();
        return;
    }
    std::shared_ptr<HttpTransfer> made = std::make_shared<HttpTransfer>(maxResponseSize, finishedCount);
    made->easy = Curl().easy_init();
    // On failure made is the last reference, so its destructor frees the handle and whatever
    // Configure had attached.
    if (made->easy == nullptr || !Configure(*made))
    {
        // Addresses are settings and may carry tokens: never logged.
        PELVANE_LOG_ERROR("HTTP: a request could not be set up");
        FinishWithoutConnection();
        return;
    }
    // The member takes its reference before made is moved away; IsFinished and the destructor
    // depend on it.
    transfer = made;
    network->Start(std::move(made));
}

void HttpRequestCurl::FinishWithoutConnection()
{
    failedAtOnce = true;
    response->SetReceived(0, nullptr);
    // Without this increment Update could see a count of 0 and return early, leaving the request
    // pending.
    finishedCount->fetch_add(1, std::memory_order_relaxed);
}

// Each option is set only if the ones before it succeeded, so one failure stops the rest and
// Submit fails the request.
bool HttpRequestCurl::Configure(HttpTransfer& made)
{
    const CurlLibrary& curl = Curl();
    CURL* easy = made.easy;
    bool ok = curl.easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // Keeps libcurl from using signals for time-outs, which do not suit a program with several
    // threads.
    ok = ok && curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // CollectFinished reads this pointer back to find the transfer that a finished handle belongs
    // to.
    ok = ok && curl.easy_setopt(easy, CURLOPT_PRIVATE, &made) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnData) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_WRITEDATA, &made) == CURLE_OK;
    // Every redirect's address is checked before it is followed.
    made.redirects.SetRule(redirectRule);
    ok = ok && curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader) == CURLE_OK;
    ok = ok && curl.easy_setopt(easy, CURLOPT_HEADERDATA, &made) == CURLE_OK;
    // Seconds become milliseconds, 60 giving 60000; the limit spans the whole transfer, redirects
    // included.
    ok = ok && curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(GetEffectiveTimeout()) * 1000L) == CURLE_OK;
    // This stops a response whose announced length is too large; OnData catches one that grows
    // past the limit unannounced.
    ok = ok && curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxResponseSize)) == CURLE_OK;
    if (!ok)
    {
        return false;
    }

    // Only POST and PUT carry a body; other methods leave it in the request.
    switch (method)
    {
    case MethodPost:
    case MethodPut:
        // libcurl does not copy POSTFIELDS data, so the bytes move into the transfer, which can
        // outlive this request when it is cancelled.
        made.upload.swap(body);
        body.clear();
        // The explicit size lets a body contain NUL bytes.
        ok = curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(made.upload.size())) == CURLE_OK;
        // A null pointer would make libcurl ask its read callback for the body, so an empty upload
        // still passes a non-null one.
        ok = ok && curl.easy_setopt(easy, CURLOPT_POSTFIELDS,
                                    made.upload.empty() ? "" : reinterpret_cast<const char*>(made.upload.data())) == CURLE_OK;
        if (method == MethodPut)
        {
            ok = ok && curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT") == CURLE_OK;
        }
        break;
    case MethodDelete:
        ok = curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
        break;
    default:
        // Any other method number is sent as GET.
        ok = curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        break;
    }
    return ok && BuildHeaders(made);
}

bool HttpRequestCurl::BuildHeaders(HttpTransfer& made)
{
    const CurlLibrary& curl = Curl();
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
            // A semicolon separates cookies, so one inside an entry would split it. Entries "a=1"
            // and "b=2" are sent as "a=1;b=2".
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
        // A failed append returns null and leaves the old list intact; headerList still holds it,
        // so Release can free it.
        curl_slist* grown = curl.slist_append(made.headerList, line.c_str());
        if (grown == nullptr)
        {
            return false;
        }
        made.headerList = grown;
    }
    // libcurl keeps the pointer rather than a copy, so the list must live as long as the handle.
    return curl.easy_setopt(made.easy, CURLOPT_HTTPHEADER, made.headerList) == CURLE_OK;
}

bool HttpRequestCurl::IsFinished() const
{
    return failedAtOnce || (transfer != nullptr && transfer->IsDone());
}

// Errors met while setting up a connection give 0 only if nothing was reached.
// CURLE_COULDNT_CONNECT (7) gives 0 at first, but -7 when an earlier hop had connected; a time-out
// (28) gives -28 either way.
int HttpRequestCurl::StatusForError(CURLcode result, bool connected)
{
    switch (result)
    {
    case CURLE_OK:
        return 0;
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return connected ? -static_cast<int>(result) : 0;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Before a connection: a scheme other than http and https. After
        // one: the peer's reply is not HTTP (the transfer library reports
        // it so when it refuses a reply without a status line).
        return connected ? -static_cast<int>(CURLE_WEIRD_SERVER_REPLY) : 0;
    default:
        return -static_cast<int>(result);
    }
}

void HttpRequestCurl::Finish()
{
    if (failedAtOnce || transfer == nullptr)
    {
        return;
    }
    // Taking the transfer out makes a second Finish do nothing and leaves the destructor nothing
    // to cancel.
    const std::shared_ptr<HttpTransfer> ended = std::move(transfer);
    // Refusal and size are tested before the result: a callback that returns 0 ends the transfer
    // with CURLE_WRITE_ERROR, which would hide the real cause.
    if (ended->redirects.IsRefused())
    {
        // The address may carry tokens: never logged.
        PELVANE_LOG_WARNING("HTTP: a redirect to an address the request may not reach was refused");
        response->SetReceived(HttpClient::kRedirectRefused, nullptr);
    }
    else if (ended->oversized || ended->result == CURLE_FILESIZE_EXCEEDED)
    {
        PELVANE_LOG_ERROR("HTTP: a response is larger than %llu bytes", static_cast<unsigned long long>(maxResponseSize));
        response->SetReceived(-static_cast<int>(CURLE_FILESIZE_EXCEEDED), nullptr);
    }
    else if (ended->result != CURLE_OK)
    {
        const int status = StatusForError(ended->result, ended->connected);
        // A negative status is turned back into its code for the message; status 0 names no error,
        // so the original result is used.
        const CURLcode reported = status < 0 ? static_cast<CURLcode>(-status) : ended->result;
        PELVANE_LOG_WARNING("HTTP: a request failed (status %d): %s", status, Curl().easy_strerror(reported));
        response->SetReceived(status, nullptr);
    }
    else
    {
        // HTTP errors such as 404 arrive here too, with their body, because the transfer itself
        // succeeded.
        response->SetReceived(static_cast<int>(ended->responseCode), ended->contentType.c_str());
        response->TakeBody(std::move(ended->received));
    }
}

void HttpRequestCurl::DiscardBody()
{
    if (network != nullptr && response != nullptr)
    {
        std::vector<uint8_t> spent = response->ReleaseBody();
        network->Discard(std::move(spent));
    }
}

} // namespace Pelvane
