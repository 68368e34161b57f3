/*
 * Drives an event hub through its Raise and Run calls and checks what the registered handlers hear
 * and what the hub answers. Handlers speak back in two ways: the orientation vote lowers a flag
 * passed by reference, while update, render and URL handlers set skipUpdate, skipRender or
 * refuseURL on the hub, which turns them into its bool result. Recorder supplies a handler for
 * each list and writes the raises to a log whose order the tests compare. It needs its hub
 * pointer, set by the fixture, before RegisterAll or a veto can work.
 */
#include "Core/Shell/ApplicationEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pelvane::ApplicationEvents;
using Pelvane::Delegate;

namespace
{

// Records every raise it hears, with its arguments, and applies the vetoes
// it was told to.
struct Recorder
{
    // Not owned. RegisterAll and the handlers that veto go through it, so it must be set before
    // either is used.
    ApplicationEvents* hub = nullptr;
    std::vector<std::string> log;
    // PreUpdate clears this when it applies the veto, so it affects a single sub-step.
    bool vetoUpdateOnce = false;
    bool vetoRender = false;
    bool refuse = false;
    // The tests vote on orientations 0 to 3, so the default of 4 vetoes none of them.
    int32_t forbiddenFrom = 4; // orientations from this one on are vetoed

    void Add(const std::string& line) { log.push_back(line); }

    void Background() { Add("background"); }
    void Foreground() { Add("foreground"); }
    void ResignActive() { Add("resign"); }
    void BecomeActive() { Add("become"); }
    void Terminate() { Add("terminate"); }
    // Only ever lowers allow and never sets it to true, so a lenient handler cannot undo another's
    // veto. Votes are not logged, so they do not appear in the expected logs.
    void Vote(int32_t orientation, bool& allow)
    {
        if (orientation >= forbiddenFrom)
        {
            allow = false;
        }
    }
    void WillRotate(int32_t to, int32_t from, float duration)
    {
        // std::to_string writes six decimals, so 0.25 becomes "0.250000" and the first four
        // characters give "0.25".
        Add("will " + std::to_string(to) + " " + std::to_string(from) + " " + std::to_string(duration).substr(0, 4));
    }
    void DidRotate(int32_t current, int32_t previous)
    {
        Add("did " + std::to_string(current) + " " + std::to_string(previous));
    }
    void PreUpdate(float)
    {
        Add("preupdate");
        if (vetoUpdateOnce)
        {
            // The handler sets the flag but never clears it, so a later sub-step runs its update
            // only if the hub resets the flag itself.
            hub->skipUpdate = true;
            vetoUpdateOnce = false;
        }
    }
    void PostUpdate(float) { Add("postupdate"); }
    void PreRender()
    {
        Add("prerender");
        // Written on every call, so unlike the update veto a false here also withdraws an earlier
        // one.
        hub->skipRender = vetoRender;
    }
    void PostRender() { Add("postrender"); }
    void MemoryWarning(int32_t level) { Add("memory " + std::to_string(level)); }
    void OpenURL(const char* url, const char* source)
    {
        // The source may be null, and building a std::string from null is undefined, so it is
        // replaced by a marker. The url is used as it is and must not be null.
        Add(std::string("url ") + url + " " + (source != nullptr ? source : "(none)"));
        if (refuse)
        {
            // Set only when refusing. With refuse off the flag is left alone, so a refusal left
            // over from the previous URL would show up in the next result.
            hub->refuseURL = true;
        }
    }
    // The payload arrives untyped. This handler and the others taking void* read it as an int, so
    // tests must pass the address of an int.
    void PushToken(void* p) { Add("token " + std::to_string(*static_cast<int*>(p))); }
    void PushNotification(void* p) { Add("push " + std::to_string(*static_cast<int*>(p))); }
    void LocalNotification(void* p) { Add("local " + std::to_string(*static_cast<int*>(p))); }
    void PushFailed(void* p) { Add("failed " + std::to_string(*static_cast<int*>(p))); }
    void Touches(void* touches, void* event, int32_t phase)
    {
        Add("touches " + std::to_string(*static_cast<int*>(touches)) + " " + std::to_string(*static_cast<int*>(event)) +
            " " + std::to_string(phase));
    }

