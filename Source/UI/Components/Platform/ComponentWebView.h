// A web page inside a screen: the component owns a platform web view
// (Pelvane::WebViewEmbedded) from the screen script's launch message to its
// dismiss message, and lays the page over its own rectangle once the page
// has loaded.
//
// Scripts drive it with two UI messages of the command kind (the
// SendMessage command: "Command" and the message's name):
// "UIMT_WebViewLaunchEvent" opens the page, "UIMT_WebViewDismissEvent"
// closes it. It answers through four events: "OnHTMLFinishedLoading",
// "OnHTMLError", "OnHTMLTimeOut" and "OnHTMLNoWindow" (an error too: this
// game has no window a page could be laid over, so that the screen may
// show something else in its place), each raised once per change of state.
//
// The address is the "url" property, used as it stands; without one, the
// game's social-page address (SetLaunchSource), else the setting
// "web_content_base"; to those "index.html" is added when they name no
// ".html" page, and, when the game asks for it, the query "pf", "lang",
// "sku", "buildNum" and "randomNum" (drawn from the web views' own
// generator, never the game's). No address at all is an error at once.
//
// Each frame: without an internet connection (the registered variable
// "hasInternetConnection"; a page on this machine or a "file:" page needs
// none) the page is
// closed with an error; a failed page is an error; a page that has not
// loaded within "timeOutLength" seconds (0: no limit) is closed with a time
// out. The page is placed in window pixels: the component's rectangle
// through the UI's view and projection onto the viewport, scaled to the
// window's size.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarRef.h"
#include "Platform/Views/WebViewEmbedded.h"
#include "UI/ComponentBase/ComponentEvent.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Manager/UIMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace KestUI
{

// What the game tells a web view that launches without a "url" property.
struct WebViewLaunchDetails
{
    // The social page's address; empty: the setting "web_content_base".
    std::string socialPageUrl;
    // Whether the query is added.
    bool appendQuery = true;
    std::string language;
    // The device class ("phone", "tablet").
    std::string sku;
    int32_t buildNumber = 0;
};

using WebViewLaunchSource = std::function<WebViewLaunchDetails()>;
// Told of each change of a web view's state, with the event it raised
// (null for none).
using WebViewStateListener = void (*)(int32_t state, const char* event);

class ComponentWebView : public ComponentVisual
{
public:
    enum State : int32_t
    {
        StateIdle = 0,
        StateLoading = 1,
        StateLoaded = 2,
        StateError = 3,
        StateTimedOut = 4,
    };

    static constexpr const char* kLaunchMessage = "UIMT_WebViewLaunchEvent";
    static constexpr const char* kDismissMessage = "UIMT_WebViewDismissEvent";
    static constexpr const char* kHandlerName = "ComponentWebViewListener";
    static constexpr const char* kContentBaseSetting = "web_content_base";
    static constexpr const char* kConnectionVariable = "hasInternetConnection";
    static constexpr const char* kPlatformName = "linux";

    ComponentWebView();
    ~ComponentWebView() override;

    // The base update, then the connection, failure and time-out checks.
    void Update(float dt) override;
    // Places the loaded page when its rectangle changed, then the base draw.
    void Draw(UIDrawBatch batch) override;
    void OnPropertyChanged(ComponentProperty* property) override;

    // What the two messages do.
    void Launch();
    void Dismiss();

    // The address a launch opens now; empty when there is none.
    std::string BuildAddress();
    // The page's rectangle in window pixels.
    void GetWindowRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

    int32_t GetState() const { return state; }
    float GetElapsed() const { return elapsed; }
    Pelvane::WebViewEmbedded* GetWebView() const { return webView.get(); }
    const Pelvane::AsciiString& GetUrl() const { return urlProperty->GetValue(); }
    float GetTimeOutLength() const { return timeOutProperty->GetValue(); }

    // The game's part of the address (none: an empty social page, the
    // query with the device's language and class and build number 0).
    static void SetLaunchSource(WebViewLaunchSource source);
    static void SetStateListener(WebViewStateListener listener);
    // Starts the web views' generator of query numbers from state.
    static void SeedQueryNumbers(uint64_t state);

    ComponentNotifyEvent onHTMLErrorEvent;
    ComponentNotifyEvent onHTMLFinishedLoadingEvent;
    ComponentNotifyEvent onHTMLTimeOutEvent;
    ComponentNotifyEvent onHTMLNoWindowEvent;

private:
    void OnWebViewLoaded(Component* component, bool& handled);
    void OnMessage(const UIMessageData& message, int32_t& result, bool& handled);
    // state := value; the listener hears of it with the event, which is
    // then raised (when given).
    void SetState(int32_t value, ComponentNotifyEvent* event, const char* eventName);
    void CloseView();
    // Whether the page may load without the game's connection: an address
    // on this machine.
    bool NeedsConnection() const;
    bool HasConnection();

    StringProperty* urlProperty = nullptr;
    FloatProperty* timeOutProperty = nullptr;
    UIMessageHandler messageHandler;
    bool handlerAdded = false;
    int32_t state = StateIdle;
    std::unique_ptr<Pelvane::WebViewEmbedded> webView;
    std::string openedAddress;
    bool layoutDirty = false;
    float elapsed = 0.0f;
    Pelvane::RegisteredVarRef connection;
};

} // namespace KestUI
