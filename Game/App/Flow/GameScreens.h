// The game's screen helpers: the in-game HUD screen of each mode, finding
// and loading screens, the clearing of screens when a game starts, the miss
// crosses, the unlock banner and the online waiting indicator. The UI
// set-up, the game-flow commands, the HUD tasks and the end-of-game
// controllers share them. Components are reached by dotted paths from the
// UI root; a missing one makes the step that needs it do nothing.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/App/Hud/ScoreTask.h"

#include <cstdint>
#include <vector>

namespace KestUI
{
class Component;
class CommandScript;
} // namespace KestUI

// The HUD screen name of a mode 0 to 7 ("ingameHudClassicScreen" ...);
// null for any other mode.
const char* GetIngameHudScreenName(int32_t mode);

// The screen at the path, enabled, its "animateIn" played and updated once
// with a frame time of 0; loaded first when it is not there. Null when it
// can be neither found nor loaded.
KestUI::Component* ShowScreenWithAnimation(const char* path);
// The screen at the path; otherwise loaded and, unless keepEnabled, disabled
// again. wasLoaded tells whether it had to be loaded.
KestUI::Component* FindOrLoadScreen(const char* path, bool keepEnabled, bool& wasLoaded);
KestUI::Component* FindOrLoadScreen(const char* path, bool keepEnabled);
// The screen found, or loaded disabled and updated once.
void PreloadScreen(const char* name);

// The HUD screen of the current mode, loaded disabled when it is not there
// (its number texts then warmed up and the glyphs flushed); null for a mode
// without a HUD.
KestUI::Component* GetIngameHudScreen();
bool IsIngameHudLoaded();
// Queues the current mode's HUD screen for removal after the update pass.
void UnloadIngameHud();

// Lays each of the texts out once on the text component at "<HUD>.<path>",
// so that every glyph is in the atlas, then restores its text.
void WarmUpHudText(const char* path, const char* const* texts, int32_t count);

// A game starts: one walk over the UI root's screens, whose names are
// collected first so that none is skipped while others go. "TLsupport" and
// the online service's banner screen "TLinterstitial" are left alone, "topBar" stays (playing "animateOutPauseScreen" while the game
// is paused) and every other screen is removed at once. Then the update
// mask opens (-1), the unreleased fruit and bombs are launched, the prize
// progress (game_work.prizeProgress) lets go of its bar, the results info box (game_work.resultsInfoTask)
// empties its pages and every list data source is deleted.
void ClearScreensForGame();

// The unlock banner of "topBar": "achievement_value" := value, "icon_name"
// := "textures/" + icon, "achievement_desc" := text; "topBar" found or
// loaded enabled, and its "unlockBanner" plays "dropInAchievement" for
// kind 1, else "dropInSwag".
void ShowUnlockBanner(const char* text, int32_t value, const char* icon, int32_t kind);

// The HUD's miss crosses in modes 0, 5 and 7: uncross 0 plays "cross" on
// cross number count - 1 of the panel, 1 plays "uncross" on number count.
void SetMissCross(int32_t mode, int32_t panel, int32_t uncross, int32_t count);

// The online game's waiting indicator; called every frame, acts in mode 6
// only. "networkTimeOut" := the whole seconds before the waves give the
// match up, or the reconnection timer while it runs (the indicator then
// shown). Otherwise shown while the waves wait for the opponent at a wave
// start and it has been silent for more than 3 s, hidden when not. Showing plays "waitingAnimateIn" on the HUD screen, hiding
// "waitingAnimateOut", each never twice in a row (a new HUD screen starts
// hidden).
void UpdateOnlineWaitingIndicator();
// Whether the indicator is shown.
bool IsOnlineWaitingIndicatorShown();

// The registered UI variables of the screen helpers, published from the
// program's start: "networkTimeOut" (10), "achievement_value" (0),
// "icon_name" and "achievement_desc" ("").
int32_t GetNetworkTimeOutVariable();

// What the screen helpers ask of the parts that come later: the list data
// sources and the online versus flow's reconnection. The defaults record each call as "Screens.<name>" in
// the start-up call log (GetStartupCalls) and report no reconnection.
class GameScreenNeighbours
{
public:
    virtual ~GameScreenNeighbours() = default;
    // Every list data source deleted.
    virtual void DestroyAllDataSources();
    // The seconds left to reconnect to the online opponent; 0 or less while
    // not reconnecting.
    virtual float GetReconnectionTimer();
};
GameScreenNeighbours& GetGameScreenNeighbours();
// Null puts the default back.
void SetGameScreenNeighbours(GameScreenNeighbours* neighbours);

// Runs every command script of the list in order.
void RunCommandScripts(const std::vector<KestUI::CommandScript*>& scripts);

// The screen functions as the score board's miss-cross display.
class HudMissCrosses : public IMissCrossDisplay
{
public:
    void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses) override
    {
        ::SetMissCross(gameMode, player, action, misses);
    }
};
