/*
 * Runs a platform web view through a small state machine and keeps it placed over the component's
 * rectangle. Launch works out the address, opens the view and enters StateLoading; Update then
 * polls the view's status and moves on to loaded, failed or timed out, while Draw places a loaded
 * page whenever layoutDirty is set. Changes of state are told through SetState, which calls the
 * shared listener and then raises the event. The launch source, the listener and the generator of
 * query numbers are function-local statics, so they are shared by all web views.
 */
#include "UI/Components/Platform/ComponentWebView.h"

#include "Core/Log.h"
#include "Core/Math/Matrix4.h"
#include "Core/Shell/Device.h"
#include "IO/Documents/Settings.h"
#include "Network/LoopbackHost.h"
#include "Platform/Shell/Display.h"
#include "Platform/Shell/GLViewSDL.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Scripts/UIScriptCommands.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <random>
#include <utility>

namespace KestUI
{

using Pelvane::AsciiString;

namespace
{

WebViewLaunchSource& LaunchSource()
{
    static WebViewLaunchSource source;
    return source;
}

WebViewStateListener& StateListener()
{
    static WebViewStateListener listener = nullptr;
    return listener;
}

// The web views' own numbers for the query: the game's generators are never
// drawn for a page. Started from the clock, so that each run asks afresh.
Pelvane::RandomGenerator& QueryNumbers()
{
    // Seeded once, on first use. SeedQueryNumbers also passes through here, so its fixed value
    // replaces the clock's seed and gives a repeatable sequence.
    static Pelvane::RandomGenerator generator = [] {
        Pelvane::RandomGenerator made;
        made.Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                  static_cast<uint64_t>(std::random_device{}()));
        return made;
    }();
    return generator;
}

WebViewLaunchDetails DefaultDetails()
{
    WebViewLaunchDetails details;
    const char* language = Pelvane::Device::GetLanguage();
    // A null language becomes an empty string, since building a std::string from null is
    // undefined.
    details.language = language != nullptr ? language : "";
    details.sku = Pelvane::Device::IsTablet() ? "tablet" : "phone";
    return details;
}

// Query values: letters, digits and "-._~" as they are, the rest escaped.
std::string QueryValue(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text)
    {
        // The loop variable is unsigned because std::isalnum is undefined for negative values, and
        // the shift below needs an index from 0 to 15. A space (0x20) becomes "%20", and a
        // two-byte UTF-8 letter becomes two escapes, such as "%C3%A9".
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The address's host, without brackets or port; empty when it has none.
std::string HostOf(const std::string& address)
{
    const size_t scheme = address.find("://");
    std::string host;
    // The 3 skips "://", so the search for the host starts right after the scheme.
    if (scheme == std::string::npos || !Pelvane::GetUrlHost(address, scheme + 3, host))
        return std::string();
    return host;
}

// (x, y) of UI space through the matrix (row vectors), divided by w.
void Project(const Pelvane::Matrix4& m, float x, float y, float& outX, float& outY)
{
    // The point's z is taken as 0, so the matrix's third row plays no part. A w of 0 is replaced
    // by 1 below to avoid dividing by zero.
    const float px = x * m.m[0] + y * m.m[4] + m.m[12];
    const float py = x * m.m[1] + y * m.m[5] + m.m[13];
    const float pw = x * m.m[3] + y * m.m[7] + m.m[15];
    const float w = pw != 0.0f ? pw : 1.0f;
    outX = px / w;
    outY = py / w;
}

} // namespace

ComponentWebView::ComponentWebView()
    : messageHandler(AsciiString(kHandlerName), {this, &ComponentWebView::OnMessage},
                     UIMessageSelector{0u, UIMessageType_Command, nullptr}),
      connection(AsciiString(kConnectionVariable))
{
    SetComponentType(&ComponentTypes::ComponentWebView);
    urlProperty = GetPropertyList(UIPT_string).GetOrAdd<AsciiString>("url", AsciiString());
    timeOutProperty = GetPropertyList(UIPT_float).GetOrAdd<float>("timeOutLength", 3.0f);
    AddEvent(AsciiString("OnHTMLError"), &onHTMLErrorEvent);
    AddEvent(AsciiString("OnHTMLFinishedLoading"), &onHTMLFinishedLoadingEvent);
    AddEvent(AsciiString("OnHTMLTimeOut"), &onHTMLTimeOutEvent);
    AddEvent(AsciiString("OnHTMLNoWindow"), &onHTMLNoWindowEvent);
    // The message handler is not added here but in OnWebViewLoaded, so launch messages sent before
    // the component has loaded are not heard.
    onFinishedLoadingEvent.Register({this, &ComponentWebView::OnWebViewLoaded});
}

ComponentWebView::~ComponentWebView()
{
    // The manager was given the address of a member, so the handler must be taken out before the
    // component's memory goes.
    onFinishedLoadingEvent.UnRegister({this, &ComponentWebView::OnWebViewLoaded});
    if (handlerAdded)
        UIManager::GetInstance().RemoveMessageHandler(&messageHandler);
    webView.reset();
}

// ----- The game's part -----

void ComponentWebView::SetLaunchSource(WebViewLaunchSource source)
{
    LaunchSource() = std::move(source);
}

void ComponentWebView::SetStateListener(WebViewStateListener listener)
{
    StateListener() = listener;
}

void ComponentWebView::SeedQueryNumbers(uint64_t value)
{
    QueryNumbers().Seed(value);
}

// ----- Messages -----

void ComponentWebView::OnWebViewLoaded(Component*, bool&)
{
    layoutDirty = true;
    // The flag keeps a second load from adding the same handler twice. If the manager does not
    // take it, the flag stays false and the next load tries again.
    if (!handlerAdded)
        handlerAdded = UIManager::GetInstance().AddMessageHandler(&messageHandler);
}

void ComponentWebView::OnMessage(const UIMessageData& message, int32_t&, bool&)
{
    // Command messages come from the SendMessage command, with its text.
    if (message.type != UIMessageType_Command || message.payload == nullptr)
        return;
    const AsciiString text = static_cast<const UIMessageDataText*>(message.payload)->GetText();
    if (std::strcmp(text.CStr(), kLaunchMessage) == 0)
        Launch();
    else if (std::strcmp(text.CStr(), kDismissMessage) == 0)
        Dismiss();
}

void ComponentWebView::OnPropertyChanged(ComponentProperty* property)
{
    ComponentVisual::OnPropertyChanged(property);
    // Changes before loading need no mark, because OnWebViewLoaded sets layoutDirty itself.
    if (!IsLoaded() || property == nullptr)
        return;
    const char* name = property->GetName().CStr();
    if (std::strcmp(name, "width") == 0 || std::strcmp(name, "height") == 0 || std::strcmp(name, "position") == 0)
        layoutDirty = true;
}

// ----- Launching and dismissing -----

std::string ComponentWebView::BuildAddress()
{
    const AsciiString& url = urlProperty->GetValue();
    if (!url.IsEmpty())
        return url.CStr();
    // Asked anew on each call, so details that change between launches are picked up.
    const WebViewLaunchDetails details = LaunchSource() ? LaunchSource()() : DefaultDetails();
    std::string address = details.socialPageUrl;
    if (address.empty())
        address = Pelvane::Settings::GetInstance().GetString(kContentBaseSetting).CStr();
    if (address.empty())
        return address;
    // The page goes before a query or fragment the address has already.
    const size_t tail = std::min(address.find_first_of("?#"), address.size());
    // "base/social?a=1#top" gives the path "base/social" and the rest "?a=1#top"; the page is then
    // added to the path alone, giving "base/social/index.html". With neither "?" nor "#" the whole
    // address is the path and the rest is empty.
    std::string path = address.substr(0, tail);
    std::string rest = address.substr(tail);
    if (path.find(".html") == std::string::npos)
    {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += "index.html";
    }
    if (details.appendQuery)
    {
        // The query has to stand before the fragment, so "?a=1#top" is cut into "?a=1" and "#top"
        // and becomes "?a=1&pf=...#top". An empty query starts with "?" instead of "&".
        const size_t fragment = std::min(rest.find('#'), rest.size());
        std::string query = rest.substr(0, fragment);
        const std::string after = rest.substr(fragment);
        query += query.empty() ? "?" : "&";
        // Each call draws a new number, so two calls give different addresses even when nothing
        // else has changed.
        const auto number = static_cast<int32_t>(QueryNumbers().Next());
        query += "pf=" + std::string(kPlatformName) + "&lang=" + QueryValue(details.language) +
                 "&sku=" + QueryValue(details.sku) + "&buildNum=" + std::to_string(details.buildNumber) +
                 "&randomNum=" + std::to_string(number);
        rest = query + after;
    }
    return path + rest;
}

void ComponentWebView::Launch()
{
    // The old view goes first, so a component never holds two. The state below is then written
    // directly instead of through SetState, so the listener does not hear of this passing idle
    // state.
    CloseView();
    // Each launch starts afresh: its outcome is told even when the last
    // one ended the same way.
    state = StateIdle;
    const std::string address = BuildAddress();
    if (address.empty())
    {
        PELVANE_LOG_WARNING("web view: no address for the page (the setting \"%s\" is empty)", kContentBaseSetting);
        SetState(StateError, &onHTMLErrorEvent, "OnHTMLError");
        return;
    }
    // Kept because NeedsConnection must judge the page that was really opened: the url property
    // may change meanwhile, and calling BuildAddress again would draw another number.
    openedAddress = address;
    webView = Pelvane::WebViewEmbedded::Create();
    webView->Open(AsciiString(address.c_str()), {});
    elapsed = 0.0f;
    layoutDirty = true;
    SetState(StateLoading, nullptr, nullptr);
}

void ComponentWebView::Dismiss()
{
    CloseView();
    SetState(StateIdle, nullptr, nullptr);
}

void ComponentWebView::CloseView()
{
    if (webView)
        webView->Hide();
    webView.reset();
}

void ComponentWebView::SetState(int32_t value, ComponentNotifyEvent* event, const char* eventName)
{
    // Compared before the new value is stored, as setting the same state again must stay silent;
    // Update relies on this when it reports a failed page every frame. The state is stored before
    // anyone is told, so the listener and the event's handlers already see the new value.
    const bool changed = value != state;
    state = value;
    if (!changed)
        return;
    if (StateListener() != nullptr)
        StateListener()(state, eventName);
    if (event != nullptr)
        event->Raise(this);
}

// ----- Update -----

bool ComponentWebView::NeedsConnection() const
{
    // The scheme is compared without regard to case, so "FILE:" counts too.
    if (openedAddress.size() >= 5 && strncasecmp(openedAddress.c_str(), "file:", 5) == 0)
        return false;
    return !Pelvane::IsLoopbackHost(HostOf(openedAddress));
}

bool ComponentWebView::HasConnection()
{
    // A program that keeps no such variable is taken to be online.
    return !connection.Resolve() || connection.GetBool();
}

void ComponentWebView::Update(float dt)
{
    ComponentVisual::Update(dt);
    // Without a view there is nothing to watch, as when idle, after a time-out or when no address
    // was found.
    if (!webView)
        return;
    // Tested in each state that has a view, so a page already loaded is closed too when the
    // connection goes. The listener hears of two changes, the error with its event and then idle
    // with none; a failed page, by contrast, stays in StateError and keeps its view.
    if (NeedsConnection() && !HasConnection())
    {
        PELVANE_LOG_INFO("web view: no internet connection; the page closes");
        CloseView();
        SetState(StateError, &onHTMLErrorEvent, "OnHTMLError");
        SetState(StateIdle, nullptr, nullptr);
        return;
    }
    const int status = webView->GetStatus();
    // The status is a set of bits, and failure is tested before loading so that it wins. This
    // branch is taken again on each update while the failed view exists, but only the first one
    // raises an event.
    if ((status & Pelvane::WebViewEmbedded::kStatusFailed) != 0)
    {
        // Kept until a script dismisses it, never shown.
        webView->Hide();
        if ((status & Pelvane::WebViewEmbedded::kStatusNoWindow) != 0)
            SetState(StateError, &onHTMLNoWindowEvent, "OnHTMLNoWindow");
        else
            SetState(StateError, &onHTMLErrorEvent, "OnHTMLError");
        return;
    }
    // Once loading is over the time limit no longer counts, and the view only needs its own
    // update.
    if (state != StateLoading)
    {
        webView->Update();
        return;
    }
    elapsed += dt;
    const float limit = timeOutProperty->GetValue();
    // Loading is tested before the limit, so a page that finishes in the very update that reaches
    // the limit still counts as loaded. With a limit of 3.0 and steps of 0.5, the sixth update
    // after the launch times out; a limit of 0 or less never does.
    if (webView->GetStatus() == Pelvane::WebViewEmbedded::kStatusLoaded)
    {
        // Draw places only a loaded page, so the first placing is asked for here.
        layoutDirty = true;
        SetState(StateLoaded, &onHTMLFinishedLoadingEvent, "OnHTMLFinishedLoading");
    }
    else if (limit > 0.0f && elapsed >= limit)
    {
        // A page that comes too late is never shown: the view goes.
        PELVANE_LOG_INFO("web view: the page did not load within %.1f s", static_cast<double>(limit));
        CloseView();
        SetState(StateTimedOut, &onHTMLTimeOutEvent, "OnHTMLTimeOut");
        return;
    }
    // Checked again because a handler of the finished-loading event may have dismissed the page.
    if (webView)
        webView->Update();
}

// ----- Placing -----

void ComponentWebView::GetWindowRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    // Only two opposite corners are carried through the matrices, so the result is the upright
    // rectangle between them.
    const Pelvane::Vector3 corner = GetAbsolutePosition();
    const Pelvane::Vector3& scale = GetScaleVector();
    const float right = corner.x + GetWidth() * scale.x;
    const float bottom = corner.y + GetHeight() * scale.y;

