// The GTK web view against pages on a loopback media peer, on a virtual X
// server of the program's own: the page loads hidden and shows over the
// rectangle it is given; the player's click on a link to another host goes
// to the desktop's opener while the page stays; a redirect away, a local
// file link and another host's picture are refused; pages that fail, fail.
#include "Media/MediaAddress.h"
#include "Media/MediaViews.h"
#include "Media/WebNavigation.h"
#include "Media/WebViewEmbeddedGtk.h"
#include "Platform/Views/OpenURL.h"
#include "support/Peers/MediaPages.h"
#include "support/Peers/MediaPeer.h"

#include <gtest/gtest.h>
// After the test framework: the X headers define names such as None.
#include "support/Runs/VirtualDisplay.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Pelvane::WebViewEmbedded;
using Pelvane::Media::WebViewEmbeddedGtk;
using Pelvane::Media::WebViewGtkOptions;
using PelvaneTest::MediaPages;
using PelvaneTest::MediaPeer;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr auto kDeadline = 60s;
constexpr uint32_t kColour = 0x20c040;
constexpr int kLeft = 40;
constexpr int kTop = 30;
constexpr int kWidth = 300;
constexpr int kHeight = 180;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WebViewGtk : public ::testing::Test
{
protected:
    // One X server for the program: GTK keeps the display it started on.
    static void SetUpTestSuite()
    {
        if (!PelvaneTest::VirtualDisplay::ToolsPresent())
            return;
        x = new PelvaneTest::VirtualDisplay;
        if (!x->Start("/dev/null", kDeadline))
        {
            delete x;
            x = nullptr;
        }
    }

    void SetUp() override
    {
        if (x == nullptr)
            GTEST_SKIP() << "needs Xvfb and xdotool (apt-get install xvfb xdotool)";
        folder = std::filesystem::temp_directory_path() /
                 ("web-view-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        display = XOpenDisplay(x->Name().c_str());
        ASSERT_NE(display, nullptr);
    }

    void TearDown() override
    {
        view.reset();
        Pelvane::SetURLOpener(nullptr);
        if (display != nullptr)
            XCloseDisplay(display);
        std::filesystem::remove_all(folder);
    }

    std::unique_ptr<WebViewEmbeddedGtk> MakeView(std::vector<std::string> hosts = {},
                                                 const std::string& localFolder = std::string())
    {
        WebViewGtkOptions options;
        options.allowedHosts = std::move(hosts);
        options.localFolder = localFolder;
        return std::make_unique<WebViewEmbeddedGtk>(options);
    }

    // Frames of the view until done; false at the deadline.
    bool Pump(const std::function<bool()>& done)
    {
        for (const Clock::time_point deadline = Clock::now() + kDeadline; !done();)
        {
            if (Clock::now() > deadline)
                return false;
            view->Update();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // The bounding box of the screen's pixels within 24 of the colour.
    bool ColourBox(int& left, int& top, int& right, int& bottom)
    {
        const int w = DisplayWidth(display, DefaultScreen(display));
        const int h = DisplayHeight(display, DefaultScreen(display));
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        left = w;
        top = h;
        right = -1;
        bottom = -1;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
            {
                const unsigned long p = XGetPixel(image, px, py);
                const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
                if (std::abs(r - 0x20) <= 24 && std::abs(g - 0xc0) <= 24 && std::abs(b - 0x40) <= 24)
                {
                    left = std::min(left, px);
                    top = std::min(top, py);
                    right = std::max(right, px + 1);
                    bottom = std::max(bottom, py + 1);
                }
            }
        XDestroyImage(image);
        return right > left;
    }

    bool ShowsPageOnRectangle()
    {
        int l = 0, t = 0, r = 0, b = 0;
        return ColourBox(l, t, r, b) && std::abs(l - kLeft) <= 1 && std::abs(t - kTop) <= 1 &&
               std::abs(r - (kLeft + kWidth)) <= 1 && std::abs(b - (kTop + kHeight)) <= 1;
    }

    // A click of the left button at the page's point (x, y).
    void Click(int px, int py)
    {
        XTestFakeMotionEvent(display, DefaultScreen(display), kLeft + px, kTop + py, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    // An opener that writes each address it is given to a file.
    std::filesystem::path RecordingOpener()
    {
        const std::filesystem::path script = folder / "opener";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened").string() << "'\n";
        ::chmod(script.c_str(), 0700);
        Pelvane::SetURLOpener(script.c_str());
        return folder / "opened";
    }

    bool Logged(const std::string& line)
    {
        for (const std::string& entry : view->GetNavigationLog())
            if (entry == line)
                return true;
        return false;
    }

public:
    void OnLoaded(WebViewEmbedded&) { ++completions; }

protected:
    static PelvaneTest::VirtualDisplay* x;
    std::filesystem::path folder;
    ::Display* display = nullptr;
    std::unique_ptr<WebViewEmbeddedGtk> view;
    int completions = 0;
};

PelvaneTest::VirtualDisplay* WebViewGtk::x = nullptr;

TEST_F(WebViewGtk, LoadsHiddenThenShowsThePageOverItsRectangle)
{
    MediaPeer peer;
    MediaPeer other;
    other.Serve("/pixel.png", "not a picture", "image/png");
    MediaPages pages(peer, kColour, "http://elsewhere.invalid", other.Url("/pixel.png"));
    view = MakeView();
    view->Open(Pelvane::AsciiString((pages.Base() + "index.html?lang=en").c_str()),
               {this, &WebViewGtk::OnLoaded});
    EXPECT_EQ(view->GetStatus(), WebViewEmbedded::kStatusLoading);
    ASSERT_TRUE(Pump([&] { return view->GetStatus() != WebViewEmbedded::kStatusLoading; }));
    ASSERT_EQ(view->GetStatus(), WebViewEmbedded::kStatusLoaded);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pages.LastQuery()["lang"], "en");
    // Loaded, not yet placed: nothing of it on the screen.
    EXPECT_FALSE(view->IsShown());
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_FALSE(ColourBox(l, t, r, b));

    view->SetFrame(kLeft, kTop, kWidth, kHeight);
    EXPECT_TRUE(Pump([&] { return ShowsPageOnRectangle(); }))
        << "the page's colour spans " << l << "," << t << " - " << r << "," << b;
    EXPECT_EQ(completions, 1);
    // The other host's picture never left the page.
    EXPECT_TRUE(other.Requests().empty());

    view->Hide();
    EXPECT_TRUE(Pump([&] { return !ColourBox(l, t, r, b); }));
}

TEST_F(WebViewGtk, ClicksOnTheLinksOpenOutsideOrAreRefusedAndThePageStays)
{
    MediaPeer peer;
    MediaPages pages(peer, kColour, "http://elsewhere.invalid");
    const std::filesystem::path opened = RecordingOpener();
    view = MakeView();
    view->Open(Pelvane::AsciiString((pages.Base() + "index.html").c_str()), {});
    ASSERT_TRUE(Pump([&] { return view->GetStatus() != WebViewEmbedded::kStatusLoading; }));
    ASSERT_EQ(view->GetStatus(), WebViewEmbedded::kStatusLoaded);
    view->SetFrame(kLeft, kTop, kWidth, kHeight);
    ASSERT_TRUE(Pump([&] { return ShowsPageOnRectangle(); }));

    // Left third: the other host's link goes to the desktop's opener.
    Click(kWidth / 6, kHeight / 2);
    EXPECT_TRUE(Pump([&] { return ReadAll(opened) == pages.OffHostUrl() + "\n"; })) << ReadAll(opened);
    EXPECT_TRUE(Logged("opened outside " + pages.OffHostUrl()));

    // Middle third: the peer's redirect away is refused.
    Click(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Pump([&] { return Logged("refused " + pages.RedirectTarget()); }));
    EXPECT_TRUE(peer.WaitForRequest(MediaPages::kRedirectPath, 1s));

    // Right third: a local file.
    Click(kWidth * 5 / 6, kHeight / 2);
    EXPECT_TRUE(Pump([&] { return Logged(std::string("refused ") + MediaPages::kFileLink); }));

    // After all of it: the page as it was, loaded once, nothing else opened.
    for (int i = 0; i < 20; ++i)
        view->Update();
    EXPECT_EQ(view->GetStatus(), WebViewEmbedded::kStatusLoaded);
    EXPECT_TRUE(ShowsPageOnRectangle());
    EXPECT_EQ(pages.PageRequests(), 1);
    EXPECT_EQ(ReadAll(opened), pages.OffHostUrl() + "\n");
}

TEST_F(WebViewGtk, PagesThatCannotLoadFail)
{
    MediaPeer peer;
    MediaPages pages(peer, kColour, "http://elsewhere.invalid");
    peer.SetHostile("/missing", MediaPeer::Hostile::NotFound);
    // A port nothing listens on: the peer's own, once it is gone.
    std::string closed;
    {
        MediaPeer gone;
        closed = gone.Url("/news/index.html");
    }
    const struct
    {
        std::string url;
        const char* what;
    } cases[] = {
        {peer.Url("/missing/index.html"), "a page the server does not have"},
        {closed, "a server that is not there"},
        {"file:///etc/hostname", "a local file"},
        {"javascript:alert(1)", "a script"},
        {pages.Base() + "away", "a page that redirects to another host"},
    };
    for (const auto& c : cases)
    {
        view = MakeView();
        completions = 0;
        view->Open(Pelvane::AsciiString(c.url.c_str()), {this, &WebViewGtk::OnLoaded});
        EXPECT_TRUE(Pump([&] { return view->GetStatus() != WebViewEmbedded::kStatusLoading; })) << c.what;
        EXPECT_EQ(view->GetStatus(), WebViewEmbedded::kStatusFailed) << c.what;
        EXPECT_EQ(completions, 0) << c.what;
        view->SetFrame(kLeft, kTop, kWidth, kHeight);
        EXPECT_FALSE(view->IsShown()) << c.what;
    }
}

// The data folder's own page: a file of the view's folder loads with the
// files beside it; a file beside the folder, whether the page's own or one
// it asks for, does not.
TEST_F(WebViewGtk, AFilePageLoadsFromItsFolderOnly)
{
    const std::filesystem::path news = folder / "news";
    std::filesystem::create_directories(news);
    // The folder's style sheet gives the page its colour; the one beside the
    // folder, read after it, would paint it red.
    std::ofstream(news / "style.css") << "html, body { margin: 0; background: #20c040; }";
    std::ofstream(folder / "outside.css") << "html, body { background: #ff0000 !important; }";
    std::ofstream(news / "index.html") << "<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"style.css\">"
                                          "<link rel=\"stylesheet\" href=\"../outside.css\"></head>"
                                          "<body></body></html>";
    std::ofstream(folder / "other.html") << "<html><body>other</body></html>";

    view = MakeView({}, news.string());
    view->Open(Pelvane::AsciiString(Pelvane::Media::FileAddressOf((news / "index.html").string()).c_str()),
               {this, &WebViewGtk::OnLoaded});
    ASSERT_TRUE(Pump([&] { return view->GetStatus() != WebViewEmbedded::kStatusLoading; }));
    ASSERT_EQ(view->GetStatus(), WebViewEmbedded::kStatusLoaded);
    EXPECT_EQ(completions, 1);
    view->SetFrame(kLeft, kTop, kWidth, kHeight);
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_TRUE(Pump([&] { return ShowsPageOnRectangle(); }))
        << "the page's colour spans " << l << "," << t << " - " << r << "," << b;

    for (const std::filesystem::path& page : {folder / "other.html", news / ".." / "other.html", news / "gone.html"})
    {
        view = MakeView({}, news.string());
        view->Open(Pelvane::AsciiString(Pelvane::Media::FileAddressOf(page.string()).c_str()), {});
        EXPECT_EQ(view->GetStatus(), WebViewEmbedded::kStatusFailed) << page;
    }
}

TEST_F(WebViewGtk, TheFocusInAPageIsTheGames)
{
    MediaPeer peer;
    MediaPages pages(peer, kColour, "http://elsewhere.invalid");
    // As the game installs it: the first view loads the media views' module,
    // whose factory makes the view and whose focus query answers.
    Pelvane::Media::InstallWebViewOnFirstUse();
    std::unique_ptr<WebViewEmbedded> made = WebViewEmbedded::Create();
    ASSERT_NE(dynamic_cast<WebViewEmbeddedGtk*>(made.get()), nullptr);
    view.reset(static_cast<WebViewEmbeddedGtk*>(made.release()));
    view->Open(Pelvane::AsciiString((pages.Base() + "index.html").c_str()), {});
    ASSERT_TRUE(Pump([&] { return view->GetStatus() != WebViewEmbedded::kStatusLoading; }));
    view->SetFrame(kLeft, kTop, kWidth, kHeight);
    ASSERT_TRUE(Pump([&] { return ShowsPageOnRectangle(); }));

    XSetInputFocus(display, view->GetNativeWindow(), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(Pelvane::WebViewHoldsFocus());
    XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    EXPECT_FALSE(Pelvane::WebViewHoldsFocus());
    Pelvane::SetWebViewFactory(nullptr);
    Pelvane::SetWebViewFocusQuery(nullptr);
}

// Without an X display a view fails at once. A process of its own: GTK
// cannot start twice.
TEST(WebViewGtkWithoutDisplay, FailsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            WebViewEmbeddedGtk view{WebViewGtkOptions{}};
            view.Open(Pelvane::AsciiString("http://127.0.0.1:1/index.html"), {});
            // Failed, and for want of a window: no page can show here.
            const int failed = WebViewEmbedded::kStatusFailed | WebViewEmbedded::kStatusNoWindow;
            std::exit(view.GetStatus() == failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
