// The web view component with a recording platform view: the addresses it
// opens, its events (once per change), the time-out, a lost connection, and
// where it lays the page.
#include "UI/Manager/UIManagerFixture.h"

#include "UI/Components/DefinitionCheck.h"

#include "Core/Math/RandomGenerator.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "IO/Documents/Settings.h"
#include "Platform/Views/WebViewEmbedded.h"
#include "UI/Components/Platform/ComponentWebView.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Definitions/ComponentType.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace KestUI;
using Pelvane::AsciiString;
using Pelvane::WebViewEmbedded;

namespace
{

// What the views made through the factory saw, kept past their end.
struct ViewRecord
{
    std::string url;
    // The tests write this to play the platform's part; RecordingView hands it out through
    // GetStatus.
    int status = WebViewEmbedded::kStatusLoading;
    // One entry for each SetFrame call, as x, y, width, height in window pixels.
    std::vector<std::vector<int64_t>> frames;
    int hides = 0;
    int updates = 0;
    bool deleted = false;
};

// Shares its record with the fixture, so a test can still read what happened after the component
// has destroyed the view.
class RecordingView final : public WebViewEmbedded
{
public:
    explicit RecordingView(std::shared_ptr<ViewRecord> record) : record(std::move(record)) {}
    ~RecordingView() override { record->deleted = true; }
    void Update() override { ++record->updates; }
    // The completion is never called, so GetStatus is the only way this view reports an outcome.
    void Open(const AsciiString& url, const Completion&) override { record->url = url.CStr(); }
    void SetFrame(int x, int y, uint32_t width, uint32_t height) override
    {
        record->frames.push_back({x, y, width, height});
    }
    void Hide() override { ++record->hides; }
    int GetStatus() const override { return record->status; }

private:
    std::shared_ptr<ViewRecord> record;
};

struct Heard
{
    int32_t state;
    std::string event;
    // Needed to compare whole vectors of Heard with EXPECT_EQ.
    bool operator==(const Heard&) const = default;
};

// Listen is a free function without access to the fixture, so its records live in a static. They
// outlast a test, which is why SetUp clears them.
std::vector<Heard>& Listened()
{
    static std::vector<Heard> heard;
    return heard;
}

// A null event is stored as empty text, so state changes without an event can be compared like the
// others.
void Listen(int32_t state, const char* event)
{
    Listened().push_back({state, event != nullptr ? event : ""});
}

class ComponentWebViewTest : public UIManagerFixture
{
protected:
    void SetUp() override
    {
        UIManagerFixture::SetUp();
        UIManager::AddComponentRegistrar(RegisterComponentCreators);
        // A workspace of half the 1024 x 768 viewport: two pixels a unit.
        KestUI::UIProjectConfig config = Config();
        config.workspaceWidth = 512;
        config.workspaceHeight = 384;
        manager = &Init(config);
        screen = manager->CreateByType("ComponentScreen");
        ASSERT_NE(screen, nullptr);
        manager->GetRoot()->AddChild(screen);
        // Each view made adds its own record, so records.back() belongs to the newest view and
        // records.size() counts the views made.
        Pelvane::SetWebViewFactory([this] {
            records.push_back(std::make_shared<ViewRecord>());
            return std::make_unique<RecordingView>(records.back());
        });
        Pelvane::Settings::SetInstance(&settings);
        details.language = "fr";
        details.sku = "tablet";
        details.buildNumber = 1405;
        // The details are read when the source is called, so a test can change them after SetUp
        // and before a launch.
        ComponentWebView::SetLaunchSource([this] { return details; });
        ComponentWebView::SetStateListener(&Listen);
        Listened().clear();
    }

    // The factory, the launch source and the settings refer to members of this fixture, so they
    // are taken back before it goes away.
    void TearDown() override
    {
        ComponentWebView::SetLaunchSource(nullptr);
        ComponentWebView::SetStateListener(nullptr);
        Pelvane::SetWebViewFactory(nullptr);
        Pelvane::Settings::SetInstance(nullptr);
        UIManagerFixture::TearDown();
    }

