#include "Game/App/GameApplication.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Shell/ApplicationEvents.h"
#include "Core/Shell/Device.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Log.h"
#include "Core/Shell/ProgramName.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Debug/CollisionDebugSetup.h"
#include "Game/App/Debug/DebugConsoleSetup.h"
#include "Game/App/DeepLinks/DeepLinkHandler.h"
#include "Game/App/Startup/GameDialogs.h"
#include "Game/App/Flow/GameFlow.h"
#include "Game/App/Text/GameLanguage.h"
#include "Game/App/Startup/GameStartup.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Debug/FrameTimeTrace.h"
#include "Game/App/Flow/GameTrace.h"
#include "Game/App/Online/GameWebView.h"
#include "Game/App/Online/LocalMedia.h"
#include "Game/App/Startup/GameUISetup.h"
#include "Game/App/Online/LookupVar.h"
#include "Game/App/Commands/MenuActions.h"
#include "Game/App/Startup/MenusGlue.h"
#include "Game/App/Startup/ToyGlue.h"
#include "Game/App/Online/OnlineAccount.h"
#include "Game/App/Commands/OnlineCommands.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/App/Online/OnlineMedia.h"
#include "Game/App/Debug/ProfilerSetup.h"
#include "Game/App/Commands/ResultsCommands.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Commands/StoreCommands.h"
#include "Game/App/Debug/UIOutlineSetup.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Blades/GameTouchInput.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Hud/HudControlList.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Waves/WaveManager.h"
#include "Game/Toy/KobbletonGame.h"
#include "Game/Waves/WaveTrace.h"
#include "IO/Files/ContainerFileSystem.h"
#include "IO/Saving/DurableWrite.h"
#include "IO/Files/FileSystemRegistry.h"
#include "IO/Files/NativeFileSystem.h"
#include "IO/Saving/SaveCommit.h"
#include "IO/Documents/Settings.h"
#include "IO/Files/ZipFileSystem.h"
#include "Image/TextureManager.h"
#include "Media/MediaViews.h"
#include "Platform/Input/InputManager.h"
#include "Text/FontManager.h"
#include "Render/Models/Model.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Services/Interfaces/OpenedUrlRelay.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Buttons/ComponentButton.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

using namespace Pelvane;

