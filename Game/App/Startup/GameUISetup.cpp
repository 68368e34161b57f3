#include "Game/App/Startup/GameUISetup.h"

#include "Core/Log.h"
#include "Game/App/Components/ComponentKVMenuButton.h"
#include "Game/App/Components/ComponentGodRays.h"
#include "Game/App/Components/ComponentSliderTexture.h"
#include "Game/App/Components/ComponentTextValue.h"
#include "Game/App/Components/ComponentVideoPlayer.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Commands/GameUICommands.h"
#include "Game/App/Debug/ProfilerSetup.h"
#include "Game/App/Commands/ResultsCommands.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Hud/WinningIndicatorTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/ScreenLayout.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Toy/ComponentConveyorBelt.h"
#include "Game/Toy/ComponentKobbletonButton.h"
#include "Services/UI/ComponentAdvertisingSpace.h"
#include "Text/FontFace.h"
#include "Text/FontManager.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Components/RegisterComponentCreators.h"
#include "UI/Manager/UIManager.h"

#include <string>

using Pelvane::FontManager;

namespace
{

// The font manager's start values: the raster scale and the glyph pixel
// format (luminance and alpha).
constexpr float kFontRasterScale = 2.0f;
constexpr uint32_t kGlyphPixelFormat = 1;

// The languages whose texts need their own letter spacing.
constexpr uint8_t kRussianLanguage = 19;
constexpr uint8_t kArabicLanguage = 20;
constexpr int32_t kRussianLetterSpacing = -2;
constexpr int32_t kArabicLetterSpacing = -1;

// A screen whose "layer" is -1 goes to the layer over the game objects.
constexpr int32_t kDefaultScreenLayer = 1;

// The UI set-up as the start-up sees it. Each step is also written to the
// start-up call log under the default's name, so that the start-up's order
// reads the same with the real UI.
class StartupGameUIImpl final : public StartupGameUI
{
public:
    void InitialiseGameUI() override
    {
        RecordStartupCall("UI.InitialiseGameUI");
        ::InitialiseGameUI();
    }

    void LoadScreenDisabled(const char* name) override
    {
        RecordStartupCall(std::string("UI.LoadScreenDisabled ") + (name != nullptr ? name : "(null)"));
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        if (name == nullptr || !ui.IsInitialised())
            return;
        if (KestUI::ComponentScreen* screen = ui.DisplayScreen(name))
            screen->SetEnabled(false);
    }

    void GetViewportSize(float& width, float& height) override
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        if (!ui.IsInitialised())
        {
            StartupGameUI::GetViewportSize(width, height);
            return;
        }
        ui.GetViewportSize(width, height);
    }

    bool IsIngameHudLoaded() override { return ::IsIngameHudLoaded(); }

    KestUI::Component* GetIngameHudScreen() override
    {
        return KestUI::UIManager::GetInstance().IsInitialised() ? ::GetIngameHudScreen() : nullptr;
    }

    void ReleaseUI() override
    {
        RecordStartupCall("UI.Release");
        KestUI::UIManager::GetInstance().Shutdown();
    }
};

