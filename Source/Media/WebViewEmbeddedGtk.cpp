/*
 * Shows a WebKitGTK page in an undecorated window laid over the game's X11 window. Open drops the
 * previous page, checks the address, makes a hidden window and starts compiling the content
 * filter; the page is requested once that filter is in place. Signal handlers judge navigations
 * and record how the load ended. Update drives all of it: it runs the GLib main loop, turns a
 * finished load into the loaded status, calls the completion and keeps the window with the game's.
 * SetFrame brings the page up after that. The views share one toolkit state, web context and
 * filter folder.
 */
#include "Media/WebViewEmbeddedGtk.h"

#include "Core/Log.h"
#include "Core/Shell/ProgramName.h"
#include "IO/Documents/Settings.h"
#include "Media/MediaAddress.h"
#include "Media/WebNavigation.h"
#include "Platform/Shell/Display.h"
#include "Platform/Shell/GLViewSDL.h"
#include "Platform/Views/OpenURL.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

// The toolkit's headers last: the X headers define names such as None.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace Pelvane::Media
{

namespace
{

using Clock = std::chrono::steady_clock;

// The view's own script, in a world of its own (named after the program)
// that the page's scripts cannot reach: a link of a scheme other than http
// or https never gets to the engine's navigation (which refuses some of
// them, "file:" from a web page among them, before the view is asked); the
// script stops the click and tells the view, which logs the refusal.
constexpr const char* kRefusedChannel = "refusedLink";
// The listener runs in the capture phase (the final true), ahead of the handlers the page puts on
// its own elements, and closest() finds the link when the click lands on something inside it. The
// channel's name is written out here and must stay equal to kRefusedChannel. An address is cut to
// 2048 characters before it is sent.
constexpr const char* kLinkScript =
    "document.addEventListener('click', function (event) {"
    "  var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;"
    "  if (!link || link.protocol === 'http:' || link.protocol === 'https:') return;"
    "  event.preventDefault();"
    "  window.webkit.messageHandlers.refusedLink.postMessage(String(link.href).substring(0, 2048));"
    "}, true);";

// Addresses in the log: at most this long, printable ASCII only.
constexpr size_t kLoggedAddressLength = 160;

// A space, a control character and a byte above 0x7E each become '?', whether char is signed or
// not. A cut address ends in "...", so at most 163 characters come back.
std::string Printable(const std::string& url)
{
    std::string out;
    for (const char c : url.substr(0, kLoggedAddressLength))
        out += c > ' ' && c < 0x7F ? c : '?';
    if (url.size() > kLoggedAddressLength)
        out += "...";
    return out;
}

// GTK on X11, started once per process. Later views of a process where it
// could not start fail at once.
enum class ToolkitState
{
    NotTried,
    Running,
    Unavailable,
};

ToolkitState& Toolkit()
{
    static ToolkitState state = ToolkitState::NotTried;
    return state;
}

bool StartToolkit()
{
    if (Toolkit() == ToolkitState::NotTried)
    {
        // Set before the attempt, so that each way of failing below leaves this answer standing.
        Toolkit() = ToolkitState::Unavailable;
        // Software drawing: the page is composited on the CPU, never on a
        // GL context of its own beside the game's.
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        // GDK picks its backend when it opens the display, so the limit must be set before
        // gtk_init_check. That call returns false without a display, where gtk_init would end the
        // program.
        gdk_set_allowed_backends("x11");
        if (gtk_init_check(nullptr, nullptr) && GDK_IS_X11_DISPLAY(gdk_display_get_default()))
            Toolkit() = ToolkitState::Running;
    }
    return Toolkit() == ToolkitState::Running;
}

::Display* XDisplayOfToolkit()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// The web context every view shares: nothing stored (ephemeral), no cache.
WebKitWebContext* SharedContext()
{
    static WebKitWebContext* context = [] {
        WebKitWebContext* made = webkit_web_context_new_ephemeral();
        webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return made;
    }();
    return context;
}

// Where the content filters are compiled: a private folder of the
// process's, removed at exit.
class FilterFolder
{
public:
    ~FilterFolder()
    {
        // The store goes before the folder it works in, and the error code keeps remove_all from
        // throwing out of a destructor.
        if (store != nullptr)
            g_object_unref(store);
        if (!path.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }

    WebKitUserContentFilterStore* Store()
    {
        // When the temporary folder cannot be made, store stays null, so the next view tries
        // again; CompileFilterThenLoad fails the view that asked.
        if (store == nullptr)
        {
            const std::string pattern = std::string(ProgramId()) + "-web-XXXXXX";
            gchar* made = g_dir_make_tmp(pattern.c_str(), nullptr);
            if (made == nullptr)
                return nullptr;
            path = made;
            g_free(made);
            store = webkit_user_content_filter_store_new(path.c_str());
        }
        // Emptied and taken away after each filter (RemoveIfEmpty): made
        // again for the next.
        g_mkdir_with_parents(path.c_str(), 0700);
        return store;
    }

    // The folder goes as soon as it holds nothing: a program that ends
    // without its exit handlers leaves nothing behind.
    void RemoveIfEmpty()
    {
        std::error_code ignored;
        if (!path.empty() && std::filesystem::is_empty(path, ignored))
            std::filesystem::remove(path, ignored);
    }

private:
    // Kept after RemoveIfEmpty has taken the folder away, because Store makes it again under the
    // same name for the same store.
    std::string path;
    WebKitUserContentFilterStore* store = nullptr;
};

FilterFolder& Filters()
{
    static FilterFolder folder;
    return folder;
}

// The X11 window of the game's GL view: true with 0 when there is no GL
// view; false when its window is not an X11 one.
bool FindGameWindow(unsigned long& window)
{
    window = 0;
    GLViewSDL* view = Display::GetGLView();
    if (view == nullptr || view->GetWindow() == nullptr)
        return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(view->GetWindow(), &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    window = static_cast<unsigned long>(info.info.x11.window);
    return true;
}

} // namespace

struct WebViewEmbeddedGtk::Impl
{
    WebViewEmbeddedGtk& owner;
    WebViewGtkOptions options;
    // Every view's state, for the focus query.
    static std::set<Impl*>& Live()
    {
        static std::set<Impl*> live;
        return live;
    }

    // Called by Update when the page has loaded; a failed load shows in status alone.
    Completion completion;
    int status = kStatusNone;
    std::vector<std::string> allowedHosts;
    std::string address;
    // What was refused or sent outside since the last Open, with whole addresses; allowed
    // navigations are not entered.
    std::vector<std::string> navigationLog;
    // 0 when there is no window to lay the page over; positions are then counted from the screen's
    // corner.
    unsigned long parent = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* contents = nullptr;
    GCancellable* cancellable = nullptr;
    std::string filterName;
    Clock::time_point started;
    // Loading ended (either way); the page is the view's own until then.
    bool finished = false;
    // Set just before the view loads its address and cleared by the first navigation judged as
    // that load, so that a later one does not count as the view's own.
    bool expectingOwnLoad = false;
    bool shown = false;
    // The place last asked for, relative to the parent's corner; parentX and parentY are where
    // that corner was when the window was last moved.
    int frameX = 0;
    int frameY = 0;
    int parentX = 0;
    int parentY = 0;

    Impl(WebViewEmbeddedGtk& owner, const WebViewGtkOptions& options) : owner(owner), options(options)
    {
        Live().insert(this);
    }

    ~Impl()
    {
        Close();
        Live().erase(this);
    }

    // The status stays failed until the next Open. The window is hidden and not destroyed, because
    // this also runs inside the view's own signal handlers.
    void Fail(const char* why)
    {
        if (status != kStatusFailed)
            PELVANE_LOG_WARNING("web view: %s (%s)", why, Printable(address).c_str());
        // The status changes before the load is stopped: stopping can raise "load-failed", whose
        // handler must find the view already failed or it would call Fail again.
        status = kStatusFailed;
        finished = true;
        if (view != nullptr)
            webkit_web_view_stop_loading(view);
        HideWindow();
    }

    void Close()
    {
        if (cancellable != nullptr)
        {
            // A filter still compiling finds the view gone.
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
            cancellable = nullptr;
        }
        if (window != nullptr)
        {
            // The handlers go first, so that nothing the destruction emits reaches this object.
            // Destroying the window destroys the view inside it as well.
            g_signal_handlers_disconnect_by_data(view, this);
            g_signal_handlers_disconnect_by_data(contents, this);
            gtk_widget_destroy(window);
            gdk_display_flush(gdk_display_get_default());
        }
        if (contents != nullptr)
            g_object_unref(contents);
        window = nullptr;
        view = nullptr;
        contents = nullptr;
        shown = false;
        finished = false;
        expectingOwnLoad = false;
    }

    // The window keeps its loaded page; as shown is false afterwards, the next SetFrame brings it
    // up again.
    void HideWindow()
    {
        if (window != nullptr && shown)
        {
            gtk_widget_hide(window);
            gdk_display_flush(gdk_display_get_default());
        }
        shown = false;
    }

    unsigned long NativeWindow() const
    {
        if (window == nullptr || !gtk_widget_get_realized(window))
            return 0;
        return static_cast<unsigned long>(gdk_x11_window_get_xid(gtk_widget_get_window(window)));
    }

    // Where the parent's top left corner is on the screen.
    void ParentOrigin(int& x, int& y) const
    {
        x = 0;
        y = 0;
        if (parent == 0)
            return;
        ::Display* display = XDisplayOfToolkit();
        ::Window child = 0;
        // The parent is not GTK's window and may be gone by now. Without the trap GDK would end
        // the program on the X error; with it the origin falls back to 0, 0.
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0)
        {
            x = 0;
            y = 0;
        }
    }

    void Open(const std::string& url, const Completion& done)
    {
        Close();
        address = url;
        navigationLog.clear();
        completion = done;
        status = kStatusLoading;
        finished = false;
        started = Clock::now();
        // A game drawn headless or on Wayland has no window to lay a page
        // over: GTK is not even started then.
        if (!FindGameWindow(parent))
        {
            Fail("the game's window is not an X11 window; the page fails");
            // Added after Fail, which sets the status as a whole and would wipe the bit.
            status |= kStatusNoWindow;
            return;
        }
        if (!StartToolkit())
        {
            Fail("no X11 display for the web view; the page fails");
            status |= kStatusNoWindow;
            return;
        }
        if (options.parentWindow != 0)
            parent = options.parentWindow;
        std::string path;
        if (FilePathOf(url, path))
        {
            // The data folder's own page reaches no host at all.
            if (!IsFileInFolder(url, options.localFolder))
            {
                Fail("a file outside the view's folder; the page fails");
                return;
            }
            allowedHosts.clear();
        }
        else
        {
            const std::string launchHost = MediaHostOf(url);
            if (launchHost.empty())
            {
                Fail("not an http or https address; the page fails");
                return;
            }
            // Copied afresh each time, so that the host of a page opened earlier does not stay
            // allowed.
            allowedHosts = options.allowedHosts;
            allowedHosts.push_back(launchHost);
        }
        // The window comes first because OnFilterSaved adds the filter to contents and loads into
        // view.
        MakeWindow();
        CompileFilterThenLoad();
    }

    void MakeWindow()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), (std::string(ProgramTitle()) + " page").c_str());
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
        // It appears over the game without taking the keys; a click gives
        // it them.
        gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
        gtk_window_set_default_size(GTK_WINDOW(window), 100, 100);

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_page_cache(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_enable_html5_database(settings, FALSE);
        webkit_settings_set_enable_html5_local_storage(settings, FALSE);
        // Plugins are gone from this engine altogether; there is nothing to
        // switch off.

        contents = webkit_user_content_manager_new();
        // Injected at the document's start, so the listener is there before the page's own scripts
        // run. The world's name must be the same here and where the channel is registered, or the
        // script finds no refusedLink handler.
        WebKitUserScript* script = webkit_user_script_new_for_world(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                    ProgramId(), nullptr, nullptr);
        webkit_user_content_manager_add_script(contents, script);
        webkit_user_script_unref(script);
        webkit_user_content_manager_register_script_message_handler_in_world(contents, kRefusedChannel, ProgramId());
        g_signal_connect(contents, (std::string("script-message-received::") + kRefusedChannel).c_str(),
                         G_CALLBACK(&Impl::OnRefusedLink), this);
        // The context and the content manager can be given only at construction, hence
        // g_object_new. The view starts with a floating reference that the window takes over in
        // gtk_container_add, so the view is not released by hand.
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedContext(), "settings", settings,
                                            "user-content-manager", contents, nullptr));
        g_object_unref(settings);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::OnDecidePolicy), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::OnLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(&Impl::OnLoadFailed), this);
        g_signal_connect(view, "create", G_CALLBACK(&Impl::OnCreate), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Impl::OnProcessTerminated), this);
        // Realised, not shown: the page loads into a window of its own that
        // comes up once it has loaded.
        gtk_widget_realize(window);
        gtk_widget_realize(GTK_WIDGET(view));
        if (parent != 0)
        {
            // Needs the native window, which exists only once realized. The hint asks the window
            // manager to keep the page above the game's window.
            XSetTransientForHint(XDisplayOfToolkit(), NativeWindow(), parent);
            gdk_display_flush(gdk_display_get_default());
        }
    }

    // Starts the compile and returns; the answer reaches OnFilterSaved from the main loop that
    // Update runs. Until then nothing is requested, so the page's first request already meets the
    // filter.
    void CompileFilterThenLoad()
    {
        WebKitUserContentFilterStore* store = Filters().Store();
        if (store == nullptr)
        {
            Fail("no folder for the content filter; the page fails");
            return;
        }
        // Counted across the views, as they share one store and two filters of the same name would
        // overwrite each other there.
        static unsigned serial = 0;
        filterName = "view-" + std::to_string(++serial);
        std::string path;
        const bool local = FilePathOf(address, path);
        const std::string rules = BuildContentFilterRules(allowedHosts, local ? options.localFolder : std::string());
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        cancellable = g_cancellable_new();
        webkit_user_content_filter_store_save(store, filterName.c_str(), source, cancellable, &Impl::OnFilterSaved,
                                              this);
        g_bytes_unref(source);
    }

    static void OnFilterSaved(GObject* object, GAsyncResult* result, gpointer data)
    {
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
        const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (cancelled)
        {
            // The view went: data points at nothing any more.
            g_error_free(error);
            if (filter != nullptr)
                webkit_user_content_filter_unref(filter);
            return;
        }
        auto* self = static_cast<Impl*>(data);
        if (filter == nullptr)
        {
            PELVANE_LOG_ERROR("web view: the content filter did not compile: %s",
                              error != nullptr ? error->message : "no reason given");
            if (error != nullptr)
                g_error_free(error);
            self->Fail("no content filter; the page fails");
            return;
        }
        webkit_user_content_manager_add_filter(self->contents, filter);
        webkit_user_content_filter_unref(filter);
        // The compiled filter is kept by the view; the stored copy can go.
        webkit_user_content_filter_store_remove(WEBKIT_USER_CONTENT_FILTER_STORE(object), self->filterName.c_str(),
                                                nullptr, &Impl::OnFilterRemoved, nullptr);
        // Raised before the load is asked for, since OnDecidePolicy reads it on the first
        // navigation.
        self->expectingOwnLoad = true;
        webkit_web_view_load_uri(self->view, self->address.c_str());
    }

    // Takes no view, because the removal can end after the view has gone; it touches the shared
    // folder alone. A failed removal is not reported, and the folder then stays as long as it
    // holds the file.
    static void OnFilterRemoved(GObject* object, GAsyncResult* result, gpointer)
    {
        webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, nullptr);
        Filters().RemoveIfEmpty();
    }

    void Note(WebNavigationVerdict verdict, const std::string& url, const char* what)
    {
        const std::string line = std::string(DescribeVerdict(verdict)) + " " + url;
        navigationLog.push_back(line);
        PELVANE_LOG_INFO("web view: %s %s %s", what, DescribeVerdict(verdict), Printable(url).c_str());
    }

    // TRUE tells WebKit that the decision was made here; FALSE leaves a response it can display to
    // the default handling, which shows it.
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        {
            // What the engine cannot show would be a download: none here.
            WebKitResponsePolicyDecision* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response))
            {
                const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
                self->Note(WebNavigationVerdict::Refuse, uri != nullptr ? uri : "", "download");
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            return FALSE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        WebNavigation navigation;
        navigation.url = uri != nullptr ? uri : "";
        navigation.redirect = webkit_navigation_action_is_redirect(action) != FALSE;
        navigation.userGesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
        navigation.linkClicked = kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        navigation.history = kind == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD || kind == WEBKIT_NAVIGATION_TYPE_RELOAD;
        navigation.newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        // A redirect is not the own load, even when it comes from that load: the flag is already
        // cleared by then and the new host is what counts. The own load of an allowed host passes
        // without a gesture; the same address asked for later by a script, with no gesture, is
        // refused.
        navigation.ownLoad = self->expectingOwnLoad && !navigation.redirect && !navigation.newWindow;
        const WebNavigationVerdict verdict =
            JudgeWebNavigation(navigation, self->allowedHosts, self->options.localFolder);
        if (navigation.ownLoad)
            self->expectingOwnLoad = false;
        switch (verdict)
        {
        case WebNavigationVerdict::Allow:
            webkit_policy_decision_use(decision);
            break;
        case WebNavigationVerdict::OpenOutside:
            webkit_policy_decision_ignore(decision);
            self->Note(verdict, navigation.url, "link");
            if (!OpenURL(navigation.url.c_str()))
                PELVANE_LOG_WARNING("web view: the desktop did not open the link");
            break;
        case WebNavigationVerdict::Refuse:
            webkit_policy_decision_ignore(decision);
            self->Note(verdict, navigation.url,
                       navigation.newWindow ? "new window" : navigation.redirect ? "redirect" : "navigation");
            break;
        }
        return TRUE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        // Later pages finish here too, as does a load that has already failed; neither may change
        // the outcome of the first.
        if (event != WEBKIT_LOAD_FINISHED || self->status != kStatusLoading || self->finished)
            return;
        // An error page of the server is no page of ours.
        WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
        // A response without a status, such as that of a local file, gives 0 and passes; 404 fails
        // the page.
        const guint code = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
        if (code >= 400)
        {
            self->Fail(("the server answered " + std::to_string(code) + "; the page fails").c_str());
            return;
        }
        // Just a flag: the completion is called from Update, outside WebKit's signal, so it can
        // open another page.
        self->finished = true;
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        // Only the first page counts: a later navigation that fails (one the
        // rules refused among them) leaves the loaded page as it is.
        if (self->status == kStatusLoading)
        {
            PELVANE_LOG_INFO("web view: loading %s failed: %s", Printable(uri != nullptr ? uri : "").c_str(),
                             error != nullptr ? error->message : "no reason given");
            self->Fail("the page did not load");
        }
        // TRUE keeps WebKit from showing an error page of its own.
        return TRUE;
    }

    static void OnRefusedLink(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (value == nullptr || !jsc_value_is_string(value))
            return;
        gchar* text = jsc_value_to_string(value);
        static_cast<Impl*>(data)->Note(WebNavigationVerdict::Refuse, text != nullptr ? text : "", "link");
        g_free(text);
    }

    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
    {
        auto* self = static_cast<Impl*>(data);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        self->Note(WebNavigationVerdict::Refuse, uri != nullptr ? uri : "", "new window");
        return nullptr;
    }

    // This can also strike a page that has long loaded: its status turns from loaded to failed and
    // its window is hidden.
    static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
    {
        static_cast<Impl*>(data)->Fail("the page's process ended");
    }

    // Run by each Update, it asks where the parent is and moves the window only when that changed:
    // with the frame at 10, 20 and the parent now at 100, 50, the window goes to 110, 70.
    void Follow()
    {
        if (!shown)
            return;
        int x = 0;
        int y = 0;
        ParentOrigin(x, y);
        if (x != parentX || y != parentY)
        {
            parentX = x;
            parentY = y;
            gtk_window_move(GTK_WINDOW(window), parentX + frameX, parentY + frameY);
        }
    }

    void SetFrame(int x, int y, uint32_t width, uint32_t height)
    {
        // A frame given before the page has loaded is dropped, not kept for later, so the caller
        // has to give it once the status is loaded.
        if (window == nullptr || status != kStatusLoaded)
            return;
        frameX = x;
        frameY = y;
        ParentOrigin(parentX, parentY);
        // Between 1 and 16384: GTK takes no window size of 0, and the upper bound keeps a large
        // unsigned width from turning negative in the cast.
        const int w = static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(width, 1), 16384));
        const int h = static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(height, 1), 16384));
        // The view's request is the least size the window can have, so it changes before the
        // resize; otherwise a smaller frame could not shrink the window.
        gtk_widget_set_size_request(GTK_WIDGET(view), w, h);
        gtk_window_resize(GTK_WINDOW(window), w, h);
        gtk_window_move(GTK_WINDOW(window), parentX + x, parentY + y);
        if (!shown)
        {
            PELVANE_LOG_INFO("web view: the page shows at %d,%d (%dx%d) over the game's window", x, y, w, h);
            gtk_widget_show_all(window);
            shown = true;
        }
        gdk_display_flush(gdk_display_get_default());
    }
};

