// The toy versus game's ties to the application: the host its start and mode
// task use (the HUD, screens, playfield and score board) and the game task's
// toy hooks.
#pragma once

void InstallToyGlue();
void RemoveToyGlue();
