/*
 * Runs the game inside an SDL window from start to exit. RunApplicationShell parses the options,
 * then Start mounts the folders and builds the device, view and game in that order, since each
 * step reads what the earlier ones set up. Run then loops: it polls events, plays the touch
 * script, draws a frame and waits. Window events switch the animating and inBackground flags that
 * decide what a pass of the loop does. The game is initialised in the first DrawFrame, and
 * gameHasBeenInitialised holds back pause, resume and background notices until then. Terminate
 * ends the game once, from Run or the destructor.
 */
#include "Platform/Shell/ApplicationShellSDL.h"

#include "Core/Shell/ApplicationEvents.h"
#include "Core/Time/Clock.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Threads/JobQueue.h"
#include "Core/Log.h"
#include "Core/Shell/ProgramName.h"
#include "Core/Strings/StringHash.h"
#include "Core/Strings/Utf8Edit.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Documents/Settings.h"
#include "Platform/Shell/DeviceLinux.h"
#include "Platform/Input/InputManager.h"
#include "Platform/Input/KeyboardDevice.h"
#include "Platform/Input/KeyboardDeviceSDL.h"
#include "Platform/Input/KeyboardSDL.h"
#include "Picture/Formats/PngFile.h"
#include "Platform/Views/UIImageHelper.h"
#include "Platform/Views/WebViewEmbedded.h"

