// The game flow and its UI commands (see the header).
//
// Sections:
//   1. The neighbours' recording default
//   2. Shared steps of the flow
//   3. Start, retry, leave and the HUD
//   4. The commands
//   5. Installing the handler
#include "Game/App/Flow/GameFlow.h"

#include "Audio/Sounds/SoundManager.h"
#include "Core/Log.h"
#include "Core/Math/RandomGenerator.h"
#include "Core/Shell/FrameClock.h"
#include "Core/Strings/StringHash.h"
#include "Game/App/Flow/GameScreens.h"
#include "Game/App/Hud/ScoreTask.h"
#include "Game/App/Hud/TimerTask.h"
#include "Game/Menus/Merch/PrizeDashboard.h"
#include "Game/Menus/Results/OnlineVersusResultsTask.h"
#include "Game/Menus/Results/StarfruitBonusTask.h"
#include "Game/Menus/Shop/LocationOfferManager.h"
#include "Game/Session/Blades/Slash.h"
#include "Game/Session/Core/GameModes.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameVariableTasks.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/Task.h"
#include "Game/Session/Objects/GameObjectFactory.h"
#include "Game/Session/Objects/ObjectManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Session/Sound/GameSoundPool.h"
#include "Game/Toy/ConveyorBeltMode.h"
#include "Game/Toy/KobbletonGame.h"
#include "Game/Toy/KobbletonToy.h"
#include "Game/Waves/PowerUpManager.h"
#include "Game/Waves/VersusMatch.h"
#include "Game/Waves/WaveManager.h"
#include "Services/Framework/ServiceManager.h"
#include "Services/Interfaces/AdvertisingService.h"
#include "Services/Social/SocialNetworkManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/ComponentBase/ComponentProperty.h"
#include "UI/ComponentBase/ComponentScreen.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"
#include "UI/Values/UIValue.h"

#include <algorithm>
#include <cstring>
#include <memory>

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;

namespace
{

// ---- 1. The flow's services ----------------------------------------------------

GameFlowServices defaultServices;
// While this is null, GetGameFlowServices hands out defaultServices.
GameFlowServices* installedServices = nullptr;

} // namespace

void GameFlowServices::SetLocationRewardsAllowed(bool allowed)
{
    LocationOfferManager::GetInstance().SetRewardsAllowed(allowed);
}

void GameFlowServices::LoadFullscreenAd(const char* name)
{
    if (auto* ads = Pelvane::ServiceManager::GetInstance().GetServiceAggregate<Pelvane::IAdvertisingService>())
        ads->LoadFullscreenAd(name != nullptr ? name : "");
}

// Passes the key on as a score-threshold request to the player's dashboard; a null key becomes an
// empty text.
void GameFlowServices::SetDashboardModeKey(const char* key)
{
    Pelvane::SocialNetworkManager::GetInstance().GetPlayerDashboard()->RequestScoreThreshold(key != nullptr ? key : "");
}

void GameFlowServices::ResetStarfruitBonus()
{
    if (StarfruitBonusTask* bonus = GetStarfruitBonusTask())
        bonus->Reset();
}

void GameFlowServices::RehookScoreFilter()
{
    PowerUpManager::GetInstance().RehookScoreFilter();
}

GameFlowServices& GetGameFlowServices()
{
    return installedServices != nullptr ? *installedServices : defaultServices;
}

// Only the pointer is kept: the caller must keep the object alive until another call replaces it.
// Null goes back to the default services.
void SetGameFlowServices(GameFlowServices* services)
{
    installedServices = services;
}

GameFlowState& GetGameFlowState()
{
    static GameFlowState state;
    return state;
}