namespace
{

// The online-support button's place until the menus move it: the
// bottom-right corner of the virtual screen, in its default size.
constexpr float kSupportButtonMargin = 60.0f;

// The save container in the save folder: a fixed image of 102400 bytes.
constexpr const char* kSaveContainerFile = "save2.bin";
constexpr uint32_t kSaveContainerSize = 102400;

// The archives of the data folder.
constexpr const char* kContentArchive = "kivastorelHD.zip";
constexpr const char* kRetinaArchive = "kivastorelHDRetina.zip";
constexpr const char* kFruitArchive = "fruit.bin";
constexpr const char* kFruitPrefix = "fruit/";

// The development switches read at start-up.
constexpr const char* kDebugSettingsFile = "Config/debugSettings.cfg";
// The online-service provider of the social-network manager.
constexpr int32_t kOnlineServiceProvider = 4096;
// The local versus modes press the red player's pause button.
constexpr int32_t kToyVersusMode = 7;

// The SystemInit steps in the start-up call log.
void Step(const std::string& name)
{
    RecordStartupCall("App." + name);
}

// The settings of repeatable runs.
constexpr const char* kRandomSeedSetting = "random_seed";
constexpr const char* kWaveTraceSetting = "wave_trace";

// Whether the game's logo (not the shell's texture) is the splash.
bool splashLoadedByGame = false;

uint32_t MountId(const char* name)
{
    return HashString(name, static_cast<unsigned>(std::strlen(name)));
}

std::string JoinPath(const char* folder, const char* name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// While a wave trace is written, each fruit a blade cuts is logged too, so
// that a script driving a real window can wait for the cut.
void LogCuts(const char* what, int32_t juice)
{
    if (WaveTrace::Get() == nullptr || std::strcmp(what, "cut") != 0)
        return;
    const int32_t types = Fruit::GetInfoCount();
    const FruitInfo* info = Fruit::GetInfoByIndex(juice >= types ? juice - types : juice);
    PELVANE_LOG_INFO("A blade cut a fruit: %s%s", info != nullptr ? info->name.CStr() : "unknown",
                     juice >= types ? " (critical)" : "");
}

} // namespace

GameApplication::GameApplication()
{
    // The build's own version until the shell hands over the bundle's.
    SetVersion(kBuildVersion);
    gameVersion.Init(AsciiString("GAME_VERSION"), AsciiString(kBuildVersion));
    paused = false;
    orientation = GetOrientation();
    SubscribeEvents();
    // Videos play through libmpv into the game's own GL context; without a
    // video feed, from the data folder's own (the shell has mounted it). The
    // player's back end is loaded with the first video (MediaViews.h).
    Pelvane::Media::InstallVideoPlayerOnFirstUse(LocalMedia::VideoFolder());
    GetSocialNetworks().StartProviders();
    providersStarted = true;
    GetInputSetup().LayoutKeyboard();
}

GameApplication::~GameApplication()
{
    // The shell shuts the game down before deleting it; a game deleted
    // without that still lets go of what it started.
    GameApplication::Shutdown();
    // The providers its construction started go with it, also when the game
    // never started (the shutdown releases them otherwise): the online
    // service's provider would outlive it, still listened to, and the next
    // one started in this process would find it in place.
    if (providersStarted)
    {
        StopListeningToOnlineMedia();
        GetSocialNetworks().ReleaseProviders();
        providersStarted = false;
    }
    UnsubscribeEvents();
    gameVersion.Destroy();
}

void GameApplication::NameTheProgram()
{
    Pelvane::SetProgramName(kName);
}

PelvaneGame* GameApplication::Create()
{
    return new GameApplication();
}

GameApplication* GameApplication::GetInstance()
{
    return dynamic_cast<GameApplication*>(PelvaneGame::GetInstance());
}

void GameApplication::SubscribeEvents()
{
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    events.OrientationVoteEvent.Register({this, &GameApplication::OnOrientationQuery});
    events.DidRotateEvent.Register({this, &GameApplication::OnDidRotate});
    events.MemoryWarningEvent.Register({this, &GameApplication::OnMemoryWarning});
    events.OpenURLEvent.Register({this, &GameApplication::OnOpenURL});
    events.ResignActiveEvent.Register({this, &GameApplication::OnStopAnimation});
    events.BecomeActiveEvent.Register({this, &GameApplication::OnStartAnimation});
    events.ForegroundEvent.Register({this, &GameApplication::OnEnterForeground});
    events.BackgroundEvent.Register({this, &GameApplication::OnEnterBackground});
}

void GameApplication::UnsubscribeEvents()
{
    ApplicationEvents& events = ApplicationEvents::GetInstance();
    events.OrientationVoteEvent.UnRegister({this, &GameApplication::OnOrientationQuery});
    events.DidRotateEvent.UnRegister({this, &GameApplication::OnDidRotate});
    events.MemoryWarningEvent.UnRegister({this, &GameApplication::OnMemoryWarning});
    events.OpenURLEvent.UnRegister({this, &GameApplication::OnOpenURL});
    events.ResignActiveEvent.UnRegister({this, &GameApplication::OnStopAnimation});
    events.BecomeActiveEvent.UnRegister({this, &GameApplication::OnStartAnimation});
    events.ForegroundEvent.UnRegister({this, &GameApplication::OnEnterForeground});
    events.BackgroundEvent.UnRegister({this, &GameApplication::OnEnterBackground});
}

bool GameApplication::ShouldRenderAtHalfFrames(const char* model, const char*)
{
    if (model == nullptr)
        return false;
    return std::strcmp(model, "iPhone 1G") == 0 || std::strcmp(model, "iPhone 3G") == 0 ||
           std::strcmp(model, "iPod Touch 1G") == 0;
}

void GameApplication::CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachesPath)
{
    ScopedProfileTimer timer(kCreateFileSystemsLabel);
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    registry.UnmountAll();
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string documents = documentsPath != nullptr ? documentsPath : "";

    if (cachesPath != nullptr && cachesPath[0] != '\0')
    {
        auto* cache = new NativeFileSystem();
        const std::string folder = JoinPath(cachesPath, CacheFolderName(GetVersionNumber()).c_str());
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        cache->SetRoot(folder.c_str(), false);
        registry.Mount(cache, MountId("cache"), 1);

        auto* rootCache = new NativeFileSystem();
        rootCache->SetRoot(cachesPath, false);
        registry.Mount(rootCache, MountId("rootCache"), 1);
    }

    auto* base = new NativeFileSystem();
    base->SetRoot(bundle.c_str(), true);
    registry.Mount(base, MountId("base"), 0);

    auto* save = new NativeFileSystem();
    save->SetRoot(documents.c_str(), false);
    registry.Mount(save, MountId("save"), 2);

    if (!documents.empty())
    {
        // Before anything reads the save folder: a commit that a crash cut
        // short is finished (or dropped) first. The test setting
        // "io_crash_at_step" ends the process at that durable step.
        Pelvane::SetCrashAtStep(static_cast<uint64_t>(
            std::max<int64_t>(Settings::GetInstance().GetInt("io_crash_at_step", 0), 0)));
        Pelvane::SaveCommit::Open(documents);
        MountSaveContainer(documents.c_str());
    }

    auto* content = new ZipFileSystem();
    content->OpenArchive(JoinPath(bundle.c_str(), kContentArchive).c_str(), nullptr, nullptr);
    registry.Mount(content, MountId("content"), 1);

    // A data folder without high-density art serves the content on every
    // display.
    const std::string retinaPath = JoinPath(bundle.c_str(), kRetinaArchive);
    std::error_code error;
    if (Device::IsRetina() && std::filesystem::is_regular_file(retinaPath, error))
    {
        auto* retina = new ZipFileSystem();
        retina->OpenArchive(retinaPath.c_str(), nullptr, nullptr);
        registry.Mount(retina, MountId("retina"), 2);
    }

    if (registry.Exists(kFruitArchive, MountId("base")))
    {
        auto* fruit = new ZipFileSystem();
        const AsciiString password = Settings::GetInstance().GetString(kContentPasswordSetting);
        fruit->OpenArchive(JoinPath(bundle.c_str(), kFruitArchive).c_str(), kFruitPrefix,
                           password.IsEmpty() ? nullptr : password.CStr());
        registry.Mount(fruit, MountId("zip"), 0);
    }
}

