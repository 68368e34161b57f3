// The game session's hooks table. The session's parts call each other
// directly, each through the functions its header declares; hooks are for
// calls up into the libraries built on the session (the game application,
// the menus, the waves, the toy), which install their entries when the game
// starts, and for observers. Every entry starts as a function that does
// nothing (or answers the neutral value).
//
// The trace entries are observers: the running game's trace and the tests
// install a recorder there.
//
// The entries of the update and render orders below are still reached
// through the table, in their places in those orders: the order tests (the
// game task's and the scripted session's, whose recorded order is kept in
// tests/fixtures/app) install recording entries in their place to see every
// step, those that draw or change nothing included. Each becomes a direct
// call once those tests see the order otherwise.
//
// Main thread only. ResetGameHooks puts every entry back to its default.
#pragma once

#include "Core/Math/Vector3.h"

#include <cstdint>

struct GameHooks
{
    // --- Observers: recorders of the running game's trace and the tests
    // A named step and a value, for recorded runs.
    void (*trace)(const char* what, int32_t value);
    // A whole line for recorded runs ("match-end \"TEXT\"").
    void (*traceLine)(const char* line);

    // --- Start and exit of the game task
    // Makes the HUD control list when there is none, destroys its controls
    // and makes the popup pool.
    void (*createHudControls)();
    // Sets up the game's touch input and its blades; false when it failed.
    bool (*setupInput)();
    // Makes the juice splat pool; false when it failed.
    bool (*createJuiceSplats)();
    // The HUD controls save their state.
    void (*saveHudControls)();
    // Destroys the HUD controls and deletes the list; frees the popups.
    void (*destroyHudControls)();

    // --- Update order
    void (*updateCoinValue)(float dt);
    void (*updateTouches)(float dt);
    void (*updateBladeEffects)(float dt);
    // Each of the 16 blades: update and late update.
    void (*updateBlades)(float dt);
    void (*updateJuiceSplats)(float dt);
    // The versus modes' check of fruit crossing to the other half.
    void (*versusFruitCheck)();
    void (*updateParticles)(float dt, bool paused);
    void (*updateHudControls)(float dt);
    // Whether a single new tap landed on the screen this frame.
    bool (*hasNewTap)();
    // The loudness of the loudest lit bomb fuse, 0 when none burns.
    float (*loudestFuse)();

    // --- Save data in the frame step and the game's end
    // The smoothed frame time added to the play time.
    void (*addPlayTime)(float dt);
    // The frame step's tick: achievement display queue, score posting.
    void (*tickSaveData)(float dt);
    // The number of fruit types of the best combo (the save data exists).
    int32_t (*bestComboFruitTypes)();
    void (*setSaveFrameFlag)(bool set);
    // The bookkeeping of a normal end of a game (reason -1): the night
    // counter and the mode's day streak, counted with GetDayNumber.
    void (*recordNormalEnd)(int32_t gameMode, int32_t hour, int32_t day);
    // Writes the save document; withState adds the running game's state.
    void (*saveGame)(int32_t withState);

    // --- Playfield operations on the object kinds
    // Every blade forgets its trail.
    void (*clearBladeTrails)();
    // The fruit of ClearPlayfield (cause, quiet).
    void (*clearFruit)(int32_t cause, int32_t quiet, const Pelvane::Vector3& explosionCentre);
    // The start transition's shrink of the fruit by 1 - s.
    void (*shrinkForStartTransition)(float s);

    // --- Render order
    void (*hudPreRender)(float t);
    void (*drawHudPass)(uint32_t mask);
    void (*setHudTint)(const float rgb[3]);
    void (*drawParticles)(int32_t pass, float dt, bool paused);
    void (*drawJuiceSplats)();
    void (*drawFruitBatch)();
    void (*drawTrailFlashes)();
    void (*drawBlasts)();
    void (*drawFruitRays)();
    void (*drawSliceFlashes)(int32_t flag);
    // Each of the 16 blades draws its trail.
    void (*drawBladeTrails)();
};

GameHooks& GetGameHooks();
void ResetGameHooks();

// Calls the trace entry (a no-op unless a recorder is installed).
void TraceSession(const char* what, int32_t value);
// Calls the line trace entry (a no-op unless a recorder is installed).
void TraceSessionLine(const char* line);