// The UI's passes as the session's frame runs them.
class SessionGameUI final : public GameUI
{
public:
    void Update(float dt) override
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        const ProfilerPassTimer timer(ProfilerPass::UIUpdate);
        if (ui.IsInitialised())
            ui.Update(dt);
    }

    // The session draws the UI's layers between its passes; the two depths
    // are where the layer's first and last draws go.
    void DrawLayer(int32_t layer, float firstDepth, float lastDepth) override
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        if (!ui.IsInitialised())
            return;
        const ProfilerPassTimer timer(ProfilerPass::UIDraw);
        ui.SetBatchDepthRange(firstDepth, lastDepth);
        ui.DrawLayer(layer, 0, true, false);
    }

    Pelvane::SmartPtr<Pelvane::Texture> GetDefaultTexture() override
    {
        Pelvane::SmartPtr<Pelvane::Texture> texture;
        KestUI::UIManager::GetInstance().GetDefaultTexture(texture, KestUI::UIDefaultTextureBlank);
        return texture;
    }

    bool PlayScreenAnimation(const char* screen, const char* animation) override
    {
        if (screen == nullptr || animation == nullptr || !KestUI::UIManager::GetInstance().IsInitialised())
            return false;
        KestUI::Component* found = FindOrLoadScreen(screen, true);
        if (found == nullptr)
            return false;
        found->PlayAnimation(Pelvane::AsciiString(animation), true);
        return true;
    }

    bool IsScreenActive(const char* screen) override
    {
        KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
        if (screen == nullptr || !ui.IsInitialised())
            return false;
        const KestUI::ComponentScreen* found = ui.FindScreen(screen);
        return found != nullptr && found->IsEnabled();
    }

    void ShowScreenWithAnimation(const char* screen) override
    {
        if (screen != nullptr && KestUI::UIManager::GetInstance().IsInitialised())
            ::ShowScreenWithAnimation(screen);
    }

    void ClearScreensForGame() override
    {
        if (KestUI::UIManager::GetInstance().IsInitialised())
            ::ClearScreensForGame();
    }

    void PlayHudAnimation(const char* animation) override
    {
        if (animation == nullptr || !KestUI::UIManager::GetInstance().IsInitialised())
            return;
        if (KestUI::Component* hud = ::GetIngameHudScreen())
            hud->PlayAnimation(Pelvane::AsciiString(animation), true);
    }

    // The effects the screens' commands started under the name
    // ("ParticleEffect" with an id) and the indicators that follow an
    // effect of the name ("ParticleController"); the particles already out
    // live on.
    void StopUIParticleEffects(const char* name) override
    {
        if (name == nullptr || name[0] == '\0')
            return;
        const Pelvane::AsciiString effect(name);
        RunStopParticleEffectCommand({effect});
        WinningIndicatorTask::DestroyByName(effect);
    }
};

StartupGameUIImpl startupGameUI;
SessionGameUI sessionGameUI;
bool startupUIInstalled = false;
bool sessionUIInstalled = false;

GameComponentCreators defaultCreators;
GameComponentCreators* creators = &defaultCreators;
bool gameCreatorsRegistered = false;

} // namespace

float GetLanguageFontScale(uint8_t language)
{
    switch (language)
    {
    case 11:
    case 13:
    case 14:
    case 19:
        return 0.9f;
    default:
        return 1.0f;
    }
}

void InitialiseGameUI()
{
    InitialiseGameUI(kGameUILayoutFile);
}

void SetLanguageTextSettings(uint8_t language)
{
    FontManager& fonts = FontManager::GetInstance();
    fonts.languageSizeFactor = GetLanguageFontScale(language);
    fonts.SetLanguageLetterSpacing(0);
    fonts.rightToLeft = false;
    if (language == kArabicLanguage)
    {
        fonts.SetLanguageLetterSpacing(kArabicLetterSpacing);
        fonts.rightToLeft = true;
    }
    else if (language == kRussianLanguage)
    {
        fonts.SetLanguageLetterSpacing(kRussianLetterSpacing);
    }
}