void GameApplication::MountSaveContainer(const char* folder)
{
    // A rejected container is kept beside it and logged by OpenImage; the
    // game goes on with an empty one.
    auto* container = new ContainerFileSystem();
    container->OpenImage(folder, kSaveContainerFile, kSaveContainerSize);
    // A save folder that cannot be written is told to the player once.
    container->SetSaveFailedHandler([](const ContainerFileSystem&) { NoteSaveFailed(); });
    FileSystemRegistry::GetInstance().Mount(container, MountId(kSaveFileSystemName), 1);
}

std::string GameApplication::CacheFolderName(int32_t versionNumber)
{
    return "cache" + std::to_string(versionNumber) + "/";
}

bool GameApplication::DeleteOtherVersionCache(int32_t recordedVersion, int32_t runningVersion)
{
    if (recordedVersion <= 0 || recordedVersion == runningVersion)
        return false;
    auto* rootCache = dynamic_cast<NativeFileSystem*>(FileSystemRegistry::GetInstance().Find(MountId("rootCache")));
    if (rootCache == nullptr || rootCache->IsReadOnly())
        return false;
    AsciiString host;
    const std::string name = CacheFolderName(recordedVersion);
    if (!rootCache->ResolvePath(name.substr(0, name.size() - 1).c_str(), host))
        return false;
    std::error_code error;
    if (!std::filesystem::is_directory(host.CStr(), error))
        return false;
    std::filesystem::remove_all(host.CStr(), error);
    if (error)
    {
        PELVANE_LOG_ERROR("Error deleting the cache folder %s: %s", name.c_str(), error.message().c_str());
        return false;
    }
    PELVANE_LOG_INFO("Deleted the cache folder %s of version %d", name.c_str(), static_cast<int>(recordedVersion));
    return true;
}

