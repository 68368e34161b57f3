// The news page end to end: the program in its real window on a virtual X
// server, its news page on a loopback media peer, driven with the mouse like
// a person, each touch sent after the trace line it waits for.
//
// Title -> extras -> news: the peer logs the page's query, the trace tells
// of the page loaded, and the screen shows the page's colour exactly over the
// page's rectangle. A click on the page's link to another host reaches the
// desktop's opener (a recording "xdg-open" first on the PATH) and the page
// stays; the link that the peer redirects away and the link to a local file
// are refused (logged) and the page stays. With the keyboard focus in the
// page the game goes on: its close button closes the page.
#include "support/Peers/MediaPages.h"
#include "support/Peers/MediaPeer.h"
#include "support/Runs/WindowRun.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using PelvaneTest::MediaPages;
using PelvaneTest::MediaPeer;
using PelvaneTest::ReadAll;

namespace
{

constexpr auto kDeadline = 45s;
constexpr uint32_t kColour = 0x3070d0;
// Where things are, in UI units (the window's pixels at 480 x 320).
constexpr int kExtrasButton[] = {34, 74};
constexpr int kNewsButton[] = {160, 170};
constexpr int kCloseButton[] = {450, 22};
// The news screen's page: left, top, width, height.
constexpr int kPage[] = {20, 44, 440, 264};

class WebRun : public PelvaneTest::WindowRunTest
{
protected:
    WebRun() : WindowRunTest(kDeadline) {}

    void SetUp() override
    {
        StartDisplay("web-run");
        if (IsSkipped() || HasFatalFailure())
            return;
        display = XOpenDisplay(x.Name().c_str());
        ASSERT_NE(display, nullptr);
        // The desktop's opener, as the game finds it on its PATH.
        std::filesystem::create_directories(folder / "bin");
        const std::filesystem::path opener = folder / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder / "opened").string() << "'\n";
        ::chmod(opener.c_str(), 0700);
    }

    void TearDown() override
    {
        WindowRunTest::TearDown();
        if (display != nullptr)
            XCloseDisplay(display);
    }

