#include "Game/App/GameApplication.h"

#include "Audio/MixerOutput.h"
#include "Audio/SoundManager.h"
#include "Core/ApplicationEvents.h"
#include "Core/FrameClock.h"
#include "Core/Log.h"
#include "Core/StringHash.h"
#include "Game/Session/AchievementManager.h"
#include "Game/Session/BladeTrail.h"
#include "Game/Session/Blast.h"
#include "Game/Session/Bomb.h"
#include "Game/Session/BonusAwards.h"
#include "Game/Session/Fruit.h"
#include "Game/Session/FruitInfo.h"
#include "Game/Session/FruitRay.h"
#include "Game/Session/GameCamera.h"
#include "Game/Session/GameEndRecord.h"
#include "Game/Session/GameHooks.h"
#include "Game/Session/GameSoundPool.h"
#include "Game/Session/GameTask.h"
#include "Game/Session/GameTouchInput.h"
#include "Game/Session/GameWork.h"
#include "Game/Session/HudHooks.h"
#include "Game/Session/ParticleHooks.h"
#include "Game/Session/ParticleManager.h"
#include "Game/Session/SaveData.h"
#include "Game/Session/SaveDocument.h"
#include "Game/Session/ScreenLayout.h"
#include "Game/Session/SessionSave.h"
#include "Game/Session/Splat.h"
#include "Game/Session/SplatHooks.h"
#include "Game/Waves/WaveManager.h"
#include "Game/Waves/WaveTrace.h"
#include "IO/ContainerFileSystem.h"
#include "IO/FileSystemRegistry.h"
#include "IO/NativeFileSystem.h"
#include "IO/Settings.h"
#include "Image/TextureManager.h"
#include "Platform/InputManager.h"
#include "Render/RenderDeviceGLES.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

using namespace Pelvane;

namespace
{

// The game's languages, by index: the order of its text tables.
constexpr const char* kLanguageCodes[] = {"en", "fr", "it", "de", "es", "nl", "pt", "ru", "ja", "ko", "zh", "ar"};
constexpr uint8_t kFirstIdeographic = 8; // ja, ko, zh
constexpr uint8_t kArabic = 11;

// Where the online-support button sits until the menus place it: the
// bottom-right corner of the virtual screen, in its default size.
constexpr float kSupportButtonMargin = 60.0f;

// The save container in the save folder: a fixed image of 102400 bytes.
constexpr const char* kSaveContainerFile = "save2.bin";
constexpr uint32_t kSaveContainerSize = 102400;

// The settings of repeatable runs.
constexpr const char* kRandomSeedSetting = "random_seed";
constexpr const char* kWaveTraceSetting = "wave_trace";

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

GameApplication::GameApplication() = default;

GameApplication::~GameApplication()
{
    // The shell shuts the game down before deleting it; a game deleted
    // without that still lets go of what it started.
    GameApplication::Shutdown();
}

PelvaneGame* GameApplication::Create()
{
    return new GameApplication();
}

void GameApplication::CreateFileSystems(const char* bundlePath, const char* documentsPath, const char*)
{
    // The player's save container, when there is a save folder.
    if (documentsPath != nullptr && documentsPath[0] != '\0')
        MountSaveContainer(documentsPath);
    if (bundlePath == nullptr || bundlePath[0] == '\0')
        return;
    // The registry owns it and lets it go with the others at exit.
    auto* content = new NativeFileSystem();
    content->SetRoot(bundlePath, true);
    FileSystemRegistry::GetInstance().Mount(content, HashString("content", 7), 0);
}

void GameApplication::MountSaveContainer(const char* folder)
{
    FileSystemRegistry& registry = FileSystemRegistry::GetInstance();
    const uint32_t id = HashString(kSaveFileSystemName, static_cast<unsigned>(strlen(kSaveFileSystemName)));
    if (registry.Find(id) != nullptr)
        return;
    // A rejected container is kept beside it and logged by OpenImage; the
    // game goes on with an empty one.
    auto* container = new ContainerFileSystem();
    container->OpenImage(folder, kSaveContainerFile, kSaveContainerSize);
    // Behind the data: a path asked of every file system finds the game's
    // own files first.
    registry.Mount(container, id, -1);
}

uint8_t GameApplication::LanguageIndex(const char* code)
{
    if (code == nullptr)
        return 0;
    for (uint8_t i = 0; i < sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]); ++i)
    {
        // "fr" and "fr-CA" / "fr_CA" alike: the two letters, then the end or a separator.
        const char* name = kLanguageCodes[i];
        if (strncmp(code, name, 2) == 0 && (code[2] == '\0' || code[2] == '-' || code[2] == '_'))
            return i;
    }
    return 0;
}

