/*
 * Joins the game session to the tasks that keep score, time, meters, music and prizes, most of
 * them held in game_work. CreateSessionTasks fills the empty slots and points the power-up and
 * wave hooks at them; DestroySessionTasks clears both again, after which a new session can be
 * created. The score and timer calls in between look their task up each time and do without it
 * when it is absent. Miss crosses arrive from OnMissesChanged and from the score board, and both
 * paths pass through Crosses, which keeps shownMisses in step with the display.
 */
#include "Game/App/Startup/GameSessionServices.h"

#include "Game/App/Flow/GameFlow.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ArcadePowerUpMeterTask.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/TimerTask.h"
#include "Game/App/Hud/VersusBombsTask.h"
#include "Game/App/Online/OnlineLogin.h"
#include "Game/App/Startup/StartupServices.h"
#include "Game/App/Text/GameText.h"
#include "Game/Menus/Merch/MerchBasket.h"
#include "Game/Menus/Results/CoinFlyTask.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Session/Core/GameVariableTasks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/PreloadTasks.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Sound/DrumRollTask.h"
#include "Game/Session/Sound/MusicTask.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/WaveHooks.h"
#include "UI/ComponentBase/Component.h"

#include <algorithm>

namespace
{

// Adds a task kept in game_work, unless the slot holds one already.
template <typename T>
void AddKept(TaskList& list, Task*& slot)
{
    // Makes a repeated CreateSessionTasks harmless to a running task: the one in the slot keeps
    // its state and no second one joins the list.
    if (slot != nullptr)
        return;
    slot = list.Add(new T());
}

void AddCountdownTime(float seconds)
{
    if (TimerTask* timer = TimerTask::GetGameTimer())
        timer->AddTime(seconds);
}

void AddPowerScore(int32_t points)
{
    // The points go to player 0, outside the statistics, not sent to the opponent and not marked
    // as bonus.
    if (game_work.scoreBoard != nullptr)
        game_work.scoreBoard->AddScore(points, 0, false, false, false);
}

void PlayPowerScreenAnimation(const char* screen, const char* animation)
{
    if (KestUI::Component* component = FindOrLoadScreen(screen, true))
        component->PlayAnimation(Pelvane::AsciiString(animation), true);
}

// The arcade meters of game_work, when there are some.
void ShowPowerMeter(uint32_t powerId)
{
    // The slot is a plain Task pointer, and the cast holds because CreateSessionTasks puts an
    // ArcadePowerUpMeterTask there. Another type in this slot would break it.
    if (game_work.powerUpMeters != nullptr)
        static_cast<ArcadePowerUpMeterTask*>(game_work.powerUpMeters)->ShowPower(powerId);
}

void HidePowerMeter(uint32_t powerId)
{
    if (game_work.powerUpMeters != nullptr)
        static_cast<ArcadePowerUpMeterTask*>(game_work.powerUpMeters)->HidePower(powerId);
}

// What the power-ups reach of the application: the countdown, the score
// board, the arcade meters and the screens.
PowerUpLinks MakePowerUpLinks()
{
    // The links are functions, not pointers to tasks. The ones defined above find their task at
    // the time of the call, so deleting or remaking a task leaves no stale pointer in them.
    PowerUpLinks links;
    links.resetCountdown = &TimerTask::ResetGameTimer;
    links.addCountdownTime = &AddCountdownTime;
    links.setScoreFilter = &ScoreTask::SetScoreFilter;
    links.addScore = &AddPowerScore;
    links.powerStarted = &ShowPowerMeter;
    links.powerEnded = &HidePowerMeter;
    links.playScreenAnimation = &PlayPowerScreenAnimation;
    return links;
}

} // namespace

// The score board's display pointer leads to a member of this object and would dangle after it.
// The tasks themselves are not deleted here; that takes DestroySessionTasks.
GameSessionServices::~GameSessionServices()
{
    if (showsCrosses)
        ScoreTask::SetMissCrossDisplay(nullptr);
}

