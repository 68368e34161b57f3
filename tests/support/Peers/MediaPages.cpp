/*
 * Publishes a one-colour news page and a redirect on a media peer, then tells from the peer's
 * request log how the page was fetched. It keeps no counts of its own, so the peer must outlive
 * it.
 */
#include "support/Peers/MediaPages.h"

#include <cstdio>
#include <utility>

namespace PelvaneTest
{

MediaPages::MediaPages(MediaPeer& peer, uint32_t colour, std::string offHost, std::string resource)
    : peer(peer), offHost(std::move(offHost))
{
    peer.Serve(kPagePath, PageHtml(colour, OffHostUrl(), resource), "text/html");
    // Copied into the handler, which therefore does not depend on this object.
    const std::string target = RedirectTarget();
    peer.Route("GET", kRedirectPath, [target](const MediaPeer::Request&) {
        MediaPeer::Reply reply;
        reply.status = 302;
        reply.body = "away";
        reply.headers["Location"] = target;
        return reply;
    });
}

std::string MediaPages::Base() const
{
    return peer.Url("/news/");
}

std::map<std::string, std::string> MediaPages::LastQuery() const
{
    std::map<std::string, std::string> query;
    // Runs through all requests without stopping, so the latest page request wins; the result is
    // empty if there was none.
    for (const MediaPeer::Request& request : peer.Requests())
        if (request.path == kPagePath)
            query = request.query;
    return query;
}

int MediaPages::PageRequests() const
{
    int count = 0;
    for (const MediaPeer::Request& request : peer.Requests())
        count += request.path == kPagePath ? 1 : 0;
    return count;
}

std::string MediaPages::PageHtml(uint32_t colour, const std::string& offHostLink, const std::string& resource)
{
    char background[8];
    // The mask keeps it to six digits, which with "#" and the terminator fill the 8 bytes:
    // 0xFF12AB34 gives "#12ab34".
    std::snprintf(background, sizeof background, "#%06x", colour & 0xFFFFFFu);
    // Each link is 33.4% wide but starts 33.3% after the last, so they overlap slightly and leave
    // no gap.
    const std::string link = std::string("position:absolute;top:0;height:100%;width:33.4%;display:block;background:") +
                             background + ";";
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>news</title><style>"
                       "html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;background:" +
                       std::string(background) + ";}</style></head><body>";
    html += "<a id=\"outside\" href=\"" + offHostLink + "\" style=\"" + link + "left:0;\"></a>";
    html += "<a id=\"away\" href=\"" + std::string(kRedirectPath) + "\" style=\"" + link + "left:33.3%;\"></a>";
    html += "<a id=\"file\" href=\"" + std::string(kFileLink) + "\" style=\"" + link + "left:66.6%;\"></a>";
    if (!resource.empty())
        html += "<img src=\"" + resource + "\" style=\"position:absolute;width:1px;height:1px;opacity:0\">";
    html += "</body></html>";
    return html;
}

} // namespace PelvaneTest