    // Each delegate is built from this object's address and a member function, so the recorder
    // must stay in place and alive for as long as the hub may raise events.
    void RegisterAll()
    {
        hub->BackgroundEvent.Register({this, &Recorder::Background});
        hub->ForegroundEvent.Register({this, &Recorder::Foreground});
        hub->ResignActiveEvent.Register({this, &Recorder::ResignActive});
        hub->BecomeActiveEvent.Register({this, &Recorder::BecomeActive});
        hub->TerminateEvent.Register({this, &Recorder::Terminate});
        hub->OrientationVoteEvent.Register({this, &Recorder::Vote});
        hub->WillRotateEvent.Register({this, &Recorder::WillRotate});
        hub->DidRotateEvent.Register({this, &Recorder::DidRotate});
        hub->PreUpdateEvent.Register({this, &Recorder::PreUpdate});
        hub->PostUpdateEvent.Register({this, &Recorder::PostUpdate});
        hub->PreRenderEvent.Register({this, &Recorder::PreRender});
        hub->PostRenderEvent.Register({this, &Recorder::PostRender});
        hub->MemoryWarningEvent.Register({this, &Recorder::MemoryWarning});
        hub->OpenURLEvent.Register({this, &Recorder::OpenURL});
        hub->PushTokenEvent.Register({this, &Recorder::PushToken});
        hub->PushNotificationEvent.Register({this, &Recorder::PushNotification});
        hub->LocalNotificationEvent.Register({this, &Recorder::LocalNotification});
        hub->PushFailedEvent.Register({this, &Recorder::PushFailed});
        hub->TouchesEvent.Register({this, &Recorder::Touches});
    }
};

class ApplicationEventsTest : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so registrations, flags and the log never
    // carry over. Only the link to the hub has to be made here.
    void SetUp() override { recorder.hub = &hub; }

    ApplicationEvents hub;
    Recorder recorder;
};

} // namespace

TEST_F(ApplicationEventsTest, WithNoHandlersNothingIsVetoed)
{
    for (int32_t orientation = 0; orientation < 4; ++orientation)
    {
        EXPECT_TRUE(hub.VoteOrientation(orientation)) << orientation;
    }
    EXPECT_TRUE(hub.RaisePreUpdate(1.0f / 60));
    EXPECT_TRUE(hub.RaisePreRender());
    EXPECT_TRUE(hub.RaiseOpenURL("game://x", nullptr));
}

// Handlers run during the raise itself, so the log follows the order of the calls. The memory
// warning is raised without an argument and arrives as level 1, the moved phase arrives as 1, and
// "terminate" comes from Shutdown.
TEST_F(ApplicationEventsTest, RaisesEveryListWithItsArguments)
{
    recorder.RegisterAll();
    int a = 1;
    int b = 2;
    hub.RaiseBackground();
    hub.RaiseForeground();
    hub.RaiseResignActive();
    hub.RaiseBecomeActive();
    hub.RaiseWillRotate(3, 0, 0.25f);
    hub.RaiseDidRotate(3, 0);
    hub.RaisePreUpdate(0.5f);
    hub.RaisePostUpdate(0.5f);
    hub.RaisePreRender();
    hub.RaisePostRender();
    hub.RaiseMemoryWarning();
    hub.RaiseOpenURL("game://open", "browser");
    hub.RaisePushToken(&a);
    hub.RaisePushNotification(&b);
    hub.RaiseLocalNotification(&a);
    hub.RaisePushFailed(&b);
    hub.RaiseTouches(&a, &b, ApplicationEvents::TouchPhaseMoved);
    hub.Shutdown();
    const std::vector<std::string> expected = {
        "background", "foreground", "resign", "become", "will 3 0 0.25", "did 3 0",
        "preupdate", "postupdate", "prerender", "postrender", "memory 1", "url game://open browser",
        "token 1", "push 2", "local 1", "failed 2", "touches 1 2 1", "terminate",
    };
    EXPECT_EQ(recorder.log, expected);
}

TEST_F(ApplicationEventsTest, ShutdownRaisesTerminateExactlyOnce)
{
    recorder.RegisterAll();
    EXPECT_FALSE(hub.HasShutDown());
    hub.Shutdown();
    hub.Shutdown();
    EXPECT_TRUE(hub.HasShutDown());
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"terminate"}));
}