bool GameSessionServices::CreateSessionTasks(TaskList& list)
{
    if (game_work.scoreBoard == nullptr)
        game_work.scoreBoard = list.Add(new ScoreTask());
    ScoreTask::SetMissCrossDisplay(&crosses);
    // Remembers that the display was set from here, so the destructor and DestroySessionTasks
    // clear it just when this object put it in place.
    showsCrosses = true;
    if (game_work.timerTask == nullptr)
        game_work.timerTask = list.Add(new TimerTask());
    PowerUpManager::GetInstance().links = MakePowerUpLinks();
    GetWaveHooks().addCountdownTime = &AddCountdownTime;
    AddKept<MultiplierBoardTask>(list, game_work.multiplierBoard);
    AddKept<ArcadePowerUpMeterTask>(list, game_work.powerUpMeters);
    AddKept<VersusBombsTask>(list, game_work.versusBombLauncher);
    AddKept<DrumRollTask>(list, game_work.drumRollTask);
    AddKept<MerchBasket>(list, game_work.toyStoreBasket);
    AddKept<MusicTask>(list, game_work.musicTask);
    AddKept<PrizeProgressTask>(list, game_work.prizeProgress);
    AddKept<StarfruitBonusTask>(list, game_work.starfruitBonusTask);
    // The flying coins' own task runs from the start, for their sound
    // cooldown.
    CoinFlyTask::Install(list);
    // These tasks have no slot in game_work that could show they were made, so a flag keeps a
    // second call from adding them again. DestroySessionTasks resets it for the next session.
    if (!preloadsMade)
    {
        // Each leaves the list after its first update.
        list.Add(new SoundPreloadTask());
        list.Add(new TexturePreloadTask());
        preloadsMade = true;
    }
    return true;
}

void GameSessionServices::DestroySessionTasks()
{
    // The crosses are unhooked before the score board goes, and the flag is cleared so that the
    // destructor does not do it again.
    if (showsCrosses)
    {
        ScoreTask::SetMissCrossDisplay(nullptr);
        showsCrosses = false;
    }
    // A task unlinks itself from its list when deleted.
    delete game_work.scoreBoard;
    // Emptied so that the score calls see there is no board and the next CreateSessionTasks makes
    // a new one.
    game_work.scoreBoard = nullptr;
    PowerUpManager::GetInstance().links = PowerUpLinks();
    // A function that does nothing replaces the hook, so wave code that calls it still finds a
    // target.
    GetWaveHooks().addCountdownTime = [](float) {};
    delete game_work.timerTask;
    game_work.timerTask = nullptr;
    // Addresses of the slots are listed, so that the loop can empty the slot as well as delete its
    // task. A slot added with AddKept in CreateSessionTasks needs an entry here too, or its task
    // outlives the session.
    for (Task** slot : {&game_work.multiplierBoard, &game_work.powerUpMeters, &game_work.versusBombLauncher,
                        &game_work.drumRollTask, &game_work.toyStoreBasket, &game_work.musicTask,
                        &game_work.prizeProgress, &game_work.starfruitBonusTask})
    {
        delete *slot;
        *slot = nullptr;
    }
    // The shared meter table goes after the loop has deleted the meter task.
    ArcadePowerUpMeterTask::ReleaseMeterTable();
    CoinFlyTask::Shutdown();
    TexturePreloadTask::ReleasePinnedTextures();
    preloadsMade = false;
}

int32_t GameSessionServices::GetScore(int32_t player)
{
    const ScoreTask* board = game_work.scoreBoard;
    return board != nullptr ? board->GetScore(player) : 0;
}

// The player is ignored: the board keeps one bonus figure, and without a board the answer is 0.
int32_t GameSessionServices::GetBaseScore(int32_t)
{
    const ScoreTask* board = game_work.scoreBoard;
    return board != nullptr ? board->GetBonusPoints() : 0;
}

void GameSessionServices::AddScore(int32_t points, int32_t player, int32_t countStatistics, int32_t sendToOpponent,
                              bool bonus)
{
    if (ScoreTask* board = game_work.scoreBoard)
        board->AddScore(points, player, countStatistics != 0, sendToOpponent != 0, bonus);
}

void GameSessionServices::ResetScore()
{
    if (ScoreTask* board = game_work.scoreBoard)
        board->Reset();
}

// Without a game timer the result is false and remaining keeps the caller's value.
bool GameSessionServices::GetTimerRemaining(float& remaining)
{
    const TimerTask* timer = TimerTask::GetGameTimer();
    if (timer == nullptr)
        return false;
    remaining = timer->GetRemaining();
    return true;
}

