// The program's web view: a page of the WebKit engine in an undecorated GTK
// window of its own (X11 only), kept over a rectangle of the game's window.
//
// The window is transient for the game's window, stays hidden until the page
// has loaded, and is moved over the component's rectangle (window pixels,
// SetFrame) and kept there while the game's window moves. GTK's events are
// dispatched once a frame from Update, at most kMaxDispatches of them. The
// page runs with software compositing, no stored website data (an ephemeral
// context), no cache, no plugins, no file access from file addresses and no
// windows opened by scripts. What the page may navigate to follows
// WebNavigation.h; other hosts' resources are blocked by a content filter.
// A "file:" address opens only a file inside the view's local folder (the
// data folder's own page), which then reaches no host and no file outside
// that folder. Without an X display, or when the game's window is not an
// X11 one, a view fails at once (status kStatusFailed | kStatusNoWindow)
// with one log line. While the keyboard
// focus is in a view's window the game goes on (WebViewHoldsFocus).
//
// No GTK or WebKit header is included here: programs that link the media
// library do not get their compile flags. Main thread only.
#pragma once

#include "Platform/Views/WebViewEmbedded.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pelvane::Media
{

struct WebViewGtkOptions
{
    // Hosts besides the one the view is opened on that its page may reach
    // ("host" or "host:port").
    std::vector<std::string> allowedHosts;
    // The folder whose files the view may open ("file:" addresses); empty:
    // none.
    std::string localFolder;
    // The X11 window the view belongs to; 0: the game's (the current GL
    // view's), or none when there is no GL view (the root window's origin).
    unsigned long parentWindow = 0;
};

class WebViewEmbeddedGtk final : public WebViewEmbedded
{
public:
    static constexpr int kMaxDispatches = 64;
    // A page that has not loaded in this long fails.
    static constexpr int kLoadTimeoutSeconds = 20;

    explicit WebViewEmbeddedGtk(const WebViewGtkOptions& options);
    ~WebViewEmbeddedGtk() override;
    WebViewEmbeddedGtk(const WebViewEmbeddedGtk&) = delete;
    WebViewEmbeddedGtk& operator=(const WebViewEmbeddedGtk&) = delete;

    void Update() override;
    void Open(const AsciiString& url, const Completion& completion) override;
    void SetFrame(int x, int y, uint32_t width, uint32_t height) override;
    void Hide() override;
    int GetStatus() const override;

    // The X11 window of the page (0 before the view has one).
    unsigned long GetNativeWindow() const;
    // Whether the page's window is mapped now.
    bool IsShown() const;
    // One line per navigation the view did not follow in place ("refused
    // URL" or "opened outside URL"), oldest first.
    const std::vector<std::string>& GetNavigationLog() const;

    // Whether GTK runs on an X11 display in this process (it is started on
    // the first call).
    static bool IsAvailable();

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// Installs the GTK views as the program's web views (each made with the
// hosts of the setting "web_allowed_hosts" and the local folder given),
// and the focus query.
void InstallWebView(const std::string& localFolder = std::string());

} // namespace Pelvane::Media
