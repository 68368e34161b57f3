// The bookkeeping of a game's end and what the bonus awards and coins do in
// a game: the combo bonus of a closed arcade combo, the coin objects made at
// the game task's first start and updated every frame, and at the end of a
// game the counters and best score, the coins paid, the per-game counters
// reset, the bonus progress, and the game's counters cleared. The arcade
// bonus lines are the arcade results controller's. Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/Session/Progress/BonusAwards.h"

#include <vector>

// The most starfruit a game pays.
constexpr int32_t kMaxGameCoins = 400;

// Installs the game task's coin value update and the blades' combo bonus.
void InstallGameEndRecord();

// Makes the coin value object (initialised) and the coin calculator (loaded)
// into game_work when they are not there yet.
void CreateCoinObjects();

// The end-of-game bookkeeping, called by the game task in this order (each
// does nothing without save data or coin objects):
// the game's counters and the mode's best score;
void RecordEndCounters();
// the coins, min(the coin calculator's result, kMaxGameCoins), to the
// results screen, the statistics and the wallet;
void PayGameEndCoins();
// the per-game use counters back to 0 and the achievements told of every
// counter;
void ResetGameEndCounters();
// while the game's statistics still stand, the bonus progress (the arcade
// bonus lines were chosen by the arcade results controller before);
void AwardGameEndBonuses();
// then the wave counts age and the game's counters go.
void CloseGameEndValues();
// Deletes the coin objects (the game's shutdown).
void ReleaseCoinObjects();
