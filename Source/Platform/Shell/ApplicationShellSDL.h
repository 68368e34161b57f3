// The platform shell: owns the process, creates the game, runs the frame
// loop and turns every window-system event into calls of the game and
// raises of the application event hub.
//
// Window events map as: focus lost/gained -> resign/become active (the loop
// stops/starts; not when the focus went to a web view's window, which
// belongs to the game: WebViewHoldsFocus), minimised/restored ->
// background/foreground, window close, SIGTERM or SIGINT -> terminate (the
// game's Shutdown, then a clean exit).
// Typed text and the keys that edit it go first to the on-screen keyboard
// (KeyboardSDL); keys and the mouse's right and middle buttons go to the
// current keyboard device; a display's orientation change asks the hub's vote and raises the
// rotate events; SDL's low-memory event and the kernel's memory pressure
// raise the memory warning; a URL given on the command line is raised as
// opened once the game has started. Frames are paced by the display's
// vsync, or by a timer at the game's target rate when there is none; a
// headless run with a fixed step is not paced at all (its time is the frame
// count's) unless the game needs real time (PelvaneGame::NeedsRealTimeFrames:
// a match with a peer is open). Everything runs on the main thread.
//
// The game is handed the data folder (bundle), the save folder (documents)
// and the caches folder (ShellOptions::CachesDir), the device language
// (DeviceLinux: the "language" setting or the locale) and, through Device,
// whether the display is dense: all known before CreateFileSystems.
// The log says "first interactive frame N" once, after the first frame whose
// update ran an input pass (the start-up done and the splash over).
//
// The launch image (HoldingView, from the data folder) covers the frames
// from the first one until the game says its own first frame is ready
// (PelvaneGame::IsFirstFrameReady, asked after the game has rendered).
#pragma once

