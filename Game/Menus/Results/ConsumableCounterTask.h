// The top bar's counters on the results screen: the three consumables (bomb
// deflect "40001", berry blast "40003", peach time "40002") and the
// starfruit ("NULL"), each shown counting towards its target.
//
// One task is made at the game's initialisation (MenuSetup's
// CreateConsumableCounters), added to the task list and kept in
// game_work.consumableCounter, where the controllers and the script functions
// find it (GetConsumableCounterTask). Each counter publishes its registered
// variable ("consumableP0", "consumableP1", "consumableP2", "starfruit") and
// plays "reset" or "animateZero" on its component
// "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp1" to "powerUp4".
// Main thread only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

struct ConsumableCounter
{
    int32_t target = 0;
    float shown = 0.0f;
    // The next update jumps the shown value to the target.
    bool changed = true;
    // While set the counter is left alone.
    bool hold = false;
    Pelvane::RegisteredVarHandle<int> variable;
};

class ConsumableCounterTask : public Task
{
public:
    static constexpr int32_t kCounters = 4;
    static constexpr int32_t kStarfruitCounter = 3;
    // Refresh's index for the three consumables at once.
    static constexpr uint32_t kRefreshAll = 0xFFFFFFFFu;
    // Per frame: at least this step, more when the gap is above kStepGap.
    static constexpr float kStep = 8.0f;
    static constexpr float kStepGap = 150.0f;
    static constexpr float kTickSeconds = 0.04f;

    // The consumable targets from the item manager, the starfruit target
    // from the wallet.
    ConsumableCounterTask();
    ~ConsumableCounterTask() override;

    // Moves every counter not held towards its target; always true.
    bool Update(float dt) override;

    // The index of the id among "40001", "40003", "40002", "NULL", or
    // kCounters for any other id.
    static int32_t FindCounter(const char* id);
    // Refresh of the id's counter; nothing for an id not in the table.
    void OnConsumableChanged(const char* id);
    // kRefreshAll refreshes counters 0-2, 0-2 that one, 3 none of them: a
    // refreshed counter takes its target from the item manager and plays
    // "reset" (or "animateZero" for 0). The starfruit target is reloaded
    // from the wallet in every case.
    void Refresh(uint32_t index);
    // Sets the hold flag of the id's counter; answers the index (kCounters
    // or more, and nothing changed, for an id not in the table).
    int32_t SetHold(const char* id, bool hold);
    // The starfruit counter counts from its current target to value.
    void StartStarfruitCount(int32_t value);
    int32_t GetStarfruitTarget() const { return counters[kStarfruitCounter].target; }
    // While set the starfruit counter ticks as it counts (cleared when it
    // reaches its target).
    void SetTicking(bool on) { tick = on; }
    bool IsTicking() const { return tick; }
    // The next update reloads the starfruit target from the wallet.
    void RequestStarfruitRefresh() { starfruitRefresh = true; }
    // Sets or clears that request (the starfruit is "dirty" while set).
    void SetStarfruitRefresh(bool on) { starfruitRefresh = on; }
    bool IsStarfruitRefreshPending() const { return starfruitRefresh; }

    const ConsumableCounter& GetCounter(int32_t index) const { return counters[index]; }

private:
    void TakeConsumableTarget(int32_t index);
    void PlayCounterAnimation(int32_t index);

    ConsumableCounter counters[kCounters];
    bool tick = false;
    bool starfruitRefresh = true;
};

// The task in game_work.consumableCounter, or null.
ConsumableCounterTask* GetConsumableCounterTask();
// The starfruit of the wallet (currency "1").
int32_t GetWalletStarfruit();
