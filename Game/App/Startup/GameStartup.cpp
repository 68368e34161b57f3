// The start-up sequence and the shutdown's release list.
//
// Sections: helpers, GameInitialise, InitialiseData, PreloadSounds,
// SetupServiceProviders, device information and fonts, GameShutdown.
//
// Every step that is this unit's own code writes its name into the
// start-up call log beside the calls of the later subsystems' defaults, so
// that one log shows the whole order.
#include "Game/App/Startup/GameStartup.h"

#include "Audio/Mixing/MixerOutput.h"
#include "Audio/Sounds/SoundManager.h"
#include "Core/Shell/DeviceProperties.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Log.h"
#include "Core/Shell/PelvaneGame.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/GameApplication.h"
#include "Game/App/Text/GameText.h"
#include "Game/App/Text/GameTextEntries.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Session/Blades/BladeStyle.h"
#include "Game/Session/Blades/BladeTrail.h"
#include "Game/Session/Blades/GameTouchInput.h"
#include "Game/Session/Core/GameCamera.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ProfileTimer.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Effects/ParticleHooks.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "Game/Session/Effects/Splat.h"
#include "Game/Session/Effects/SplatHooks.h"
#include "Game/Session/Hud/HudHooks.h"
#include "Game/Session/Hud/SuperFruit.h"
#include "Game/Session/Objects/Blast.h"
#include "Game/Session/Objects/Bomb.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Objects/FruitInfo.h"
#include "Game/Session/Objects/FruitRay.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/BonusAwards.h"
#include "Game/Session/Progress/GameEndRecord.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Progress/SaveDocument.h"
#include "Game/Session/Progress/SessionSave.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "IO/Files/FileSystemRegistry.h"
#include "Image/TextureManager.h"
#include "Platform/Input/InputManager.h"
#include "Render/Models/Model.h"
#include "Render/Device/RenderDeviceGLES.h"
#include "Services/Store/CatalogueFile.h"
#include "Services/Store/ProductCatalogue.h"
#include "Services/Store/Wallet.h"
#include "Text/BitmapFont.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Pelvane;

