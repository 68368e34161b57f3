/*
 * Decides whether a network or local address may be used, and converts between local paths and
 * "file:" addresses. Network addresses go through ParseMediaAddress, whose lower-case parts are
 * then compared with a host list; local ones are decoded by FilePathOf and resolved on disk before
 * being compared with a folder. Whatever cannot be parsed or resolved is refused, and the
 * functions share no state.
 */
#include "Media/MediaAddress.h"

#include "Network/LoopbackHost.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Pelvane::Media
{

namespace
{

// The cast to unsigned char in the lambda's parameter matters: std::tolower is undefined for
// negative values other than EOF, which bytes above 127 can be in a plain char.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Writes out only on success, so a refused address leaves the caller's value as it was.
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
    // An empty port passes, so "host:" is treated like "host".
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
    // The added comma ends the last entry, which would otherwise stay in current. In "a, b" the
    // space after the comma finds current empty and adds nothing.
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

std::string FileAddressOf(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return std::string();
    static const char* const hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            url += static_cast<char>(c);
        else
        {
            // The high four bits give the first digit, the low four the second: a space, 0x20,
            // becomes "%20". '%', '?' and '#' are escaped too, so FilePathOf can read the path
            // back.
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool FilePathOf(const std::string& url, std::string& path)
{
    for (const unsigned char c : url)
    {
        if (c <= ' ' || c == 0x7F || c == '?' || c == '#')
            return false;
    }
    const std::string lower = Lower(url.substr(0, std::min<size_t>(url.size(), 17)));
    size_t start = 0;
    if (lower.rfind("file:///", 0) == 0)
        start = 7;
    else if (lower.rfind("file://localhost/", 0) == 0)
        start = 16;
    else
        return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    std::string decoded;
    for (size_t i = start; i < url.size(); ++i)
    {
        if (url[i] != '%')
        {
            decoded += url[i];
            continue;
        }
        // Both digits must lie within the address: one ending in "%2" gives -1 and is refused.
        const int high = i + 2 < url.size() ? digit(url[i + 1]) : -1;
        const int low = i + 2 < url.size() ? digit(url[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        const char c = static_cast<char>(high * 16 + low);
        // "%2F" gives 2 * 16 + 15 = 47, a slash, which would add a path component that the address
        // did not show; a NUL would cut the path short in calls that take C strings.
        if (c == '\0' || c == '/')
            return false;
        decoded += c;
        i += 2;
    }
    path = decoded;
    return true;
}

bool IsFileInFolder(const std::string& url, const std::string& folder)
{
    std::string path;
    if (folder.empty() || !FilePathOf(url, path))
        return false;
    std::error_code error;
    // canonical fails for a path that does not exist, so a missing file or folder ends in false
    // here or below.
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    // Component by component: "/data/news" holds "/data/news/a", not
    // "/data/newsletter".
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f)
    {
        if (f == file.end() || *f != *r)
            return false;
    }
    // If f is at its end, the file is the folder itself, which does not count as inside it.
    return f != file.end() && std::filesystem::is_regular_file(file, error);
}

} // namespace Pelvane::Media
