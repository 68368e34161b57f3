// What the games network's view shows, read from the device's store:
//
// - a leaderboard (view kind 2): the board the argument names, else the
//   board of the mode played last, else the classic board. Its rows are
//   the board's scores, best first, at most kMaxRows: rank, the player's
//   alias and the score; the local player's row is marked. Titled by the
//   board's mode ("UI_CLASSIC", "UI_ARCADE", "UI_ZEN") or
//   "UI_GAMENET_LEADERBOARDS"; "UI_GAMENET_NO_SCORES" when nobody scored.
// - the achievements (every kind but 0, 2, 5 and 8): every achievement the
//   network knows, in the order of their text keys: its title in the
//   player's language and the percent the network keeps ("0%" without
//   one); an earned one (100%) is marked. Titled "UI_GAMENET_ACHIEVEMENTS".
// - the account (kind 0) and the friends (kind 5): the network's title
//   alone.
// Main thread only.
#pragma once

#include "Providers/GameNet/GameNetScreens.h"

#include <cstddef>

class GameCenterProvider;

namespace GameNetViews
{

constexpr size_t kMaxRows = 100;

GameNetViewContent MakeLeaderboard(const GameCenterProvider& provider, const char* board);
GameNetViewContent MakeAchievements(const GameCenterProvider& provider);
GameNetViewContent MakeTitleOnly();

// The content of a view kind (not the matchmaker's).
GameNetViewContent MakeForKind(const GameCenterProvider& provider, int kind, const char* argument);

} // namespace GameNetViews