uint32_t GameApplication::LanguageFlagsOf(uint8_t language)
{
    if (language == kArabic)
        return LanguageRightToLeft;
    if (language >= kFirstIdeographic && language < kArabic)
        return LanguageIdeographic;
    return 0;
}

void GameApplication::SystemInit(int32_t, int32_t)
{
    FrameClock::Initialise();
    ApplyRandomSeed();
    RenderDeviceGLES& device = RenderDeviceGLES::GetInstance();
    device.Initialise(0, 0, 0);
    device.SetClearColour(Colour{0, 0, 0, 255});

    InputManager& input = InputManager::GetInstance();
    input.CreateDevices(14);
    if (!input.LoadBindings("Config/Input.txt"))
        PELVANE_LOG_ERROR("The input bindings \"Config/Input.txt\" could not be read: no touch reaches the game");

    SoundManager::GetInstance().Init(nullptr, 0, 0);
    TextureManager::GetInstance().Init();

    game_work.camera = new GameCamera();
    RefreshVirtualScreen();
    game_work.soundPool = new GameSoundPool();

    game_work.language = LanguageIndex(GetLanguageCode());
    game_work.languageFlags = LanguageFlagsOf(game_work.language);
    game_work.supportButtonFlags[0] = game_work.supportButtonFlags[1] = game_work.supportButtonFlags[2] = 0;
    game_work.supportButtonSize = Vector2{100.0f, 100.0f};
    game_work.supportButtonPosition = Vector2{GetVirtualScreenWidth() * 0.5f - kSupportButtonMargin,
                                              -GetVirtualScreenHeight() * 0.5f + kSupportButtonMargin};

    StartGameParts();

    ApplicationEvents::GetInstance().BackgroundEvent.Register({this, &GameApplication::OnBackground});
    systemStarted = true;
}

void GameApplication::StartGameParts()
{
    ParticleManager& particles = ParticleManager::GetInstance();
    particles.SetLocalVersusQuery(&IsLocalVersusMode);
    if (!particles.Load("particles", "particles/particles.xml"))
        PELVANE_LOG_ERROR("The game runs without particle effects");
    InstallParticleHooks();

    InstallHudHooks();

    game_work.saveData = new SaveData();
    InstallSaveDataHooks();
    LoadSaveFile(*game_work.saveData);
    InstallSessionSave();
    // After the save document: achievements unlocked there are not loaded.
    AchievementManager::GetInstance().Load();

    if (!Fruit::LoadInfo())
        PELVANE_LOG_ERROR("The game runs without fruit types");
    PreloadSounds();
    InstallFruit();
    InstallBomb();
    Bomb::LoadAssets();
    InstallBlast();
    InstallFruitDrawing();
    InstallJibletsAndRays();
    Splat::LoadTexture();
    InstallSplatHooks();
    InstallTouchInput();
    BladeTrail::LoadTextures();
    BonusAwards::GetInstance().Load();
    InstallGameEndRecord();

    // Tests may have installed services of their own: those stay.
    if (!HasGameAppServices())
    {
        SetGameAppServices(standIn.get());
        standInInstalled = true;
    }
    if (!HasWaveService())
    {
        SetWaveService(&WaveManager::GetInstance());
        wavesInstalled = true;
    }
    StartWaveTrace();
}

