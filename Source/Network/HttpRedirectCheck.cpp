/*
 * Follows response heads line by line to judge redirects before libcurl takes them. A status line
 * sets the state for the lines after it, a Location line in a 3xx head is resolved to an absolute
 * address and put to the rule, and a blank line closes the head. Lines must therefore arrive in
 * the order received.
 */
#include "Network/HttpRedirectCheck.h"

#include "Network/CurlLibrary.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Pelvane
{

namespace
{

bool StartsWithNoCase(const char* text, size_t length, const char* prefix)
{
    const size_t wanted = std::strlen(prefix);
    if (length < wanted)
        return false;
    for (size_t i = 0; i < wanted; ++i)
    {
        // Only text is lowered, so prefix must be given in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// The absolute address a Location value leads to from base, or empty.
std::string Resolve(const char* base, const std::string& location)
{
    std::string resolved;
    CURLU* url = Curl().url();
    if (url == nullptr)
        return resolved;
    char* text = nullptr;
    if (Curl().url_set(url, CURLUPART_URL, base, 0) == CURLUE_OK &&
        Curl().url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
        Curl().url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text != nullptr)
        resolved = text;
    Curl().free(text);
    Curl().url_cleanup(url);
    return resolved;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool HttpRedirectCheck::OnHeaderLine(CURL* easy, const char* line, size_t length)
{
    if (StartsWithNoCase(line, length, "http/"))
    {
        // A status line: "HTTP/1.1 302 Found".
        const void* space = std::memchr(line, ' ', length);
        status = space != nullptr ? std::strtol(static_cast<const char*>(space) + 1, nullptr, 10) : 0;
        finalHeadRead = false;
        return true;
    }
    const bool redirect = status >= 300 && status <= 399;
    if (length <= 2 && (length == 0 || line[0] == '\r' || line[0] == '\n'))
    {
        // An interim head such as 100 does not count as final, nor does a 302; the 200 that
        // follows either one does.
        finalHeadRead = !redirect && status >= 200;
        return true;
    }
    if (!redirect || !StartsWithNoCase(line, length, "location:"))
        return true;
    size_t begin = 9;
    size_t end = length;
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    char* current = nullptr;
    Curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    // A relative value is resolved against the address being fetched: Location "c" at path /a/b
    // leads to /a/c.
    const std::string next = current != nullptr ? Resolve(current, std::string(line + begin, end - begin)) : "";
    // An address that cannot be resolved and a missing rule both count as a refusal.
    if (next.empty() || !rule || !rule(next))
    {
        refused = true;
        return false;
    }
    return true;
}

} // namespace Pelvane