namespace
{

// --- Helpers

constexpr const char* kProduct = "HD";
constexpr const char* kPlatform = "ios";
constexpr const char* kSocialSettingsFile = "Config/socialnetworks.xml";
constexpr const char* kSocialSaveFile = "sndata.xml";
constexpr const char* kComboCheckerFile = "Config\\comboChecker.xml";
constexpr const char* kServicesFolder = "Config/Services/";
constexpr const char* kBitmapFontFile = "userinterface/fonts/bitmap/font_kivastorel.fnt";
constexpr const char* kAfterGameBanner = "KV_AFTER_GAME_BANNER";
constexpr int32_t kGameCenterProvider = 2;
constexpr uint8_t kArabicLanguage = 20;
constexpr int32_t kVersionBuild = GameApplication::kBuildNumber;
constexpr float kMusicVolume = 0.4f;
constexpr uint8_t kSessionTask = 2;

// The step names of this unit's own steps in the start-up call log.
void Step(const char* name)
{
    RecordStartupCall(std::string("Game.") + name);
}

// The path of a save file of that name, as long as it needs to be.
std::string SaveFilePath(const char* name)
{
    const size_t needed = std::strlen(name) + 1;
    // The save container is the player's folder: the path is the name, so
    // a buffer of the name's size holds it whole.
    std::vector<char> buffer(needed + 1);
    GetSaveFilePath(buffer.data(), name, static_cast<uint32_t>(buffer.size()));
    return std::string(buffer.data());
}

const char* RunningVersionText()
{
    PelvaneGame* game = PelvaneGame::Peek();
    return game != nullptr ? game->GetVersionText() : "";
}

// The advertising service's load results, kept in game_work's marks.
void OnFullScreenAdLoaded()
{
    game_work.fullScreenAdReady = 1;
}

void OnFullScreenAdFailed()
{
    game_work.fullScreenAdReady = 0;
    GetServiceManagerSetup().LoadBanner(kAfterGameBanner);
}

void OnBannerLoaded()
{
    game_work.bannerShowing = 1;
}

void OnBannerFailed()
{
    game_work.bannerShowing = 0;
}

void LoadParticles()
{
    Step("LoadParticles");
    ParticleManager& particles = ParticleManager::GetInstance();
    particles.SetLocalVersusQuery(&IsLocalVersusMode);
    if (!particles.Load("particles", "particles/particles.xml"))
        PELVANE_LOG_ERROR("The game runs without particle effects");
    InstallParticleHooks();
}

void LoadFruit()
{
    Step("LoadFruit");
    if (!Fruit::LoadInfo())
        PELVANE_LOG_ERROR("The game runs without fruit types");
    InstallFruit();
    InstallBlast();
    InstallFruitDrawing();
    InstallJibletsAndRays();
    InstallSplatHooks();
    InstallTouchInput();
    InstallGameEndRecord();
}

void SetMatchmakingTexts()
{
    Step("SetMatchmakingTexts");
    for (int32_t slot = 0; slot < 11; ++slot)
        GetPlaySetup().SetMatchmakingText(slot, GameText::GetByIndex(GameTextEntry::MatchmakingTexts[slot], 0));
}

void CreateCamera()
{
    Step("CreateCamera");
    delete game_work.camera;
    game_work.camera = new GameCamera();
    for (uint8_t& b : game_work.cameraBytes)
        b = 0;
    game_work.cameraWord = 0;
    game_work.cameraVector = Vector3{0.0f, 0.0f, 0.0f};
    const float width = GetViewportWidth();
    const float height = GetViewportHeight();
    // The last value is the whole height.
    const float rect[4] = {-width * 0.5f, height * 0.5f, width * 0.5f, -height};
    game_work.camera->SetOrtho(1.0f, 10000.0f, rect);
    // The playfield's virtual screen of the current viewport.
    game_work.camera->SetVirtualScreenSize(GetVirtualScreenWidth(), GetVirtualScreenHeight());
}

void LoadBitmapFont()
{
    Step("LoadBitmapFont");
    game_work.youtubeEnabled.Set(true);
    // A new font object every start.
    delete game_work.bitmapFont;
    game_work.bitmapFont = new BitmapFont();
    game_work.bitmapFont->Load(kBitmapFontFile);
}

void PreloadResources()
{
    Step("PreloadResources");
    InstallBomb();
    Bomb::LoadAssets();
    BladeTrail::LoadTextures();
    Splat::LoadTexture();
    Step("SuperFruit.Preload");
    SuperFruit::Preload();
    if (game_work.consumableCounter == nullptr)
        GetMenuSetup().CreateConsumableCounters();
}

void RestoreLogin()
{
    LoginBackup& backup = GetLoginBackup();
    backup.Init();
    if (backup.IsICloudUsable())
        game_work.iCloudStatusCode.Set(1);
    else
        backup.RestoreLoginFromiCloudBackup();
}

} // namespace

bool IsKobbletonLaunchArgument(const char* launchText)
{
    return launchText != nullptr && std::strstr(launchText, "Kobbleton") != nullptr;
}

// --- GameInitialise

