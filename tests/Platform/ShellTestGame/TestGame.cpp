/*
 * Acts as the game under the shell and turns what the shell does into text a test can compare. The
 * constructor copies the knobs and registers the hub handlers; after that, game calls and hub
 * raises append to the one list behind Trace, so their relative order is kept. CreateFileSystems
 * fills a separate record instead, and IsFirstFrameReady leaves no entry. Touches take another
 * path: the recording device logs them, then hands them to the ordinary touch device.
 */
#include "ShellTestGame/TestGame.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/FrameClock.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Shell/Display.h"

#include <GLES2/gl2.h>
#include <signal.h>

#include <cstdio>

namespace ShellTest
{

using Pelvane::ApplicationEvents;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

Knobs& TestKnobs()
{
    static Knobs knobs;
    return knobs;
}

FileSystemsCall& LastFileSystemsCall()
{
    static FileSystemsCall call;
    return call;
}

namespace
{

// Gives lines such as "Update 0.016667" for a step of 1/60, so expected text must carry six
// decimals.
std::string WithStep(const char* name, float dt)
{
    char text[64];
    snprintf(text, sizeof(text), "%s %.6f", name, dt);
    return text;
}

} // namespace

// The knobs are copied here, so changing TestKnobs() afterwards does not affect a game already
// made.
TestGame::TestGame() : knobs(TestKnobs())
{
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PreUpdateEvent.Register({this, &TestGame::OnPreUpdate});
    hub.PostUpdateEvent.Register({this, &TestGame::OnPostUpdate});
    hub.PreRenderEvent.Register({this, &TestGame::OnPreRender});
    hub.PostRenderEvent.Register({this, &TestGame::OnPostRender});
    hub.TerminateEvent.Register({this, &TestGame::OnTerminate});
    hub.BecomeActiveEvent.Register({this, &TestGame::OnBecomeActive});
    hub.ResignActiveEvent.Register({this, &TestGame::OnResignActive});
}

TestGame::~TestGame()
{
    // The registrations hold this pointer, so each one made in the constructor is undone before
    // the object goes away.
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    hub.PreUpdateEvent.UnRegister({this, &TestGame::OnPreUpdate});
    hub.PostUpdateEvent.UnRegister({this, &TestGame::OnPostUpdate});
    hub.PreRenderEvent.UnRegister({this, &TestGame::OnPreRender});
    hub.PostRenderEvent.UnRegister({this, &TestGame::OnPostRender});
    hub.TerminateEvent.UnRegister({this, &TestGame::OnTerminate});
    hub.BecomeActiveEvent.UnRegister({this, &TestGame::OnBecomeActive});
    hub.ResignActiveEvent.UnRegister({this, &TestGame::OnResignActive});
    Trace().push_back("deleted");
}

Pelvane::PelvaneGame* TestGame::Create()
{
    return new TestGame();
}

void TestGame::CreateFileSystems(const char* bundle, const char* documents, const char* caches)
{
    FileSystemsCall& call = LastFileSystemsCall();
    call.called = true;
    // A std::string must not be built from a null pointer, so null is recorded as visible text.
    call.bundle = bundle != nullptr ? bundle : "(null)";
    call.documents = documents != nullptr ? documents : "(null)";
    call.caches = caches != nullptr ? caches : "(null)";
    call.retina = Pelvane::Device::IsRetina();
    call.language = GetLanguageCode();
}

void TestGame::SystemInit(int32_t, int32_t)
{
    Pelvane::FrameClock::Initialise();
    Trace().push_back("SystemInit");
}

void TestGame::GameInit(int32_t, int32_t)
{
    if (knobs.customFramebufferWidth != 0)
        Pelvane::Display::CreateCustomFramebuffer(knobs.customFramebufferWidth, 999);
    Trace().push_back("GameInit");
}

void TestGame::Update(float dt)
{
    Trace().push_back(WithStep("Update", dt));
    ++updates;
    // The counter has already been raised, so the first update is number 1. With a value of 3,
    // updates 3, 4 and later run the pass.
    if (knobs.inputFromUpdate != 0 && updates >= knobs.inputFromUpdate)
        Pelvane::InputManager::GetInstance().Update(dt);
    // Equality makes this fire for one update only, and 0 never matches because counting starts at
    // 1.
    if (updates == knobs.sigtermAtUpdate)
        raise(SIGTERM);
}

void TestGame::Render(float dt)
{
    // The bytes 51, 153 and 204 become 0.2, 0.6 and 0.8.
    glClearColor(ClearRed / 255.0f, ClearGreen / 255.0f, ClearBlue / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ++renders;
    Trace().push_back(WithStep("Render", dt));
}

bool TestGame::IsFirstFrameReady()
{
    // With a value of 2 this turns true once the second Render has finished.
    return renders >= knobs.readyFromFrame;
}

void TestGame::Shutdown()
{
    Pelvane::FrameClock::Shutdown();
    Trace().push_back("Shutdown");
}

void TestGame::Pause() { Trace().push_back("Pause"); }
void TestGame::Resume() { Trace().push_back("Resume"); }
void TestGame::OnPreUpdate(float dt) { Trace().push_back(WithStep("PreUpdate", dt)); }
void TestGame::OnPostUpdate(float dt) { Trace().push_back(WithStep("PostUpdate", dt)); }
void TestGame::OnPreRender() { Trace().push_back("PreRender"); }
void TestGame::OnPostRender() { Trace().push_back("PostRender"); }
void TestGame::OnTerminate() { Trace().push_back("Terminate"); }
void TestGame::OnBecomeActive() { Trace().push_back("BecomeActive"); }
void TestGame::OnResignActive() { Trace().push_back("ResignActive"); }

void RecordingTouchDevice::TouchInput(uint64_t identity, uint32_t state, float x, float y)
{
    char text[96];
    snprintf(text, sizeof(text), "touch %llu %u %.3f %.3f", static_cast<unsigned long long>(identity), state, x, y);
    touches.push_back(text);
    if (live != nullptr)
    {
        fprintf(live, "%s\n", text);
        // Without the flush a line could sit in the stdio buffer while a script waits for it.
        fflush(live);
    }
    TouchDevice::TouchInput(identity, state, x, y);
}

} // namespace ShellTest
