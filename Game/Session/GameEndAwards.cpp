/*
 * Connects the end of a game to its coins and bonuses by filling hook entries that the game task
 * and the blades call. The coin objects hang from game_work and are created on demand; updating
 * and paying do nothing for an object that is absent. Bonus lines go to the menu's listener, or to
 * a process-wide record when there is none.
 */
#include "Game/Session/GameEndAwards.h"

#include "Core/StringHash.h"
#include "Game/Session/CoinCalculator.h"
#include "Game/Session/CoinValue.h"
#include "Game/Session/GameHooks.h"
#include "Game/Session/GameWork.h"
#include "Game/Session/SaveData.h"
#include "Game/Session/SessionServices.h"
#include "Game/Session/Slash.h"

#include <algorithm>
#include <cstring>

namespace
{

void CreateCoinObjects()
{
    // Each object is made only when its pointer is null, so a repeated call neither replaces it
    // nor reloads the calculator's file.
    if (game_work.coinValue == nullptr)
    {
        game_work.coinValue = new CoinValue();
        game_work.coinValue->Init();
    }
    if (game_work.coinCalculator == nullptr)
    {
        game_work.coinCalculator = new CoinCalculator();
        game_work.coinCalculator->Load("Config/CoinCalculations.xml");
    }
}

void UpdateCoinValue(float dt)
{
    if (game_work.coinValue != nullptr)
        game_work.coinValue->Update(dt);
}

void PayGameEndCoins()
{
    if (game_work.coinCalculator == nullptr)
        return;
    // The cap comes first, so the balance, the saved counter and the coin display all receive the
    // same amount: a calculated 450 counts as 400 in each.
    const int32_t earned = std::min(game_work.coinCalculator->Calculate(), kMaxGameCoins);
    GetMenuServices().AddStarfruit(earned);
    if (game_work.saveData != nullptr)
    {
        const char* name = "starfruit_currency_earned";
        game_work.saveData->AddValue(name, Pelvane::HashString(name, static_cast<unsigned>(std::strlen(name))),
                                     earned, true, false);
    }
    if (game_work.coinValue != nullptr)
        game_work.coinValue->AddStarfruitCurrency(earned);
}

void AwardGameEndBonuses()
{
    BonusAwards& awards = BonusAwards::GetInstance();
    if (IsArcadeMode())
    {
        BonusAwardListener* listener = GetMenuServices().GetBonusLineListener();
        if (listener == nullptr)
        {
            // Emptied before the awards run, so the record holds the lines of one arcade end and
            // not a growing list.
            GetRecordedBonusLines().lines.clear();
            listener = &GetRecordedBonusLines();
        }
        awards.AwardArcadeBonuses(listener);
    }
    // Runs in every mode, and in arcade mode only after the bonuses have been awarded.
    awards.UpdateArcadeBonusProgress();
}

void AwardComboBonus(int32_t count)
{
    BonusAwards::GetInstance().AwardComboBonus(count);
}

} // namespace

void RecordedBonusLines::OnBonusAwarded(const Pelvane::Colour& colour,
                                        const Pelvane::SmartPtr<Pelvane::Texture>& texture, const char* text,
                                        int32_t points)
{
    lines.push_back(Line{colour, texture, Pelvane::AsciiString(text), points});
}

RecordedBonusLines& GetRecordedBonusLines()
{
    static RecordedBonusLines recorded;
    return recorded;
}

void InstallGameEndAwards()
{
    GameHooks& hooks = GetGameHooks();
    hooks.createCoinObjects = CreateCoinObjects;
    hooks.updateCoinValue = UpdateCoinValue;
    hooks.payGameEndCoins = PayGameEndCoins;
    hooks.awardGameEndBonuses = AwardGameEndBonuses;
    GetSlashHooks().awardComboBonus = AwardComboBonus;
}

void ReleaseCoinObjects()
{
    // Nulling the pointers lets the hooks above see that the objects are gone, and lets
    // CreateCoinObjects build them again.
    delete game_work.coinValue;
    game_work.coinValue = nullptr;
    delete game_work.coinCalculator;
    game_work.coinCalculator = nullptr;
    GetRecordedBonusLines().lines.clear();
}