void GameInitialise(const char* launchText)
{
    ScopedProfileTimer timer("GameInitialise");
    const bool toyLaunch = IsKobbletonLaunchArgument(launchText);

    GetStartupGameUI().InitialiseGameUI();
    InstallHudHooks();

    Step("EnableBlending");
    RenderDeviceGLES::GetInstance().SetBlendEnabled(true);

    Step("ClearPendingNews");
    game_work.pendingNewsItem = nullptr;

    GetStartupGameUI().LoadScreenDisabled("TLsupport");
    // The online service's banner screen, beside its advert screen.
    GetStartupGameUI().LoadScreenDisabled("TLinterstitial");

    SocialNetworks& social = GetSocialNetworks();
    social.SetCallbacks();
    social.LoadSettings(kSocialSettingsFile, SaveFilePath(kSocialSaveFile).c_str(), kProduct, kPlatform);
    social.SecondSetup(0);
    social.SetCurrentProvider(kGameCenterProvider);

    SetDeviceInformation();
    LoadParticles();
    InitKobbletonTracking();
    GetPlaySetup().LoadPowerList();
    GetMenuSetup().CreateLeaderboardLists();
    LoadFruit();
    // Before the save is read: its game state may hold consumables, which
    // then take the place of the game's manager, and a super fruit's
    // sequence.
    InstallConsumables();
    SuperFruit::InstallSaveSeams();
    InitialiseData(toyLaunch);
    GetMenuSetup().LoadItems();
    SetMatchmakingTexts();

    social.SetPostCallback();
    PlaySetup& play = GetPlaySetup();
    play.SetNetworkPreferenceCallback();
    // New matches start online versus games.
    Step("RegisterVersusMatch");
    VersusMatch::Register();
    play.OnNetworkPreferenceChanged(!game_work.saveData->GetNetworkOptOut());
    play.CheckNetworkPreference(true);

    CreateCamera();
    LoadBitmapFont();
    PreloadFontsTTF();
    PreloadResources();
    PreloadSounds();
    RestoreLogin();
    if (toyLaunch)
        SetKobbletonLaunchRequested(true);
    SetupServiceProviders();
}

// --- InitialiseData

// The wallet's amounts from its document beside the save, its currencies
// and the game's products from the catalogue file. Before the service
// providers start: the first inventory provider takes the loaded amounts.
void LoadWallet()
{
    Wallet& wallet = Wallet::GetInstance();
    wallet.Load();
    CatalogueFile::Load(CatalogueFile::kPath, ProductCatalogue::GetInstance(), wallet);
}

void StartSession()
{
    Step("StartSession");
    SaveData& save = *game_work.saveData;
    save.AddValue("sessions", HashString("sessions", 8), 1, true, false);
    // The session's start values: every task id runs the game task, and the
    // session asks for the last; the critical-hit odds and the count of
    // games played go on from where the saved record left them.
    game_work.currentTask = kSessionTask;
    game_work.criticalOdds = save.criticalChance;
    game_work.gamesPlayed = save.GetValue("analytic_games_played");
    // A finger unlock lasts one run of the program.
    game_work.kobbletonUnlockState.Set(GetKobbletonUnlockValue());
    if (IsKobbletonFingerUnlock())
        ClearKobbletonUnlock();
}

void InitialiseData(bool toyLaunch)
{
    ScopedProfileTimer timer("InitialiseData");

    Step("ClearGameBlock");
    game_work.gameMode = 0;
    game_work.startupByte = 0;

    Step("CreateSoundPool");
    if (game_work.soundPool == nullptr)
        game_work.soundPool = new GameSoundPool();
    game_work.soundPoolByte = 0;
    game_work.soundScale = 1.0f;

    GetPlaySetup().CreateComboChecker(kComboCheckerFile);

    Step("LoadSaveData");
    delete game_work.saveData;
    game_work.saveData = new SaveData();
    InstallSaveDataHooks();
    LoadSaveFile(*game_work.saveData);
    InstallSessionSave();
    LoadWallet();

    Step("SetCurrentMode");
    game_work.gameMode = toyLaunch ? 0 : game_work.saveData->savedMode;

    StartSession();

    Step("ReadSoundSwitches");
    SaveData& save = *game_work.saveData;
    const int32_t soundOff = save.GetValue("soundOff");
    const int32_t musicOff = save.GetValue("musicOff");
    game_work.soundEnabled.Set(soundOff == 0);
    game_work.musicEnabled.Set(musicOff == 0);
    SoundManager::GetInstance().SetMusicVolume(musicOff == 0 ? kMusicVolume : 0.0f);
    save.AddValue("soundOff", HashString("soundOff", 8), -soundOff, true, false);
    save.AddValue("musicOff", HashString("musicOff", 8), -musicOff, true, false);

    Step("LoadAchievementsAndAwards");
    BladeStyle::Reset();
    // After the save document: achievements unlocked there are not loaded.
    AchievementManager::GetInstance().Load();
    BonusAwards::GetInstance().Load();

    Step("SetVersionString");
    char version[256];
    std::snprintf(version, sizeof version, "%s %s (%i%s)", GameText::GetByIndex(GameTextEntry::Version, 0),
                  RunningVersionText(), kVersionBuild, "");
    game_work.versionString.Set(AsciiString(version));
}