WebViewEmbeddedGtk::WebViewEmbeddedGtk(const WebViewGtkOptions& options)
    : impl(std::make_unique<Impl>(*this, options))
{
}

WebViewEmbeddedGtk::~WebViewEmbeddedGtk() = default;

void WebViewEmbeddedGtk::Update()
{
    if (Toolkit() == ToolkitState::Running)
    {
        // Each pass handles what is ready without waiting, and the bound keeps a busy page from
        // holding up the game.
        for (int i = 0; i < kMaxDispatches && g_main_context_iteration(nullptr, FALSE); ++i)
        {
        }
    }
    // Tested after the events, so that a page which finished in this very call is not timed out.
    // The time runs from Open and includes compiling the filter.
    if (impl->status == kStatusLoading && !impl->finished &&
        Clock::now() - impl->started > std::chrono::seconds(kLoadTimeoutSeconds))
        impl->Fail("the page did not load in time");
    if (impl->finished && impl->status == kStatusLoading)
    {
        // Set before the call, so the completion sees the loaded status and can place the page
        // with SetFrame; it also keeps the call to once per Open.
        impl->status = kStatusLoaded;
        impl->completion.Call(*this);
    }
    impl->Follow();
}

void WebViewEmbeddedGtk::Open(const AsciiString& url, const Completion& completion)
{
    // Line breaks never belong to an address.
    std::string address;
    for (const char* c = url.CStr(); *c != '\0'; ++c)
        if (*c != '\n' && *c != '\r')
            address += *c;
    impl->Open(address, completion);
}

