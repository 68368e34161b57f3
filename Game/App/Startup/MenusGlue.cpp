#include "Game/App/Startup/MenusGlue.h"

#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/VersusBombsTask.h"
#include "Game/App/Online/OnlineMedia.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/OnlineVersusResultsTask.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ResultsTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Menus/Shop/Item.h"
#include "Game/Menus/Shop/ItemManager.h"
#include "Game/Menus/Shop/LocationOfferManager.h"
#include "Game/Menus/Shop/PackDataSource.h"
#include "Game/Menus/Shop/RewardedVideoOffer.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"
#include "Game/Waves/Consumables.h"
#include "Game/Waves/WaveHooks.h"

#include <string>

namespace
{

// The screen helpers and game_work's score board.
class AppResultsHost : public ResultsHost
{
public:
    KestUI::Component* GetIngameHudScreen() override { return ::GetIngameHudScreen(); }
    KestUI::Component* FindOrLoadScreen(const char* name, bool keepEnabled) override
    {
        return ::FindOrLoadScreen(name, keepEnabled);
    }
    void PreloadScreen(const char* name) override { ::PreloadScreen(name); }
    // The online service's own adverts.
    void OfferFullScreenAdvert() override { OfferInterstitial(); }

    bool CheckNewBest() override
    {
        return game_work.scoreBoard != nullptr && game_work.scoreBoard->CheckNewBest().beatsStoredBest;
    }
    int32_t GetLeader() override { return game_work.scoreBoard != nullptr ? game_work.scoreBoard->GetLeader() : 0; }
    int32_t GetScore(int32_t player) override
    {
        return game_work.scoreBoard != nullptr ? game_work.scoreBoard->GetScore(player) : 0;
    }
    void SetScore(int32_t value, int32_t player) override
    {
        if (game_work.scoreBoard != nullptr)
            game_work.scoreBoard->SetScore(value, player);
    }
    // The arcade bonus stars: counted in the statistics and as bonus points,
    // never sent to an opponent.
    void AddScore(int32_t points, int32_t player) override
    {
        if (game_work.scoreBoard != nullptr)
            game_work.scoreBoard->AddScore(points, player, true, false, true);
    }
};

class AppMenuServices : public MenuServices
{
public:
    Task* CreateResultsTask(int32_t mode) override { return ::CreateResultsTask(mode); }
    // The coins still flying when the game task exits land nowhere.
    void FinishAllCoins() override
    {
        if (CoinFlyTask* flying = CoinFlyTask::Find())
            flying->FinishAll(false);
    }
    void StopStarfruitBonus() override
    {
        if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
            bonus->RemoveCoinObjects();
    }
    // The game's earnings at its end.
    void AddStarfruit(int32_t earned) override
    {
        if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
            bonus->AddStarfruit(earned, StarfruitBonusTask::kEarned);
    }
    void UpdateItems(float dt) override { ItemManager::GetInstance().UpdateSounds(dt); }
    void SaveItems() override { ItemManager::GetInstance().Save(); }
    // The equipped background's falloff is the share of the picture the
    // play field's border strips repeat; a tiling picture continues as it
    // is, any other is mirrored at the screen's edges.
    bool GetBackgroundItem(float& border, bool& mirror) override
    {
        const Item* background = ItemManager::GetInstance().GetEquippedItem(Item::kBackground);
        if (background == nullptr)
            return MenuServices::GetBackgroundItem(border, mirror);
        border = background->GetFalloff();
        mirror = !background->Tiles();
        return true;
    }
    int32_t UnlockItemByCode(uint32_t nameHash) override
    {
        return ItemManager::GetInstance().UnlockItem(nameHash) ? 1 : 0;
    }
    bool PlayBladeComboSound(int32_t index) override { return ItemManager::GetInstance().PlayComboSound(index); }
    bool PlayBladeSliceSound(float a, float b) override { return ItemManager::GetInstance().PlayImpactSound(a, b); }
    bool PlayBladeSwipeSound(float a, float b) override { return ItemManager::GetInstance().PlaySwipeSound(a, b); }
    void SetSwipeLoopVolume(float level) override { ItemManager::GetInstance().SetSwipeLoopLevel(level); }
    bool AcceptOpponentFinalScore(int32_t score) override { return ::AcceptOpponentFinalScore(score); }
    void ReequipBackground() override
    {
        ItemManager& items = ItemManager::GetInstance();
        if (Item* background = items.GetEquippedItem(Item::kBackground))
            items.EquipItem(Item::kBackground, background);
    }
    void SetLocationRewardsAllowed(bool allowed) override { GetMenuTaskServices().SetLocationRewardsAllowed(allowed); }
    void UpdateRewardedVideo(float dt) override { RewardedVideoOffer::GetInstance().Update(dt); }
    // Every start of the game task: the offers' screen, handlers and
    // service callbacks (the providers may have changed), then the
    // catalogue's amounts.
    void RefreshLocationOffers() override
    {
        LocationOfferManager& offers = LocationOfferManager::GetInstance();
        offers.Initialise();
        offers.ApplyRemoteAmounts();
    }
    void CountVersusWin() override
    {
        if (game_work.versusBombLauncher != nullptr)
            static_cast<VersusBombsTask*>(game_work.versusBombLauncher)->CountWin();
    }
};

// The start-up's menu set-up: the consumable counters, the items and the
// rewarded-video offer are ours; the rest stays with the recording defaults
// until their subsystems exist.
class AppMenuSetup : public MenuSetup
{
public:
    void CreateConsumableCounters() override
    {
        if (game_work.consumableCounter == nullptr)
            game_work.consumableCounter = TaskList::GetInstance().Add(new ConsumableCounterTask());
    }
    // After the save document, the achievements and the catalogue.
    void LoadItems() override { ItemManager::GetInstance().Load(); }
    void ReleaseItems() override { ItemManager::GetInstance().DeleteItems(); }
    void InitialiseRewardedVideo(const char* product) override
    {
        MenuSetup::InitialiseRewardedVideo(product);
        RewardedVideoOffer::GetInstance().Initialise(product);
    }
};

AppResultsHost host;
AppMenuServices services;
AppMenuSetup setup;

} // namespace

void InstallMenus()
{
    GetWaveHooks().getConsumableCount = [](int32_t index) {
        return index < 0 ? 0 : ItemManager::GetInstance().GetConsumableCount(static_cast<uint32_t>(index));
    };
    GetWaveHooks().addConsumable = [](const char* id, int32_t amount) {
        ItemManager::GetInstance().AddConsumable(id, amount);
    };
    GetWaveHooks().consumableChanged = [](const char* id) {
        if (ConsumableCounterTask* counters = GetConsumableCounterTask())
            counters->OnConsumableChanged(id);
    };
    // Each sliced starfruit's payout, and the game's starfruit so far.
    GetWaveHooks().addSlicedStarfruit = [](int32_t amount) {
        if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
            bonus->AddStarfruit(amount, StarfruitBonusTask::kSliced);
    };
    GetWaveHooks().getStarfruitTotal = [] {
        const StarfruitBonusTask* bonus = GetStarfruitBonusTask();
        return bonus != nullptr ? bonus->GetTotal() : 0;
    };
    RegisterVersusResultVariables();
    RegisterPackVariables();
    SetResultsHost(&host);
    SetMenuServices(&services);
    SetMenuSetup(&setup);
}

void RemoveMenus()
{
    GetWaveHooks().getConsumableCount = &WalletConsumableCount;
    GetWaveHooks().addConsumable = &AddWalletConsumable;
    SetMenuSetup(nullptr);
    SetMenuServices(nullptr);
    SetResultsHost(nullptr);
}
