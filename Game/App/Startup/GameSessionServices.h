// The game application's services to the session: it makes the session's
// tasks (the score board among them), answers the session's score calls
// from the score board, gives the game texts, shows the start screens and
// the unlock banner, keeps the online waiting indicator up to date and
// shows the misses on the in-game HUD's crosses (GameScreens.h).
//
// The game application installs it as the session's GameAppServices at
// start-up when nobody installed other services first (tests install
// their own), and takes it out at shutdown. Main thread only.
#pragma once

#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/Session/Core/SessionServices.h"

#include <cstdint>

class GameSessionServices : public GameAppServices
{
public:
    static constexpr int32_t kPlayers = 3;
    static constexpr int32_t kCrosses = 3;

    GameSessionServices() = default;
    ~GameSessionServices() override;
    GameSessionServices(const GameSessionServices&) = delete;
    GameSessionServices& operator=(const GameSessionServices&) = delete;

    // The session's tasks of the first start, in their order: the score
    // board, the countdown (its reset hooked to the power-up manager's),
    // the score multiplier's board, the arcade power-up meters (the
    // power-up manager's meter calls go to them), the versus bombs and
    // wins, the drum roll, the merchandise basket,
    // the music and the results' prize progress (kept in game_work), then
    // the sound and texture preloads. A
    // later start makes none again. The score board's miss crosses are the
    // HUD's from then on.
    bool CreateSessionTasks(TaskList& list) override;
    // Deletes the kept tasks and lets go of the preloaded textures.
    void DestroySessionTasks() override;

    // The score calls go to game_work's score board; without one a score
    // is 0 and nothing is added. The session's flags are the board's:
    // count statistics, send to the opponent, bonus points.
    int32_t GetScore(int32_t player) override;
    // The board's bonus points, which the point-based spawn rules leave out.
    int32_t GetBaseScore(int32_t player) override;
    void AddScore(int32_t points, int32_t player, int32_t countStatistics, int32_t sendToOpponent,
                  bool bonus) override;
    void ResetScore() override;
    // The countdown's seconds left; false without a countdown.
    bool GetTimerRemaining(float& remaining) override;
    // Sets the countdown's seconds left (nothing without a countdown).
    void SetTimerRemaining(float seconds) override;
    void SetMatchRunning(bool running) override;
    // The text of a key in a slot of the game's text tables;
    // "STRING NOT FOUND" when it has none.
    const char* GetText(const char* key, int32_t slot) override;
    // The board's score of a player becomes score.
    void SetScore(int32_t player, int32_t score) override;
    // The numbered entry of the game's own table; null when it has none.
    const char* GetNumberedText(int32_t number) override;
    // A rise of the misses crosses the new count's cross, a fall takes the
    // cross above the new count back.
    void OnMissesChanged(int32_t player, int32_t misses) override;
    // The misses the HUD's crosses show for a player (0 to 3 crossed in the
    // classic modes 0, 5 and 7; 0 in the others).
    int32_t CountCrossed(int32_t player) const;

    // While no game is playing: the mode's HUD disabled, "mainscreen" and
    // "topBar" shown with "animateIn", "TLsupport" found or loaded (disabled
    // when loaded) and "effectsScreen" found or loaded enabled (the menu
    // fruit's tutorial hand lives there), then the news button when news
    // waits.
    void ShowStartScreens() override;
    // After each finished game: the online login's restore from its backup.
    void RestoreLoginBackup() override;
    // The online waiting indicator (it acts in mode 6 only).
    void UpdateHudScreens(float dt) override;
    using GameAppServices::ShowUnlockBanner;
    void ShowUnlockBanner(const char* text, int32_t value, const char* icon, int32_t kind) override;

private:
    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kPlayers; }

    // The HUD's crosses, noting the misses shown so that the next change
    // knows what to cross or take back (the score board's extra life takes
    // a cross back through here alone).
    class Crosses : public HudMissCrosses
    {
    public:
        explicit Crosses(GameSessionServices& owner) : owner(owner) {}
        void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses) override;

    private:
        GameSessionServices& owner;
    };

    bool preloadsMade = false;
    bool showsCrosses = false;
    int32_t shownMisses[kPlayers] = {};
    Crosses crosses{*this};
};