    // Returns a loaded view that is already a child of the screen, with its properties set before
    // FinishLoading. The handlers are registered last, so the counters hold only what happens
    // after that.
    ComponentWebView* MakeView(const char* url = "", float timeOut = 3.0f)
    {
        auto* view = static_cast<ComponentWebView*>(manager->CreateByType("ComponentWebView"));
        EXPECT_NE(view, nullptr);
        view->FindProperty(AsciiString("url"))->FromString(url);
        view->FindProperty(AsciiString("timeOutLength"))->FromString(std::to_string(timeOut).c_str());
        view->SetPosition({100.0f, 50.0f, 0.0f});
        view->SetSize(200.0f, 120.0f);
        screen->AddChild(view);
        view->FinishLoading();
        view->onHTMLErrorEvent.Register({this, &ComponentWebViewTest::OnError});
        view->onHTMLFinishedLoadingEvent.Register({this, &ComponentWebViewTest::OnLoaded});
        view->onHTMLTimeOutEvent.Register({this, &ComponentWebViewTest::OnTimeOut});
        view->onHTMLNoWindowEvent.Register({this, &ComponentWebViewTest::OnNoWindow});
        return view;
    }

    // The message goes out through the manager with the view as its source; it is not a direct
    // call, and other live views hear it too.
    void Send(ComponentWebView* view, const char* message)
    {
        manager->ExecuteCommand(view, "SendMessage", {AsciiString("Command"), AsciiString(message)});
    }

    // At the default step ten frames make one second, which is how the tests below reach or stay
    // under a time-out.
    void Frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            manager->Update(dt);
    }

public:
    void OnError(Component*) { ++errors; }
    void OnLoaded(Component*) { ++loaded; }
    void OnTimeOut(Component*) { ++timeOuts; }
    void OnNoWindow(Component*) { ++noWindows; }

protected:
    UIManager* manager = nullptr;
    Component* screen = nullptr;
    Pelvane::Settings settings;
    WebViewLaunchDetails details;
    std::vector<std::shared_ptr<ViewRecord>> records;
    // The four counters add up over all views a test makes; they are not reset between views.
    int errors = 0;
    int loaded = 0;
    int timeOuts = 0;
    int noWindows = 0;
};

TEST_F(ComponentWebViewTest, IsRegisteredUnderItsTypeRecord)
{
    Component* view = manager->CreateByType("ComponentWebView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetComponentType(), &ComponentTypes::ComponentWebView);
    EXPECT_EQ(ComponentTypes::ComponentWebView.GetId(), 1059u);
    EXPECT_TRUE(view->IsOfType(&ComponentTypes::ComponentVisual));
    // The view was never given a parent, so the test deletes it itself.
    delete view;
    PelvaneTest::ExpectDefinitionMatchesConstructor("ComponentWebView");
}

// The cases show the order of choice: the view's own url first, then the game's social page, then
// the web_content_base setting.
TEST_F(ComponentWebViewTest, OpensTheAddressOfThePropertyTheGameOrTheSetting)
{
    // Ends just before the random number, which is added for each case below.
    const std::string query = "pf=linux&lang=fr&sku=tablet&buildNum=1405&randomNum=";
    const struct
    {
        const char* url;
        const char* socialPage;
        const char* base;
        bool appendQuery;
        std::string opened;
    } cases[] = {
        // The property's address as it stands, query flag or not.
        {"http://h/page.html", "http://s/", "", true, "http://h/page.html"},
        {"http://h/dir", "", "", true, "http://h/dir"},
        // The game's social page, its page added and the query.
        {"", "http://127.0.0.1:99/news/", "http://c/", true, "http://127.0.0.1:99/news/index.html?" + query},
        {"", "http://127.0.0.1:99/news", "", false, "http://127.0.0.1:99/news/index.html"},
        {"", "http://s/x.html", "", false, "http://s/x.html"},
        {"", "http://s/a?x=1#top", "", true, "http://s/a/index.html?x=1&" + query},
        // The setting when the game has none.
        {"", "", "http://c/base/", false, "http://c/base/index.html"},
    };
    for (const auto& c : cases)
    {
        details.socialPageUrl = c.socialPage;
        details.appendQuery = c.appendQuery;
        settings.Parse((std::string("web_content_base = ") + c.base + "\n").c_str());
        ComponentWebView* view = MakeView(c.url);
        // Seeded right before the launch, so the launch's first draw equals the first draw of the
        // expected generator with the same seed.
        ComponentWebView::SeedQueryNumbers(77);
        Pelvane::RandomGenerator expected;
        expected.Seed(77);
        const uint64_t globalState = Pelvane::RandomGenerator::Global().state;
        Send(view, ComponentWebView::kLaunchMessage);
        ASSERT_FALSE(records.empty());
        std::string opened = c.opened;
        // An address from the url property gets no query even when appendQuery is set, so no
        // number is added for it.
        if (c.appendQuery && c.url[0] == '\0')
        {
            // The number is written as a signed 32-bit value: a draw of 4294967295 would appear as
            // -1.
            opened += std::to_string(static_cast<int32_t>(expected.Next()));
            if (std::string(c.socialPage).find('#') != std::string::npos)
                opened += "#top";
        }
        EXPECT_EQ(records.back()->url, opened) << c.url << " " << c.socialPage << " " << c.base;
        EXPECT_EQ(view->GetState(), ComponentWebView::StateLoading);
        // The game's generator is left as it was.
        EXPECT_EQ(Pelvane::RandomGenerator::Global().state, globalState);
        // Removed before the next case, or this view would hear the next launch as well and open a
        // page of its own.
        delete view;
    }
}

// The details stay the same for both launches, so the two addresses can differ only in their
// random number.
TEST_F(ComponentWebViewTest, EachLaunchDrawsAFreshNumber)
{
    details.socialPageUrl = "http://127.0.0.1:99/news/";
    ComponentWebView* view = MakeView();
    Send(view, ComponentWebView::kLaunchMessage);
    Send(view, ComponentWebView::kLaunchMessage);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0]->url, records[1]->url);
    // The first view went with the second launch.
    EXPECT_TRUE(records[0]->deleted);
}