bool InitialiseGameUI(const char* layoutFile)
{
    FontManager& fonts = FontManager::GetInstance();
    if (!fonts.Init(kFontRasterScale, GetLanguageFontScale(game_work.language), kGlyphPixelFormat))
        PELVANE_LOG_ERROR("The fonts did not start (%s): no text is drawn", fonts.GetErrorText());
    SetLanguageTextSettings(game_work.language);

    // The UI library's visual components, the menu fruit button and the
    // value text are made by type name as soon as the manager starts.
    KestUI::UIManager::AddComponentRegistrar(&KestUI::RegisterComponentCreators);
    KestUI::UIManager::AddComponentRegistrar(&RegisterMenuButtonCreator);
    KestUI::UIManager::AddComponentRegistrar(&RegisterTextValueCreator);
    // The video player of "movieScreen".
    KestUI::UIManager::AddComponentRegistrar(&RegisterVideoPlayerCreator);
    // The toy game's conveyor belt, likewise.
    KestUI::UIManager::AddComponentRegistrar(&RegisterConveyorBeltCreator);
    // The toy unlock button of the title menu.
    KestUI::UIManager::AddComponentRegistrar(&RegisterKobbletonButtonCreator);
    // The banner ad's place on a screen.
    KestUI::UIManager::AddComponentRegistrar(&Pelvane::RegisterAdvertisingSpaceCreator);
    KestUI::UIManager& ui = KestUI::UIManager::GetInstance();
    if (ui.StartUp(layoutFile, GetIPadFileSuffix()) != 0)
    {
        PELVANE_LOG_ERROR("The UI project \"%s\" could not be read: the game runs without its UI commands",
                          layoutFile != nullptr ? layoutFile : "");
        return false;
    }
    ui.SetLayoutTextOnLoad(false);
    ui.SetDefaultLayer(kDefaultScreenLayer);
    SetComponentPropertyDefault("ComponentDebugger", "fontName", kDebuggerFontFile);

    Pelvane::FontFace* fallback = fonts.GetFont(kGameFallbackFontFile);
    Pelvane::FontFace* text = fonts.GetFont(kGameTextFontFile);
    if (fallback->IsLoaded() && text->IsLoaded())
        text->AddFallback(fallback);
    // The Chinese face has no Hangul: Korean comes from a face of its own.
    Pelvane::FontFace* hangul = fonts.GetFont(kGameHangulFontFile);
    if (hangul->IsLoaded() && text->IsLoaded())
        text->AddFallback(hangul);

    RegisterGameUICommands(ui);
    if (!gameCreatorsRegistered)
    {
        gameCreatorsRegistered = true;
        GameComponentCreators& gameCreators = GetGameComponentCreators();
        gameCreators.RegisterSliderTextureCreator();
        gameCreators.RegisterGodRaysCreator();
    }
    return true;
}

void GameComponentCreators::RegisterSliderTextureCreator()
{
    RecordStartupCall("UI.RegisterCreator ComponentSliderTexture");
    // Now for the running manager, and at each later start of it.
    KestUI::UIManager::AddComponentRegistrar(&::RegisterSliderTextureCreator);
    ::RegisterSliderTextureCreator(KestUI::UIManager::GetInstance());
}

void GameComponentCreators::RegisterGodRaysCreator()
{
    RecordStartupCall("UI.RegisterCreator ComponentGodRays");
    // Now for the running manager, and at each later start of it.
    KestUI::UIManager::AddComponentRegistrar(&::RegisterGodRaysCreator);
    ::RegisterGodRaysCreator(KestUI::UIManager::GetInstance());
}

GameComponentCreators& GetGameComponentCreators()
{
    return *creators;
}

void SetGameComponentCreators(GameComponentCreators* components)
{
    creators = components != nullptr ? components : &defaultCreators;
}

void ResetGameComponentCreatorsRegistered()
{
    gameCreatorsRegistered = false;
}

bool InstallGameUI()
{
    // Anything but the defaults was installed by someone (a test) and
    // stays. A session UI of someone else's drives the frames without the
    // game's screens: then the UI is not started either.
    if (HasGameUI())
        return false;
    if (!HasStartupGameUI())
    {
        SetStartupGameUI(&startupGameUI);
        startupUIInstalled = true;
    }
    SetGameUI(&sessionGameUI);
    sessionUIInstalled = true;
    return true;
}

void RemoveGameUI()
{
    if (startupUIInstalled)
    {
        if (&GetStartupGameUI() == &startupGameUI)
            SetStartupGameUI(nullptr);
        startupUIInstalled = false;
    }
    if (sessionUIInstalled)
    {
        if (&GetGameUI() == &sessionGameUI)
            SetGameUI(nullptr);
        sessionUIInstalled = false;
    }
}
