// The game's application: the one PelvaneGame of the `kivastorel` program.
//
// The shell makes it through Create, gives it the version, the device and
// the language, and has it mount the game's files (CreateFileSystems):
// everything mounted before is let go, then "cache" (the decoded sounds, a
// folder of the caches path named after the packed version), "rootCache"
// (the caches path), "base" (the data folder, read-only), "save" (the save
// folder), "saveBin" (the save container "save2.bin" of the save folder),
// "content" (the archive "kivastorelHD.zip" of the data folder), "retina"
// (the archive "kivastorelHDRetina.zip", on a high-density display only) and
// "zip" (the encrypted archive "fruit.bin" under "fruit/", only when the
// data folder holds one; its password is the setting "content_password" and
// is never logged).
//
// The first frame runs SystemInit (debug settings, frame clock, the
// absolute-path file system, screen rectangle, language, texts, render
// device, caches, sound manager, input) and GameInit (the game's start-up
// sequence and the online service's first sync, then the cache folder of
// another version recorded by the save is deleted and the support button
// gets its first place). Each
// frame runs the frame step (RunTaskFrame) and renders the running task
// (RenderTaskFrame); in the background it runs background frames while a
// provider has work pending.
//
// It listens to eight application events from its construction to its
// destruction: the orientation vote (landscape only), the rotation, the
// memory warning (the texture cache drops its GPU copies unless the game
// is paused), an opened address, losing and getting back the activity,
// and the background and foreground (going to the background asks the
// online service for a sync). Pause resets input, pauses the sounds,
// saves and, while a game is played on the in-game HUD, presses the HUD's
// pause button; Resume resumes the sounds and asks the game task to unpause
// once a game has started.
//
// Two settings serve repeatable runs: "random_seed" seeds the game's shared
// generator at the end of the start-up (after the start-up's own draws) in
// place of its usual seed, and "wave_trace" names a
// file that receives the wave trace (WaveTrace.h) of the first game, from
// its start until the frame it ends. "game_trace" names a file that
// receives the game trace (GameTrace.h) of the whole run.
// Main thread only.
#pragma once

#include "Core/Memory/SmartPtr.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/App/Startup/GameSessionServices.h"
#include "IO/Saving/KeyValueFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class WaveTrace;

namespace Pelvane
{
class Texture;
} // namespace Pelvane

class GameApplication : public Pelvane::PelvaneGame
{
public:
    // The game's name. Every program that runs the game gives it to the
    // engine first thing (NameTheProgram), before the engine reads a setting
    // or makes a folder: the window's title, the save folder
    // (~/.local/share/kivastorel) and the settings' KIVASTOREL_ variables
    // come from it.
    static constexpr const char* kName = "Kivastorel";
    static void NameTheProgram();
    // The build's version, also published as the registered text
    // "GAME_VERSION".
    static constexpr const char* kBuildVersion = "1.8.8";
    // The build's number, shown with the version and sent with the news
    // page's query.
    static constexpr int32_t kBuildNumber = 1405;
    static constexpr int32_t kInitialOrientation = 3;
    // The setting that holds the password of the encrypted archive.
    static constexpr const char* kContentPasswordSetting = "content_password";
    // The label of the start-up steps' profile lines.
    static constexpr const char* kCreateFileSystemsLabel = "CreateFileSystems";
    static constexpr const char* kSystemInitLabel = "SystemInit";
    static constexpr const char* kGameInitLabel = "GameInit";

    // Takes the build's version until the shell hands over the bundle's,
    // publishes "GAME_VERSION", subscribes the eight event handlers and has
    // the keyboard laid out.
    GameApplication();
    // Unsubscribes the handlers and releases "GAME_VERSION".
    ~GameApplication() override;

    // The factory the shell is given.
    static Pelvane::PelvaneGame* Create();
    // The application object, made on the first call; null when the
    // program's object is not a GameApplication.
    static GameApplication* GetInstance();

    // True for the slow first models only ("iPhone 1G", "iPhone 3G",
    // "iPod Touch 1G").
    bool ShouldRenderAtHalfFrames(const char* model, const char* systemVersion) override;
    double GetTargetFrameRate(const char*, const char*) override { return GetFrameRate(); }
    double GetFrameRate() const { return 60.0; }
    const char* GetDefaultVersion() override { return GetBuildVersion(); }
    const char* GetBuildVersion() const { return kBuildVersion; }
    int32_t GetOrientation() override { return kInitialOrientation; }