TEST_F(ApplicationEventsTest, OrientationVoteIsTrueUnlessAHandlerVetoes)
{
    recorder.RegisterAll();
    recorder.forbiddenFrom = 2; // landscape vetoed
    Recorder lenient;
    lenient.hub = &hub;
    // A second voter with the default limit allows everything. The veto of orientations 2 and 3
    // must survive it, even though it is registered after the one that objects.
    hub.OrientationVoteEvent.Register({&lenient, &Recorder::Vote});
    const bool expected[] = {true, true, false, false};
    for (int32_t orientation = 0; orientation < 4; ++orientation)
    {
        EXPECT_EQ(hub.VoteOrientation(orientation), expected[orientation]) << orientation;
    }
}

// The first sub-step is vetoed, so it answers false and its callable is not run. The second finds
// the flag cleared and runs, which leaves updates at 1.
TEST_F(ApplicationEventsTest, UpdateVetoCoversOnlyItsOwnSubStep)
{
    recorder.RegisterAll();
    recorder.vetoUpdateOnce = true;
    int updates = 0;
    EXPECT_FALSE(hub.RunUpdateSubStep(0.01f, [&](float) { ++updates; }));
    EXPECT_TRUE(hub.RunUpdateSubStep(0.01f, [&](float) { ++updates; }));
    EXPECT_EQ(updates, 1);
    // Post-update is raised whether or not the update ran.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"preupdate", "postupdate", "preupdate", "postupdate"}));
}

// The result tells whether the render callable ran. Post-render is raised in both steps, so
// handlers can rely on it to pair with pre-render.
TEST_F(ApplicationEventsTest, RenderVetoSkipsRenderButNotPostRender)
{
    recorder.RegisterAll();
    int renders = 0;
    recorder.vetoRender = true;
    EXPECT_FALSE(hub.RunRenderStep([&] { ++renders; }));
    recorder.vetoRender = false;
    EXPECT_TRUE(hub.RunRenderStep([&] { ++renders; }));
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"prerender", "postrender", "prerender", "postrender"}));
}

// The second call succeeds only because the hub drops the first refusal, since the recorder never
// resets it.
TEST_F(ApplicationEventsTest, RefusedURLIsReportedAndFlagClearedForTheNext)
{
    recorder.RegisterAll();
    recorder.refuse = true;
    EXPECT_FALSE(hub.RaiseOpenURL("game://a", nullptr));
    recorder.refuse = false;
    EXPECT_TRUE(hub.RaiseOpenURL("game://b", "mail"));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"url game://a (none)", "url game://b mail"}));
}

// Removing an entry while its list is being raised is put off: the entry is still counted inside
// the handler and gone once the raise returns. This lets a handler unregister itself without
// disturbing the walk over the list.
TEST_F(ApplicationEventsTest, URLHandlerThatUnRegistersItselfIsNotCalledAgain)
{
    struct OneShot
    {
        ApplicationEvents* hub;
        int calls = 0;
        void Open(const char*, const char*)
        {
            ++calls;
            hub->OpenURLEvent.UnRegister({this, &OneShot::Open});
            EXPECT_EQ(hub->OpenURLEvent.GetEntryCount(), 1); // still listed during the raise
        }
    } oneShot{&hub};
    hub.OpenURLEvent.Register({&oneShot, &OneShot::Open});
    hub.RaiseOpenURL("game://a", nullptr);
    EXPECT_EQ(hub.OpenURLEvent.GetEntryCount(), 0);
    hub.RaiseOpenURL("game://b", nullptr);
    EXPECT_EQ(oneShot.calls, 1);
}

// Uses the process-wide hub rather than the fixture's. It registers nothing and sets no flags, so
// it leaves no trace for other tests.
TEST(ApplicationEventsInstance, IsOneSharedHub)
{
    ApplicationEvents& first = ApplicationEvents::GetInstance();
    EXPECT_EQ(&first, &ApplicationEvents::GetInstance());
    EXPECT_FALSE(first.skipUpdate);
    EXPECT_FALSE(first.skipRender);
    EXPECT_FALSE(first.refuseURL);
}
