// The versus HUD's bomb launchers, lead slider and win counter, and the
// player-name variables the versus HUD screens bind to.
//
// Two-player classic (mode 5): every 250 points a player scores earn a bomb
// ("vsClassicBombCountP1", "vsClassicBombCountP2"); the HUD's bomb button
// throws one at the other half of the screen for 250 points ("Versus"
// "launchBomb" N, N the side that receives it), and the meter beside it
// fills over each 250 points. Two-player zen (4) and online versus (6): the
// HUD's lead slider (a ComponentSliderTexture) shows player 2's score
// minus player 1's, held to its "gameScale". Every versus mode: the wins of
// each side since the last "clearWinLoss" ("vsWinsP1", "vsWinsP2"), counted
// by the end-of-game controllers through CountWin.
//
// One task is made by the application services' CreateSessionTasks, added to
// the task list and kept in game_work.versusBombLauncher. While it lives it
// owns the "Versus" command (registered with the UI manager) and listens to
// the score board's score changes; deleting it takes both away.
//
// The game trace hears of each new bomb count ("versus-bombs PLAYER COUNT"),
// slider position ("versus-slider POSITION") and win count
// ("versus-wins WINS1 WINS2").
//
// "playerName1" and "playerName2" (text, empty) are published from the
// program's start to its exit; the online versus flow sets them by name.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/App/Hud/HudComponents.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <vector>

namespace KestUI
{
class Component;
}
class DelegateUICommand;

class VersusBombsTask : public Task
{
public:
    // The points a bomb costs and the step that earns one.
    static constexpr int32_t kBombPoints = 250;

    VersusBombsTask();
    ~VersusBombsTask() override;

    // The score board's listener; "reset" calls it too. p is the player
    // whose score changed from oldScore to newScore.
    void OnScoreChanged(int oldScore, int newScore, int player);
    // "Versus" (action, value): "launchBomb" N, "reset", "clearWinLoss";
    // anything else does nothing. Always 0 (go on).
    int32_t HandleVersusCommand(KestUI::Component* owner, const std::vector<Pelvane::AsciiString>& arguments);
    // A versus game ended: "gameOverWinner" 1 or 2 wins one more game for
    // that side; any other value (a draw) counts nothing.
    void CountWin();

    int32_t GetBombCount(int32_t player) const;
    int32_t GetWins(int32_t player) const;
    // The "Versus" command while the UI manager holds it, else null.
    DelegateUICommand* GetCommand() const;

    // The lead slider's position for a lead of player 2 over player 1 and
    // a range: 0.5 when level, 1 when player 2 leads by the range or more,
    // 0 when player 1 does. A range of 0 or below gives 0.5.
    static float SliderPosition(int32_t lead, int32_t range);
    // x modulo 250, in 0 to 249.
    static int32_t BombStep(int32_t score);
    // Forgets the bomb meters' full height (a new HUD's fills are read
    // again).
    static void ForgetMeterHeight();

    // "playerName1" (player 1) and "playerName2" (player 2).
    static Pelvane::RegisteredVarHandle<Pelvane::AsciiString>& GetPlayerNameVariable(int32_t player);

private:
    struct Launcher
    {
        HudComponent button;
        HudComponent meterFill;
        HudComponent countText;
    };

    void UpdateSlider(int newScore, int player);
    void UpdateBombMeter(int oldScore, int newScore, int player);
    // The player pays one bomb, when it has one, and side receives it.
    void LaunchBomb(KestUI::Component* owner, int32_t payer, int32_t side);
    void TraceBombs(int32_t player) const;
    void TraceWins() const;
    Pelvane::RegisteredVarHandle<int>& BombCount(int32_t player) { return player == 1 ? bombsP1 : bombsP2; }

    DelegateUICommand* command = nullptr;
    Pelvane::RegisteredVarHandle<int> bombsP1;
    Pelvane::RegisteredVarHandle<int> bombsP2;
    Pelvane::RegisteredVarHandle<int> winsP1;
    Pelvane::RegisteredVarHandle<int> winsP2;
    // Players 1 and 2.
    Launcher launchers[2] = {
        {HudComponent("redPlayer.deplyBombs.bombButton"), HudComponent("redPlayer.deplyBombs.bombMeterFill"),
         HudComponent("redPlayer.deplyBombs.bombCount")},
        {HudComponent("bluePlayer.deplyBombs.bombButton"), HudComponent("bluePlayer.deplyBombs.bombMeterFill"),
         HudComponent("bluePlayer.deplyBombs.bombCount")},
    };
    // The last slider position traced; below 0 before the first.
    float tracedSlider = -1.0f;
};
