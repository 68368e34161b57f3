// The game task's calls on the HUD list in game_work.hudControls: its
// creation with the popup pool, the swipe tutorial's control (kept in
// game_work.tutorialControl while it is listed), its update, pre-render and
// draw passes, the shared and background tints, its save and its
// destruction. Each does nothing (or answers white) while there is no list.
#pragma once

#include <cstdint>

// Makes the list when there is none, destroys its controls and makes the
// popup pool.
void CreateHudControls();
// Makes the swipe tutorial control and adds it to the list.
void CreateTutorialControl();
void UpdateHudControls(float dt);
void HudPreRender(float time);
void DrawHudPass(uint32_t mask);
// The list's shared tint, red, green and blue (1, 1, 1 without a list).
void GetHudTint(float rgb[3]);
void SetHudTint(const float rgb[3]);
// The play field's and the juice splats' colour factors: the list's
// background tint (the powers' back tints, the super fruit's dimming).
void GetBackgroundTint(float rgb[3]);
// The controls save their state.
void SaveHudControls();
// Destroys the controls and deletes the list; frees the popups.
void DestroyHudControls();

// Installs the entries of the update and render orders that the game task
// still reaches through its hooks table. The game application calls it once
// at start-up.
void InstallHudHooks();
