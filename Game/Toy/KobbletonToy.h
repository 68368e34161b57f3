// The toy in the game: its pattern registered with the recogniser, every
// touch event fed to it, a pose read once a frame in the game's virtual
// space; the toy unlock (the saved counter "kobbletonVsUnlock" and the
// registered "KobbletonUnlockState") and the start of the toy versus game.
// Main thread only.
#pragma once

#include "Core/Math/Vector3.h"

#include <cstdint>

// --- Recognising the toy

// At game initialisation: registers the toy's pattern and hooks the touch,
// pre-update and become-active lists of the application's event hub.
void InitKobbletonTracking();
// Once a frame: steps the recogniser at the tick clock's time and keeps the
// toy's pose (dt is not used). Traces "toy on X Y A" on the frame a toy is
// first found and "toy off" on the frame it is lost.
void UpdateKobbletonTracking(float dt);
// The hub's touch handler: touches is a Pelvane::TouchSet, kind the changed
// touch's phase. Every touch of the set goes to the recogniser; lifting the
// last finger resets it. A set whose view has no size is left out (logged
// once).
void OnKobbletonTouches(void* touches, void* platformEvent, int32_t kind);
// The toy's size unit in view pixels for this device.
float GetKobbletonToyUnit();
// Lets go of the hub's lists and forgets the logged warnings (tests).
void ShutdownKobbletonTracking();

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
