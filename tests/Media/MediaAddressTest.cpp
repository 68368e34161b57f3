/*
 * Checks which addresses may be loaded, for web hosts and for files on disk. Web addresses are
 * reduced to a host with its port, then compared with a list split from one text. File addresses
 * are converted to paths and back, and are tested against a folder that the fixture builds anew on
 * disk for each of its tests. The address tests without a fixture work on text alone, while the
 * folder test depends on real files and links being there.
 */
#include "Media/MediaAddress.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    // The spaces around both entries must go, or neither would equal a host.
    const std::vector<std::string> hosts = SplitHostList(" news.example.org, 127.0.0.1:8080 ");
    ASSERT_EQ(hosts.size(), 2u);
    // The entry names no port and the address names 443, the https default, yet they match. An
    // entry with a port is strict: 8080 admits neither 8081 nor an address without a port.
    EXPECT_TRUE(IsAllowedMediaAddress("https://NEWS.example.org:443/x", hosts));
    EXPECT_TRUE(IsAllowedMediaAddress("http://127.0.0.1:8080/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("http://127.0.0.1:8081/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("http://127.0.0.1/clip.webm", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("https://example.org/", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("ftp://news.example.org/", hosts));
    EXPECT_FALSE(IsAllowedMediaAddress("https://news.example.org/", {}));
}

} // namespace

namespace
{

using Pelvane::Media::FileAddressOf;
using Pelvane::Media::FilePathOf;
using Pelvane::Media::IsFileInFolder;

// A folder of the test's own: news/ with a page, a page beside news/ in a
// folder whose name starts the same, a link out of news/ and one inside it.
class FileInFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart. Leftovers are removed
        // first because create_symlink throws when the link already exists.
        root = std::filesystem::temp_directory_path() / ("media-address-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        // Folders come before files, since ofstream creates no missing folder and would fail here
        // without a word.
        std::filesystem::create_directories(root / "news" / "in depth");
        std::filesystem::create_directories(root / "newsletter");
        for (const char* file : {"news/index.html", "news/in depth/a b.html", "newsletter/index.html", "secret.txt"})
            std::ofstream(root / file) << "x";
        std::filesystem::create_symlink(root / "secret.txt", root / "news" / "out.html");
        std::filesystem::create_symlink(root / "news" / "index.html", root / "news" / "same.html");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Joining paths does not resolve "..", so a case can hand the dots on to FileAddressOf.
    std::string Url(const std::string& relative) const { return FileAddressOf((root / relative).string()); }

    std::filesystem::path root;
};

TEST_F(FileInFolder, OnlyFilesThatStayInsideTheFolderCount)
{
    // Without a trailing slash this text is also the start of the newsletter folder's path, so
    // comparing prefixes alone would not pass the cases.
    const std::string news = (root / "news").string();
    const struct
    {
        std::string url;
        bool inside;
    } cases[] = {
        {Url("news/index.html"), true},
        // Escaped names, and a link that stays inside.
        {Url("news/in depth/a b.html"), true},
        {Url("news/same.html"), true},
        // Out by "..", by a link, by a folder that only starts the same.
        {Url("news/../secret.txt"), false},
        {Url("news/out.html"), false},
        {Url("newsletter/index.html"), false},
        // The folder itself, a file that is not there.
        {Url("news"), false},
        {Url("news/missing.html"), false},
        // An escaped slash, a query, another scheme, a host.
        {"file://" + news + "%2F..%2Fsecret.txt", false},
        {Url("news/index.html") + "?a=1", false},
        {"http://127.0.0.1/" + news + "/index.html", false},
        {"file://elsewhere" + news + "/index.html", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileInFolder(c.url, news), c.inside) << c.url;
    // An empty folder name contains no file, not even one that exists.
    EXPECT_FALSE(IsFileInFolder(Url("news/index.html"), ""));
}

TEST(FileAddress, PathsAndAddressesGoBothWays)
{
    EXPECT_EQ(FileAddressOf("/data/news/index_french.html"), "file:///data/news/index_french.html");
    // Slashes stay as separators, while space, #, ? and % become %20, %23, %3F and %25.
    EXPECT_EQ(FileAddressOf("/a b/c#?%.html"), "file:///a%20b/c%23%3F%25.html");
    EXPECT_EQ(FileAddressOf("relative/page.html"), "");
    std::string path;
    ASSERT_TRUE(FilePathOf("file:///a%20b/c%23%3F%25.html", path));
    EXPECT_EQ(path, "/a b/c#?%.html");
    ASSERT_TRUE(FilePathOf("FILE://localhost/x", path));
    EXPECT_EQ(path, "/x");
    for (const char* refused : {"file:///a%00b", "file:///a%2", "file:///a b", "file://host/a", "file:/a", "/a"})
        EXPECT_FALSE(FilePathOf(refused, path)) << refused;
}

} // namespace
