#include "Media/MediaAddress.h"

#include "Network/LoopbackHost.h"

#include <algorithm>
#include <cctype>

namespace Pelvane::Media
{

namespace
{

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool ParseMediaAddress(const std::string& url, MediaAddress& out)
{
    for (const unsigned char c : url)
    {
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https")
        return false;
    const size_t authorityStart = colon + 3;
    std::string host;
    if (!GetUrlHost(url, authorityStart, host) || host.empty())
        return false;
    // The port follows the host, up to the path, query or fragment.
    const size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    const size_t hostEnd = authorityStart + host.size();
    std::string port;
    if (hostEnd < authorityEnd && url[hostEnd] == ':')
        port = url.substr(hostEnd + 1, authorityEnd - hostEnd - 1);
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    out.scheme = scheme;
    out.host = Lower(host);
    out.port = port;
    return true;
}

std::string MediaHostOf(const std::string& url)
{
    MediaAddress address;
    if (!ParseMediaAddress(url, address))
        return std::string();
    return address.port.empty() ? address.host : address.host + ":" + address.port;
}

bool IsAllowedMediaAddress(const std::string& url, const std::vector<std::string>& hosts)
{
    MediaAddress address;
    if (!ParseMediaAddress(url, address))
        return false;
    const std::string withPort = address.host + ":" + address.port;
    for (const std::string& entry : hosts)
    {
        const std::string allowed = Lower(entry);
        if (allowed.empty())
            continue;
        if (allowed == address.host || (!address.port.empty() && allowed == withPort))
            return true;
    }
    return false;
}

std::vector<std::string> SplitHostList(const std::string& list)
{
    std::vector<std::string> hosts;
    std::string current;
    for (const char c : list + ",")
    {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            if (!current.empty())
                hosts.push_back(Lower(current));
            current.clear();
        }
        else
            current += c;
    }
    return hosts;
}

} // namespace Pelvane::Media