#include <GLES2/gl2.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace Pelvane
{

namespace
{

// Fixed-step time: the clock moves by exactly one frame per frame.
constexpr uint64_t FixedStepTicks = 1000000000ull / 60;
// Start sets this to 0 and DrawFrame adds one step per call, so in fixed-step mode game time
// depends on the number of frames and not on how long they took.
uint64_t fixedStepNow = 0;

uint64_t FixedStepTickSource()
{
    return fixedStepNow;
}

// Creates every missing folder along the path, readable by the owner alone. The search starts at
// index 1 so that a leading slash does not yield an empty part: "/a/b" tries "/a", then "/a/b".
// Folders that exist already are accepted, and an empty path succeeds without making anything.
bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
    {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// The signal that asked the program to end (SIGTERM, SIGINT); 0 while none.
volatile sig_atomic_t endSignal = 0;

// Just stores the number, as little else is allowed inside a signal handler. Run looks at it once
// per pass and ends the loop in the normal way.
void OnEndSignal(int signalNumber)
{
    endSignal = signalNumber;
}

// Uses the steady clock, so the memory pressure polling is not upset by changes of the system
// time, nor by the fixed-step clock.
uint64_t MonotonicMicroseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

} // namespace

// The result is the 0 to 3 numbering that RotateTo takes. An unknown orientation gives -1, which
// RotateTo ignores.
int32_t EngineOrientationFromSDL(int32_t displayOrientation)
{
    switch (displayOrientation)
    {
    case SDL_ORIENTATION_PORTRAIT:
        return 0;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return 1;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED: // left side up: the home side on the left
        return 2;
    case SDL_ORIENTATION_LANDSCAPE: // right side up: the home side on the right
        return 3;
    default:
        return -1;
    }
}

bool IsTallPhoneRatio(float ratio)
{
    // 1136 x 640 in either orientation.
    constexpr float Tolerance = 1e-4f;
    // 1136 / 640 is 1.775 and the inverse about 0.5634. The tolerance absorbs float rounding but
    // still keeps out 16:9, whose 1.7778 is about 0.0028 away.
    return std::fabs(ratio - 1.775f) < Tolerance || std::fabs(ratio - 640.0f / 1136.0f) < Tolerance;
}

ApplicationShellSDL::ApplicationShellSDL(const ShellOptions& o, PelvaneGame::Factory f, const ShellServices& s)
    : options(o), factory(f), services(s)
{
    // Falling back to the null renderer means the rest of the shell can use the pointer without
    // checking it.
    renderer = services.renderer != nullptr ? services.renderer : &nullRenderer;
}

// Undoes Start in an order that matters: the game ends first, while the device, file systems and
// view it may use still exist. The global tick source and platform pointer are then reset so that
// they do not outlast the shell. The launch image is released before the view is destroyed. This
// also covers a Start that failed halfway, when Run did not get to call Terminate.
ApplicationShellSDL::~ApplicationShellSDL()
{
    if (!terminated && game != nullptr)
        Terminate();
    if (options.fixedStep)
        SetTickSource(nullptr);
    // Another shell or a test may have installed a different platform since; that one is left in
    // place.
    if (Device::GetPlatform() == device.get())
        Device::SetPlatform(nullptr);
    if (signalsWatched)
    {
        sigaction(SIGTERM, &previousTermAction, nullptr);
        sigaction(SIGINT, &previousIntAction, nullptr);
    }
    FileSystemRegistry::GetInstance().UnmountAll();
    DetachHoldingView();
    view.Destroy();
}

// On failure it returns false with the reason in error and leaves the cleaning up to the
// destructor. On success the loop is ready to run, but the game has only been created: its
// initialisation waits for the first frame.
bool ApplicationShellSDL::Start()
{
    // SIGTERM and SIGINT end the program through the game's shutdown; the
    // window system is told to leave them to the shell.
    if (!signalsWatched)
    {
        endSignal = 0;
        struct sigaction action = {};
        action.sa_handler = &OnEndSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &previousTermAction);
        sigaction(SIGINT, &action, &previousIntAction);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        signalsWatched = true;
    }
    // The input manager outlives a shell and its count keeps rising, so DrawFrame compares with
    // this starting value instead of 0.
    inputPassesAtStart = InputManager::GetInstance().GetInputPassCount();
    if (options.fixedStep)
    {
        fixedStepNow = 0;
        SetTickSource(&FixedStepTickSource);
    }
    if (!options.touchScript.empty() && !touchScript.Load(options.touchScript.c_str(), error))
        return false;

    // Folders: the game's data read-only, the save folder writable.
    saveDir = options.saveDir.empty() ? ShellOptions::DefaultSaveDir() : options.saveDir;
    if (!MakeFolders(saveDir))
    {
        error = "cannot make the save folder \"" + saveDir + "\": " + strerror(errno);
        return false;
    }
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    if (!options.dataDir.empty())
    {
        NativeFileSystem* data = new NativeFileSystem();
        data->SetRoot(options.dataDir.c_str(), true);
        registry.Mount(data, HashString("data", 4), 0);
        // The settings are read through the mount made just above, and the device below takes its
        // model, class and language from them.
        Settings::GetInstance().Load(Settings::DefaultPath, HashString("data", 4));
    }
    NativeFileSystem* save = new NativeFileSystem();
    save->SetRoot(saveDir.c_str(), false);
    registry.Mount(save, HashString("save", 4), 10);

    const Settings& settings = Settings::GetInstance();
    device = std::make_unique<DeviceLinux>(saveDir.c_str(), settings.Get("device_model").CStr(),
                                           settings.Get("device_class", "phone").CStr(),
                                           settings.Get("language").CStr());
    Device::SetPlatform(device.get());

    GLViewSDLConfig config;
    config.width = options.width;
    config.height = options.height;
    config.headless = options.headless;
    config.glMajorVersion = options.glMajorVersion;
    view.SetRenderer(renderer);
    if (!view.Create(config))
    {
        // Without a context nothing can be drawn: end rather than run blind.
        error = view.GetError();
        return false;
    }
    // SDL starts with text input on; only an editing field turns it on.
    SDL_StopTextInput();
    int windowWidth = 0;
    int windowHeight = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GetWindowSize(view.GetWindow(), &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(view.GetWindow(), &drawableWidth, &drawableHeight);
    device->SetHighDensityDisplay(
        DeviceLinux::IsHighDensity(drawableWidth, drawableHeight, windowWidth, windowHeight));
    // Set a second time because the display density is known only now that the window exists. This
    // must come before CreateGame, which passes the device's details on to the game.
    Device::SetPlatform(device.get()); // answers cached before the window are asked again

    CreateGame();
    if (game == nullptr)
    {
        error = "no game to run";
        return false;
    }
    interfaceOrientation = game->GetOrientation();
    memoryPressure = std::make_unique<MemoryPressureMonitor>(options.memoryPressureFile);
    renderAtHalfFrames = game->ShouldRenderAtHalfFrames(Device::GetPlatformString(), Device::GetSystemVersion());
    hurtz = game->GetTargetFrameRate(Device::GetPlatformString(), Device::GetSystemVersion());
    // Written as a negated range so that NaN is replaced too, along with zero, negative and huge
    // rates. WaitForNextFrame divides by this value.
    if (!(hurtz > 0.0 && hurtz <= 1000.0))
        hurtz = 60.0;
    if (!view.CreateFramebuffer())
    {
        error = "the framebuffer is incomplete";
        return false;
    }
    AttachHoldingView();
    StartAnimation();
    return true;
}

// Puts the launch image over the game until DetachHoldingView. A second call while it is attached
// does nothing, so an address opened during start-up keeps the image already there. Clearing
// holdingShown makes DrawFrame draw the image at least once before it may go.
void ApplicationShellSDL::AttachHoldingView()
{
    if (holdingAttached || game == nullptr)
        return;
    holdingAttached = true;
    holdingShown = false;
    const int32_t width = view.GetFramebufferWidth();
    // Height over width, so an upright screen gives more than 1: 640 by 1136 gives 1.775. A width
    // of 0 gives 0 instead of a division by zero.
    const float ratio = width > 0 ? static_cast<float>(view.GetFramebufferHeight()) / static_cast<float>(width) : 0.0f;
    const bool portrait = game->GetOrientation() == 0;
    if (!holdingView.Load(options.dataDir, ratio, portrait, Device::IsTablet(), Device::IsRetina()))
        return;
    if (services.makeHoldingTexture != nullptr)
    {
        renderer->Lock();
        services.makeHoldingTexture(*game, holdingView.GetBitmap(), holdingView.GetBitmapWidth(),
                                    holdingView.GetBitmapHeight());
        renderer->Unlock();
    }
}

// Does nothing when no image is attached, so DrawFrame and the destructor can both call it. The
// renderer is locked while the image is released.
void ApplicationShellSDL::DetachHoldingView()
{
    if (!holdingAttached)
        return;
    holdingAttached = false;
    renderer->Lock();
    holdingView.Release();
    renderer->Unlock();
}

// The factory has to be set before GetInstance, which leaves game null when there is nothing to
// run; Start reports that. The version, device details and language are given to the game before
// its file systems are created. A missing caches folder is not fatal: the game gets null in its
// place.
void ApplicationShellSDL::CreateGame()
{
    PelvaneGame::SetFactory(factory);
    game = PelvaneGame::GetInstance();
    if (game == nullptr)
        return;
    const AsciiString version = Settings::GetInstance().Get("version", "1.0.0");
    game->SetVersion(version.CStr());
    game->SetDeviceInfo(Device::GetPlatformString(), Device::IsFastHardware());
    game->SetLanguage(Device::GetLanguage());
    const std::string caches = options.CachesDir();
    const bool cachesMade = MakeFolders(caches);
    if (!cachesMade)
        PELVANE_LOG_WARNING("Cannot make the caches folder \"%s\" (%s): the game runs without one", caches.c_str(),
                            strerror(errno));
    game->CreateFileSystems(options.dataDir.c_str(), saveDir.c_str(), cachesMade ? caches.c_str() : nullptr);
}

// The flag is raised last, so that Resume, Pause and the background notices cannot reach a game
// that is still setting itself up.
void ApplicationShellSDL::InitialiseGame()
{
    game->SystemInit(0, 0);
    game->GameInit(0, 0);
    gameHasBeenInitialised = true;
}

// Stops the frame clock before the game goes, and clears the pointer because other methods test it
// for null.
void ApplicationShellSDL::DestroyGame()
{
    FrameClock::Stop();
    if (game != nullptr)
    {
        game->Shutdown();
        PELVANE_LOG_INFO("The game has shut down");
        PelvaneGame::DestroyInstance();
        game = nullptr;
    }
}

// Called from Start, when the game is not initialised yet and gets no Resume, and again whenever
// the window regains the focus or is restored. The deadline restarts from now so that time spent
// paused is not counted as lateness. Clearing both render flags makes DrawFrame present the next
// frame at once, even if the game defers presenting.
void ApplicationShellSDL::StartAnimation()
{
    if (animating)
        return;
    nextFrameDeadline = SDL_GetPerformanceCounter();
    if (gameHasBeenInitialised)
    {
        game->Resume();
        ApplicationEvents::GetInstance().RaiseBecomeActive();
    }
    animating = true;
    hasRendered = false;
    wasRendered = false;
}

// The counterpart of StartAnimation. The early return keeps Pause and Resume paired when losing
// the focus is followed by minimising.
void ApplicationShellSDL::StopAnimation()
{
    if (!animating)
        return;
    animating = false;
    if (gameHasBeenInitialised)
    {
        game->Pause();
        ApplicationEvents::GetInstance().RaiseResignActive();
    }
}

void ApplicationShellSDL::SetAnimationFrameInterval(int32_t interval)
{
    // DrawFrame divides by the interval, so a value below 1 is refused and the old one kept.
    if (interval < 1)
        return;
    animationFrameInterval = interval;
}

// The game is paused and resigns active before it hears of the background. If it asks for
// background frames, Run calls its background update instead of drawing. Before initialisation
// just inBackground is set, and animation goes on so that the first DrawFrame can still initialise
// the game.
void ApplicationShellSDL::EnterBackground()
{
    inBackground = true;
    if (!gameHasBeenInitialised)
        return;
    StopAnimation();
    ApplicationEvents::GetInstance().RaiseBackground();
    if (game->WantsBackgroundFrames())
    {
        backgroundFrames = true;
        nextBackgroundDeadline = SDL_GetPerformanceCounter();
    }
}

// The foreground notice goes out before the caller starts the animation, so listeners hear
// foreground first and become active second.
void ApplicationShellSDL::EnterForeground()
{
    backgroundFrames = false;
    if (gameHasBeenInitialised)
        ApplicationEvents::GetInstance().RaiseForeground();
    inBackground = false;
}

bool ApplicationShellSDL::HandleOpenURL(const char* url, const char* sourceApplication)
{
    const bool handled = ApplicationEvents::GetInstance().RaiseOpenURL(url, sourceApplication);
    // The launch image covers the screen until the next frame, while the
    // game turns to what the address asks for.
    AttachHoldingView();
    if (!handled)
        PELVANE_LOG_INFO("The game refused to open \"%s\"", url);
    return handled;
}

void ApplicationShellSDL::ReceiveMemoryWarning()
{
    PELVANE_LOG_INFO("Memory warning");
    ApplicationEvents::GetInstance().RaiseMemoryWarning();
}

// Ignores values outside 0 to 3 and the orientation already held, so repeated display events raise
// no notices.
void ApplicationShellSDL::RotateTo(int32_t orientation)
{
    if (game == nullptr || orientation < 0 || orientation > 3 || orientation == interfaceOrientation)
        return;
    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    // Once the game is up, or on a tablet, the listeners vote. On a phone that is still starting,
    // the game's own orientation is the one accepted.
    const bool allowed = gameHasBeenInitialised || Device::IsTablet() ? hub.VoteOrientation(orientation)
                                                                       : orientation == game->GetOrientation();
    if (!allowed)
        return;
    // The window turns at once: no animation time.
    const int32_t previous = interfaceOrientation;
    // During the first notice interfaceOrientation still holds the old value; by the second it
    // holds the new one.
    hub.RaiseWillRotate(orientation, previous, 0.0f);
    interfaceOrientation = orientation;
    hub.RaiseDidRotate(orientation, previous);
}

// The flag is set before anything else, so the destructor does not repeat what Run has done. The
// event hub shuts down before the game is destroyed.
void ApplicationShellSDL::Terminate()
{
    if (terminated)
        return;
    terminated = true;
    PELVANE_LOG_INFO("The game is being destroyed");
    ApplicationEvents::GetInstance().Shutdown();
    DestroyGame();
}

// Offers the event to the on-screen keyboard, the view and the keyboard device in turn, and
// handles it here if none takes it. The on-screen keyboard comes first so that it can note a press
// while editing; it then returns false for key events, and the device still gets the press.
void ApplicationShellSDL::HandleEvent(const SDL_Event& event)
{
    // Edits of the on-screen keyboard run here, in SDL's order.
    if (KeyboardSDL::GetSDLInstance().HandleEvent(event))
        return;
    if (view.HandleEvent(event))
        return;
    if (KeyboardDeviceSDL::HandleEvent(KeyboardDevice::GetInstance(), event))
        return;
    switch (event.type)
    {
    case SDL_QUIT:
        quit = true;
        return;
    case SDL_APP_LOWMEMORY:
        ReceiveMemoryWarning();
        return;
    case SDL_DISPLAYEVENT:
        if (event.display.event == SDL_DISPLAYEVENT_ORIENTATION)
            RotateTo(EngineOrientationFromSDL(event.display.data1));
        return;
    case SDL_WINDOWEVENT:
        break;
    default:
        return;
    }
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // A web page laid over the game took the focus: still the game.
        if (!WebViewHoldsFocus())
            StopAnimation();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        StartAnimation();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        EnterBackground();
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // A restore can also follow a maximised window, which was not in the background and needs
        // no notices.
        if (inBackground)
        {
            EnterForeground();
            StartAnimation();
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        quit = true;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Rebuilds the framebuffer only when the reported size differs from the one in use.
        if (view.GetFramebufferWidth() != event.window.data1 || view.GetFramebufferHeight() != event.window.data2)
        {
            view.DeleteFramebuffer();
            view.CreateFramebuffer();
        }
        break;
    default:
        break;
    }
}

// Runs one frame: clock, framebuffer, first-time initialisation, updates, rendering, launch image,
// screenshots, present. False means the framebuffer could not be restored, and Run then ends with
// a failure. The picture must be complete, launch image included, before screenshots read it, and
// they must read it before the swap.
bool ApplicationShellSDL::DrawFrame()
{
    if (options.fixedStep)
        fixedStepNow += FixedStepTicks;
    if (!view.CreateFrameBufferIfNeeded())
    {
        PELVANE_LOG_ERROR("The framebuffer could not be rebuilt; the program ends");
        return false;
    }
    // A rebuilt framebuffer no longer holds the previous picture, so the deferred present below
    // must be skipped.
    if (view.TakeRebuiltMark())
        wasRendered = false;
    if (firstFrame)
    {
        InitialiseGame();
        firstFrame = false;
        // Taken after initialisation, so the time spent loading does not turn up as a huge first
        // dt.
        frameBeginTime = GetTicks();
        // The game is up: hand it the address it was started with.
        if (!options.url.empty())
            HandleOpenURL(options.url.c_str(), nullptr);
    }
    // Reached when the window was minimised before the first frame: the game has been initialised,
    // but nothing is drawn and frameCount stays.
    if (inBackground)
        return true;

    const uint64_t now = GetTicks();
    const float dt = ElapsedMilliseconds(now, frameBeginTime) / 1000.0f;
    frameBeginTime = now;
    time += dt;

    ApplicationEvents& hub = ApplicationEvents::GetInstance();
    const int32_t n = animationFrameInterval;
    // The frame's time is shared out among the sub-steps: an interval of 2 with a dt of 0.016
    // gives two updates of 0.008. A sub-step for which FrameClock::Tick returns false is left out.
    const float step = dt / static_cast<float>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        float unused = 0.0f;
        if (!FrameClock::Tick(&unused))
            continue;
        hub.RunUpdateSubStep(step, [this](float s) { game->Update(s); });
    }

    // When the game defers presenting, each picture is shown at the start of the following frame.
    // After StartAnimation the first frame is presented at its own end, the second is held back,
    // and the third begins by presenting the second.
    if (hasRendered && wasRendered && game->DeferPresent())
        view.PresentFramebuffer();
    wasRendered = hasRendered;

    renderer->BeginFrame();
    hub.RunRenderStep([this, dt] { game->Render(dt); });
    hasRendered = true;
    renderer->EndScene();
    renderer->EndFrame();
    // A launch image covers at least the first frame after it was attached,
    // then every frame until the game's own is ready.
    if (holdingAttached && holdingShown && game->IsFirstFrameReady())
        DetachHoldingView();
    if (holdingAttached)
    {
        holdingShown = true;
        renderer->Lock();
        // The image is drawn with direct GL calls into the view's default framebuffer. The earlier
        // binding is put back afterwards, so the renderer finds the state it left.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, view.GetDefaultFramebuffer());
        holdingView.Draw(view, game->GetOrientation() != 0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        renderer->Unlock();
    }

    // Counts from 1, the numbering that screenshot requests and the touch script use.
    ++frameCount;
    // The game's update ran its first input pass: start-up is done and the
    // splash is over.
    if (!interactive && InputManager::GetInstance().GetInputPassCount() != inputPassesAtStart)
    {
        interactive = true;
        PELVANE_LOG_INFO("first interactive frame %lld", static_cast<long long>(frameCount));
    }
    for (const ShellOptions::Screenshot& shot : options.screenshots)
        if (shot.frame == frameCount && !TakeScreenshot(shot.file))
            failed = true;

    if (!wasRendered || !game->DeferPresent())
        view.PresentFramebuffer();
    if (frameCount == 1)
        PELVANE_LOG_INFO("The first frame is on screen"); // scripts that drive the window wait for this

    JobQueue::YieldToWorker();
    hub.RaiseProfilerEndFrame();
    return true;
}

// Feeds one scripted event in. Touches go straight to the view; the other kinds become SDL events
// for HandleEvent, so they pass the same stages as real input. The finger field carries the SDL
// key code for a key and the button number for a mouse button.
void ApplicationShellSDL::PlayScriptEvent(const TouchScriptEvent& e)
{
    if (e.kind == TouchScriptEvent::Touch)
    {
        view.DeliverTouch(TouchScript::FingerIdBase + e.finger, e.phase, e.x, e.y, nullptr);
        return;
    }
    // Keys, buttons and the wheel take the road of the window system's own
    // events.
    SDL_Event event{};
    if (e.kind == TouchScriptEvent::Wheel)
    {
        int w = 0;
        int h = 0;
        if (view.GetWindow() != nullptr)
            SDL_GetWindowSize(view.GetWindow(), &w, &h);
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = e.notches;
        event.wheel.preciseY = static_cast<float>(e.notches);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        // Script positions run from 0 to 1 and SDL's are in window pixels: x = 0.5 in a 1280 pixel
        // wide window gives 640. Without a window the position is 0, 0.
        event.wheel.mouseX = static_cast<Sint32>(std::lround(e.x * static_cast<float>(w)));
        event.wheel.mouseY = static_cast<Sint32>(std::lround(e.y * static_cast<float>(h)));
        HandleEvent(event);
        return;
    }
    if (e.kind == TouchScriptEvent::Text)
    {
        DeliverText(e.text);
        return;
    }
    const bool down = e.phase == ApplicationEvents::TouchPhaseBegan;
    if (e.kind == TouchScriptEvent::Key)
    {
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = static_cast<SDL_Keycode>(e.finger);
        HandleEvent(event);
        // As the window system does: a printable key types its character
        // while text input is on.
        const SDL_Keycode key = event.key.keysym.sym;
        // For these keys the SDL code equals the ASCII character, so the cast below yields the
        // typed text. The text follows the key press, the order in which the on-screen keyboard
        // gets them from SDL.
        const bool printable = (key >= SDLK_a && key <= SDLK_z) || (key >= SDLK_0 && key <= SDLK_9) || key == SDLK_SPACE;
        if (down && printable && SDL_IsTextInputActive())
            DeliverText(std::string(1, static_cast<char>(key)));
        return;
    }
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = static_cast<uint8_t>(e.finger);
    event.button.clicks = 1;
    HandleEvent(event);
}

void ApplicationShellSDL::DeliverText(const std::string& text)
{
    // SDL's event holds 31 bytes of text: longer texts come in several
    // events, each ending on a whole character.
    constexpr size_t room = sizeof(SDL_TextInputEvent::text) - 1;
    std::string_view rest = text;
    while (!rest.empty())
    {
        // With room for 31 bytes, 40 ASCII letters go out as 31 and then 9. A character that would
        // straddle the limit moves whole to the next event. A length of 0 would loop forever,
        // which the fallback below prevents.
        size_t length = Utf8CutLength(rest, room);
        if (length == 0)
            length = std::min(rest.size(), room); // not UTF-8: bytes as they are
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::memcpy(event.text.text, rest.data(), length);
        event.text.text[length] = '\0';
        HandleEvent(event);
        rest.remove_prefix(length);
    }
}

// Holds the renderer's lock while reading the pixels but not while writing the file. The pixels
// belong to this method, and freeing null after a failed read is harmless.
bool ApplicationShellSDL::TakeScreenshot(const std::string& file)
{
    int w = 0;
    int h = 0;
    renderer->Lock();
    uint8_t* pixels = UIImageHelper::ConvertViewToBitmapRGBA8(static_cast<uint32_t>(view.GetFramebufferWidth()),
                                                              static_cast<uint32_t>(view.GetFramebufferHeight()), &w,
                                                              &h, false);
    renderer->Unlock();
    const bool written = pixels != nullptr &&
                         PngFile::WriteRGBA8(file.c_str(), pixels, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    free(pixels);
    if (!written)
        PELVANE_LOG_ERROR("The screenshot of frame %lld could not be written to \"%s\"",
                          static_cast<long long>(frameCount), file.c_str());
    return written;
}

// Paces the loop by a running deadline instead of a fixed sleep, so the time a frame took to draw
// is taken off the wait.
void ApplicationShellSDL::WaitForNextFrame()
{
    if (view.HasVsync() && animating)
        return; // the swap waited for the display
    if (options.headless && options.fixedStep && animating && !game->NeedsRealTimeFrames())
        return; // time is the frame count's and nobody watches: no waiting
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    // Without animation the loop still sleeps here, so a paused game does not spin. Background
    // frames run at 30 per second, matching the 1/30 step that Run passes to the game.
    const double rate = backgroundFrames && !animating ? 30.0 : hurtz;
    const uint64_t period = static_cast<uint64_t>(static_cast<double>(frequency) / rate);
    nextFrameDeadline += period;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrameDeadline <= now)
    {
        // Late: start counting again from now rather than rushing to catch up.
        nextFrameDeadline = now;
        return;
    }
    // Multiplied before dividing to keep the fraction: 5,000,000 counts left at 1,000,000,000 per
    // second give 5000 microseconds.
    const uint64_t waitMicroseconds = (nextFrameDeadline - now) * 1000000ull / frequency;
    usleep(static_cast<useconds_t>(waitMicroseconds));
}

// Loops until quit or failed is set, then ends the game and returns the exit status, 1 on failure.
// Events are polled before drawing, so a frame sees input that has already arrived. Signals and
// quit requests are checked before the frame, so no further frame is drawn after one.
int ApplicationShellSDL::Run()
{
    while (!quit && !failed)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandleEvent(event);
        if (memoryPressure != nullptr && memoryPressure->Poll(MonotonicMicroseconds()))
            ReceiveMemoryWarning();
        if (endSignal != 0)
        {
            PELVANE_LOG_INFO("%s: the program ends", endSignal == SIGTERM ? "SIGTERM" : "SIGINT");
            quit = true;
        }
        if (quit)
            break;
        if (animating)
        {
            // DrawFrame raises the count, so + 1 names the frame about to be drawn: events
            // scripted for frame 1 arrive before it.
            touchScript.Play(frameCount + 1, [this](const TouchScriptEvent& e) { PlayScriptEvent(e); });
            if (!DrawFrame())
                failed = true;
            if (options.frames > 0 && frameCount >= options.frames)
                quit = true;
        }
        else if (backgroundFrames && game != nullptr)
        {
            game->UpdateInBackground(1.0f / 30.0f);
            if (!game->WantsBackgroundFrames())
                backgroundFrames = false;
        }
        if (!quit && !failed)
            WaitForNextFrame();
    }
    // Catches requests for frames that the run did not reach, such as frame 100 in a run of 60.
    // After an earlier failure nothing more is reported.
    for (const ShellOptions::Screenshot& shot : options.screenshots)
    {
        if (failed || frameCount >= shot.frame)
            continue;
        // A run asked for a picture must not look successful without it.
        PELVANE_LOG_ERROR("The run ended after %lld frames; the screenshot of frame %lld (\"%s\") was not taken",
                          static_cast<long long>(frameCount), static_cast<long long>(shot.frame), shot.file.c_str());
        failed = true;
    }
    Terminate();
    return failed ? 1 : 0;
}

// Returns 2 for bad arguments, 0 after printing the help, NoDisplayStatus without a display, 1
// when Start fails, and Run's status otherwise. The shell lives on this stack frame, so its
// destructor cleans up on the last two paths.
int RunApplicationShell(int argc, const char* const* argv, PelvaneGame::Factory factory,
                        const ShellServices& services)
{
    // Each line of the program's output goes out whole as it is written, so
    // that a pipe or a file gets it in order with the log's lines.
    fflush(stdout);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ShellOptions options;
    std::string error;
    if (!ShellOptions::Parse(argc, argv, options, error))
    {
        fprintf(stderr, "%s: %s\n%s", ProgramId(), error.c_str(), ShellOptions::Usage().c_str());
        return 2;
    }
    if (options.help)
    {
        fputs(ShellOptions::Usage().c_str(), stdout);
        return 0;
    }
    // Asked before anything is made, so that such a run leaves nothing.
    if (!options.headless && !ShellOptions::HasDisplay())
    {
        fputs(ShellOptions::NoDisplayMessage().c_str(), stderr);
        return ShellOptions::NoDisplayStatus;
    }
    ApplicationShellSDL shell(options, factory, services);
    if (!shell.Start())
    {
        fprintf(stderr, "%s: %s\n", ProgramId(), shell.GetError().c_str());
        PELVANE_LOG_ERROR("The program cannot start: %s", shell.GetError().c_str());
        return 1;
    }
    return shell.Run();
}

} // namespace Pelvane
