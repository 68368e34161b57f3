// Which addresses a media view may reach: http or https to one of a list
// of hosts. A host is compared without regard to case, together with its
// port when the list's entry names one ("127.0.0.1:8080").
#pragma once

#include <string>
#include <vector>

namespace Pelvane::Media
{

struct MediaAddress
{
    // "http" or "https", in lower case.
    std::string scheme;
    // Lower case; an IPv6 host keeps its brackets.
    std::string host;
    // The port as written, or empty.
    std::string port;
};

// Splits an http or https address; false for any other scheme, user
// information, an empty host, or control characters and spaces anywhere.
bool ParseMediaAddress(const std::string& url, MediaAddress& out);

// "host" or "host:port" of an http or https address (lower case), or empty
// when ParseMediaAddress refuses it.
std::string MediaHostOf(const std::string& url);

// Whether url is http or https to one of hosts ("host" matches any port,
// "host:port" only that port).
bool IsAllowedMediaAddress(const std::string& url, const std::vector<std::string>& hosts);

// The entries of a comma- or space-separated list of hosts, lower case.
std::vector<std::string> SplitHostList(const std::string& list);

// The "file:" address of a local path ("file:///a%20b/page.html"): each
// byte but letters, digits and "/-._~" percent-escaped. Empty for a path
// that is not absolute.
std::string FileAddressOf(const std::string& path);

// The path of a "file:" address ("file:///path" or "file://localhost/path"),
// its escapes decoded; false for any other address, a query or fragment, an
// escaped NUL or '/', or control characters and spaces.
bool FilePathOf(const std::string& url, std::string& path);

// Whether url is a "file:" address of a file that exists inside folder once
// both are resolved (symbolic links followed, "." and ".." taken away): a
// link or a ".." that leads out of the folder does not count.
bool IsFileInFolder(const std::string& url, const std::string& folder);

} // namespace Pelvane::Media