std::string GameApplication::JoinLaunchArguments(int argc, const char* const* argv)
{
    std::string text;
    if (argv == nullptr)
        return text;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            text += ' ';
        text += argv[i] != nullptr ? argv[i] : "";
    }
    return text;
}

void GameApplication::SystemInit(int32_t, int32_t)
{
    ScopedProfileTimer timer(kSystemInitLabel);
    systemStarted = true;

    Step(std::string("ReadDebugSettings ") + kDebugSettingsFile);
    debugSettings = KeyValueFile();
    debugSettings.Load(kDebugSettingsFile);
    ApplyUIOutlineSetting(debugSettings);
    ApplyCollisionDebugSetting(debugSettings);
    SetupProfiler(debugSettings);
    SetupDebugConsole(debugSettings);

    Step("StartFrameClock");
    FrameClock::Initialise();

    Step("MountAbsolutePaths");
    auto* absolute = new NativeFileSystem();
    absolute->SetRoot("", false);
    FileSystemRegistry::GetInstance().Mount(absolute, 0, 0);

    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    device.GetViewportRect(x0, y0, x1, y1);
    const int32_t width = x1 - x0;
    const int32_t height = y1 - y0;
    Step("SetScreenRect " + std::to_string(width) + "x" + std::to_string(height));
    device.SetViewport(0, height, 0, width);

    game_work.language = GameLanguage::GetLanguageNumber(GetLanguageCode());
    game_work.languageFlags = GameLanguage::GetLanguageFlags(game_work.language);
    Step("SetLanguage " + std::to_string(game_work.language));

    Step("LoadGameText");
    // Texts of a right-to-left language are shaped as their tables load.
    Pelvane::FontManager::InstallRightToLeftShaper();
    GameText::Load(game_work.language);

    Step("InitialiseRenderDevice");
    device.Initialise(0, 0, 0);
    device.SetClearColour(Colour{0, 0, 0, 255});
    for (uint32_t stage : {0u, 1u})
    {
        device.SetWrapS(stage, 1);
        device.SetWrapT(stage, 1);
    }
    device.SetCullMode(CullCounterClockwiseFront);

    Step("CreateCaches");
    TextureManager::GetInstance().Init();
    // The application's memory-warning handler has the cache release its
    // GPU copies, and only while the game is not paused: the cache does not
    // answer the warning itself.
    ApplicationEvents::GetInstance().MemoryWarningEvent.UnRegister(
        Delegate1<void, int32_t>(&TextureManager::GetInstance(), &TextureManager::OnMemoryWarning));
    ModelCache::GetInstance();

    Step("StartSound");
    SoundManager::GetInstance().Init(nullptr, 0, MountId("cache"));

    Step("CreateInput");
    InputManager& input = InputManager::GetInstance();
    input.CreateDevices(14);
    if (!input.LoadBindings("Config/Input.txt"))
        PELVANE_LOG_ERROR("The input bindings \"Config/Input.txt\" could not be read: no touch reaches the game");
}

void GameApplication::GameInit(int32_t argc, int32_t)
{
    ScopedProfileTimer timer(kGameInitLabel);
    // The shell hands over no argument vector.
    const std::string launchText = JoinLaunchArguments(argc, nullptr);
    // Before the service providers read their analytic triggers.
    RegisterLookupVar();
    InstallServices();
    GameTrace::Start();
    FrameTimeTrace::Start();
    InstallGameWebView();
    GameInitialise(launchText.c_str());
    // The online service's first sync: what the last run left parked goes
    // first, under its own key.
    SyncOnlineService();
    // After the start-up's own draws, so that a seeded run does not depend
    // on them.
    ApplyRandomSeed();
    StartWaveTrace();

    if (game_work.saveData != nullptr)
        DeleteOtherVersionCache(game_work.saveData->versionNumber, GetVersionNumber());
    GetInputSetup().RegisterDeepLinkHandler();
    ServiceManagerSetup& services = GetServiceManagerSetup();
    if (services.HasPushAggregate())
        services.SubscribePushNotifications();

    // Where the online-support button sits until the menus place it.
    game_work.supportButtonFlags[0] = game_work.supportButtonFlags[1] = game_work.supportButtonFlags[2] = 0;
    game_work.supportButtonSize = Vector2{100.0f, 100.0f};
    game_work.supportButtonPosition = Vector2{GetVirtualScreenWidth() * 0.5f - kSupportButtonMargin,
                                              -GetVirtualScreenHeight() * 0.5f + kSupportButtonMargin};
    GetSocialNetworks().ConfigureSupportButton();
}

