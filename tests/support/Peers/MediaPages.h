// The web view's pages on a media peer: a news page of one solid colour
// whose area is three links side by side, each as tall as the page and of
// the page's colour (so a click anywhere in a third follows that link, and
// a picture of the page is the colour everywhere):
//   left third   - a link to another host (OffHostUrl)
//   middle third - a link to "/news/away" on the peer, which redirects to
//                  the other host
//   right third  - a link to a local file ("file:///etc/hostname")
// The page also asks for a picture from a second host (when one is given),
// which a content filter must block. Every request for the page carries the
// launch query, read back with LastQuery.
#pragma once

#include "support/Peers/MediaPeer.h"

#include <cstdint>
#include <map>
#include <string>

namespace PelvaneTest
{

class MediaPages
{
public:
    static constexpr const char* kPagePath = "/news/index.html";
    static constexpr const char* kRedirectPath = "/news/away";
    static constexpr const char* kFileLink = "file:///etc/hostname";

    // colour: 0xRRGGBB of the page. offHost: an address of another host
    // ("http://elsewhere.invalid"); resource: an address on yet another host
    // the page loads a picture from (empty: none).
    MediaPages(MediaPeer& peer, uint32_t colour, std::string offHost, std::string resource = "");

    // The base the game's setting takes ("http://127.0.0.1:PORT/news/").
    std::string Base() const;
    // The link of the left third.
    std::string OffHostUrl() const { return offHost + "/outside"; }
    // Where the redirect points.
    std::string RedirectTarget() const { return offHost + "/redirected"; }

    // The query of the latest request for the page (empty when none came).
    std::map<std::string, std::string> LastQuery() const;
    // Requests for the page so far.
    int PageRequests() const;

    // The page's text (for a test that serves it elsewhere).
    static std::string PageHtml(uint32_t colour, const std::string& offHostLink, const std::string& resource);

private:
    MediaPeer& peer;
    std::string offHost;
};

} // namespace PelvaneTest
