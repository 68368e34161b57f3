/*
 * Picks and prepares the task that runs the end of a game, and does work such tasks need: the
 * new-best mark, the fruit fact, the HUD's animation and the versus variables. CreateResultsTask
 * chooses the controller by mode, gets the results screen in place and returns the controller
 * unstarted. Both controllers defined here end play when they start, set off "showGameOver" and
 * record the game; ResultsTask then lives as long as that animation. Their destructors clear
 * game_work.resultsController if it still names them.
 */
#include "Game/Menus/Results/ResultsTask.h"

#include "Core/Memory/SmartPtr.h"
#include "Game/Menus/Results/ArcadeResultsTask.h"
#include "Game/Menus/Results/ConsumableCounterTask.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/OnlineVersusResultsTask.h"
#include "Game/Menus/Results/ResultsHost.h"
#include "Game/Menus/Results/ShareTask.h"
#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameTexture.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Objects/Fruit.h"
#include "Game/Session/Progress/AchievementManager.h"
#include "Game/Session/Progress/SaveData.h"
#include "Game/Waves/ComboChecker.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Text/ComponentText.h"
#include "UI/Components/Visual/ComponentTexture.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Manager/UIManager.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using Pelvane::AsciiString;

namespace
{

// Indexed by mode number, so the order is fixed: 2 is "Arcade" and 6 is "VSP2P", matching the
// cases in CreateResultsTask.
constexpr const char* kPlayedGameLabels[] = {"Classic", "", "Arcade", "Zen", "VSZen", "VSClassic", "VSP2P",
                                             "VSKobbleton"};

KestUI::Component* FindUI(const char* path)
{
    return KestUI::UIManager::GetInstance().FindComponent(path);
}

// The end of a game in the classic family: the new-best mark, the
// rewarded-video button, the HUD's game over, then the records.
void RecordResults()
{
    // The mark compares the score with the stored best, so it is set before RecordGameEnd records
    // this game.
    ShowNewBestMark();
    GetMenuTaskServices().RefreshRewardedVideoButton();
    PlayHudAnimation("showGameOver");
    GameTask::RecordGameEnd();
    ShowFruitFact();
    GetMenuTaskServices().OnConsumablesGameEnd();
}

// The fruit fact's panel: its picture and header, and the header of the
// mode's own page. The results screen shows the fact on that one panel in
// every mode that has one (classic, arcade and zen).
constexpr const char* kFactPicture = "resultsScreen.infoBox.classicFruitFact.fruit";
constexpr const char* kArcadeFactPicture = "resultsScreen.infoBox.arcadeResults.fruit";
constexpr const char* kFactHeader = "resultsScreen.infoBox.classicFruitFact.fruitFactHeader";

// Classic answers kFactHeader itself, since ShowFruitFact compares the pointers, not the text, to
// tell whether a second header needs the colour.
const char* GetModeFactHeader(int32_t mode)
{
    switch (mode)
    {
    case 0:
        return kFactHeader;
    case 2:
        return "resultsScreen.infoBox.arcadeResults.fruitFactHeader";
    case 3:
        return "resultsScreen.infoBox.zenFruitPoker.fruitFactHeader";
    default:
        return nullptr;
    }
}

void SetHeaderColour(const char* path, const Pelvane::Colour& colour)
{
    KestUI::Component* found = FindUI(path);
    if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
        static_cast<KestUI::ComponentVisual*>(found)->SetColour(colour);
}

} // namespace

const char* GetPlayedGameLabel(int32_t mode)
{
    if (mode < 0 || mode >= static_cast<int32_t>(std::size(kPlayedGameLabels)))
        return nullptr;
    return kPlayedGameLabels[mode];
}

Task* CreateResultsTask(int32_t mode)
{
    Task* controller = nullptr;
    switch (mode)
    {
    case 2:
        controller = new ArcadeResultsTask();
        break;
    case 6:
        controller = new OnlineVersusResultsTask();
        break;
    case 4:
    case 5:
    case 7:
        controller = new LocalVersusResultsTask();
        break;
    default:
        controller = new ResultsTask();
        break;
    }

    if (const char* label = GetPlayedGameLabel(mode))
    {
        // A label exists only for modes 0 to 7, so no other mode indexes playedGame. The flag is
        // set only when the event was registered; after a failure the next game of the mode tries
        // again.
        uint8_t& played = game_work.playedGame[mode];
        if (played == 0 && GetMenuTaskServices().RegisterPushEvent("PlayedGame", label))
            played = 1;
    }
    ResultsHost& host = GetResultsHost();
    host.FindOrLoadScreen("resultsScreen", false);
    RefreshShareButtons();
    host.OfferFullScreenAdvert();
    if (ConsumableCounterTask* counters = GetConsumableCounterTask())
        counters->SetHold("NULL", true);
    TraceSession("controller-added", mode);
    return controller;
}

