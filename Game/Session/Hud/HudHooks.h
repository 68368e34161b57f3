// Installs the HUD's entries in the game task's hooks table: the list's
// creation with the popup pool, the swipe tutorial's control (kept in
// game_work.tutorialControl while it is listed), its update, pre-render and draw passes, the
// shared tint, its save and its destruction. The game application calls it
// once at start-up.
#pragma once

void InstallHudHooks();
