#include "Media/MediaAddress.h"

#include <gtest/gtest.h>

namespace
{

using Pelvane::Media::IsAllowedMediaAddress;
using Pelvane::Media::MediaHostOf;
using Pelvane::Media::SplitHostList;

TEST(MediaAddress, HostsOfAddresses)
{
    const struct
    {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://127.0.0.1:8080/page.html", "127.0.0.1:8080"},
        {"HTTPS://News.Example.org/a?b#c", "news.example.org"},
        {"https://[::1]:99/", "[::1]:99"},
        {"http://host", "host"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"http://127.0.0.1@elsewhere.org/", ""},
        {"http://host:80x/", ""},
        {"http:///path", ""},
        {"http://host/a b", ""},
        {"http://host/\n", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MediaHostOf(c.url), c.host) << c.url;
    }
}

TEST(MediaAddress, AllowedHostsMatchHostAndPort)
{
    const std::vector<std::string> hosts = SplitHostList(" news.example.org, 127.0.0.1:8080 ");
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_TRUE(IsAllowedMediaAddress("https://NEWS.example.org:443/x", hosts));
    EXPECT_TRUE(IsAllowedMediaAddress("http://127.0.0.1:8080/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("http://127.0.0.1:8081/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("http://127.0.0.1/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("https://example.org/", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("ftp://news.example.org/", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("https://news.example.org/", {}));
}

} // namespace
