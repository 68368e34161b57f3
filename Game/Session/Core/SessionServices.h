// What the game session asks of the layers around it: the waves and play
// modes, the UI, the online services, the game application and the menus.
//
// Each is a small interface whose defaults do nothing: no waves, speed
// scale 1, no UI, no overlay, nobody signed in, no results screen. The
// layer that provides one installs its object with the Set function (null
// puts the default back); the session never owns them. Main thread only.
#pragma once

#include "Core/Math/RandomGenerator.h"
#include "Core/Math/Vector3.h"
#include "Core/Memory/SmartPtr.h"
#include "Core/Strings/AsciiString.h"
#include "Render/Device/Texture.h"

#include <cstdint>

class SaveData;
class Bomb;
class Fruit;
class GameObject;
class Task;
class TaskList;

// The waves, the play modes (toy and versus flows) and the consumables.
class WaveService
{
public:
    virtual ~WaveService() = default;
    virtual void Init() {}
    virtual void Update(float) {}
    // The player's speed factor (negative runs time backwards).
    virtual float GetSpeedScale(int32_t) { return 1.0f; }
    virtual void SetSpeedFactor(float) {}
    virtual void ClearSpeedState() {}
    // The game ended: no more waves.
    virtual void Stop() {}
    // A new game begins after the start transition.
    virtual void Restart() {}
    virtual void FreeWaveLists() {}
    // The running waves' state for the save document.
    virtual void SaveState() {}
    virtual void DrawIndicator(int32_t) {}
    virtual void OnVersusTimeout() {}
    virtual void OnVersusAbandoned() {}
    virtual void OnMatchEnded() {}
    // The versus flow's HUD control closes (the match is over).
    virtual void CloseVersusControl() {}
    virtual void UpdateConsumables(float) {}
    // The game is over: the consumables' rules keep their state.
    virtual void OnGameEnded() {}
    // No bomb was cut in this arcade game.
    virtual bool WasBombFree() { return false; }
    // The consumables may turn the fruit type about to be set into their
    // special fruit (baseType then names the fruit it stands for); true
    // when one did.
    virtual bool ModifySpawn(int32_t&, int32_t&) { return false; }
    // The index of the consumable whose special fruit the type is (4: none).
    virtual int32_t FindBySpecialType(int32_t) { return 4; }
    // A scoring fruit was sliced, cut into halves, or left the game unsliced;
    // true when a consumable handled it.
    virtual bool OnFruitSliced(Fruit*, GameObject*) { return false; }
    virtual bool OnFruitCut(Fruit*) { return false; }
    virtual void OnFruitRemoved(Fruit*) {}
    // The arcade combo blitz heat shown for the player (0 to 14).
    virtual float GetDisplayedBlitzHeat(int32_t) { return 0.0f; }
    // The wave manager's own generator: fruit type choice, launch
    // orientation and spin, bomb spins, the extra-bomb roll.
    virtual Pelvane::RandomGenerator& GetGenerator() { return generator; }
    // Whether the running critical chance is above one half (the spawner
    // then throws only fruit that may crit).
    virtual bool CriticalChanceExceedsHalf() { return false; }
    // How many fruit each thrown fruit stands for (1: itself alone; below 1
    // some are dropped, 2 or more bring extra fruit).
    virtual float GetFruitCountFactor() { return 1.0f; }
    // Throws count extra fruit of random types with one of the three extra
    // spawn patterns (1 top, 2 left, 3 right).
    virtual void SpawnExtraFruit(int32_t, int32_t) {}
    // The critical factor of a player: the wave's factor times the
    // manager's (1 without waves).
    virtual float GetCriticalFactor(int32_t) { return 1.0f; }
    // Whether the power-up of the name hash is running.
    virtual bool IsPowerActive(uint32_t) { return false; }
    // Starts the power-up of the name hash at a position.
    virtual void ActivatePower(uint32_t, float, float) {}
    // The power-up effect flags of arcade mode (0x20: fruit bounce off the
    // side walls).
    virtual uint32_t GetPowerEffectFlags() { return 0; }
    // The online versus slice message: wave, network handle, cut angle,
    // strength and points.
    virtual void SendVersusSlice(uint16_t, uint32_t, float, int32_t) {}
    // Advances the arcade blitz meter of a player.
    virtual void AdvanceBlitz(int32_t, float) {}
    // Adds heat to the arcade combo blitz of a player (a closed combo).
    virtual void AddComboBlitz(float, int32_t) {}
    // The power-up manager's time multiplier (1 when no power-up changes
    // time).
    virtual float GetPowerTimeMultiplier() { return 1.0f; }
    // The wave manager's fruit time scale (1 normally, below 1 in slow
    // motion).
    virtual float GetTimeScale() { return 1.0f; }
    // The current wave number (sent with the versus messages).
    virtual int32_t GetWaveNumber() { return 0; }
    // Puts the running waves' state into a copy of the save data; false
    // when no game runs (the copy then carries no wave state).
    virtual bool SaveStateInto(SaveData&) { return false; }
    // The bomb figure of the current throw: its integer part is the number
    // of bombs a throw carries, its fraction the chance of one more.
    virtual float GetBombFigure() { return 1.0f; }
    // Throws count more bombs with the current spawn parameters.
    virtual void SpawnBombs(int32_t) {}
    // Resets the arcade combo blitz of a player (a bomb was cut).
    virtual void ResetBlitz(int32_t) {}
    // The power-up manager cancels its running power-ups.
    virtual void CancelRunningPowerUps() {}
    // The consumables are offered a blade's cut of a bomb along the blade's
    // direction (the bomb deflector handles it); true when one of them
    // handled it.
    virtual bool OnBombSliced(Bomb*, GameObject*, const Pelvane::Vector3*) { return false; }
    // Spawning stops while the waves are paused (the super fruit's
    // sequence pauses them).
    virtual void SetWavesPaused(bool) {}
    virtual bool AreWavesPaused() { return false; }
    // Sets the fruit time scale that GetTimeScale answers.
    virtual void SetTimeScale(float) {}
    // Starts the player's next wave; the index of the new wave in the
    // player's list, -1 when there is none.
    virtual int32_t StartNextWave(int32_t) { return -1; }
    // Throws count fruit of the type (-1: random) for player 0 with the
    // default throw; the last one made, or null.
    virtual Fruit* SpawnFruit(int32_t, int32_t) { return nullptr; }
    // What is left of the last timed power-up that runs, as a fraction of
    // its time (lookAhead seconds sooner when above 0); 2 when none runs.
    virtual float GetTimedPowerFraction(float) { return 2.0f; }
    // The online versus combo message: wave number, the combo's fruit
    // count or the points, and where the opponent shows it (-500, -500:
    // nowhere).
    virtual void SendVersusCombo(int32_t, int32_t, int32_t, int32_t) {}

private:
    Pelvane::RandomGenerator generator;
};

