// The results screen's prize progress: the bar on the info box that fills
// toward the prize dashboard's reward, counting the player's prize points
// against the contest target of the mode.
//
// One task lives from the game task's start to shutdown, kept in
// game_work.prizeProgress (GetPrizeProgressTask). It publishes "prize_reward",
// "prize_points" and "prize_target" and, at construction, hands the
// dashboard its callbacks and asks it for the points of "classic_mode". The
// prize points and the granted flag are shared by the whole program (the
// dashboard's callbacks write them whether a task exists or not).
//
// Each frame the shown points move toward the prize points (at most 20 a
// frame) while "resultsScreen.infoBox" is there and not playing "animateIn".
// Points beyond the target are set aside: the bar fills to the target with
// "startDrumRoll", plays "prizeFanfare" when full, and starts again from 0
// toward what was set aside. The two animations play on "resultsScreen.infoBox"
// only while its page "prizeRewards" is enabled. The bar (a window) is
// max(15, shown / target x 211) wide. Main thread only.
#pragma once

#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <map>
#include <string>

namespace KestUI
{
class Component;
class ComponentWindow;
} // namespace KestUI

class PrizeProgressTask : public Task
{
public:
    static constexpr float kBarWidth = 211.0f;
    static constexpr float kMinimumBarWidth = 15.0f;
    // The shown points move by a fifth of the gap, at most this, a frame.
    static constexpr float kMaxStep = 20.0f;

    struct Counter
    {
        int32_t value = 0;
        float shown = 0.0f;
    };

    PrizeProgressTask();
    ~PrizeProgressTask() override;

    // The count of the bar; always stays.
    bool Update(float dt) override;

    // Starts a count: the target from the dashboard's contest of the current
    // mode, the shown points from the prize points.
    void BeginCount();
    // A finished game's score in a contest (a mode's settings key), once per
    // game until SetSubmitted(false): kept pending; when the pending total
    // and the prize points reach the target the points grow by the score
    // (granted), otherwise everything pending goes to the dashboard.
    void AddScore(const char* contest, int32_t score);
    // Every pending score to the dashboard with the target, in contest
    // order, then none pending.
    void SubmitPending();
    void SetSubmitted(bool flag) { submitted = flag; }
    bool IsSubmitted() const { return submitted; }
    int32_t GetTarget() const { return target.value; }
    // The shared prize points (-1 until the dashboard told them).
    int32_t GetPoints() const;
    // A window becomes the bar, sized at once; anything else, or null, lets
    // the bar go.
    void SetProgressBar(KestUI::Component* component);

    const Counter& GetPointsCounter() const { return points; }
    float GetShownPoints() const { return points.shown; }
    int32_t GetSetAside() const { return setAside; }
    KestUI::ComponentWindow* GetProgressBar() const { return bar; }
    const std::map<std::string, int32_t>& GetPending() const { return pending; }

    // The shared prize points and granted flag (tests and the dashboard's
    // callbacks).
    static int32_t GetPrizePoints();
    static void SetPrizePoints(int32_t value);
    static bool IsGranted();
    // The shared state back to its start: points -1, not granted.
    static void ResetShared();

private:
    void SizeBar();

    Pelvane::RegisteredVarHandle<int> rewardVariable;
    Pelvane::RegisteredVarHandle<int> pointsVariable;
    Pelvane::RegisteredVarHandle<int> targetVariable;
    Counter points;
    Counter target;
    int32_t setAside = 0;
    KestUI::ComponentWindow* bar = nullptr;
    std::map<std::string, int32_t> pending;
    bool submitted = false;
};

// game_work's prize progress, or null.
PrizeProgressTask* GetPrizeProgressTask();

// The counters command's "prize": the count begins and player 0's score is
// added under the current mode's settings key. Nothing without the task.
void StartPrizeCount();