void WebViewEmbeddedGtk::SetFrame(int x, int y, uint32_t width, uint32_t height)
{
    impl->SetFrame(x, y, width, height);
}

void WebViewEmbeddedGtk::Hide()
{
    impl->HideWindow();
}

int WebViewEmbeddedGtk::GetStatus() const
{
    return impl->status;
}

unsigned long WebViewEmbeddedGtk::GetNativeWindow() const
{
    return impl->NativeWindow();
}

bool WebViewEmbeddedGtk::IsShown() const
{
    return impl->shown;
}

const std::vector<std::string>& WebViewEmbeddedGtk::GetNavigationLog() const
{
    return impl->navigationLog;
}

// Not a mere question: the first call starts GTK if nothing has yet. It does not look at the
// game's window, which Open checks for itself.
bool WebViewEmbeddedGtk::IsAvailable()
{
    return StartToolkit();
}

namespace
{

// Whether the X focus is in one of the views' windows (or a window inside
// one).
bool FocusInWebView()
{
    if (Toolkit() != ToolkitState::Running || WebViewEmbeddedGtk::Impl::Live().empty())
        return false;
    ::Display* display = XDisplayOfToolkit();
    ::Window focus = 0;
    int revert = 0;
    // The focus may also be None (0) or PointerRoot (1), which are no windows; the loop below ends
    // at once for both.
    XGetInputFocus(display, &focus, &revert);
    std::set<unsigned long> windows;
    for (const WebViewEmbeddedGtk::Impl* view : WebViewEmbeddedGtk::Impl::Live())
        if (const unsigned long window = view->NativeWindow())
            windows.insert(window);
    // A few steps up from the focus window to its top level.
    for (int depth = 0; depth < 8 && focus > 1; ++depth)
    {
        if (windows.count(focus) != 0)
            return true;
        ::Window root = 0;
        ::Window parentWindow = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        // The window can vanish between the two calls, and the X error must then not end the
        // program; the query gives 0 and the walk stops.
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        const Status queried = XQueryTree(display, focus, &root, &parentWindow, &children, &count);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
        if (children != nullptr)
            XFree(children);
        // A parent that is the root means the top level was just compared, so nothing is left to
        // climb.
        if (queried == 0 || parentWindow == root)
            break;
        focus = parentWindow;
    }
    return false;
}

} // namespace

// The folder is copied into the factory, which runs after this call has returned. The setting is
// read for each view made, so a changed "web_allowed_hosts" holds from the next view on.
void InstallWebView(const std::string& localFolder)
{
    SetWebViewFactory([localFolder]() -> std::unique_ptr<WebViewEmbedded> {
        WebViewGtkOptions options;
        options.localFolder = localFolder;
        options.allowedHosts = SplitHostList(Settings::GetInstance().GetString("web_allowed_hosts").CStr());
        return std::make_unique<WebViewEmbeddedGtk>(options);
    });
    SetWebViewFocusQuery(&FocusInWebView);
}

} // namespace Pelvane::Media
