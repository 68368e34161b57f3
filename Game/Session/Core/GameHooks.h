// The game task's calls into the parts of the session built on top of it:
// touch input, fruit, bombs, blades, blasts, splats, flashes, particles,
// the HUD controls and the save data. Each entry is called at its place in
// the update and render orders; every entry starts as a function that does
// nothing (or answers the neutral value), and each part installs its own
// entries when the game starts (GetGameHooks().updateParticles = ...).
// Tests install recording entries to see the order.
//
// Main thread only. ResetGameHooks puts every entry back to its default.
#pragma once

#include "Core/Vector3.h"

#include <cstdint>

struct GameHooks
{
    // --- Tracing: a named step and a value, for recorded runs.
    void (*trace)(const char* what, int32_t value);

    // --- Start and exit of the game task
    // Makes the HUD control list when there is none, destroys its controls
    // and makes the popup pool.
    void (*createHudControls)();
    // Makes the swipe tutorial control and adds it to the HUD list.
    void (*createTutorialControl)();
    // Sets up the game's touch input and its blades; false when it failed.
    bool (*setupInput)();
    // Makes the juice splat pool; false when it failed.
    bool (*createJuiceSplats)();
    // The HUD controls save their state.
    void (*saveHudControls)();
    // Destroys the HUD controls and deletes the list; frees the popups.
    void (*destroyHudControls)();
    // Every live particle effect back to its pool.
    void (*returnAllParticleEffects)();
    // Makes the coin value object (initialised) and the coin calculator
    // (loaded) into game_work when they are not there yet.
    void (*createCoinObjects)();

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

    // --- Save data and statistics
    // The smoothed frame time added to the play time.
    void (*addPlayTime)(float dt);
    // The frame step's tick: achievement display queue, score posting.
    void (*tickSaveData)(float dt);
    // The number of fruit types of the best combo (the save data exists).
    int32_t (*bestComboFruitTypes)();
    void (*setSaveFrameFlag)(bool set);
    // The save data's winner of the current game.
    void (*setWinner)(int32_t winner);
    // Adds amount to a named counter of the save data.
    void (*addCounter)(const char* name, int32_t amount);
    // The value of a named counter of the save data (0 when it has none).
    int32_t (*readCounter)(const char* name);
    // The save data's per-game result words to -1.
    void (*resetResultWords)();
    // The bookkeeping of a normal end of a game (reason -1): the night
    // counter and the mode's day streak, counted with GetDayNumber.
    void (*recordNormalEnd)(int32_t gameMode, int32_t hour, int32_t day);
    // The end-of-game bookkeeping of the results controllers.
    void (*recordGameEnd)();
    // Writes the save document; withState adds the running game's state.
    void (*saveGame)(int32_t withState);
    // The rest of the end-of-game bookkeeping, in this order after
    // recordGameEnd (the game's counters and best score): the coins, min(the
    // coin calculator's result, 400), to the results screen, the statistics
    // and the wallet; the per-game use counters back to 0 and the
    // achievements told of every counter; while the game's statistics still
    // stand, the bonus progress (the arcade bonus lines were chosen by the
    // arcade results controller before); then the wave counts age and the
    // game's counters go.
    void (*payGameEndCoins)();
    void (*resetGameEndCounters)();
    void (*awardGameEndBonuses)();
    void (*closeGameEndValues)();

    // --- Playfield operations on the object kinds
    // Every blade forgets its trail.
    void (*clearBladeTrails)();
    // The bombs and fruit of ClearPlayfield (cause, quiet), and the juice
    // splats of local versus.
    void (*clearBombs)(int32_t quiet);
    void (*clearFruit)(int32_t cause, int32_t quiet, const Pelvane::Vector3& explosionCentre);
    void (*removeAllSplats)();
    // Every splat's fade to at most fade, its fade rate to rate.
    void (*fadeSplats)(float fade, float rate);
    // The start transition's shrink of fruit and bombs by 1 - s.
    void (*shrinkForStartTransition)(float s);
    // ReleaseAllObjects: each unreleased fruit or bomb is thrown off with
    // two successive fractions of the game random generator.
    void (*releaseFruit)();
    void (*releaseBombs)();

    // --- Render order
    void (*hudPreRender)(float t);
    void (*drawHudPass)(uint32_t mask);
    // The HUD list's shared tint, red, green and blue (1, 1, 1 by default).
    void (*getHudTint)(float rgb[3]);
    void (*setHudTint)(const float rgb[3]);
    // The HUD list's background tint: the play-field background's factors
    // (1, 1, 1 by default).
    void (*getBackgroundTint)(float rgb[3]);
    void (*drawParticles)(int32_t pass, float dt, bool paused);
    void (*drawJuiceSplats)();
    void (*drawFruitBatch)();
    void (*drawTrailFlashes)();
    void (*drawBlasts)();
    void (*drawFruitRays)();
    void (*drawSliceFlashes)(int32_t flag);
    // Each of the 16 blades draws its trail.
    void (*drawBladeTrails)();

    // --- Appended entries
    // The start transition's shrink of the bombs by 1 - s (with the fruit's
    // shrinkForStartTransition).
    void (*shrinkBombs)(float s);
    // A whole line for recorded runs ("match-end \"TEXT\"").
    void (*traceLine)(const char* line);
};

GameHooks& GetGameHooks();
void ResetGameHooks();

// Calls the trace entry (a no-op unless a recorder is installed).
void TraceSession(const char* what, int32_t value);
// Calls the line trace entry (a no-op unless a recorder is installed).
void TraceSessionLine(const char* line);
