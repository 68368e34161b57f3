// A native web page laid over the game's view: it loads one address,
// reports loading, loaded or failed, and is placed over a rectangle of the
// window or hidden. The platform's implementation is installed with
// SetWebViewFactory; until one is, every view fails at once (logged).
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Pelvane
{

class WebViewEmbedded
{
public:
    // GetStatus values.
    static constexpr int kStatusNone = 0;
    static constexpr int kStatusLoading = 1;
    static constexpr int kStatusLoaded = 2;
    static constexpr int kStatusFailed = 0x8000;
    // With kStatusFailed: no page can be shown here at all (no window to lay
    // one over: a game drawn headless or on Wayland, no X display).
    static constexpr int kStatusNoWindow = 0x4000;

    using Completion = Delegate1<void, WebViewEmbedded&>;

    virtual ~WebViewEmbedded() = default;

    // Runs once a frame: pumps the page's loading, and calls the completion
    // once when the page has loaded.
    virtual void Update() = 0;
    // Closes any page before and starts loading url.
    virtual void Open(const AsciiString& url, const Completion& completion) = 0;
    // Places the page over this rectangle, in window pixels, and shows it.
    virtual void SetFrame(int x, int y, uint32_t width, uint32_t height) = 0;
    virtual void Hide() = 0;
    virtual int GetStatus() const = 0;

    // A new view from the installed factory (a failing one without it).
    static std::unique_ptr<WebViewEmbedded> Create();
};

using WebViewFactory = std::function<std::unique_ptr<WebViewEmbedded>()>;

// Installs the platform's views; an empty factory restores the failing one.
void SetWebViewFactory(WebViewFactory factory);

// Whether the keyboard focus is in a web view's own window now. The shell
// asks when its window loses the focus: a page the player clicks into is
// part of the game, which goes on running.
bool WebViewHoldsFocus();
// Installs the platform's answer to that (an empty one: never).
void SetWebViewFocusQuery(std::function<bool()> query);

} // namespace Pelvane
