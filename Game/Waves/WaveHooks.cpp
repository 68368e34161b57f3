/*
 * Keeps one process-wide table of function pointers, built from captureless lambdas and wallet
 * functions, and hands out a reference to it, so an assigned entry is seen by the next call
 * through the table.
 */
#include "Game/Waves/WaveHooks.h"

#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Waves/Consumables.h"

namespace
{

WaveHooks MakeDefaults()
{
    WaveHooks hooks{};
    hooks.consumablesGameStart = [] {
        // Looked up at each call, so the hook does nothing while there is no consumable manager.
        if (game_work.consumables != nullptr)
            game_work.consumables->OnGameStart();
    };
    hooks.consumableChanged = [](const char*) {};
    hooks.getConsumableCount = &WalletConsumableCount;
    hooks.addConsumable = &AddWalletConsumable;
    hooks.addCountdownTime = [](float) {};
    hooks.checkWaveAchievements = [](int32_t score, int32_t games) {
        AchievementManager& achievements = AchievementManager::GetInstance();
        achievements.CheckScore(score);
        achievements.CheckTotal(games);
    };
    hooks.addSlicedStarfruit = [](int32_t) {};
    hooks.getStarfruitTotal = [] { return 0; };
    return hooks;
}

WaveHooks g_hooks = MakeDefaults();

} // namespace

WaveHooks& GetWaveHooks()
{
    return g_hooks;
}

void ResetWaveHooks()
{
    // Overwrites the whole table, so installed functions must be installed again afterwards.
    g_hooks = MakeDefaults();
}
