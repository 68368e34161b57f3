// The toy versus game's start and its hooks into the game task and the
// application. StartKobbletonVersusGame itself is declared with the rest of
// the toy's state in KobbletonToy.h. Main thread only.
#pragma once

class ConveyorBeltMode;

// game_work's mode task; when it holds none, a new one is made with toy side
// 1, kept there and added (started) to the game's task list.
ConveyorBeltMode* EnsureConveyorBeltMode();

// An opened URL that names the toy ("Kobbleton" anywhere in it) starts the
// toy game, clearing the game's screens, unless one is playing already; true
// when it asked for the start.
bool OpenKobbletonUrl(const char* url);

// The game task's toy hooks: ready at its initialisation (running a start
// asked for before), a turn's end at its game over.
void InstallKobbletonToyMode();
void RemoveKobbletonToyMode();
