/*
 * Does the bookkeeping around a game's end on the state shared through game_work: the save data
 * and the two coin objects. The counters are written first, the coins are computed from them, the
 * per-game ones are then reset, the bonus progress is counted, and the rest is cleared last.
 * Changing that order would make a later step read values already gone. Two small functions are
 * also installed as hooks, for the coin value's update and the combo bonus.
 */
#include "Game/Session/Progress/GameEndRecord.h"

#include "Core/Strings/StringHash.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Progress/CoinCalculator.h"
#include "Game/Session/Progress/CoinValue.h"
#include "Game/Session/Progress/SaveData.h"

#include <algorithm>
#include <cstring>

namespace
{

uint32_t Hash(const char* name)
{
    return Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name)));
}

// The hook may run while no coin value exists, before CreateCoinObjects or after
// ReleaseCoinObjects, hence the check.
void UpdateCoinValue(float dt)
{
    if (game_work.coinValue != nullptr)
        game_work.coinValue->Update(dt);
}

void AwardComboBonus(int32_t count)
{
    BonusAwards::GetInstance().AwardComboBonus(count);
}

} // namespace

// The game's counters and the mode's best score. The counters are the
// player's lifetime statistics; the achievements see them once the per-game
// ones are reset.
void RecordEndCounters()
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return;
    const int32_t score = GetGameAppServices().GetScore(0);
    save->AddValue("games", Hash("games"), 1, true, false);
    save->AddValue("totalscore", Hash("totalscore"), score, true, false);
    save->SetValue("score", score, true, false);
    const int32_t mode = game_work.gameMode;
    // The mode is range-checked because it indexes the array of best scores; an equal score
    // changes nothing.
    if (mode >= 0 && mode < kGameModeCount && save->modeHighScores[mode] < score)
        save->modeHighScores[mode] = score;
}

void ResetGameEndCounters()
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return;
    for (const char* name : {"time_peach_uses_this_game", "bomb_deflect_uses_this_game", "berry_blast_uses_this_game",
                             "starfruit_sliced", "starfruit_spawned", "starfruit_currency_earned"})
        save->SetValue(name, 0, true, false);
    if (IsArcadeMode())
    {
        // Counts a run of arcade games: three for which WasBombFree holds and then one for which
        // it does not give 1, 2, 3, 0. Games of other modes leave the run as it stands.
        if (GetWaveService().WasBombFree())
            save->AddValue("arcade_without_bombs", Hash("arcade_without_bombs"), 1, true, false);
        else
            save->SetValue("arcade_without_bombs", 0, true, false);
    }
    save->NotifyAchievements();
}

// Has to come last, since the coin sum and the bonus progress read values that are cleared here.
void CloseGameEndValues()
{
    SaveData* save = game_work.saveData;
    if (save == nullptr)
        return;
    save->DecrementWaveCounts();
    save->ClearGameValues();
}

// Each object is tested on its own, so a repeated call keeps those that exist and makes only what
// is absent.
void CreateCoinObjects()
{
    if (game_work.coinValue == nullptr)
    {
        game_work.coinValue = new CoinValue();
        game_work.coinValue->Init();
    }
    if (game_work.coinCalculator == nullptr)
    {
        game_work.coinCalculator = new CoinCalculator();
        // The result is not needed: after a failed load the tables are empty and the calculator
        // yields 0.
        game_work.coinCalculator->Load("Config/CoinCalculations.xml");
    }
}

void PayGameEndCoins()
{
    if (game_work.coinCalculator == nullptr)
        return;
    // One capped amount goes to the results screen, the statistic and the wallet, so the three
    // agree: a sum of 950 pays 400, a sum of 37 pays 37.
    const int32_t earned = std::min(game_work.coinCalculator->Calculate(), kMaxGameCoins);
    GetMenuServices().AddStarfruit(earned);
    if (game_work.saveData != nullptr)
    {
        // Added after Calculate has run, so this payment does not enter its own sum;
        // ResetGameEndCounters sets the counter back to 0 afterwards.
        game_work.saveData->AddValue("starfruit_currency_earned", Hash("starfruit_currency_earned"), earned, true,
                                     false);
    }
    if (game_work.coinValue != nullptr)
        game_work.coinValue->AddStarfruitCurrency(earned);
}

// The arcade bonus lines are chosen once a game, by the arcade results
// controller that shows them; every game's end counts the bonus progress.
void AwardGameEndBonuses()
{
    BonusAwards::GetInstance().UpdateArcadeBonusProgress();
}

void InstallGameEndRecord()
{
    GameHooks& hooks = GetGameHooks();
    hooks.updateCoinValue = UpdateCoinValue;
    GetSlashHooks().awardComboBonus = AwardComboBonus;
}

void ReleaseCoinObjects()
{
    delete game_work.coinValue;
    // Nulled so that the checks elsewhere see no object and CreateCoinObjects can make a new one.
    game_work.coinValue = nullptr;
    delete game_work.coinCalculator;
    game_work.coinCalculator = nullptr;
}