// The toy versus game (mode 7): the game task's initialisation tells it
// the game is ready and lets a start asked for earlier run; the game-over
// step hands it the player whose turn ended.
class ToyModeService
{
public:
    virtual ~ToyModeService() = default;
    virtual void MarkReady() {}
    // Starts the toy versus game when one was asked for before now; true
    // when it did.
    virtual bool StartGameIfAsked() { return false; }
    virtual void OnGameEnd(int32_t) {}
};

// The UI framework.
class GameUI
{
public:
    virtual ~GameUI() = default;
    virtual void Update(float) {}
    virtual void DrawLayer(int32_t, float, float) {}
    // The UI's 1 x 1 white texture; empty without a UI.
    virtual Pelvane::SmartPtr<Pelvane::Texture> GetDefaultTexture() { return {}; }
    // The online versus flow's screens. The screen (found, or loaded)
    // plays the animation; false when there is no such screen.
    virtual bool PlayScreenAnimation(const char*, const char*) { return false; }
    // Whether the screen is there, attached and enabled.
    virtual bool IsScreenActive(const char*) { return false; }
    // The screen found or loaded, enabled, its entry animation played.
    virtual void ShowScreenWithAnimation(const char*) {}
    // Every screen but the ones a game keeps goes.
    virtual void ClearScreensForGame() {}
    // The current mode's in-game HUD screen plays the animation.
    virtual void PlayHudAnimation(const char*) {}
    // Stops every UI particle effect of the name.
    virtual void StopUIParticleEffects(const char*) {}
};

// The online services, the store catalogue and the social networks.
class OnlineServices
{
public:
    virtual ~OnlineServices() = default;
    virtual void UpdateServiceManager(float) {}
    virtual void UpdateProviders() {}
    virtual bool IsNetworkReachable() { return false; }
    // The store flag of the store product, when the product is listed and
    // not bought; false leaves the flag as it is.
    virtual bool GetStoreEnabled(bool&) { return false; }
    // The online-service server's name when its provider is signed in and
    // ready and has one; false otherwise.
    virtual bool GetServerName(Pelvane::AsciiString&) { return false; }
    // Asks the online service for a sync of its current account (a game
    // ended and the wallet was saved).
    virtual void SyncAccount() {}
    virtual bool IsOverlayShowing() { return false; }
    virtual void ShowProviderView(int32_t) {}
    virtual bool IsProviderSignedIn(int32_t) { return false; }
    virtual void SubmitScore(const char*, int64_t) {}
    // Marks the achievement of the handle name (a social id; the empty name
    // stands for the default handle) complete for the current provider.
    virtual void ReportAchievement(const char*) {}
};