// The sounds of slicing, juice and the fruit are loaded before the first
// frame, so that no cut waits on a file being read and decoded.
void GameApplication::PreloadSounds()
{
    SoundManager& sounds = SoundManager::GetInstance();
    for (const char* name : {"Clean-Slice-1", "Clean-Slice-2", "Clean-Slice-3", "Splatter-Medium-1",
                             "Splatter-Medium-2", "Splatter-Small-1", "Splatter-Small-2", "Pulp-drip-1", "Pulp-drip-2",
                             "extra-life"})
        sounds.Preload(name);
    for (int32_t i = 0; i < Fruit::GetInfoCount(); ++i)
    {
        const FruitInfo* info = Fruit::GetInfoByIndex(i);
        if (!info->flySound.IsEmpty())
            sounds.Preload(info->flySound.CStr());
        for (const FruitImpactSound& impact : info->impactSounds)
            sounds.Preload(impact.sound.CStr());
    }
    char name[32];
    for (int i = 1; i <= 7; ++i)
    {
        std::snprintf(name, sizeof name, "%s%d", "Sword-swipe-", i);
        sounds.Preload(name);
    }
    for (int i = 1; i <= 3; ++i)
    {
        std::snprintf(name, sizeof name, "%s%d", "Visceral-impact-", i);
        sounds.Preload(name);
    }
}

void GameApplication::StopGameParts()
{
    StopWaveTrace();
    if (wavesInstalled)
    {
        // A test may have put its own in since; that one stays.
        if (&GetWaveService() == &WaveManager::GetInstance())
            SetWaveService(nullptr);
        wavesInstalled = false;
    }
    if (standInInstalled)
    {
        standIn->DestroySessionTasks();
        SetGameAppServices(nullptr);
        standInInstalled = false;
    }
    Splat::Shutdown();
    BladeTrail::ReleaseTextures();
    Fruit::UnloadInfo();
    ReleaseCoinObjects();
    BonusAwards::GetInstance().Clear();
    AchievementManager::GetInstance().Clear();
    Bomb::ReleaseAssets();
    delete game_work.saveData;
    game_work.saveData = nullptr;
    // The particle textures and pools go while the GL context lives.
    ParticleManager::GetInstance().Release();
}

void GameApplication::GameInit(int32_t, int32_t)
{
    // The game task starts with the first frame step.
    game_work.currentTask = 0;
}

void GameApplication::Update(float dt)
{
    RefreshVirtualScreen();
    RunTaskFrame(dt, true);
    WatchWaveTrace();
}

void GameApplication::UpdateInBackground(float dt)
{
    RunTaskFrame(dt, false);
}

void GameApplication::Render(float)
{
    RefreshVirtualScreen();
    RenderTaskFrame();
    firstRenderDone = true;
}

void GameApplication::Shutdown()
{
    if (!systemStarted)
        return;
    systemStarted = false;
    ShutdownTask();
    ApplicationEvents::GetInstance().BackgroundEvent.UnRegister({this, &GameApplication::OnBackground});
    StopGameParts();

    // The pool's channels belong to the sound manager: the pool goes first.
    delete game_work.soundPool;
    game_work.soundPool = nullptr;
    SoundManager::GetInstance().Shutdown();
    MixerOutput::SetInstance(nullptr);

    delete game_work.camera;
    game_work.camera = nullptr;

    TextureManager::GetInstance().Shutdown();
    InputManager& input = InputManager::GetInstance();
    input.Shutdown();
    FrameClock::Shutdown();
}

void GameApplication::Pause()
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->PauseAll();
}

void GameApplication::Resume()
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->ResumeAll();
    GameTask::RequestUnpause();
}

void GameApplication::OnBackground()
{
    GameTask::SaveOnSuspend();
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
