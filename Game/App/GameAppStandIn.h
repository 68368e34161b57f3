// The game application's services to the session: it makes the session's
// tasks (the score board among them), answers the session's score calls
// from the score board, gives the game texts, and stands in for the
// in-game HUD screen's miss crosses until that screen is built (the three
// crosses of each player).
//
// The game application installs it as the session's GameAppServices at
// start-up when nobody installed other services first (tests install
// their own), and takes it out at shutdown. Main thread only.
#pragma once

#include "Game/App/ScoreTask.h"
#include "Game/Session/SessionServices.h"

#include <cstdint>

class GameAppStandIn : public GameAppServices, public IMissCrossDisplay
{
public:
    static constexpr int32_t kPlayers = 3;
    static constexpr int32_t kCrosses = 3;

    GameAppStandIn() = default;
    ~GameAppStandIn() override;
    GameAppStandIn(const GameAppStandIn&) = delete;
    GameAppStandIn& operator=(const GameAppStandIn&) = delete;

    // The session's tasks of the first start, in their order: the score
    // board, the countdown (its reset hooked to the power-up manager's),
    // the score multiplier's board, the drum roll and the merchandise
    // basket (kept in game_work), then the sound and texture preloads. A
    // later start makes none again. The stand-in shows the score board's
    // miss crosses from then on.
    bool CreateSessionTasks(TaskList& list) override;
    // Deletes the five kept tasks and lets go of the preloaded textures.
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
    // The text of a key in a slot of the game's text tables;
    // "STRING NOT FOUND" when it has none.
    const char* GetText(const char* key, int32_t slot) override;
    // A rise of the misses crosses the new count's cross, a fall takes the
    // cross above the new count back.
    void OnMissesChanged(int32_t player, int32_t misses) override;

    // The HUD's miss crosses: in classic and the local classic versus modes
    // (0, 5 and 7), action 0 crosses cross number misses of the player and
    // action 1 takes back cross number misses + 1; crosses are numbered 1
    // to 3 and any other number, mode or player changes nothing.
    void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses) override;
    // Whether the player's cross (1 to 3) shows crossed.
    bool IsCrossed(int32_t player, int32_t cross) const;
    int32_t CountCrossed(int32_t player) const;

private:
    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kPlayers; }

    bool preloadsMade = false;
    bool showsCrosses = false;
    int32_t shownMisses[kPlayers] = {};
    bool crossed[kPlayers][kCrosses] = {};
};