    UIManager& manager = UIManager::GetInstance();
    Pelvane::Matrix4 view;
    Pelvane::Matrix4 projection;
    manager.GetMatrices(view, projection);
    Pelvane::Matrix4 combined;
    // View comes first because Project multiplies row vectors, which meet the left matrix first.
    Pelvane::Matrix4::Multiply(view, projection, combined);
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    manager.GetViewportSize(viewportWidth, viewportHeight);

    // The window may show the viewport scaled (a framebuffer of another
    // size than the window's).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    Pelvane::GLViewSDL* glView = Pelvane::Display::GetGLView();
    // The scales stay 1 without a window or with an empty viewport, which also keeps the divisions
    // below from dividing by zero.
    if (glView != nullptr && glView->GetWindow() != nullptr && viewportWidth > 0.0f && viewportHeight > 0.0f)
    {
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GetWindowSize(glView->GetWindow(), &windowWidth, &windowHeight);
        if (windowWidth > 0 && windowHeight > 0)
        {
            scaleX = static_cast<float>(windowWidth) / viewportWidth;
            scaleY = static_cast<float>(windowHeight) / viewportHeight;
        }
    }
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    Project(combined, corner.x, corner.y, x0, y0);
    Project(combined, right, bottom, x1, y1);
    // Clip space to viewport pixels (y down), then to the window's.
    const auto toX = [&](float ndc) { return (ndc + 1.0f) * 0.5f * viewportWidth * scaleX; };
    // With a 1280 by 720 viewport in a 640 by 360 window both scales are 0.5: x = 0 lands on 320,
    // y = 1 on 0 at the top and y = -1 on 360 at the bottom.
    const auto toY = [&](float ndc) { return (1.0f - ndc) * 0.5f * viewportHeight * scaleY; };
    // Taking the smaller edge and the absolute size keeps the rectangle valid even when the
    // projection swaps left and right or top and bottom.
    const float left = std::min(toX(x0), toX(x1));
    const float top = std::min(toY(y0), toY(y1));
    const float w = std::fabs(toX(x1) - toX(x0));
    const float h = std::fabs(toY(y1) - toY(y0));
    x = static_cast<int32_t>(std::lround(left));
    y = static_cast<int32_t>(std::lround(top));
    width = static_cast<int32_t>(std::lround(w));
    height = static_cast<int32_t>(std::lround(h));
}

void ComponentWebView::Draw(UIDrawBatch batch)
{
    // The mark stays set until the page has loaded, so changes of size or position made during
    // loading are not lost.
    if (layoutDirty && webView && webView->GetStatus() == Pelvane::WebViewEmbedded::kStatusLoaded)
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        GetWindowRect(x, y, width, height);
        // A page wholly above the window is hidden: y = -50 with height 40 ends at -10, while
        // height 60 ends at 10 and is placed. The size tests also keep negative numbers out of the
        // unsigned casts.
        if (y + height > 0 && width > 0 && height > 0)
            webView->SetFrame(x, y, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        else
            webView->Hide();
        layoutDirty = false;
    }
    ComponentVisual::Draw(batch);
}

} // namespace KestUI