TEST_F(ComponentWebViewTest, NoAddressIsOneErrorAtOnce)
{
    ComponentWebView* view = MakeView();
    Send(view, ComponentWebView::kLaunchMessage);
    // Without an address the factory is not called, and the error state is set during the launch,
    // before a frame has run.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(view->GetState(), ComponentWebView::StateError);
    Frames(10);
    EXPECT_EQ(errors, 1);
    // A second launch tells its own outcome.
    Send(view, ComponentWebView::kLaunchMessage);
    EXPECT_EQ(errors, 2);
    // No loading entry comes before the errors, since the view goes straight to state 3.
    EXPECT_EQ(Listened(), (std::vector<Heard>{{3, "OnHTMLError"}, {3, "OnHTMLError"}}));
}

TEST_F(ComponentWebViewTest, ALoadedPageIsToldOnceAndLaidOverTheRectangle)
{
    ComponentWebView* view = MakeView("http://127.0.0.1:99/p.html");
    Send(view, ComponentWebView::kLaunchMessage);
    Frames(3);
    // Not placed while it loads.
    view->Draw(0);
    EXPECT_TRUE(records[0]->frames.empty());
    // The component notices the new status during an update, so frames must run before the event
    // and the state are checked.
    records[0]->status = WebViewEmbedded::kStatusLoaded;
    Frames(5);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateLoaded);
    view->Draw(0);
    view->Draw(0);
    // Two pixels a unit, in a viewport the window shows unscaled.
    ASSERT_EQ(records[0]->frames.size(), 1u);
    // Position 100, 50 and size 200 by 120 units, doubled. The second Draw added no entry because
    // nothing had changed.
    EXPECT_EQ(records[0]->frames[0], (std::vector<int64_t>{200, 100, 400, 240}));
    // A new size or place is laid again; scaled, the page is too.
    view->SetScale({2.0f, 0.5f, 1.0f});
    view->SetSize(150.0f, 100.0f);
    Frames(1);
    view->Draw(0);
    ASSERT_EQ(records[0]->frames.size(), 2u);
    // 150 by 100 units scaled by 2 and 0.5 is 300 by 50, which is 600 by 100 pixels; the position
    // is not scaled.
    EXPECT_EQ(records[0]->frames[1], (std::vector<int64_t>{200, 100, 600, 100}));
    // Above the top of the window: hidden.
    view->SetPosition({100.0f, -60.0f, 0.0f});
    Frames(1);
    view->Draw(0);
    EXPECT_EQ(records[0]->frames.size(), 2u);
    EXPECT_GE(records[0]->hides, 1);

    Send(view, ComponentWebView::kDismissMessage);
    EXPECT_TRUE(records[0]->deleted);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateIdle);
    EXPECT_EQ(Listened(), (std::vector<Heard>{{1, ""}, {2, "OnHTMLFinishedLoading"}, {0, ""}}));
}

// With a limit of 0.5 seconds, four frames (0.4) are too few and six (0.6) are enough. The fifth
// is not checked, as summed floats may fall on either side of the limit.
TEST_F(ComponentWebViewTest, ATimedOutPageIsClosedAndNeverShown)
{
    ComponentWebView* view = MakeView("http://127.0.0.1:99/p.html", 0.5f);
    Send(view, ComponentWebView::kLaunchMessage);
    Frames(4);
    EXPECT_EQ(timeOuts, 0);
    Frames(2);
    EXPECT_EQ(timeOuts, 1);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateTimedOut);
    EXPECT_TRUE(records[0]->deleted);
    EXPECT_EQ(view->GetWebView(), nullptr);
    // A status that arrives after the time-out must change nothing: no loaded event, no frame and
    // no second time-out.
    records[0]->status = WebViewEmbedded::kStatusLoaded;
    Frames(5);
    view->Draw(0);
    EXPECT_TRUE(records[0]->frames.empty());
    EXPECT_EQ(timeOuts, 1);
    EXPECT_EQ(loaded, 0);
}