// The game application and its game UI.
class GameAppServices
{
public:
    virtual ~GameAppServices() = default;
    // Makes the session's tasks (score, timer, results, meters, preloads,
    // music...) into the list and game_work: the first start's controllers.
    // False when one could not be made.
    virtual bool CreateSessionTasks(TaskList&) { return true; }
    // Shows the start screens (main screen, top bar, news).
    virtual void ShowStartScreens() {}
    virtual void UpdateHudScreens(float) {}
    virtual int32_t GetScore(int32_t) { return 0; }
    // The score board's base score of a player (the score a game's points
    // are counted from).
    virtual int32_t GetBaseScore(int32_t) { return 0; }
    // Adds points for a player (count fruit; consumable: the fruit came
    // from a consumable item).
    virtual void AddScore(int32_t, int32_t, int32_t, int32_t, bool) {}
    virtual void ResetScore() {}
    // The HUD's miss display of a player changed.
    virtual void OnMissesChanged(int32_t, int32_t) {}
    // The logo for the splash; fromSplashView tells whether it came from
    // the application's own splash view.
    virtual Pelvane::SmartPtr<Pelvane::Texture> AcquireLogo(bool& fromSplashView)
    {
        fromSplashView = false;
        return {};
    }
    virtual void ReleaseLogo() {}
    virtual void RestoreLoginBackup() {}
    virtual void ShowUnlockBanner(const char*) {}
    // The interface orientation of the display (3: the default landscape).
    virtual int32_t GetInterfaceOrientation() { return 3; }
    // Undoes CreateSessionTasks after a first start that failed later on,
    // so that the next start makes them afresh.
    virtual void DestroySessionTasks() {}
    // The text of a key in the game's text table (0: fruit titles and
    // facts, achievements, bonus texts); "STRING NOT FOUND" when missing.
    virtual const char* GetText(const char*, int32_t) { return "STRING NOT FOUND"; }
    // The unlock banner of an achievement: its text, the number shown, the
    // icon (a texture name under "textures/") and the kind (1: an
    // achievement of the provider, 2: an item unlocked).
    virtual void ShowUnlockBanner(const char*, int32_t, const char*, int32_t) {}
    // The game timer's remaining seconds; false when no timer runs.
    virtual bool GetTimerRemaining(float&) { return false; }
    // Sets the game timer's remaining seconds (nothing when no timer runs).
    virtual void SetTimerRemaining(float) {}
    // An online match's game starts (true: its HUD comes up) or is left.
    virtual void SetMatchRunning(bool) {}
    // Sets a player's score (no notification).
    virtual void SetScore(int32_t, int32_t) {}
    // The numbered entry of the game's text table; null when missing.
    virtual const char* GetNumberedText(int32_t) { return nullptr; }
};

// The menus, the store items and the results.
class MenuServices
{
public:
    virtual ~MenuServices() = default;
    // The end-of-game controller of a mode, or null.
    virtual Task* CreateResultsTask(int32_t) { return nullptr; }
    virtual void UpdateItems(float) {}
    virtual void SaveItems() {}
    virtual void FinishAllCoins() {}
    virtual void StopStarfruitBonus() {}
    virtual void RefreshLocationOffers() {}
    virtual void UpdateRewardedVideo(float) {}
    // The equipped background item: false when none is equipped, else its
    // border (0 or less: the default) and whether it may be mirrored.
    virtual bool GetBackgroundItem(float& border, bool& mirror)
    {
        border = 0.0f;
        mirror = true;
        return false;
    }
    // Unlocks the store item whose code has the hash; 1 when it existed and
    // was still locked, else 0.
    virtual int32_t UnlockItemByCode(uint32_t) { return 0; }
    // Plays the equipped blade's own combo sound for index (combo size
    // minus 3); false when no blade is equipped or it has none.
    virtual bool PlayBladeComboSound(int32_t) { return false; }
    // Plays the equipped blade's slice sound; false when it has none.
    virtual bool PlayBladeSliceSound(float, float) { return false; }
    // Plays one of the equipped blade's own swipe sounds (volume, pitch);
    // false when it has none.
    virtual bool PlayBladeSwipeSound(float, float) { return false; }
    // The volume of the equipped blade's looping swipe sound, if it has one.
    virtual void SetSwipeLoopVolume(float) {}
    // The results screen's starfruit counter: the coins a game earned.
    virtual void AddStarfruit(int32_t) {}
    // The online opponent's final score; true when the results took it
    // (within bounds, the first one).
    virtual bool AcceptOpponentFinalScore(int32_t) { return false; }
    // The background item equipped now is equipped again.
    virtual void ReequipBackground() {}
    // Whether the location offers may reward the player now.
    virtual void SetLocationRewardsAllowed(bool) {}
    // A versus game ended: the HUD's win counter counts the winner's side.
    virtual void CountVersusWin() {}
};

WaveService& GetWaveService();
ToyModeService& GetToyModeService();
GameUI& GetGameUI();
OnlineServices& GetOnlineServices();
GameAppServices& GetGameAppServices();
MenuServices& GetMenuServices();

void SetWaveService(WaveService* service);
void SetToyModeService(ToyModeService* service);
void SetGameUI(GameUI* service);
void SetOnlineServices(OnlineServices* service);
void SetGameAppServices(GameAppServices* service);
void SetMenuServices(MenuServices* service);
// Whether a layer installed its own application services (not the default).
bool HasGameAppServices();
// Whether a wave service other than the default is installed.
bool HasWaveService();
// Whether a UI other than the default is installed.
bool HasGameUI();
// Every interface back to its default.
void ResetSessionServices();