namespace
{

// ---- 2. Shared steps of the flow -----------------------------------------------

const char* const kAfterGameAd = "KV_AFTER_GAME_FULLSCREEN";
// A retry this early into a game counts toward "retries_in_a_row".
constexpr float kEarlyRetryTime = 10.5f;
constexpr int32_t kToyVersusMode = 7;

// The text must be terminated and not null, since strlen reads it.
uint32_t Hash(const char* text)
{
    return Pelvane::HashString(text, static_cast<unsigned>(std::strlen(text)));
}

KestUI::UIManager& UI()
{
    return KestUI::UIManager::GetInstance();
}

// Without a sound pool the sound is skipped. FreeVoiceOnFinish goes along as the finish callback,
// so callers keep no handle to the voice.
void PlaySound(const char* name, float weight)
{
    if (game_work.soundPool != nullptr)
        game_work.soundPool->Play(name, weight, 1.0f, SoundFinishedDelegate(FreeVoiceOnFinish));
}

// Without save data the amount is dropped, not kept for later. AddValue wants the name and its
// hash together, so both are made from the one text here.
void AddStatistic(const char* name, int32_t amount, bool notify)
{
    if (game_work.saveData != nullptr)
        game_work.saveData->AddValue(name, Hash(name), amount, true, notify);
}

// The critical-hit generator restarts from the game's millisecond counter.
void ReseedCriticalGenerator()
{
    // Going through uint32_t leaves the upper half of the 64-bit seed zero. Equal counter values
    // give equal seeds.
    Pelvane::RandomGenerator::Global().Seed(static_cast<uint64_t>(static_cast<uint32_t>(game_work.playTimeMs)));
    // The request is now served; left set, the next unpause would seed again through
    // PauseGameCommand.
    GetGameFlowState().reseedPending = false;
}

// The per-game statistics and the best combo; with countWaves the wave
// counts of the per-mode maps also go down by one.
void ClearGameSaveValues(bool countWaves)
{
    // StartNewGame passes false for countWaves, RetryGame and LeaveGame pass true. The starfruit
    // bonus and fast-forward below are reset even when there is no save data.
    if (SaveData* save = game_work.saveData)
    {
        if (countWaves)
            save->DecrementWaveCounts();
        save->ClearGameValues();
        save->ResetBestCombo();
    }
    GetGameFlowServices().ResetStarfruitBonus();
    game_work.fastForward = 0;
}

} // namespace

// ---- 3. Start, retry, leave and the HUD ----------------------------------------

bool StartNewGame(int32_t mode)
{
    // Tested before anything is touched, so a refused mode leaves the running game and its HUD as
    // they were.
    if (mode < 0 || mode >= kGameModeCount)
    {
        PELVANE_LOG_WARNING("StartNewGame: mode %d is none of the game's 0 to 7; no game started", mode);
        return false;
    }
    GameFlowServices& neighbours = GetGameFlowServices();

    if (mode != game_work.gameMode)
    {
        // The HUD is unloaded and the tasks are told while gameMode still holds the old mode.
        // Going from mode 0 to 2 broadcasts 0, and only then does gameMode become 2. Starting the
        // same mode again skips this and keeps the loaded HUD.
        const int32_t oldMode = game_work.gameMode;
        UnloadIngameHud();
        TaskList::GetInstance().Broadcast(oldMode);
    }
    if (mode == 2)
        AddStatistic("coming_soon", 10, true);

    // Set ahead of the steps below because they depend on it: ShowGameHud, for one, picks its
    // animations by gameMode.
    game_work.gameMode = mode;
    PlaySound("Game-start", 1.0f);

    // The start value the session and the countdown read (below 0 until a
    // game has started).
    game_work.introTimer = 0.0f;
    game_work.gameOver = 0;
    // From here on DeepLinkHandler::IsGameBusy reports a busy game, so deep-link actions are held
    // and gifts wait until the game is over.
    game_work.isGamePlaying.Set(true);
    // An online game starts with neither side's final result exchanged.
    if (mode == 6)
        ClearVersusFinalFlags();

    ClearGameSaveValues(false);
    neighbours.SetDashboardModeKey(GetModeSettingName(mode));
    neighbours.LoadFullscreenAd(kAfterGameAd);
    // Location rewards stay off during the game; LeaveGame allows them again.
    neighbours.SetLocationRewardsAllowed(false);

    // The belt has to exist before ShowGameHud runs below, which plays the belt's entry animations
    // only when it finds one.
    if (mode == 7)
        EnsureConveyorBeltMode();

    WaveManager& waves = WaveManager::GetInstance();
    waves.ResetForNewGame(0);
    waves.CountGamePlayed();
    // Undoes a "pause" of WaveManagerCommand, which leaves the scale at 0; a new game would
    // otherwise begin with its waves standing still.
    waves.timeScale = 1.0f;

    if (IsLocalVersusMode())
        Slash::RefreshAllBladeEffects();
    ShowGameHud();
    return true;
}

