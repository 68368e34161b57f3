// The toy in the game: its pattern registered with the recogniser, every
// touch event fed to it, a pose read once a frame in the game's virtual
// space; the toy unlock (the saved counter "kobbletonVsUnlock" and the
// registered "KobbletonUnlockState") and the start of the toy versus game.
// Main thread only.
#pragma once

#include "Core/Vector3.h"

#include <cstdint>

// --- Recognising the toy

// At game initialisation: registers the toy's pattern and hooks the touch,
// pre-update and become-active lists of the application's event hub.
void InitKobbletonTracking();
// Once a frame: steps the recogniser and keeps the toy's pose.
void UpdateKobbletonTracking(float dt);

// False when no toy lay on the screen at the last frame; otherwise fills
// what is asked and answers true.
bool GetKobbletonToyPose(Pelvane::Vector3* position, float* angle);

// The state behind GetKobbletonToyPose; the tracking writes it once a frame.
struct KobbletonToyState
{
    bool detected = false;
    float angle = 0.0f;
    float inverseWidth = 1.0f / 1024.0f;
    float inverseHeight = 1.0f / 768.0f;
    Pelvane::Vector3 position{0.0f, 0.0f, 0.0f};
};
KobbletonToyState& GetKobbletonToyState();

// --- The unlock

// 0 locked, 1 unlocked by the toy (first time), 2 by the toy again, 3 by a
// held finger (for this run of the program only).
int32_t GetKobbletonUnlockValue();
bool IsKobbletonUnlocked();
void SetKobbletonUnlockValue(int32_t value);
void ClearKobbletonUnlock();
bool IsKobbletonFingerUnlock();

// --- Starting the toy versus game

void SetKobbletonLaunchRequested(bool requested);
bool IsKobbletonLaunchRequested();
// The game task is initialised: a start asked before now can run.
void SetKobbletonGameReady();
bool IsKobbletonGameReady();
// Starts the toy versus game (mode 7) with its belt; before the game task is
// ready only remembers the request. clearScreens removes the game's screens.
void StartKobbletonVersusGame(bool clearScreens);
// Back to the state of a fresh program (tests).
void ResetKobbletonToy();
