// The web view's rules for navigations and its content filter's rules.
#include "Media/WebNavigation.h"

#include "Media/MediaAddress.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using Pelvane::Media::BuildContentFilterRules;
using Pelvane::Media::JudgeWebNavigation;
using Pelvane::Media::WebNavigation;
using Verdict = Pelvane::Media::WebNavigationVerdict;

TEST(WebNavigation, OnlyTheGamesAndThePlayersNavigationsToAllowedHostsStay)
{
    const std::vector<std::string> hosts{"127.0.0.1:8080", "news.example.org"};
    // url, redirect, gesture, link, history, own load, new window.
    const struct
    {
        WebNavigation navigation;
        Verdict verdict;
    } cases[] = {
        {{"http://127.0.0.1:8080/index.html", false, false, false, false, true, false}, Verdict::Allow},
        {{"https://NEWS.example.org:444/a", false, true, true, false, false, false}, Verdict::Allow},
        {{"http://127.0.0.1:8080/b", false, false, false, true, false, false}, Verdict::Allow},
        {{"http://127.0.0.1:8080/b", true, false, false, false, false, false}, Verdict::Allow},
        // A script's navigation, even to an allowed host.
        {{"http://127.0.0.1:8080/b", false, false, false, false, false, false}, Verdict::Refuse},
        // The player's link elsewhere goes to the browser; a script's not.
        {{"https://elsewhere.org/x", false, true, true, false, false, false}, Verdict::OpenOutside},
        {{"https://elsewhere.org/x", false, false, true, false, false, false}, Verdict::Refuse},
        {{"http://127.0.0.1:9090/x", false, true, true, false, false, false}, Verdict::OpenOutside},
        // Redirects away, other schemes, new windows.
        {{"https://elsewhere.org/x", true, true, true, false, false, false}, Verdict::Refuse},
        {{"file:///etc/passwd", false, true, true, false, false, false}, Verdict::Refuse},
        {{"javascript:alert(1)", false, true, true, false, false, false}, Verdict::Refuse},
        {{"data:text/html,hi", false, false, false, false, true, false}, Verdict::Refuse},
        {{"http://127.0.0.1:8080/c", false, true, true, false, false, true}, Verdict::Refuse},
        {{"https://elsewhere.org/x", false, true, true, false, false, true}, Verdict::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeWebNavigation(c.navigation, hosts), c.verdict)
            << c.navigation.url << " redirect " << c.navigation.redirect << " gesture " << c.navigation.userGesture;
}

TEST(WebNavigation, TheFilterLetsThroughTheAllowedHostsOnly)
{
    const std::string rules = BuildContentFilterRules({"127.0.0.1:8080", "news.example.org", "bad\"host", "[::1]"});
    EXPECT_EQ(rules.rfind("[{\"trigger\":{\"url-filter\":\".*\"},\"action\":{\"type\":\"block\"}}", 0), 0u) << rules;
    EXPECT_NE(rules.find("\"^https?://127\\\\.0\\\\.0\\\\.1:8080/\""), std::string::npos) << rules;
    EXPECT_NE(rules.find("\"^https?://news\\\\.example\\\\.org[:/]\""), std::string::npos) << rules;
    EXPECT_NE(rules.find("\"^https?://\\\\[::1\\\\][:/]\""), std::string::npos) << rules;
    EXPECT_EQ(rules.find("bad"), std::string::npos) << rules;
    // Frames last, whatever their host.
    EXPECT_NE(rules.find("\"load-context\":[\"child-frame\"]},\"action\":{\"type\":\"block\"}}]"), std::string::npos);
}

} // namespace

namespace
{

// The data folder's own page: its files load, nothing else of "file:" does.
TEST(WebNavigation, AFilePageStaysInItsFolder)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("web-navigation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "news");
    std::ofstream(root / "news" / "index.html") << "x";
    std::ofstream(root / "other.html") << "x";
    const std::string folder = (root / "news").string();
    const std::string page = Pelvane::Media::FileAddressOf(folder + "/index.html");
    const std::string other = Pelvane::Media::FileAddressOf((root / "other.html").string());
    // url, redirect, gesture, link, history, own load, new window.
    const struct
    {
        WebNavigation navigation;
        std::string folder;
        Verdict verdict;
    } cases[] = {
        {{page, false, false, false, false, true, false}, folder, Verdict::Allow},
        {{page, false, false, false, true, false, false}, folder, Verdict::Allow},
        // Without the folder, out of it, the player's link, a script's, a
        // redirect or a new window.
        {{page, false, false, false, false, true, false}, "", Verdict::Refuse},
        {{other, false, false, false, false, true, false}, folder, Verdict::Refuse},
        {{page, false, true, true, false, false, false}, folder, Verdict::Refuse},
        {{page, false, false, false, false, false, false}, folder, Verdict::Refuse},
        {{page, true, false, false, false, false, false}, folder, Verdict::Refuse},
        {{page, false, false, false, false, true, true}, folder, Verdict::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeWebNavigation(c.navigation, {}, c.folder), c.verdict)
            << c.navigation.url << " folder \"" << c.folder << "\" own load " << c.navigation.ownLoad;
    // A host page of a view with a folder is judged as before.
    EXPECT_EQ(JudgeWebNavigation({"https://elsewhere.org/x", false, true, true, false, false, false}, {}, folder),
              Verdict::OpenOutside);

    // The filter: the folder's files and no host.
    const std::string rules = BuildContentFilterRules({}, "/data dir/news");
    EXPECT_NE(rules.find("\"^file:///data%20dir/news/\""), std::string::npos) << rules;
    EXPECT_EQ(rules.find("https?"), std::string::npos) << rules;
    EXPECT_NE(BuildContentFilterRules({}, "/d.x/news").find("\"^file:///d\\\\.x/news/\""), std::string::npos);
    EXPECT_EQ(BuildContentFilterRules({}, "relative").find("file:"), std::string::npos);
    std::filesystem::remove_all(root);
}

} // namespace
