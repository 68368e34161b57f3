// The results screen's starfruit count: the starfruit a game earned, then
// the starfruit sliced during it, shown as a bonus.
//
// One task is made with the session's tasks, kept in
// game_work.starfruitBonusTask (GetStarfruitBonusTask) and left in the task
// list for the whole run. While a game runs it collects the two amounts
// (index 0: each sliced starfruit's payout; index 1: the game's earnings
// at its end). The results screen's "StartCounter" "starfruit_earned"
// starts it: "starfruit_earned" counts up from 0 to the earned amount, then
// "starfruit_bonus" shows the sliced amount and the screen plays
// "animateInBonus" (or "starfruitCounterComplete" when nothing was sliced)
// and stops its "coinLoop". An amount added while the count is under way
// re-targets its counter, so the count ends on the amounts as they stand.
// Main thread only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Menus/Results/NumberCounter.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>

class StarfruitBonusTask : public Task
{
public:
    static constexpr int32_t kSliced = 0;
    static constexpr int32_t kEarned = 1;
    static constexpr float kRate = 30.0f;
    // The delay Begin leaves for Start to clear.
    static constexpr float kIdleDelay = 1.0e9f;

    // Idle, nothing collected; publishes "starfruit_bonus" and
    // "starfruit_earned".
    StarfruitBonusTask();
    // Withdraws the variables; game_work forgets the task.
    ~StarfruitBonusTask() override;

    // Counts while started; always stays listed.
    bool Update(float dt) override;

    // amounts[index] += amount (index 0 or 1; any other is refused). While
    // a count is under way, the counter of that amount is re-targeted to it.
    void AddStarfruit(int32_t amount, int32_t index);
    // Begins the count on the next update.
    void Start();
    // The amounts, the launched count and both variables back to 0; a count
    // under way stops.
    void Reset();
    // amounts[0] + amounts[1].
    int32_t GetTotal() const;
    // "starfruit_earned" takes "starfruit_bonus" on top.
    void MergeBonusIntoEarned();
    // Marks the coin objects removed and takes every game object of the
    // coin type out of the object manager.
    void RemoveCoinObjects();

    // How many of the total the results screen has sent flying already.
    int32_t GetLaunchedCount() const { return launched; }
    void AddLaunched(int32_t count) { launched += count; }

    int32_t GetAmount(int32_t index) const { return amounts[index & 1]; }
    bool IsRunning() const { return running; }
    bool IsDone() const { return done; }
    bool AreObjectsRemoved() const { return objectsRemoved; }
    int32_t GetEarnedShown() const { return earnedVariable.Get(); }
    int32_t GetBonusShown() const { return bonusVariable.Get(); }

private:
    void Begin();
    // Sets the variable, with a trace line when its value changes.
    static void Show(Pelvane::RegisteredVarHandle<int>& variable, const char* name, int32_t value);
    static void PlayClosing(const char* animation);

    bool running = false;
    bool done = false;
    int32_t amounts[2] = {};
    float delay = 0.0f;
    bool objectsRemoved = false;
    NumberCounter earnedCounter;
    NumberCounter bonusCounter;
    Pelvane::RegisteredVarHandle<int> bonusVariable;
    Pelvane::RegisteredVarHandle<int> earnedVariable;
    int32_t launched = 0;
};

// The task in game_work.starfruitBonusTask, or null.
StarfruitBonusTask* GetStarfruitBonusTask();
