// The arcade power-ups, as far as the waves need them until the power-ups
// themselves exist: no power runs, the time multiplier is 1.0, the power
// fraction 2.0 (nothing running), and triggered named effects ("blitz_%i")
// are only recorded. The power-ups issue fills this class in place.
// Main thread only.
#pragma once

#include "Core/AsciiString.h"

#include <cstdint>
#include <vector>

class PowerUpManager
{
public:
    static PowerUpManager& GetInstance();

    // The frame step of the running powers (arcade).
    void Update(float) {}
    // The frame values back to their neutral ones.
    void ResetMultipliers() { timeMultiplier = 1.0f; }
    // The game-start reset of the arcade game state.
    void ResetGameState() {}
    // Resets the power-ups (a counted game start): every score multiplier
    // back to 1, no time held, the countdown at its normal speed; with
    // resetCountdown the countdown (the hook below) starts afresh too.
    void Reset(int32_t resetCountdown = 0);
    // Walks the running powers; draws nothing.
    void Render() {}

    float GetTimeMultiplier() const { return timeMultiplier; }
    // How much of the running powers is left at a time from now: 2.0 when
    // no power runs.
    float GetPowerFraction(float) const { return 2.0f; }
    int32_t CountRunningPowers() const { return 0; }
    bool IsPowerRunning(uint32_t) const { return false; }
    void Activate(uint32_t, float, float) {}
    uint32_t GetEffectFlags() const { return 0; }
    // Starts the named effect at level n.
    void TriggerEffect(const char* name, int32_t n);
    // Ends every running power-up at once (a bomb was cut in arcade mode);
    // with no power running, only counted.
    void CancelRunning() { ++cancelCount; }

    float timeMultiplier = 1.0f;
    // While above 0 in arcade the countdown holds (and shows "+N").
    float heldTime = 0.0f;
    // The arcade and online versus countdown runs this much faster.
    float countdownSpeed = 1.0f;
    // Called by a reset with its countdown flag: the application layer's
    // countdown installs its reset here (null: nothing to reset).
    void (*countdownReset)() = nullptr;
    // The score multipliers of the running powers, which the score board's
    // default filter applies in arcade: two for gains, two for losses.
    int32_t gainMultipliers[2] = {1, 1};
    int32_t lossMultipliers[2] = {1, 1};
    // The effects triggered so far, as "name n".
    std::vector<Pelvane::AsciiString> triggeredEffects;
    // How many times CancelRunning was called.
    int32_t cancelCount = 0;
};
