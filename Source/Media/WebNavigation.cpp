#include "Media/WebNavigation.h"

#include "Media/MediaAddress.h"

namespace Pelvane::Media
{

namespace
{

// Host entries are names, addresses and ports: anything else (a quote, a
// backslash, a slash) has no place in one and is left out of the rules.
bool IsPlainHostEntry(const std::string& host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (const char c : host)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == ':' || c == '[' || c == ']';
        if (!plain)
            return false;
    }
    return true;
}

// The entry as a pattern of the filter's regular expressions, each special
// character escaped (one backslash, itself escaped for JSON).
std::string HostPattern(const std::string& host)
{
    std::string pattern;
    for (const char c : host)
    {
        if (c == '.' || c == '[' || c == ']')
            pattern += "\\\\";
        pattern += c;
    }
    return pattern;
}

bool HasPort(const std::string& host)
{
    // "[::1]" alone has colons but no port; "[::1]:80" and "a:80" have one.
    const size_t bracket = host.rfind(']');
    const size_t colon = host.rfind(':');
    return colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
}

} // namespace

WebNavigationVerdict JudgeWebNavigation(const WebNavigation& navigation, const std::vector<std::string>& allowedHosts,
                                        const std::string& localFolder)
{
    std::string path;
    if (FilePathOf(navigation.url, path))
    {
        const bool ownFile = !localFolder.empty() && IsFileInFolder(navigation.url, localFolder);
        const bool asked = navigation.ownLoad || navigation.history;
        return ownFile && asked && !navigation.redirect && !navigation.newWindow ? WebNavigationVerdict::Allow
                                                                                 : WebNavigationVerdict::Refuse;
    }
    MediaAddress address;
    if (!ParseMediaAddress(navigation.url, address))
        return WebNavigationVerdict::Refuse;
    const bool allowedHost = IsAllowedMediaAddress(navigation.url, allowedHosts);
    if (navigation.redirect)
        return allowedHost && !navigation.newWindow ? WebNavigationVerdict::Allow : WebNavigationVerdict::Refuse;
    const bool playersLink = navigation.userGesture && navigation.linkClicked;
    if (navigation.newWindow)
        return WebNavigationVerdict::Refuse;
    if (!allowedHost)
        return playersLink ? WebNavigationVerdict::OpenOutside : WebNavigationVerdict::Refuse;
    if (navigation.ownLoad || navigation.userGesture || navigation.history)
        return WebNavigationVerdict::Allow;
    return WebNavigationVerdict::Refuse;
}

const char* DescribeVerdict(WebNavigationVerdict verdict)
{
    switch (verdict)
    {
    case WebNavigationVerdict::Allow:
        return "allowed";
    case WebNavigationVerdict::OpenOutside:
        return "opened outside";
    case WebNavigationVerdict::Refuse:
        break;
    }
    return "refused";
}

std::string BuildContentFilterRules(const std::vector<std::string>& allowedHosts, const std::string& localFolder)
{
    std::string rules = "[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}}";
    // The folder as the engine writes its address: escaped, then each
    // character the filter's expressions give a meaning quoted.
    std::string folder = FileAddressOf(localFolder);
    if (!folder.empty())
    {
        if (folder.back() != '/')
            folder += '/';
        std::string pattern;
        for (const char c : folder)
        {
            if (std::string(".[]()*+?^$|{}\\").find(c) != std::string::npos)
                pattern += "\\\\";
            pattern += c;
        }
        rules += ",{\"trigger\":{\"url-filter\":\"^" + pattern + "\"},\"action\":{\"type\":\"ignore-previous-rules\"}}";
    }
    for (const std::string& host : allowedHosts)
    {
        if (!IsPlainHostEntry(host))
            continue;
        // A host alone may be followed by any port.
        const std::string end = HasPort(host) ? "/" : "[:/]";
        rules += ",{\"trigger\":{\"url-filter\":\"^https?://" + HostPattern(host) + end +
                 "\"},\"action\":{\"type\":\"ignore-previous-rules\"}}";
    }
    rules += ",{\"trigger\":{\"url-filter\":\".*\",\"load-context\":[\"child-frame\"]},\"action\":{\"type\":\"block\"}}]";
    return rules;
}

} // namespace Pelvane::Media