// Restarts the current mode without changing gameMode or unloading the HUD, unlike a StartNewGame
// into another mode.
void RetryGame()
{
    GameFlowServices& neighbours = GetGameFlowServices();
    neighbours.SetLocationRewardsAllowed(false);
    neighbours.LoadFullscreenAd(kAfterGameAd);

    // Counts only a retry out of a game still being played: at 8 seconds it counts, at exactly
    // 10.5 it does not. It must stay above the line that sets isGamePlaying, after which a retry
    // from a finished game would pass the test too.
    if (!IsOnlineVersusMode() && game_work.isGamePlaying.Get() && game_work.gameTime < kEarlyRetryTime)
        AddStatistic("retries_in_a_row", 1, true);

    // Seeds at once instead of waiting for an unpause, and drops any pending request with it.
    ReseedCriticalGenerator();
    ClearGameSaveValues(true);

    // Saved after the per-game values were cleared, so the save does not carry those of the
    // abandoned try.
    GameTask::SaveGame(0);
    PowerUpManager::GetInstance().Reset(0);
    GameTask::StartGameTransition();

    ShowGameHud();
    // A retry can come from an end screen, where the game may no longer count as played, so the
    // flag is raised again.
    game_work.isGamePlaying.Set(true);
    if (game_work.saveData != nullptr)
        game_work.saveData->SetValue("bombs_hit", 0, false, true);
    // An online game goes on with the same opponent: the retry asks for a
    // rematch.
    if (game_work.versusFlags[kVersusSession] != 0)
        VersusMatch::RequestRematch();
}

// Ends the game for good: clears its values, the playfield and the power-ups, saves, and takes the
// HUD away. No screen is opened here.
void LeaveGame()
{
    ClearGameSaveValues(true);
    // The game that asked for the reseed is gone; without this a later unpause would still carry
    // it out.
    GetGameFlowState().reseedPending = false;
    GetGameFlowServices().SetLocationRewardsAllowed(true);

    EndMatch();
    ClearPlayfield(0, 1);
    PowerUpManager::GetInstance().Reset(0);
    WaveManager::GetInstance().ResetBlitz(0);
    GameTask::SaveGame(0);
    // Unloaded before gameMode may change below, so the HUD goes while the mode it belongs to is
    // still set.
    UnloadIngameHud();
    // Lifts one of the conditions of DeepLinkHandler::IsGameBusy, so a held deep-link action can
    // go ahead once the others are clear too.
    game_work.isGamePlaying.Set(false);
    // Modes 4 to 7 fall back to 0, while 0 to 3 are kept. After leaving mode 6 the next start
    // counts as a change from 0; after leaving mode 3, starting 3 again counts as no change.
    if (game_work.gameMode >= 4)
        game_work.gameMode = 0;
}

// Used by both StartNewGame and RetryGame. The score board begins its game even when no HUD screen
// is found.
void ShowGameHud()
{
    if (game_work.scoreBoard != nullptr)
        game_work.scoreBoard->BeginGame();
    Component* hud = GetIngameHudScreen();
    if (hud == nullptr)
        return;
    hud->SetEnabled(true);
    if (game_work.gameMode != 7)
        hud->PlayAnimation(AsciiString("animateIn"), false);
    else
    {
        if (ConveyorBeltMode* belt = GetConveyorBeltMode())
            belt->PlayEntryAnimations();
        // The toy was just unlocked: its own animation in place of the entry.
        if (GetKobbletonUnlockValue() == 1)
            hud->PlayAnimation(AsciiString("kobbletonUnlocked"), true);
    }
    // The time step is zero, so the HUD is brought up to date with the changes above without
    // moving its animations on.
    UI().UpdateComponent(hud, 0.0f);
}