    // With the shipped settings when socialPage is empty.
    void StartWithPage(const std::string& socialPage, const std::string& language = "en")
    {
        const char* path = std::getenv("PATH");
        PelvaneTest::GameCommand command =
            WindowCommand("run", KIVASTOREL_DATA_DIR, "20261216")
                .Set("PATH", (folder / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"))
                .Set("KIVASTOREL_LANGUAGE", language);
        if (!socialPage.empty())
            command.Set("KIVASTOREL_SOCIAL_PAGE_URL", socialPage);
        StartGame(command, "run");
    }

    // Title -> extras -> news; the trace's index of the page loaded.
    size_t OpenNews()
    {
        const std::vector<PelvaneTest::TraceLine>& t = trace->Lines();
        const size_t menu = WaitFor("show", {"mainscreen"}, 0);
        if (menu >= t.size())
            return t.size();
        EXPECT_TRUE(ClickUntil(kExtrasButton[0], kExtrasButton[1], [&] { return Has("show", {"extrasScreen"}, menu); }))
            << trace->Text();
        const size_t extras = WaitFor("show", {"extrasScreen"}, menu);
        EXPECT_TRUE(ClickUntil(kNewsButton[0], kNewsButton[1], [&] { return Has("web", {"1"}, extras); }))
            << trace->Text() << Log();
        return WaitFor("web", {"2", "OnHTMLFinishedLoading"}, extras);
    }

    // The screen's pixels in the page's rectangle within tolerance of
    // colour, its top rows only when given.
    int CountInPage(uint32_t colour, int rows = kPage[3])
    {
        int ox = 0, oy = 0;
        WindowOrigin(ox, oy);
        XImage* image = XGetImage(display, DefaultRootWindow(display), ox + kPage[0], oy + kPage[1],
                                  unsigned(kPage[2]), unsigned(rows), AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const int want[] = {int(colour >> 16), int((colour >> 8) & 255), int(colour & 255)};
        int count = 0;
        for (int py = 0; py < rows; ++py)
            for (int px = 0; px < kPage[2]; ++px)
            {
                const unsigned long p = XGetPixel(image, px, py);
                if (std::abs(int((p >> 16) & 255) - want[0]) <= 24 && std::abs(int((p >> 8) & 255) - want[1]) <= 24 &&
                    std::abs(int(p & 255) - want[2]) <= 24)
                    ++count;
            }
        XDestroyImage(image);
        return count;
    }

    // Until done holds, a click at the window's (px, py) now and then.
    bool ClickUntil(int px, int py, const std::function<bool()>& done)
    {
        const Clock::time_point deadline = Clock::now() + kDeadline;
        while (!done())
        {
            if (Clock::now() > deadline || GameEnded())
                return false;
            Click(px, py);
            for (const Clock::time_point next = Clock::now() + 2s; Clock::now() < next && !done();)
                std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // A press long enough for a few of the game's frames, then the release.
    void Click(int px, int py)
    {
        x.MovePointer(window, px, py);
        x.SetButton(1, true);
        std::this_thread::sleep_for(80ms);
        x.SetButton(1, false);
    }

    // The game window's top left corner on the screen.
    void WindowOrigin(int& ox, int& oy)
    {
        ::Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &ox, &oy, &child);
    }

    // The bounding box of the screen's pixels of the page's colour.
    bool ColourBox(int box[4], uint32_t colour = kColour)
    {
        const int w = DisplayWidth(display, DefaultScreen(display));
        const int h = DisplayHeight(display, DefaultScreen(display));
        XImage* image =
            XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        box[0] = w;
        box[1] = h;
        box[2] = -1;
        box[3] = -1;
        const int want[] = {int(colour >> 16), int((colour >> 8) & 255), int(colour & 255)};
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
            {
                const unsigned long p = XGetPixel(image, px, py);
                const int got[] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
                if (std::abs(got[0] - want[0]) <= 12 && std::abs(got[1] - want[1]) <= 12 &&
                    std::abs(got[2] - want[2]) <= 12)
                {
                    box[0] = std::min(box[0], px);
                    box[1] = std::min(box[1], py);
                    box[2] = std::max(box[2], px + 1);
                    box[3] = std::max(box[3], py + 1);
                }
            }
        XDestroyImage(image);
        return box[2] > box[0];
    }

    // Whether the page's colour covers exactly the page's rectangle (+-1).
    bool ShowsPage(int box[4], uint32_t colour = kColour)
    {
        int ox = 0, oy = 0;
        WindowOrigin(ox, oy);
        const int expected[] = {ox + kPage[0], oy + kPage[1], ox + kPage[0] + kPage[2], oy + kPage[1] + kPage[3]};
        if (!ColourBox(box, colour))
            return false;
        for (int i = 0; i < 4; ++i)
            if (std::abs(box[i] - expected[i]) > 1)
                return false;
        return true;
    }

    bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

    bool AwaitLogged(const std::string& text)
    {
        for (const Clock::time_point deadline = Clock::now() + kDeadline; !Logged(text);)
        {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    ::Display* display = nullptr;
};

TEST_F(WebRun, TheNewsPageOpensOverItsRectangleAndKeepsItsLinksInBounds)
{
    MediaPeer peer;
    // Another host: the same machine on another port.
    MediaPeer elsewhere;
    MediaPages pages(peer, kColour, elsewhere.Url(""));
    ASSERT_NO_FATAL_FAILURE(StartWithPage(pages.Base()));
    const std::vector<PelvaneTest::TraceLine>& t = trace->Lines();
    const size_t loaded = OpenNews();
    ASSERT_FALSE(HasFailure());
    ASSERT_LT(loaded, t.size());

    // The page's query.
    std::map<std::string, std::string> query = pages.LastQuery();
    EXPECT_EQ(query["pf"], "linux");
    EXPECT_EQ(query["lang"], "en");
    EXPECT_EQ(query["sku"], "phone");
    EXPECT_EQ(query["buildNum"], "1405");
    EXPECT_FALSE(query["randomNum"].empty());
    EXPECT_EQ(pages.PageRequests(), 1);

    // The page over the component's rectangle.
    int box[4] = {};
    bool shown = false;
    for (const Clock::time_point deadline = Clock::now() + kDeadline; !(shown = ShowsPage(box)) && Clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(shown) << "the page's colour spans " << box[0] << "," << box[1] << " - " << box[2] << "," << box[3];

    // The link to the other host: the desktop's opener, the page stays.
    const int middleY = kPage[1] + kPage[3] / 2;
    Click(kPage[0] + kPage[2] / 6, middleY);
    EXPECT_TRUE(AwaitLogged("web view: link opened outside " + pages.OffHostUrl())) << Log();
    for (const Clock::time_point deadline = Clock::now() + kDeadline;
         ReadAll(folder / "opened").empty() && Clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(ReadAll(folder / "opened"), pages.OffHostUrl() + "\n");
    // The redirect away and the local file: refused.
    Click(kPage[0] + kPage[2] / 2, middleY);
    EXPECT_TRUE(AwaitLogged("web view: redirect refused " + pages.RedirectTarget())) << Log();
    Click(kPage[0] + kPage[2] * 5 / 6, middleY);
    EXPECT_TRUE(AwaitLogged(std::string("web view: link refused ") + MediaPages::kFileLink)) << Log();
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the other host was reached from the page";
    EXPECT_TRUE(ShowsPage(box)) << "the page did not stay";
    EXPECT_EQ(pages.PageRequests(), 1);
    EXPECT_EQ(PelvaneTest::Find(t, "web", {}, loaded + 1), t.size()) << trace->Text();

    // The keyboard in the page: the game goes on, and its close button
    // closes the page.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    const ::Window page = x.FindWindow("Kivastorel page");
    ASSERT_NE(page, 0u);
    XSetInputFocus(display, page, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(ClickUntil(kCloseButton[0], kCloseButton[1], [&] { return Has("web", {"0"}, loaded); }))
        << trace->Text() << Log();
    WaitFor("remove", {"htmlViewScreen"}, loaded);
    for (const Clock::time_point deadline = Clock::now() + kDeadline; ColourBox(box) && Clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ColourBox(box)) << "the page stayed on the screen";
    ASSERT_NO_FATAL_FAILURE(EndGame());
}

// The shipped settings: the data folder's own page, in the player's language,
// over the page's rectangle with its style sheet and pictures, and nothing
// of it refused.
TEST_F(WebRun, TheShippedNewsPageShowsFromTheDataFolder)
{
    constexpr uint32_t kPageColour = 0x5c2e12;
    constexpr uint32_t kTitleColour = 0xffd640;
    constexpr uint32_t kWatermelonGreen = 0x328232;
    ASSERT_NO_FATAL_FAILURE(StartWithPage("", "fr"));
    const std::vector<PelvaneTest::TraceLine>& t = trace->Lines();
    const size_t loaded = OpenNews();
    ASSERT_FALSE(HasFailure());
    ASSERT_LT(loaded, t.size()) << Log();
    EXPECT_TRUE(Logged("index_french.html")) << Log();

    // The page's rectangle: mostly the style sheet's brown (the game's close
    // button beside it has browns of its own), its title in the style
    // sheet's yellow, and the fruit pictures.
    const int area = kPage[2] * kPage[3];
    int paper = 0;
    for (const Clock::time_point deadline = Clock::now() + kDeadline;
         (paper = CountInPage(kPageColour)) < area / 3 && Clock::now() < deadline;)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(paper, area / 3);
    EXPECT_GT(CountInPage(kTitleColour, 48), 100);
    EXPECT_GT(CountInPage(kWatermelonGreen), 40);
    EXPECT_FALSE(Logged("refused")) << Log();
    ASSERT_TRUE(ClickUntil(kCloseButton[0], kCloseButton[1], [&] { return Has("web", {"0"}, loaded); }))
        << trace->Text() << Log();
    ASSERT_NO_FATAL_FAILURE(EndGame());
}

} // namespace
