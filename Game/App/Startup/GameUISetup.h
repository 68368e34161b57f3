// The game's UI set-up: the first step of the game's start-up brings up the
// fonts for the language, the UI manager from the game's layout file and
// the game's commands and components; and the game UI as the session and
// the start-up see it (the UI update and draw passes, the viewport, the
// in-game HUD, the release of the UI at shutdown).
//
// InstallGameUI makes these the start-up's StartupGameUI and the session's
// GameUI; RemoveGameUI puts the defaults back. Main thread only.
#pragma once

#include <cstdint>

// The UI project the game starts from, and the device variant of its
// layouts.
inline constexpr const char* kGameUILayoutFile = "UserInterface/Kivastorel_SkuLayout.xml";
// The project's text face, and the faces that supply the characters it
// lacks, asked in this order: the Chinese and Japanese ones, then Hangul.
inline constexpr const char* kGameTextFontFile = "Fonts/Sansation_Bold.ttf";
inline constexpr const char* kGameFallbackFontFile = "UserInterface/Fonts/gangofchinese.ttf";
inline constexpr const char* kGameHangulFontFile = "UserInterface/Fonts/korean.ttf";
// The font the UI debugger's components default to.
inline constexpr const char* kDebuggerFontFile = "UserInterface/Fonts/gangofchinese.ttf";

// The text scale of a language number: 0.9 for 11, 13, 14 and 19, else 1.0.
float GetLanguageFontScale(uint8_t language);
// The font manager's settings for a language's texts: its text scale, the
// letter spacing of Arabic (-1, right to left) and Russian (-2), none for
// the others.
void SetLanguageTextSettings(uint8_t language);

// The whole set-up with the game's layout file; the result of the two-step
// form below is only logged.
void InitialiseGameUI();
// In this order: the font manager started with 2.0 and the language's scale
// (game_work.language), the letter spacing of Arabic (-1, right to left) and
// Russian (-2); the creators of the UI library's and the game's components
// handed to the UI manager; the UI manager started from layoutFile with the
// "~iPad" variant. When that fails, false and nothing below happens. Else
// load-time text layout off, default screen layer 1, the UI debugger's font,
// the fallback face added to the text face (when both faces load), the 47
// game commands, and the creators of the slider texture and god-rays
// components (once per program).
bool InitialiseGameUI(const char* layoutFile);

// The game's own components (a slider's texture and the menu's god rays):
// their creators are registered by the UI set-up through this. The default
// records "UI.RegisterCreator <type name>" in the start-up call log
// and registers the component's creator (ComponentSliderTexture.h,
// ComponentGodRays.h).
class GameComponentCreators
{
public:
    virtual ~GameComponentCreators() = default;
    virtual void RegisterSliderTextureCreator();
    virtual void RegisterGodRaysCreator();
};
GameComponentCreators& GetGameComponentCreators();
// Null puts the default back.
void SetGameComponentCreators(GameComponentCreators* components);
// Forgets that the creators were registered (a test's new program).
void ResetGameComponentCreatorsRegistered();

// The game's UI as the start-up's StartupGameUI and the session's GameUI,
// each only where the default is in place (what a test installed stays);
// nothing at all when the session's GameUI is not the default (a test that
// drives the frames itself runs without the game's screens). Whether the
// session's UI is the game's now. The application calls it when it installs
// its own services; RemoveGameUI takes out only what InstallGameUI put in.
bool InstallGameUI();
void RemoveGameUI();
