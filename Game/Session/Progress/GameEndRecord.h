// The bookkeeping of a game's end and what the bonus awards and coins do in
// a game: the combo bonus of a closed arcade combo, the coin objects made at
// the game task's first start and updated every frame, and at the end of a
// game the counters and best score, the coins paid, the per-game counters
// reset, the bonus progress, and the game's counters cleared. The arcade
// bonus lines are the arcade results controller's. Main thread only.
#pragma once

#include "Core/AsciiString.h"
#include "Game/Session/Progress/BonusAwards.h"

#include <vector>

// The most starfruit a game pays.
constexpr int32_t kMaxGameCoins = 400;

// Fills the game task's entries of the game's end and the coin objects, and
// the blades' combo bonus.
void InstallGameEndRecord();
// Deletes the coin objects (the game's shutdown).
void ReleaseCoinObjects();