void GameApplication::InstallServices()
{
    // Tests may have installed services of their own: those stay.
    if (!HasGameAppServices())
    {
        SetGameAppServices(sessionServices.get());
        sessionServicesInstalled = true;
        // The game's own UI comes with the application's own services, and
        // with it the game flow's commands, the menus and the online login.
        if (InstallGameUI())
        {
            InstallGameFlow();
            InstallResultsCommands();
            InstallStoreCommands();
            InstallMenus();
            InstallToyGlue();
            InstallOnlineLogin();
            InstallGameDialogs();
            SetOnlineAccount(&GetOnlineServiceAccount());
            frontEndInstalled = true;
        }
    }
    if (!HasWaveService())
    {
        SetWaveService(&WaveManager::GetInstance());
        wavesInstalled = true;
    }
}

void GameApplication::RemoveServices()
{
    if (wavesInstalled)
    {
        // A test may have put its own in since; that one stays.
        if (&GetWaveService() == &WaveManager::GetInstance())
            SetWaveService(nullptr);
        wavesInstalled = false;
    }
    if (sessionServicesInstalled)
    {
        sessionServices->DestroySessionTasks();
        SetGameAppServices(nullptr);
        if (frontEndInstalled)
        {
            if (&GetOnlineAccount() == &GetOnlineServiceAccount())
                SetOnlineAccount(nullptr);
            GetOnlineServiceAccount().Detach();
            StopListeningToOnlineMedia();
            RemoveGameDialogs();
            RemoveOnlineLogin();
            RemoveToyGlue();
            RemoveMenus();
            RemoveStoreCommands();
            RemoveResultsCommands();
            RemoveGameFlow();
            frontEndInstalled = false;
        }
        RemoveGameUI();
        sessionServicesInstalled = false;
    }
}

void GameApplication::FrameUpdate(float dt, bool active)
{
    RefreshVirtualScreen();
    RenderDeviceGLES::GetInstance().SetClearColour(Colour{0, 0, 0, 255});
    // A game end's commit that reached the disk is heard (a failure is told).
    Pelvane::SaveCommit::Poll();
    if (active)
        DeepLinkHandler::GetInstance().Update();
    RunTaskFrame(dt, active);
    UpdateGameDialogs();
    UpdateOnlineMedia();
    UpdateOnlineCommands();
    if (active)
        ActOnMenuActions(TakeMenuActions());
    if (FrameClock::GetRunMode() == FrameClock::RunModeQuitRequested)
        FrameClock::Stop();
}

void GameApplication::Update(float dt)
{
    FrameTimeTrace::BeginUpdate();
    FrameUpdate(dt, true);
    WatchWaveTrace();
    FrameTimeTrace::EndUpdate();
}

void GameApplication::UpdateInBackground(float dt)
{
    FrameUpdate(dt, false);
}

void GameApplication::Render(float)
{
    FrameTimeTrace::BeginRender();
    RefreshVirtualScreen();
    RenderTaskFrame();
    DrawGameDialogs();
    firstRenderDone = true;
    GameTrace::EndFrame();
    FrameTimeTrace::EndRender();
}

void GameApplication::Shutdown()
{
    if (!systemStarted)
        return;
    systemStarted = false;
    // What a game's end still writes reaches the disk, and is heard, while
    // its participants are still there.
    Pelvane::SaveCommit::Settle();
    ShutdownTask();
    StopWaveTrace();
    GameTrace::Stop();
    FrameTimeTrace::Stop();
    GameShutdown();
    Pelvane::SaveCommit::Settle();
    providersStarted = false;
    RemoveServices();
}

