/*
 * Judges URLs and hosts from their text alone, with no name lookup. IsSecureOrLoopbackUrl splits
 * off the scheme, then for http has GetUrlHost cut out the host and IsLoopbackHost judge it. An
 * address has to be four decimal parts of at most 255, the first being 127.
 */
#include "Network/LoopbackHost.h"

namespace Pelvane
{

bool IsLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    int parts = 0;
    // -1 means no digit of the current part has been read, which is how an empty part, as in
    // "127..0.1", is refused.
    int value = -1;
    bool first127 = false;
    // Runs one step past the end so that the last part is closed by the same branch as a dot.
    for (size_t i = 0; i <= host.size(); ++i)
    {
        if (i == host.size() || host[i] == '.')
        {
            if (value < 0)
                return false;
            if (parts == 0)
                first127 = value == 127;
            ++parts;
            value = -1;
        }
        else if (host[i] >= '0' && host[i] <= '9')
        {
            value = (value < 0 ? 0 : value * 10) + (host[i] - '0');
            // Tested after each digit, so value never exceeds 2559 and cannot overflow.
            if (value > 255)
                return false;
        }
        else
            return false;
    }
    return parts == 4 && first127;
}

bool IsSecureOrLoopbackUrl(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (scheme == "https")
        return true;
    std::string host;
    return scheme == "http" && GetUrlHost(url, colon + 3, host) && IsLoopbackHost(host);
}

bool GetUrlHost(const std::string& url, size_t authorityStart, std::string& host)
{
    host.clear();
    if (authorityStart > url.size())
        return false;
    const size_t end = url.find_first_of("/?#", authorityStart);
    const std::string authority =
        url.substr(authorityStart, end == std::string::npos ? std::string::npos : end - authorityStart);
    if (authority.find('@') != std::string::npos)
        return false;
    if (!authority.empty() && authority.front() == '[')
    {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
    }
    else
        host = authority.substr(0, authority.find(':'));
    return true;
}

} // namespace Pelvane
