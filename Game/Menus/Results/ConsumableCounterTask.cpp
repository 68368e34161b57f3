/*
 * Animates the results screen's four counters. Update, run once a frame, moves each counter's
 * float value towards its target and publishes the whole part through a registered variable, while
 * the other methods mostly just set targets, so a change is counted out over later frames. A
 * counter marked changed jumps to its target instead, and a held one is skipped entirely.
 * Consumable targets come from the menu services, the starfruit target from the wallet.
 */
#include "Game/Menus/Results/ConsumableCounterTask.h"

#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/MenusTrace.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/CoinValue.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Manager/UIManager.h"

#include <cstdio>
#include <cstring>

using Pelvane::AsciiString;

namespace
{

// The position here is the counter's index everywhere else, and GetConsumableCount is given that
// index, not the id: "40003" is index 1 and publishes "consumableP1". Both tables must keep the
// same order, with the starfruit last.
constexpr const char* kCounterIds[ConsumableCounterTask::kCounters] = {"40001", "40003", "40002", "NULL"};
constexpr const char* kCounterVariables[ConsumableCounterTask::kCounters] = {"consumableP0", "consumableP1",
                                                                              "consumableP2", "starfruit"};

// Shared by every counter task: the time to the starfruit's next tick.
float tickTimer = 0.0f;

} // namespace

ConsumableCounterTask* GetConsumableCounterTask()
{
    return static_cast<ConsumableCounterTask*>(game_work.consumableCounter);
}

int32_t GetWalletStarfruit()
{
    if (game_work.coinValue != nullptr)
        return game_work.coinValue->GetStarfruitCurrency();
    return CoinValue().GetStarfruitCurrency();
}

ConsumableCounterTask::ConsumableCounterTask()
{
    MenuTaskServices& services = GetMenuTaskServices();
    for (int32_t i = 0; i < kCounters; ++i)
    {
        counters[i].variable.Init(AsciiString(kCounterVariables[i]), 0);
        counters[i].target = i == kStarfruitCounter ? GetWalletStarfruit() : services.GetConsumableCount(i);
    }
}

ConsumableCounterTask::~ConsumableCounterTask()
{
    // A newer task may already be registered; only this task's own registration is cleared.
    if (game_work.consumableCounter == this)
        game_work.consumableCounter = nullptr;
}

int32_t ConsumableCounterTask::FindCounter(const char* id)
{
    if (id == nullptr)
        return kCounters;
    for (int32_t i = 0; i < kCounters; ++i)
    {
        if (std::strcmp(id, kCounterIds[i]) == 0)
            return i;
    }
    return kCounters;
}

void ConsumableCounterTask::OnConsumableChanged(const char* id)
{
    const int32_t index = FindCounter(id);
    if (index < kCounters)
        Refresh(static_cast<uint32_t>(index));
}

void ConsumableCounterTask::Refresh(uint32_t index)
{
    if (index == kRefreshAll)
    {
        for (int32_t i = 0; i < kStarfruitCounter; ++i)
            TakeConsumableTarget(i);
    }
    else if (index < static_cast<uint32_t>(kStarfruitCounter))
    {
        TakeConsumableTarget(static_cast<int32_t>(index));
    }
    // Index 3 matches neither branch above, so it reloads the starfruit alone.
    counters[kStarfruitCounter].target = GetWalletStarfruit();
}

int32_t ConsumableCounterTask::SetHold(const char* id, bool hold)
{
    const int32_t index = FindCounter(id);
    if (index < kCounters)
        counters[index].hold = hold;
    return index;
}

void ConsumableCounterTask::StartStarfruitCount(int32_t value)
{
    ConsumableCounter& counter = counters[kStarfruitCounter];
    // Restarts from the old target even if the previous count was still running. A wallet refresh
    // still pending at the next Update replaces value.
    counter.shown = static_cast<float>(counter.target);
    counter.variable.Set(counter.target);
    counter.target = value;
}

void ConsumableCounterTask::TakeConsumableTarget(int32_t index)
{
    counters[index].target = GetMenuTaskServices().GetConsumableCount(index);
    PlayCounterAnimation(index);
}

void ConsumableCounterTask::PlayCounterAnimation(int32_t index)
{
    char path[96];
    std::snprintf(path, sizeof(path), "topBar.starfruitBar.powerupCounter_ResultsScreen.powerUp%i", index + 1);
    if (KestUI::Component* component = KestUI::UIManager::GetInstance().FindComponent(path))
        component->PlayAnimation(AsciiString(counters[index].target != 0 ? "reset" : "animateZero"), true);
}

bool ConsumableCounterTask::Update(float dt)
{
    MenuTaskServices& services = GetMenuTaskServices();
    for (int32_t i = 0; i < kCounters; ++i)
    {
        ConsumableCounter& counter = counters[i];
        // A held counter keeps its changed flag, and a held starfruit keeps its refresh request,
        // until it is released.
        if (counter.hold)
            continue;
        if (i < kStarfruitCounter)
        {
            counter.target = services.GetConsumableCount(i);
        }
        else if (starfruitRefresh)
        {
            counter.target = GetWalletStarfruit();
            starfruitRefresh = false;
        }

        if (counter.changed)
        {
            counter.shown = static_cast<float>(counter.target);
            counter.changed = false;
            PlayCounterAnimation(i);
        }

        // A step of 8 a frame, more while far off, halving the gap near the
        // end so the shown whole number never passes the target.
        const float target = static_cast<float>(counter.target);
        // With 1200 to go the gap is 8 times kStepGap, so the step is 64; with less than 150 to go
        // it is 8.
        float step = kStep;
        const float gaps = (target - counter.shown) / kStepGap;
        if (gaps >= 1.0f)
            step = gaps * kStep;
        // The 0.6 lets truncation land on the target: from 0 to 10 the value goes 5.3, 7.95,
        // 9.275, 9.94, 10.27, which shows 10. It settles near 10.6 and never reaches 11. Negative
        // targets mirror this because the cast truncates towards zero. Counting down, half is
        // negative and so always the smaller step.
        const float half = counter.target >= 0 ? (target + 0.6f - counter.shown) * 0.5f
                                               : (target - 0.6f - counter.shown) * 0.5f;
        if (half < step)
            step = half;
        counter.shown += step;
        const int32_t before = counter.variable.Get();
        const int32_t now = static_cast<int32_t>(counter.shown);
        counter.variable.Set(now);
        if (i == kStarfruitCounter && now != before)
            WriteMenusTrace("counter starfruit " + std::to_string(now));

        if (i == kStarfruitCounter && tick && now != before)
        {
            // Time runs only on frames where the number changes. At 1/60 s a frame, 0.04 s gives a
            // sound on every third such frame.
            tickTimer -= dt;
            if (tickTimer <= 0.0f)
            {
                services.PlaySound("achievement", 1.0f);
                tickTimer = kTickSeconds;
            }
            if (now == counter.target)
                tick = false;
        }
    }
    return true;
}