void GameApplication::CancelGame()
{
    if (game_work.hudControls == nullptr)
        return;
    game_work.hudControls->CloseControls(0);
    WaveManager::GetInstance().ResetForNewGame(1);
}

void GameApplication::Pause()
{
    InputManager::GetInstance().ResetDevices();
    if (game_work.soundPool != nullptr)
        game_work.soundPool->PauseAll();
    SoundManager::GetInstance().PauseOutput();
    GameTask::SaveOnSuspend();
    PressHudPauseButton();
}

void GameApplication::PressHudPauseButton()
{
    if (game_work.paused != 0 || (game_work.gameMode == 0 && game_work.explosionTimer > 0.0f))
        return;
    StartupGameUI& ui = GetStartupGameUI();
    if (!ui.IsIngameHudLoaded() || !game_work.isGamePlaying.Get() || game_work.pauseAllowed == 0)
        return;
    const char* panelName = "down";
    if (IsLocalVersusMode())
    {
        if (game_work.gameMode == kToyVersusMode && game_work.toyVersusState == 0)
            return;
        panelName = "redPlayer";
    }
    KestUI::Component* hud = ui.GetIngameHudScreen();
    KestUI::Component* panel = hud != nullptr ? hud->FindDescendant(AsciiString(panelName)) : nullptr;
    KestUI::Component* child = panel != nullptr ? panel->FindChild(AsciiString("pauseButton")) : nullptr;
    // Our HUD screens keep the button on the screen itself, beside the
    // panels.
    if (child == nullptr && hud != nullptr)
        child = hud->FindChild(AsciiString("pauseButton"));
    auto* button = dynamic_cast<KestUI::ComponentButton*>(child);
    if (button == nullptr)
        return;
    bool handled = false;
    button->onButtonPressedEvent.Raise(button, handled);
}

void GameApplication::Resume()
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->ResumeAll();
    SoundManager::GetInstance().ResumeOutput();
    // A game under way stays paused until the player goes on.
    if (game_work.introTimer != 0.0f)
        GameTask::RequestUnpause();
    RenderDeviceGLES::GetInstance().SetBlendEnabled(true);
}

bool GameApplication::WantsBackgroundFrames()
{
    return GetSocialNetworks().HasPendingWork(kOnlineServiceProvider) ||
           GetServiceManagerSetup().HasPushPendingWork();
}

namespace
{
GameApplication::RealTimeQuestion realTimeQuestion = nullptr;
}

bool GameApplication::NeedsRealTimeFrames()
{
    return realTimeQuestion != nullptr && realTimeQuestion();
}

void GameApplication::SetRealTimeQuestion(RealTimeQuestion question)
{
    realTimeQuestion = question;
}

void GameApplication::SetSplashTexture(const SmartPtr<Texture>& texture)
{
    SetHoldingTexture(texture);
    RestartSplash();
}

SmartPtr<Texture> GameApplication::GetSplashTexture() const
{
    return GetHoldingTexture();
}

void GameApplication::OnOrientationQuery(int32_t vote, bool& allowed)
{
    if (vote != 2 && vote != 3)
        allowed = false;
}

void GameApplication::OnDidRotate(int32_t current, int32_t)
{
    orientation = current;
}

void GameApplication::OnMemoryWarning(int32_t)
{
    if (paused)
        return;
    TextureManager::GetInstance().ReleaseGPUObjects();
}

// The deep-link services hear of the URL through the relay, which holds it
// until the game's handler is installed; the handler then keeps its launch
// parameters, reports the opening and starts the toy game for a URL naming
// the toy.
void GameApplication::OnOpenURL(const char* url, const char*)
{
    Pelvane::HandleOpenedUrl(url);
    DeepLinkHandler::GetInstance().OnOpenUrl(url);
}

void GameApplication::OnStopAnimation()
{
    GetSocialNetworks().WriteChangedDocuments();
    paused = true;
}

