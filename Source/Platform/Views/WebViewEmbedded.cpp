/*
 * Keeps two replaceable hooks for web pages, a factory that makes the views and a query about
 * focus. Both live in statics built on first use. Without a factory that delivers, Create returns
 * a view that only fails.
 */
#include "Platform/Views/WebViewEmbedded.h"

#include "Core/Log.h"

#include <utility>

namespace Pelvane
{

namespace
{

// What a program without a platform view gets: every page fails at once.
class UnavailableWebView final : public WebViewEmbedded
{
public:
    void Update() override {}
    void Open(const AsciiString&, const Completion&) override
    {
        // The completion is not called; the failure shows in GetStatus.
        PELVANE_LOG_WARNING("web view: this program has no web view; the page fails");
        status = kStatusFailed;
    }
    void SetFrame(int, int, uint32_t, uint32_t) override {}
    void Hide() override {}
    int GetStatus() const override { return status; }

private:
    int status = kStatusNone;
};

WebViewFactory& Factory()
{
    static WebViewFactory factory;
    return factory;
}

std::function<bool()>& FocusQuery()
{
    static std::function<bool()> query;
    return query;
}

} // namespace

std::unique_ptr<WebViewEmbedded> WebViewEmbedded::Create()
{
    if (Factory())
    {
        // A null from the factory falls through to the failing view instead of reaching the
        // caller.
        if (std::unique_ptr<WebViewEmbedded> view = Factory()())
            return view;
    }
    return std::make_unique<UnavailableWebView>();
}

void SetWebViewFactory(WebViewFactory factory)
{
    Factory() = std::move(factory);
}

bool WebViewHoldsFocus()
{
    // The first test keeps an empty function from being called, which would throw; without a query
    // the answer is false.
    return FocusQuery() && FocusQuery()();
}

void SetWebViewFocusQuery(std::function<bool()> query)
{
    FocusQuery() = std::move(query);
}

} // namespace Pelvane