void ShowFruitFact()
{
    int32_t fruit = -1;
    int32_t fact = -1;
    const int32_t mode = game_work.gameMode;
    if (mode == 3 && game_work.saveData != nullptr)
    {
        const SaveData& save = *game_work.saveData;
        // The cap keeps the count within kMaxComboTypes however large the saved one is. Outside
        // zen, or without save data, fruit stays -1.
        const int32_t count = std::min(save.bestComboCount, SaveData::kMaxComboTypes);
        fruit = GetMenuTaskServices().EvaluateHandFruit(save.bestComboTypes, count);
    }

    int32_t chosenFruit = -1;
    int32_t chosenFact = -1;
    // GetFact fills chosenFruit, which then decides the colour and the picture, so it has to run
    // before both.
    const char* text = Fruit::GetFact(chosenFruit, chosenFact, fruit, fact);
    game_work.currentFruitFact.Set(AsciiString(text != nullptr ? text : ""));

    const Pelvane::Colour colour = Fruit::GetFactColour(chosenFruit);
    Pelvane::SmartPtr<Pelvane::Texture> picture;
    LoadFruitFactPicture(picture, chosenFruit);

    const char* header = GetModeFactHeader(mode);
    // Modes without a fact panel stop here, but the fact's text has already been published in
    // currentFruitFact.
    if (header == nullptr)
        return;
    // The fruit's picture on the fact panel and on the arcade page, which
    // shows the fact too.
    for (const char* path : {kFactPicture, mode == 2 ? kArcadeFactPicture : nullptr})
    {
        KestUI::Component* found = path != nullptr ? FindUI(path) : nullptr;
        if (found != nullptr && found->IsOfType(&KestUI::ComponentTypes::ComponentTexture))
            static_cast<KestUI::ComponentTexture*>(found)->SetTexture(picture);
    }
    SetHeaderColour(kFactHeader, colour);
    if (header != kFactHeader)
        SetHeaderColour(header, colour);
}

void ShowNewBestMark()
{
    if (KestUI::Component* mark = FindUI("resultsScreen.scoreSide.score.newBest"))
        mark->SetEnabled(GetResultsHost().CheckNewBest());
}

void PlayHudAnimation(const char* name)
{
    if (KestUI::Component* hud = GetResultsHost().GetIngameHudScreen())
        hud->PlayAnimation(AsciiString(name), true);
}

VersusResultVariables& RegisterVersusResultVariables()
{
    // Made on the first call and never deleted, so the reference stays valid until the program
    // ends; later calls do not run Init again.
    static VersusResultVariables* variables = [] {
        auto* made = new VersusResultVariables();
        made->playerWins.Init(AsciiString("playerWins"), 0);
        made->playerLoses.Init(AsciiString("playerLoses"), 0);
        made->onlineWinner.Init(AsciiString("onlineWinner"), 0);
        return made;
    }();
    return *variables;
}

void ForgetResultsController(const Task* controller)
{
    TraceSession("controller-ended", game_work.gameMode);
    // A controller destroyed after another has taken its place must leave the newer pointer alone.
    if (game_work.resultsController == controller)
        game_work.resultsController = nullptr;
}

// --- ResultsTask

ResultsTask::~ResultsTask()
{
    ForgetResultsController(this);
}

void ResultsTask::OnStart()
{
    game_work.isGamePlaying.Set(false);
    RecordResults();
}

bool ResultsTask::Update(float)
{
    KestUI::Component* hud = GetResultsHost().GetIngameHudScreen();
    if (hud == nullptr)
        return false;
    // With 0.4 remaining the task stays, at 0 it ends. Without a HUD there is no animation to wait
    // for, so it ends at once.
    return hud->GetAnimationTimeRemaining(AsciiString("showGameOver"), true) > 0.0f;
}

bool ResultsTask::HandleEvent(int32_t mode)
{
    // CreateResultsTask also hands out this controller for modes without a case of their own, such
    // as 1; those are answered with false.
    return mode == 0 || mode == 3;
}

// --- LocalVersusResultsTask

LocalVersusResultsTask::~LocalVersusResultsTask()
{
    ForgetResultsController(this);
}

void LocalVersusResultsTask::OnStart()
{
    // The versus end leaves out the new-best mark and the fruit fact of RecordResults, and counts
    // the win before the game is recorded.
    game_work.isGamePlaying.Set(false);
    GetMenuServices().CountVersusWin();
    PlayHudAnimation("showGameOver");
    GameTask::RecordGameEnd();
}

bool LocalVersusResultsTask::HandleEvent(int32_t)
{
    return true;
}