void GameApplication::OnStartAnimation()
{
    paused = false;
}

void GameApplication::OnEnterForeground()
{
    paused = false;
    for (uint8_t& played : game_work.playedGame)
        played = 0;
}

void GameApplication::OnEnterBackground()
{
    paused = true;
    SyncOnlineService();
}

void GameApplication::ApplyRandomSeed()
{
    const AsciiString text = Settings::GetInstance().GetString(kRandomSeedSetting);
    if (text.IsEmpty())
        return;
    uint64_t seed = 0;
    const char* end = text.CStr() + text.Length();
    const auto [next, error] = std::from_chars(text.CStr(), end, seed);
    if (error != std::errc() || next != end)
    {
        PELVANE_LOG_ERROR("The setting \"%s\" is not a whole number from 0 to 2^64-1: the usual seed stays",
                          kRandomSeedSetting);
        return;
    }
    RandomGenerator::Global().Seed(seed);
}

void GameApplication::StartWaveTrace()
{
    const AsciiString path = Settings::GetInstance().GetString(kWaveTraceSetting);
    if (path.IsEmpty() || trace)
        return;
    traceFile = std::fopen(path.CStr(), "w");
    if (traceFile == nullptr)
    {
        PELVANE_LOG_ERROR("The wave trace \"%s\" could not be opened for writing: %s", path.CStr(),
                          std::strerror(errno));
        return;
    }
    trace = std::make_unique<WaveTrace>(traceFile);
    WaveTrace::Set(trace.get());
    GetGameHooks().trace = LogCuts;
    tracedGameRunning = false;
}

void GameApplication::WatchWaveTrace()
{
    if (!trace)
        return;
    // The game task starts with the game over; a game runs from the end of
    // its start transition until the game-over flag comes back.
    if (GetTaskDispatcher().taskActive != 0 && game_work.gameOver == 0 && game_work.startTransition == 0)
        tracedGameRunning = true;
    else if (tracedGameRunning && game_work.gameOver != 0)
        StopWaveTrace();
}

void GameApplication::StopWaveTrace()
{
    if (!trace)
        return;
    if (WaveTrace::Get() == trace.get())
        WaveTrace::Set(nullptr);
    trace.reset();
    if (std::fclose(traceFile) != 0)
        PELVANE_LOG_ERROR("The wave trace could not be written to the end: %s", std::strerror(errno));
    traceFile = nullptr;
    tracedGameRunning = false;
}

void GameApplication::RefreshVirtualScreen()
{
    if (game_work.camera != nullptr)
        game_work.camera->SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
}

const char* GetGameVersionText()
{
    const PelvaneGame* game = PelvaneGame::Peek();
    return game != nullptr ? game->GetVersionText() : GameApplication::kBuildVersion;
}

int32_t GetGameVersionNumber()
{
    const PelvaneGame* game = PelvaneGame::Peek();
    return game != nullptr ? game->GetVersionNumber() : 0;
}

const char* GetDeviceLanguageCode()
{
    const PelvaneGame* game = PelvaneGame::Peek();
    return game != nullptr ? game->GetLanguageCode() : "";
}

int32_t GetAppOrientation()
{
    const auto* app = dynamic_cast<const GameApplication*>(PelvaneGame::Peek());
    return app != nullptr ? app->GetCurrentOrientation() : GameApplication::kInitialOrientation;
}

SmartPtr<Texture> TakeSplashTexture()
{
    auto* app = dynamic_cast<GameApplication*>(PelvaneGame::Peek());
    if (app == nullptr)
        return nullptr;
    SmartPtr<Texture> texture = app->GetSplashTexture();
    if (!texture)
    {
        LoadGameTexture(texture, "QV_logo.tex");
        app->SetHoldingTexture(texture);
        splashLoadedByGame = true;
    }
    return texture;
}

void ClearSplashTexture()
{
    if (PelvaneGame* game = PelvaneGame::Peek())
        game->ReleaseHoldingTexture();
}

bool IsShellSplash()
{
    return !splashLoadedByGame;
}
