// The leaderboard names of the game modes and of the lifetime fruit total.
//
// Only classic, arcade and zen have boards of their own; the other modes
// are listed under the name "0", which the social-network layer resolves to
// its default board.
#pragma once

#include <cstdint>

// Entry mode + index of the mode table (an index below 0 counts as 0); null
// when that entry lies outside modes 0 to 7.
const char* GetLeaderboardName(int32_t mode, int32_t index = 0);
// The same for the current game mode (game_work.gameMode).
const char* GetCurrentLeaderboardName(int32_t index = 0);
// The board of the lifetime counter "all": "TOTAL_FRUIT_SCORE".
const char* GetTotalLeaderboardName();
