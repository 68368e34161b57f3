// What the waves ask of the layers above them (the consumables, the
// results' starfruit count, the item manager's consumable
// counts) and of the achievements' wave-start checks. Every entry but the
// achievements' (which goes to the AchievementManager) starts as a function
// that does nothing (or answers the neutral value); the layer that provides
// one installs its own (GetWaveHooks().x = ...), tests install recording
// ones. ResetWaveHooks puts the defaults back. Main thread only.
#pragma once

#include <cstdint>

struct WaveHooks
{
    // The consumables are told that a counted game starts (the default
    // activates those of the game's consumable manager).
    void (*consumablesGameStart)();
    // A consumable's store item changed or was used: the results' counters
    // take the new count.
    void (*consumableChanged)(const char* itemId);
    // The item manager's consumable counts: the count of the consumable at
    // index 0-3 (0 for any other), and a change of a consumable's count by
    // its item id (the default changes the wallet and calls
    // consumableChanged; the menus install the item manager's).
    int32_t (*getConsumableCount)(int32_t index);
    void (*addConsumable)(const char* itemId, int32_t amount);
    // The time peach adds seconds to the countdown.
    void (*addCountdownTime)(float seconds);
    // The achievements' checks at each wave start (player 0's score, the
    // session's games counter): CheckScore, then CheckTotal.
    void (*checkWaveAchievements)(int32_t score, int32_t games);
    // The results' starfruit count: a sliced starfruit paid amount, and the
    // game's starfruit so far (sliced and earned; 0 without a count).
    void (*addSlicedStarfruit)(int32_t amount);
    int32_t (*getStarfruitTotal)();
};

WaveHooks& GetWaveHooks();
void ResetWaveHooks();