TEST_F(ComponentWebViewTest, ATimeOutOfZeroWaitsForever)
{
    ComponentWebView* view = MakeView("http://127.0.0.1:99/p.html", 0.0f);
    Send(view, ComponentWebView::kLaunchMessage);
    // 1000 frames of 0.1 are 100 seconds, far past the usual 3. The tolerance on the elapsed time
    // covers the rounding of the sum.
    Frames(1000);
    EXPECT_EQ(timeOuts, 0);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateLoading);
    EXPECT_NEAR(view->GetElapsed(), 100.0f, 0.1f);
    records[0]->status = WebViewEmbedded::kStatusLoaded;
    Frames(1);
    EXPECT_EQ(loaded, 1);
}

TEST_F(ComponentWebViewTest, AFailedPageIsOneError)
{
    ComponentWebView* view = MakeView("http://127.0.0.1:99/p.html");
    Send(view, ComponentWebView::kLaunchMessage);
    records[0]->status = WebViewEmbedded::kStatusFailed;
    // The status stays failed through all twenty frames, yet the event may come only once. They
    // last 2 seconds, less than the 3 second time-out.
    Frames(20);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateError);
    EXPECT_GE(records[0]->hides, 1);
    EXPECT_EQ(Listened(), (std::vector<Heard>{{1, ""}, {3, "OnHTMLError"}}));
}

// No window to lay a page over: an error of its own, that the screen may
// answer with something else than its error text.
TEST_F(ComponentWebViewTest, APageWithNoWindowIsToldApart)
{
    ComponentWebView* view = MakeView("http://127.0.0.1:99/p.html");
    Send(view, ComponentWebView::kLaunchMessage);
    // The two status bits are set together: the page has failed, and the second bit gives the
    // reason. The state is the same as for other errors, so only the event tells them apart.
    records[0]->status = WebViewEmbedded::kStatusFailed | WebViewEmbedded::kStatusNoWindow;
    Frames(20);
    EXPECT_EQ(noWindows, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(view->GetState(), ComponentWebView::StateError);
    EXPECT_EQ(Listened(), (std::vector<Heard>{{1, ""}, {3, "OnHTMLNoWindow"}}));
}

TEST_F(ComponentWebViewTest, WithoutAConnectionOnlyAPageOnThisMachineLoads)
{
    // The variable reads false for as long as this handle lives, which is the whole test.
    Pelvane::RegisteredVarHandle<bool> online(AsciiString("hasInternetConnection"), false);
    ComponentWebView* remote = MakeView("http://news.example.org/p.html");
    Send(remote, ComponentWebView::kLaunchMessage);
    // The view is made even without a connection; the loss shows only in the frames that follow.
    ASSERT_EQ(records.size(), 1u);
    Frames(10);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(records[0]->deleted);
    // A lost connection ends in the idle state with the view closed, while a failed page stays in
    // the error state.
    EXPECT_EQ(remote->GetState(), ComponentWebView::StateIdle);
    delete remote;
    Listened().clear();

    // Every view hears a launch: one at a time here.
    ComponentWebView* local = MakeView("http://127.0.0.1:99/p.html");
    Send(local, ComponentWebView::kLaunchMessage);
    records.back()->status = WebViewEmbedded::kStatusLoaded;
    Frames(3);
    // Still the one error of the remote page, so the local page has added none.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Listened(), (std::vector<Heard>{{1, ""}, {2, "OnHTMLFinishedLoading"}}));
    delete local;

    // Nor does a page of the data folder, which is taken as it stands.
    details.socialPageUrl = "file:///data/news/index_english_us.html";
    details.appendQuery = false;
    ComponentWebView* file = MakeView();
    Send(file, ComponentWebView::kLaunchMessage);
    EXPECT_EQ(records.back()->url, details.socialPageUrl);
    records.back()->status = WebViewEmbedded::kStatusLoaded;
    Frames(3);
    EXPECT_EQ(errors, 1);
    // One load from the local page and one from the file; the counter runs on through the test.
    EXPECT_EQ(loaded, 2);
}

} // namespace