#include "Core/Shell/PelvaneGame.h"
#include "Platform/Shell/GLViewSDL.h"
#include "Platform/Shell/HoldingView.h"
#include "Platform/Shell/MemoryPressureMonitor.h"
#include "Platform/Shell/ShellOptions.h"
#include "Platform/Touch/TouchScript.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Pelvane
{

class DeviceLinux;

// What the layers above the platform install into the shell (all optional).
// Touches need nothing installed: the view hands them to the current touch
// device, which the game's input manager creates.
struct ShellServices
{
    // Null: frames begin and end on nothing (NullFrameRenderer).
    IFrameRenderer* renderer = nullptr;
    // Makes the launch image (premultiplied RGBA8, power-of-two sides) into
    // the game's holding texture (PelvaneGame::SetHoldingTexture). Null: the
    // game gets none, and the shell alone shows the picture.
    void (*makeHoldingTexture)(PelvaneGame& game, const uint8_t* pixels, int32_t width, int32_t height) = nullptr;
};

class ApplicationShellSDL
{
public:
    ApplicationShellSDL(const ShellOptions& options, PelvaneGame::Factory factory, const ShellServices& services);
    ~ApplicationShellSDL();
    ApplicationShellSDL(const ApplicationShellSDL&) = delete;
    ApplicationShellSDL& operator=(const ApplicationShellSDL&) = delete;

    // Opens the window and its context, mounts the folders, creates the
    // game. False (with the cause in GetError) when the program cannot run.
    bool Start();
    // Runs frames until the program is told to end; the exit status.
    int Run();

    // One pass of the frame loop (the display-link tick). False when the
    // frame could not be drawn (the framebuffer is gone): the program ends.
    bool DrawFrame();
    void HandleEvent(const SDL_Event& event);

    void StartAnimation();
    void StopAnimation();
    void EnterBackground();
    void EnterForeground();
    // Raises TerminateEvent, then shuts the game down and deletes it.
    void Terminate();
    void SetAnimationFrameInterval(int32_t interval);
    // Puts the launch image over the frames to come (nothing when it is
    // there already): it covers the next frame, and goes at the first frame
    // after that whose game is ready.
    void AttachHoldingView();
    void DetachHoldingView();
    // Clears the hub's refuseURL and raises OpenURLEvent; true when no
    // handler refused the URL. sourceApplication may be null.
    bool HandleOpenURL(const char* url, const char* sourceApplication);
    void ReceiveMemoryWarning();
    // The display turned to an engine orientation: with the hub's vote once
    // the game has started (or on a tablet), else only to the game's own
    // orientation, the will-rotate and did-rotate events.
    void RotateTo(int32_t orientation);

    bool IsAnimating() const { return animating; }
    bool IsGameInitialised() const { return gameHasBeenInitialised; }
    bool IsInBackground() const { return inBackground; }
    bool IsHoldingViewAttached() const { return holdingAttached; }
    int32_t GetInterfaceOrientation() const { return interfaceOrientation; }
    int64_t GetFrameCount() const { return frameCount; }
    float GetTime() const { return time; }
    PelvaneGame* GetGame() const { return game; }
    GLViewSDL& GetView() { return view; }
    const std::string& GetError() const { return error; }
    const std::string& GetSaveDir() const { return saveDir; }

private:
    void CreateGame();
    void InitialiseGame();
    void DestroyGame();
    void Present();
    bool TakeScreenshot(const std::string& file);
    void PlayScriptEvent(const TouchScriptEvent& event);
    // Typed text as SDL_TEXTINPUT events, split to fit SDL's event.
    void DeliverText(const std::string& text);
    void WaitForNextFrame();

    ShellOptions options;
    PelvaneGame::Factory factory;
    ShellServices services;
    NullFrameRenderer nullRenderer;
    IFrameRenderer* renderer;
    GLViewSDL view;
    std::unique_ptr<DeviceLinux> device;
    TouchScript touchScript;
    HoldingView holdingView;
    bool holdingAttached = false;
    bool holdingShown = false; // drawn over a frame since it was attached
    PelvaneGame* game = nullptr;
    std::string error;
    std::string saveDir;

    bool animating = false;
    int32_t animationFrameInterval = 1;
    float time = 0.0f;
    double hurtz = 60.0;
    bool gameHasBeenInitialised = false;
    bool renderAtHalfFrames = false;
    bool wasRendered = false;
    bool hasRendered = false;
    uint64_t frameBeginTime = 0;
    bool firstFrame = true;
    bool inBackground = false;
    bool backgroundFrames = false;
    bool terminated = false;
    bool quit = false;
    bool failed = false;
    int64_t frameCount = 0;
    uint64_t nextFrameDeadline = 0; // SDL performance counter
    uint64_t nextBackgroundDeadline = 0;
    int32_t interfaceOrientation = 3;
    std::unique_ptr<MemoryPressureMonitor> memoryPressure;
    bool signalsWatched = false;
    struct sigaction previousTermAction = {};
    struct sigaction previousIntAction = {};
    // The input manager's pass count when the shell started; the first
    // frame that moves it is the first interactive one.
    uint64_t inputPassesAtStart = 0;
    bool interactive = false;
};

// The engine orientation of an SDL display orientation; -1 when unknown.
int32_t EngineOrientationFromSDL(int32_t displayOrientation);

// The program's entry: parses the options, runs the shell with the game the
// factory makes, and returns the process's exit status (0 on a clean run, 2
// for options it cannot read or a window asked for with no display, the one
// line of ShellOptions::NoDisplayMessage then being all it does).
int RunApplicationShell(int argc, const char* const* argv, PelvaneGame::Factory factory,
                        const ShellServices& services = ShellServices());

// The launch image's name for a framebuffer ratio (height / width), by the
// rules of the original bundle; exists answers whether a name is present.
// Ratios are compared with a tolerance, since they come from float division.
template <typename Exists>
const char* ChooseLaunchImage(float ratio, bool portrait, bool tablet, bool retina, Exists&& exists);

bool IsTallPhoneRatio(float ratio);

} // namespace Pelvane

#include "Platform/Shell/LaunchImage.inl"