void GameSessionServices::SetTimerRemaining(float seconds)
{
    if (TimerTask* timer = TimerTask::GetGameTimer())
        timer->SetRemaining(seconds);
}

void GameSessionServices::SetMatchRunning(bool running)
{
    // Leaving is the menu's return: it takes the game's screens away.
    if (running)
        ShowGameHud();
}

const char* GameSessionServices::GetText(const char* key, int32_t slot)
{
    return GameText::Get(key, slot);
}

void GameSessionServices::SetScore(int32_t player, int32_t score)
{
    // The board takes the score first and the player second, the reverse of this method's order.
    // Both are integers, so the compiler would not notice a swap.
    if (ScoreTask* board = game_work.scoreBoard)
        board->SetScore(score, player);
}

const char* GameSessionServices::GetNumberedText(int32_t number)
{
    const char* text = GameText::GetByIndex(number, 0);
    // The placeholder for a missing text is turned into null, which leaves callers a single case
    // to test.
    return text != nullptr && std::strcmp(text, GameText::NotFound) != 0 ? text : nullptr;
}

void GameSessionServices::OnMissesChanged(int32_t player, int32_t misses)
{
    if (!ValidPlayer(player))
        return;
    // SetMisses may tell the same count again (a reset of every player).
    if (misses > shownMisses[player])
    {
        // Crosses are added one at a time: from 1 shown to 3 misses, action 0 is sent with 2 and
        // then 3. The start is read once, before SetMissCross begins to change shownMisses.
        for (int32_t m = shownMisses[player] + 1; m <= misses; ++m)
            crosses.SetMissCross(game_work.gameMode, player, 0, m);
    }
    else
    {
        // Here the number sent is the count that remains: from 3 shown to 1, action 1 goes out
        // with 2 and then 1. An equal count starts below the limit, so nothing is drawn.
        for (int32_t m = shownMisses[player] - 1; m >= misses; --m)
            crosses.SetMissCross(game_work.gameMode, player, 1, m);
    }
    shownMisses[player] = misses;
}

void GameSessionServices::Crosses::SetMissCross(int32_t gameMode, int32_t player, int32_t action, int32_t misses)
{
    // The score board gives misses back through here alone: the count
    // shown follows.
    if (ValidPlayer(player) && (action == 0 || action == 1) && misses >= 0)
        owner.shownMisses[player] = misses;
    // The call is passed on even when the test above fails; such a call leaves the kept count
    // alone.
    HudMissCrosses::SetMissCross(gameMode, player, action, misses);
}

int32_t GameSessionServices::CountCrossed(int32_t player) const
{
    const int32_t mode = game_work.gameMode;
    // Modes other than 0, 5 and 7 report no crosses, whatever count is kept for the player.
    if (!ValidPlayer(player) || (mode != 0 && mode != 5 && mode != 7))
        return 0;
    // The kept count is not capped when stored, so it can exceed the number of crosses; the cap is
    // applied on reading.
    return std::clamp(shownMisses[player], 0, kCrosses);
}

void GameSessionServices::ShowStartScreens()
{
    // A game in play keeps its HUD, and none of the menu screens below is brought up over it.
    if (game_work.isGamePlaying.Get())
        return;
    // Asked first, so that the HUD is fetched and switched off just when it is already loaded.
    if (IsIngameHudLoaded())
    {
        if (KestUI::Component* hud = GetIngameHudScreen())
            hud->SetEnabled(false);
    }
    ShowScreenWithAnimation("mainscreen");
    ShowScreenWithAnimation("topBar");
    // The returned components of these two calls are not used; the calls serve to have the screens
    // loaded.
    FindOrLoadScreen("TLsupport", false);
    FindOrLoadScreen("effectsScreen", true);
    ShowNewsButton();
}

void GameSessionServices::RestoreLoginBackup()
{
    GetLoginBackup().RestoreLoginFromiCloudBackup();
}

void GameSessionServices::UpdateHudScreens(float)
{
    UpdateOnlineWaitingIndicator();
}

// The leading colons in the body choose the free function of the same name. Without them the
// method would call itself without end.
void GameSessionServices::ShowUnlockBanner(const char* text, int32_t value, const char* icon, int32_t kind)
{
    ::ShowUnlockBanner(text, value, icon, kind);
}