// --- PreloadSounds

// The sounds of slicing, juice and the fruit are loaded before the first
// frame, so that no cut waits on a file being read and decoded.
void PreloadSounds()
{
    ScopedProfileTimer timer("PreloadSounds");
    Step("PreloadSounds");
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

// --- SetupServiceProviders

void RegisterProviderBuilders(const char* deviceModel)
{
    ServiceManagerSetup& services = GetServiceManagerSetup();
    // Exactly "iPad": later models ("iPad 2" ...) register them all.
    const bool firstTablet = deviceModel != nullptr && std::strcmp(deviceModel, "iPad") == 0;
    for (const char* builder : {"Provider_Push", "Provider_URL", "Provider_Parvelle", "Provider_LocationOffers"})
        services.RegisterProvider(builder);
    if (!firstTablet)
    {
        for (const char* builder : {"Provider_RewardZones", "Provider_RewardList", "Provider_RewardSpaces"})
            services.RegisterProvider(builder);
        services.RegisterProvider("Provider_AdMediation");
    }
    services.RegisterProvider("Provider_Analytics");
}

void SetupServiceProviders()
{
    ScopedProfileTimer timer("SetupServiceProviders");
    ServiceManagerSetup& services = GetServiceManagerSetup();
    services.Initialise(kServicesFolder, RunningVersionText());
    services.SetDefine("platform", kPlatform);
    game_work.isRemoveAdsPurchased.Set(false);
    services.SetDefine("product", kProduct);

    PelvaneGame* game = PelvaneGame::Peek();
    RegisterProviderBuilders(game != nullptr ? game->GetDeviceModel() : "");
    services.InitialiseProviders();

    if (services.HasAnalytics())
        services.SendUserInformation();
    if (services.HasAdvertising())
    {
        float width = 0.0f;
        float height = 0.0f;
        GetStartupGameUI().GetViewportSize(width, height);
        services.SetAdViewport(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
        ServiceManagerSetup::AdCallbacks callbacks;
        callbacks.fullScreenLoaded = &OnFullScreenAdLoaded;
        callbacks.fullScreenFailed = &OnFullScreenAdFailed;
        callbacks.bannerLoaded = &OnBannerLoaded;
        callbacks.bannerFailed = &OnBannerFailed;
        services.SetAdCallbacks(callbacks);
    }
    GetMenuSetup().InitialiseRewardedVideo(kProduct);
}

// --- Device information and fonts

void SetDeviceInformation()
{
    struct DeviceValue
    {
        const char* name;
        int32_t key;
        int32_t fallbackKey; // -1: none
    };
    static constexpr DeviceValue kBeforeLanguage[] = {
        {"deviceid", 0, 4}, {"androidid", 5, -1}, {"uuid", 6, -1}, {"devicetype", 1, -1},
        {"touchscreencapability", 9, -1},
    };
    static constexpr DeviceValue kAfterLanguage[] = {
        {"packagename", 12, -1}, {"packageversion", 13, -1}, {"model", 14, -1}, {"manufacturer", 15, -1},
        {"wifi", 17, -1},        {"localecountry", 16, -1},
    };
    SocialNetworks& social = GetSocialNetworks();
    auto publish = [&social](const DeviceValue& value) {
        if (DeviceProperties::Has(value.key))
            social.SetDeviceValue(value.name, DeviceProperties::Get(value.key));
        else if (value.fallbackKey >= 0 && DeviceProperties::Has(value.fallbackKey))
            social.SetDeviceValue(value.name, DeviceProperties::Get(value.fallbackKey));
    };
    for (const DeviceValue& value : kBeforeLanguage)
        publish(value);
    PelvaneGame* game = PelvaneGame::Peek();
    social.SetDeviceValue("language", game != nullptr ? game->GetLanguageCode() : "");
    for (const DeviceValue& value : kAfterLanguage)
        publish(value);
    char provider[16];
    std::snprintf(provider, sizeof provider, "%d", social.GetCurrentProviderId());
    social.SetDeviceValue("preferredprovider", provider);
    const DeviceValue version{"deviceversion", 3, -1};
    publish(version);
}

const char* GetFallbackFontFile(uint8_t language)
{
    return language == kArabicLanguage ? "UserInterface/Fonts/arabic.ttf" : "UserInterface/Fonts/gangofchinese.ttf";
}

void PreloadFontsTTF()
{
    ScopedProfileTimer timer("PreloadFontsTTF");
    const char* file = GetFallbackFontFile(game_work.language);
    RecordStartupCall(std::string("Game.PreloadFontsTTF ") + file);
    FontManager& fonts = FontManager::GetInstance();
    game_work.fallbackFont = fonts.GetFont(file);
    // Every face draws what it lacks from the language's fallback.
    if (game_work.fallbackFont->IsLoaded())
        fonts.SetFallbackFace(game_work.fallbackFont);
}

// --- GameShutdown

void GameShutdown()
{
    MenuSetup& menus = GetMenuSetup();

    menus.ReleaseLeaderboardLists();
    GetPlaySetup().ReleaseMatchmaking();
    Step("ReleaseCoinEffects");
    ReleaseCoinObjects();
    Step("SuperFruit.Unload");
    SuperFruit::Unload();
    Step("ReleaseAchievements");
    AchievementManager::GetInstance().Clear();
    BonusAwards::GetInstance().Clear();
    menus.ReleaseItems();
    Step("ReleaseHudControls");
    if (game_work.hudControls != nullptr)
        GetGameHooks().destroyHudControls();
    game_work.hudControls = nullptr;
    Step("ReleaseCamera");
    delete game_work.camera;
    game_work.camera = nullptr;
    Step("ReleaseBitmapFont");
    delete game_work.bitmapFont;
    game_work.bitmapFont = nullptr;
    Step("ReleaseSaveData");
    delete game_work.saveData;
    game_work.saveData = nullptr;
    // The pool's channels belong to the sound manager: the pool goes first.
    Step("ReleaseSoundPool");
    delete game_work.soundPool;
    game_work.soundPool = nullptr;
    GetPlaySetup().ReleaseComboChecker();
    ReleaseConsumables();
    // The particle textures and pools go while the GL context lives.
    Step("ReleaseParticles");
    ParticleManager::GetInstance().Release();
    Step("UnloadGameText");
    GameText::Unload();
    Step("ReleaseObjectResources");
    Bomb::ReleaseAssets();
    Fruit::UnloadInfo();
    Splat::Shutdown();
    BladeTrail::ReleaseTextures();

    Step("DeleteAllTasks");
    // The application's session tasks first, so that their owner forgets
    // them before the list deletes what is left.
    GetGameAppServices().DestroySessionTasks();
    TaskList::GetInstance().DeleteAll();
    Step("ReleaseInput");
    InputManager::GetInstance().Shutdown();
    Step("ReleaseTextureCache");
    TextureManager::GetInstance().Shutdown();
    Step("ReleaseModelCache");
    ModelCache::GetInstance().Clear();
    TextureManager::GetInstance().Shutdown();
    GetSocialNetworks().ReleaseProviders();
    GetStartupGameUI().ReleaseUI();
    Step("ReleaseRenderDevice");
    RenderDeviceGLES::GetInstance().Shutdown();
    Step("ReleaseSound");
    SoundManager::GetInstance().Shutdown();
    MixerOutput::SetInstance(nullptr);
    Step("UnmountFileSystems");
    FileSystemRegistry::GetInstance().UnmountAll();
    Step("ReleaseFrameTimer");
    FrameClock::Shutdown();
    Step("ReleaseFontManager");
    game_work.fallbackFont = nullptr;
    FontManager::GetInstance().Shutdown();
    Step("ReleaseVariables");
    game_work.ReleaseVariables();
}