// ---- 4. The commands -----------------------------------------------------------

namespace
{

// "RETRY" and "QUIT" are tested before the text is looked up as a mode name, so a mode of either
// name could not be started from here.
UICommandResult StartGameCommand(const Arguments& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& value = arguments[0];
    if (value == "RETRY")
    {
        // The online end screen is animated out and the remaining objects are released before the
        // retry fills the playfield again.
        if (KestUI::ComponentScreen* end = UI().FindScreen("multiOnlineEnd"))
        {
            end->PlayAnimation(AsciiString("animateOut"), false);
            ReleaseAllObjects();
        }
        // The two-player end of the toy game starts the toy game afresh, its
        // belt and first turn with it; a duel's end retries the duel.
        if (game_work.gameMode == kToyVersusMode && UI().FindScreen("multiLocalEnd") != nullptr)
            StartNewGame(kToyVersusMode);
        else
            RetryGame();
    }
    else if (value == "QUIT")
    {
        LeaveGame();
    }
    else
    {
        // A result of kGameModeCount or more marks an unknown name. It is caught here so that the
        // warning can quote the text, which StartNewGame would not know.
        const int32_t mode = GetGameModeFromName(Hash(value.CStr()));
        if (mode >= kGameModeCount)
            PELVANE_LOG_WARNING("StartGame: \"%s\" names no game mode; nothing started", value.CStr());
        else
            StartNewGame(mode);
    }
    return KestUI::UICommandResultContinue;
}

// Without an argument this counts as an unpause, not as a pause.
UICommandResult PauseGameCommand(const Arguments& arguments)
{
    const bool pause = !arguments.empty() && KestUI::UIValue::ParseBool(arguments[0].CStr());
    if (pause)
    {
        PlaySound("Pause", 0.0f);
        // An online game gets the sound but its game task is not paused, so the match runs on
        // behind the pause screen.
        if (!IsOnlineVersusMode())
            GameTask::Pause();
        return KestUI::UICommandResultContinue;
    }
    PlaySound("Unpause", 0.0f);
    // The generator is seeded before the unpause is requested, so that play goes on with the new
    // seed.
    if (GetGameFlowState().reseedPending)
        ReseedCriticalGenerator();
    GameTask::RequestUnpause();
    return KestUI::UICommandResultContinue;
}

// The owner's "checked" goes to the variable, and to the "checked" of each
// of the two switches (the pause screen's and the title menu's) that is a
// menu fruit button or a toggle, so that each shows what the other set. A
// switch set this way runs its own change script with the same value, which
// finds everything in step already and changes nothing more.
bool ToggleOption(Component* owner, Pelvane::RegisteredVarHandle<bool>& variable, const char* pauseButton,
                  const char* menuToggle, bool& value)
{
    if (owner == nullptr)
        return false;
    // The cast relies on this being the list for UIPT_bool, whose properties hold bool values.
    // With another list it would be undefined behaviour.
    auto* checked =
        static_cast<KestUI::TypedComponentProperty<bool>*>(owner->GetPropertyList(KestUI::UIPT_bool).Find("checked"));
    if (checked == nullptr)
        return false;
    value = checked->GetValue();
    // Set before the switches below, because their change scripts may come back through here and
    // must find the variable already in step.
    variable.Set(value);
    for (const char* path : {pauseButton, menuToggle})
    {
        Component* button = UI().FindComponent(path);
        if (button == nullptr || (!button->IsOfType(&KestUI::ComponentTypes::ComponentKVMenuButton) &&
                                  !button->IsOfType(&KestUI::ComponentTypes::ComponentButtonToggle)))
            continue;
        // GetOrAdd uses value for a property it has to create; one that exists already may hold
        // the old state, so SetValue follows in either case.
        if (auto* property = button->GetPropertyList(KestUI::UIPT_bool).GetOrAdd<bool>("checked", value))
            property->SetValue(value);
    }
    return true;
}

UICommandResult GameOptionCommand(Component* owner, const Arguments& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& action = arguments[0];
    bool value = false;
    if (action == "SliceEnabled")
    {
        // Needs a second argument; without one slicing stays as it is.
        if (arguments.size() >= 2)
            game_work.slicingEnabled = KestUI::UIValue::ParseBool(arguments[1].CStr()) ? 1 : 0;
    }
    else if (action == "ToggleSound")
    {
        // The volume follows only when ToggleOption could read the owner's "checked"; otherwise
        // value was never filled in and the sound is left alone. On gives 0.5, off 0.
        if (ToggleOption(owner, game_work.soundEnabled, "pauseScreen.music_soundButtons.soundButton",
                         "mainscreen.buttons.soundToggle", value))
            Pelvane::SoundManager::GetInstance().SetSoundVolume(value ? 0.5f : 0.0f);
    }
    else if (action == "ToggleMusic")
    {
        // Only the variable and the switches change for music; no volume is set here.
        ToggleOption(owner, game_work.musicEnabled, "pauseScreen.music_soundButtons.musicButton",
                     "mainscreen.buttons.musicToggle", value);
    }
    else if (action == "QuitGame")
    {
        Pelvane::FrameClock::RequestQuit();
    }
    return KestUI::UICommandResultContinue;
}

UICommandResult WaveManagerCommand(const Arguments& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& action = arguments[0];
    // Upper and lower case count the same, so "Pause" works too. A word other than the two changes
    // nothing.
    const bool pause = AsciiString::CompareNoCase(action, AsciiString("pause")) == 0;
    if (!pause && AsciiString::CompareNoCase(action, AsciiString("unpause")) != 0)
        return KestUI::UICommandResultContinue;
    // The waves and the game timer are switched together; if only one were stopped, the clock
    // would run on without waves or the waves without a clock.
    WaveManager::GetInstance().timeScale = pause ? 0.0f : 1.0f;
    if (TimerTask* timer = TimerTask::GetGameTimer())
        timer->SetStopped(pause);
    return KestUI::UICommandResultContinue;
}

UICommandResult EnableFastForwardCommand(const Arguments& arguments)
{
    // Lasts until the next start, retry or leave, since ClearGameSaveValues sets it back to 0.
    if (!arguments.empty())
        game_work.fastForward = KestUI::UIValue::ParseBool(arguments[0].CStr()) ? 1 : 0;
    return KestUI::UICommandResultContinue;
}

UICommandResult MultiplayerSettingCommand(const Arguments& arguments)
{
    if (arguments.size() < 2)
        return KestUI::UICommandResultContinue;
    const AsciiString& option = arguments[0];
    // Parsed before the option is known and limited per option below: ClassicSpeed 7 becomes 2,
    // ZenTime -3 becomes 0.
    const int32_t number = KestUI::UIValue::ParseInt(arguments[1].CStr());
    const char* statistic = nullptr;
    int32_t value = 0;
    if (option == "ClassicSpeed")
    {
        statistic = "vs_option_survival";
        value = std::clamp(number, 0, 2);
        game_work.classicSpeed.Set(value);
    }
    else if (option == "ZenTime")
    {
        statistic = "vs_option_zen";
        value = std::clamp(number, 0, 4);
        game_work.zenTime.Set(value);
    }
    // An unknown option leaves statistic null and stores nothing. Without save data the game
    // variable above is still set, but the choice is not stored.
    if (statistic != nullptr && game_work.saveData != nullptr)
        game_work.saveData->SetValue(statistic, value, true, false);
    return KestUI::UICommandResultContinue;
}

UICommandResult KobbletonCommand(Component* owner, const Arguments& arguments)
{
    if (arguments.empty())
        return KestUI::UICommandResultContinue;
    const AsciiString& action = arguments[0];
    if (action == "unlock")
    {
        if (arguments.size() < 2)
            return KestUI::UICommandResultContinue;
        // The first "toy" sets 1, for which ShowGameHud plays "kobbletonUnlocked" in mode 7; a
        // "toy" when already unlocked sets 2, which plays no such animation. "finger" sets 3 and
        // "off" 0, whatever the value was.
        const AsciiString& value = arguments[1];
        if (value == "toy")
            SetKobbletonUnlockValue(IsKobbletonUnlocked() ? 2 : 1);
        else if (value == "finger")
            SetKobbletonUnlockValue(3);
        else if (value == "off")
            SetKobbletonUnlockValue(0);
    }
    else if (action == "attachBelt")
    {
        // The component that ran the command becomes the belt's. Before StartNewGame has made the
        // belt mode there may be none, and the command is then ignored.
        if (ConveyorBeltMode* belt = GetConveyorBeltMode())
            belt->AttachBelt(owner);
    }
    else if (action == "state")
    {
        ConveyorBeltMode* belt = GetConveyorBeltMode();
        if (arguments.size() >= 2 && belt != nullptr)
            belt->SetPhase(KestUI::UIValue::ParseInt(arguments[1].CStr()));
    }
    return KestUI::UICommandResultContinue;
}

// Gives the points back unchanged; FinishScoreMultiplierBoardCommand installs it so that a score
// is added as it stands.
int IdentityFilter(int points)
{
    return points;
}

UICommandResult FinishScoreMultiplierBoardCommand()
{
    // Leaves early when there is no board, before the filter is touched, so the identity filter
    // never stays installed.
    auto* board = static_cast<MultiplierBoardTask*>(game_work.multiplierBoard);
    if (board == nullptr)
        return KestUI::UICommandResultContinue;
    // The order matters: the identity filter goes in, the board's total is added, and
    // RehookScoreFilter runs last. With the usual filter still in place, the total could be
    // changed once more on its way to the score board.
    ScoreTask::SetScoreFilter(ScoreTask::ScoreFilter(&IdentityFilter));
    if (game_work.scoreBoard != nullptr)
        game_work.scoreBoard->AddScore(board->total.Get(), 0, false, false, false);
    // The statistic "all" gets the board's score, not the total added above, and pointsTotal takes
    // what AddValue returns.
    if (game_work.saveData != nullptr)
        game_work.pointsTotal = game_work.saveData->AddValue("all", Hash("all"), board->score.Get(), true, false);
    GetGameFlowServices().RehookScoreFilter();
    // Cleared only now, after the score has been added to "all".
    board->score.Set(0);
    return KestUI::UICommandResultContinue;
}

// Lives as long as the program, so the command chain can hold on to it; InstallGameFlow and
// RemoveGameFlow must name this same object.
GameFlowCommandHandler flowHandler;

} // namespace

// Commands handled here return UICommandResultContinue even when a missing argument or unknown
// word made them do nothing, so a script runs on. A command not named here goes to PassOn with its
// owner and arguments unchanged.
UICommandResult GameFlowCommandHandler::Execute(const AsciiString& command, Component* owner,
                                                const Arguments& arguments)
{
    if (command == "StartGame")
        return StartGameCommand(arguments);
    if (command == "PauseGame")
        return PauseGameCommand(arguments);
    if (command == "GameOption")
        return GameOptionCommand(owner, arguments);
    if (command == "WaveManager")
        return WaveManagerCommand(arguments);
    if (command == "EnableFastForward")
        return EnableFastForwardCommand(arguments);
    if (command == "MultiplayerSetting")
        return MultiplayerSettingCommand(arguments);
    if (command == "Kobbleton")
        return KobbletonCommand(owner, arguments);
    if (command == "FinishScoreMultiplierBoard")
        return FinishScoreMultiplierBoardCommand();
    return PassOn(command, owner, arguments);
}

// ---- 5. Installing the handler -------------------------------------------------

void InstallGameFlow()
{
    InstallGameCommandHandler(flowHandler);
}

void RemoveGameFlow()
{
    RemoveGameCommandHandler(flowHandler);
}