    void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachesPath) override;
    // While a game's HUD controls exist: closes them and makes the wave
    // manager ready for a new game. No results, no save.
    void CancelGame() override;
    void SystemInit(int32_t a, int32_t b) override;
    // The shell passes no launch arguments: (0, 0).
    void GameInit(int32_t argc, int32_t argv) override;
    void Update(float dt) override;
    void UpdateInBackground(float dt) override;
    void Render(float dt) override;
    // ShutdownTask, then the game's shutdown sequence.
    void Shutdown() override;
    void Pause() override;
    void Resume() override;
    // While the online-service provider's HTTP client or the push services
    // have work pending.
    bool WantsBackgroundFrames() override;
    // What the installed real-time question answers (none: false).
    bool NeedsRealTimeFrames() override;
    bool IsFirstFrameReady() override { return firstRenderDone; }
    // The question whether the game's network needs real-time frames (some
    // provider's matchmaking has a lobby link or a match open); null: never.
    using RealTimeQuestion = bool (*)();
    static void SetRealTimeQuestion(RealTimeQuestion question);

    // The splash: the texture the shell hands over (stored as the holding
    // texture) restarts the splash timer.
    void SetSplashTexture(const Pelvane::SmartPtr<Pelvane::Texture>& texture);
    Pelvane::SmartPtr<Pelvane::Texture> GetSplashTexture() const;

    // The application-event handlers.
    void OnOrientationQuery(int32_t orientation, bool& allowed);
    void OnDidRotate(int32_t orientation, int32_t previous);
    void OnMemoryWarning(int32_t level);
    void OnOpenURL(const char* url, const char* sourceApplication);
    void OnStopAnimation();
    void OnStartAnimation();
    void OnEnterForeground();
    void OnEnterBackground();

    bool IsPaused() const { return paused; }
    // The development switches of "Config/debugSettings.cfg", read by
    // SystemInit (empty without the file).
    const Pelvane::KeyValueFile& GetDebugSettings() const { return debugSettings; }
    int32_t GetCurrentOrientation() const { return orientation; }

    // The launch arguments 1 to argc - 1 joined by single spaces ("" for
    // fewer than two).
    static std::string JoinLaunchArguments(int argc, const char* const* argv);
    // The cache folder of a packed version, as the "rootCache" file system
    // names it: "cache<number>/".
    static std::string CacheFolderName(int32_t versionNumber);
    // Deletes, through "rootCache", the cache folder of recordedVersion when
    // it is another version than runningVersion; nothing for version 0 or
    // the running one. True when a folder was deleted.
    static bool DeleteOtherVersionCache(int32_t recordedVersion, int32_t runningVersion);

    // The session's services (score, miss crosses, the session's tasks);
    // null while a test's are installed or before start-up.
    GameSessionServices* GetSessionServices() const { return sessionServicesInstalled ? sessionServices.get() : nullptr; }

    // Presses the in-game HUD's pause button when a game is being played
    // (as Pause does, and the pause key).
    static void PressHudPauseButton();

private:
    // Mounts "save2.bin" of folder as "saveBin"; a rejected container is
    // kept beside it and the game goes on with an empty one.
    static void MountSaveContainer(const char* folder);
    void SubscribeEvents();
    void UnsubscribeEvents();
    // The frame update, active or in the background.
    void FrameUpdate(float dt, bool active);
    // The settings "random_seed" and "wave_trace".
    void ApplyRandomSeed();
    // The session's services with the game's UI (InstallGameUI) and the
    // wave manager, unless others were installed first; with the game's UI
    // the game flow, the menus and the online login. Taken out at shutdown.
    void InstallServices();
    void RemoveServices();
    void StartWaveTrace();
    // Stops the trace once a game that ran has ended.
    void WatchWaveTrace();
    void StopWaveTrace();
    // Gives the camera the virtual screen of the current viewport (the
    // window may have been resized since the last frame).
    void RefreshVirtualScreen();

    bool paused = false;
    int32_t orientation = kInitialOrientation;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> gameVersion;
    Pelvane::KeyValueFile debugSettings;
    bool systemStarted = false;
    // Started by the constructor, until the shutdown or the destructor
    // releases them.
    bool providersStarted = false;
    bool firstRenderDone = false;
    std::unique_ptr<GameSessionServices> sessionServices = std::make_unique<GameSessionServices>();
    bool sessionServicesInstalled = false;
    // The flow, the menus and the online login went in with the game's UI.
    bool frontEndInstalled = false;
    bool wavesInstalled = false;
    std::FILE* traceFile = nullptr;
    std::unique_ptr<WaveTrace> trace;
    // A game was seen running while the trace is on.
    bool tracedGameRunning = false;
};

// The running application's version text ("1.8.8") and packed number
// (10000 x major + 100 x minor + patch).
const char* GetGameVersionText();
int32_t GetGameVersionNumber();
// The device's language code as the shell gave it.
const char* GetDeviceLanguageCode();
// The current interface orientation (3 before any rotation).
int32_t GetAppOrientation();

// The splash texture: the shell's when it handed one over, else the logo
// "QV_logo.tex", loaded here and remembered as the game's own.
Pelvane::SmartPtr<Pelvane::Texture> TakeSplashTexture();
void ClearSplashTexture();
// True unless the logo was loaded by the game.
bool IsShellSplash();
