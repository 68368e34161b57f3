// The game flow: starting a game of a mode, retrying it, leaving it, and the
// HUD a start brings in; with the UI commands that drive them from the menu
// and HUD scripts ("StartGame", "PauseGame", "GameOption", "WaveManager",
// "EnableFastForward", "MultiplayerSetting", "Kobbleton",
// "FinishScoreMultiplierBoard").
//
// The commands reach the flow through the game's command handler seam
// (GameUICommandServices.h): InstallGameFlow puts the flow's handler in
// front of the one installed before it, which still gets every other
// command name; RemoveGameFlow puts that one back.
//
// The parts of the game the flow talks to (location offers, the advertising
// service, the player dashboard, the power-ups' score filter and the
// starfruit bonus counter) sit behind GameFlowServices, which a test can
// replace to watch the calls. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/App/Commands/GameUICommandServices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KestUI
{
class Component;
}

// What the flow asks of the rest of the game; each call does its step.
class GameFlowServices
{
public:
    virtual ~GameFlowServices() = default;

    // Location offers may (true) or may not (false, while a game runs) show
    // a reward.
    virtual void SetLocationRewardsAllowed(bool allowed);
    // The advertising service, when the service manager has one, loads the
    // full-screen ad of that name.
    virtual void LoadFullscreenAd(const char* name);
    // The player dashboard (the social-network manager's forwarder) is asked
    // for the score threshold of the mode starting, by its settings key.
    virtual void SetDashboardModeKey(const char* key);
    // The results screen's starfruit bonus counter back to nothing
    // (StarfruitBonusTask::Reset).
    virtual void ResetStarfruitBonus();

    // The power-up manager installs the filter of a running deferring score
    // power-up, else the default one.
    virtual void RehookScoreFilter();
};

GameFlowServices& GetGameFlowServices();
// Null puts the game's own back. Not owned.
void SetGameFlowServices(GameFlowServices* services);

// The flow's own state.
struct GameFlowState
{
    // The critical-hit generator is to be reseeded when the game resumes
    // from a pause (set by whoever disturbed its sequence).
    bool reseedPending = false;
};
GameFlowState& GetGameFlowState();

// Starts a game of the mode (0 to 7): the old mode's HUD queued for removal
// and the tasks told the old mode when the mode changes, the per-game state
// reset, the waves reset (a counted game, which also restarts the
// countdown) and the new mode's HUD shown. False, with nothing changed (no
// sound, no statistic, nothing queued), for a mode outside 0 to 7.
bool StartNewGame(int32_t mode);
// Restarts the current mode: the retry counted when it comes early, the
// per-game state reset, the game saved, the start transition begun and the
// HUD shown.
void RetryGame();
// Leaves the game for the menus: the per-game state reset, the match ended
// (EndMatch, without a result), the playfield cleared, the game saved and
// the HUD queued for removal; a versus mode falls back to mode 0.
void LeaveGame();
// The score board begins a game; the current mode's HUD is enabled and plays
// "animateIn" (the toy mode's belt task plays its own entry instead, or
// "kobbletonUnlocked" right after the toy's first unlock),
// then takes one update with a frame time of 0.
void ShowGameHud();

// The flow's command handler: the commands named above, and every other
// name handed to the handler that was installed before it.
class GameFlowCommandHandler : public GameCommandHandler
{
public:
    KestUI::UICommandResult Execute(const Pelvane::AsciiString& command, KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// Installs the flow's handler on top of the command chain; a second call
// does nothing.
void InstallGameFlow();
// Takes the flow's handler out of the chain, wherever it stands.
void RemoveGameFlow();
