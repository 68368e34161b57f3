// What the web view lets a page do: the rules for each navigation it is
// asked about, and the content filter that keeps other hosts' resources
// (scripts, pictures, frames, requests) out of the page. Plain rules, with
// no WebKit in them, so that they can be read and tested alone.
//
// A navigation of the view's own frame is allowed only over http or https
// to an allowed host (the host the view was opened on, and the hosts of the
// setting "web_allowed_hosts"), and then only when the view started it (its
// own load), the player did (a click, a form sent, back or reload) or a
// server redirected one of those. A click on an http or https link to any
// other host goes to the desktop's browser and the page stays. Everything
// else is refused: other schemes ("javascript:", "data:" ...), redirects
// away from the allowed hosts, navigations a script started, and what a
// script or a frame asked for in a new window.
//
// A "file:" address is followed only for a view given a local folder (the
// data folder's own page), and then only for the view's own load, back,
// forward or reload of a file inside that folder (IsFileInFolder: no link
// or ".." out of it). Any other "file:" address is refused.
#pragma once

#include <string>
#include <vector>

namespace Pelvane::Media
{

struct WebNavigation
{
    std::string url;
    // A server's redirect of a navigation that was allowed.
    bool redirect = false;
    // The player's own doing (a click, a key, a form sent by hand).
    bool userGesture = false;
    // A link clicked (with any button that stays in the view).
    bool linkClicked = false;
    // Back, forward or reload.
    bool history = false;
    // The view's own load of the address it was opened with.
    bool ownLoad = false;
    // It asks for a new window.
    bool newWindow = false;
};

enum class WebNavigationVerdict
{
    Allow,
    // Handed to the desktop's opener; the page stays.
    OpenOutside,
    Refuse,
};

WebNavigationVerdict JudgeWebNavigation(const WebNavigation& navigation, const std::vector<std::string>& allowedHosts,
                                        const std::string& localFolder = std::string());

// A short word for the log ("allowed", "opened outside", "refused").
const char* DescribeVerdict(WebNavigationVerdict verdict);

// The content filter's rule list (JSON): every load blocked, then loads
// from the allowed hosts let through, then every child frame blocked
// whatever its host. Hosts are matched as ParseMediaAddress reads them: a
// host alone matches any port, "host:port" that port only. With a local
// folder (an absolute path), the files under it are let through too.
std::string BuildContentFilterRules(const std::vector<std::string>& allowedHosts,
                                    const std::string& localFolder = std::string());

} // namespace Pelvane::Media
