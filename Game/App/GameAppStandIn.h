// The game application's stand-in for its score task and its in-game HUD
// screen, until those are built: a score per player (0 in single-player
// games, 1 and 2 in versus) and the three miss crosses of each player.
//
// The game application installs it as the session's GameAppServices at
// start-up when nobody installed other services first (tests install
// their own), and takes it out at shutdown. Main thread only.
#pragma once

#include "Game/Session/SessionServices.h"

#include <cstdint>

class GameAppStandIn : public GameAppServices
{
public:
    static constexpr int32_t kPlayers = 3;
    static constexpr int32_t kCrosses = 3;

    // The session's tasks of the first start, in their order: the score
    // multiplier's board, the drum roll and the merchandise basket (kept in
    // game_work), then the sound and texture preloads. A later start makes
    // none again.
    bool CreateSessionTasks(TaskList& list) override;
    // Deletes the three kept tasks and lets go of the preloaded textures.
    void DestroySessionTasks() override;

    int32_t GetScore(int32_t player) override;
    void AddScore(int32_t points, int32_t player, int32_t, int32_t, bool) override;
    void ResetScore() override;
    // A rise of the misses crosses the new count's cross, a fall takes the
    // cross above the new count back.
    void OnMissesChanged(int32_t player, int32_t misses) override;

    // The HUD's miss crosses: in classic and the local classic versus modes
    // (0, 5 and 7), action 0 crosses cross number misses of the player and
    // action 1 takes back cross number misses + 1; crosses are numbered 1
    // to 3 and any other number, mode or player changes nothing.
    void SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses);
    // Whether the player's cross (1 to 3) shows crossed.
    bool IsCrossed(int32_t player, int32_t cross) const;
    int32_t CountCrossed(int32_t player) const;

private:
    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kPlayers; }

    bool preloadsMade = false;
    int32_t scores[kPlayers] = {};
    int32_t shownMisses[kPlayers] = {};
    bool crossed[kPlayers][kCrosses] = {};
};
