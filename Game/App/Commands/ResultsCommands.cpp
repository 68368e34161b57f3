/*
 * Runs the results screen and effect commands by comparing the command name and handing the
 * arguments to one function per command. The board and particle functions take what they act on
 * from accessors such as GetResultsInfoBoxTask and ParticleManager on each call, so a command that
 * comes while its task is absent falls through harmlessly. Particle effects are tracked by the
 * hash of a text id, which lets a later command stop what an earlier one started. An unknown name
 * goes down the handler chain through PassOn.
 */
#include "Game/App/Commands/ResultsCommands.h"

#include "Core/Strings/StringHash.h"
#include "Game/App/Commands/CounterCommands.h"
#include "Game/App/Hud/WinningIndicatorTask.h"
#include "Game/Menus/Results/LeaderboardScoreLists.h"
#include "Game/Menus/Results/MenuTaskServices.h"
#include "Game/Menus/Results/PrizeProgressTask.h"
#include "Game/Menus/Results/ResultsInfoBoxTask.h"
#include "Game/Menus/Results/ZenFruitPokerTask.h"
#include "Game/Session/Core/TextHelpers.h"
#include "Game/Session/Effects/ParticleManager.h"
#include "UI/ComponentBase/Component.h"
#include "UI/Components/Visual/ComponentVisual.h"
#include "UI/Definitions/ComponentType.h"
#include "UI/Scripts/UICommand.h"
#include "UI/Values/UIValue.h"

using KestUI::Component;
using KestUI::UICommandResult;
using Pelvane::AsciiString;
using Arguments = std::vector<AsciiString>;

namespace
{

uint32_t Hash(const AsciiString& text)
{
    return Pelvane::HashString(text.CStr(), text.Length());
}

void Play(Component* component, const char* animation)
{
    if (component != nullptr)
        component->PlayAnimation(AsciiString(animation), true);
}

// A list that does not exist counts as done, so a box with one list waits for that list alone.
bool IsDone(const LeaderboardScoreList* list)
{
    return list == nullptr || list->IsDone();
}

// Picks the animation from the sign-in state and the two lists. With both lists done and a player
// signed in nothing plays, so the component keeps the state it has.
void UpdateLeaderboard(ResultsInfoBoxTask& box, Component* component)
{
    const bool signedIn = GetMenuTaskServices().IsLeaderboardPlayerSignedIn();
    LeaderboardScoreList* best = box.GetBestList();
    LeaderboardScoreList* weekly = box.GetWeeklyList();
    if (IsDone(best) && IsDone(weekly))
    {
        if (!signedIn)
            Play(component, "leaderboardsOffline");
        return;
    }
    if (!signedIn)
    {
        Play(component, "leaderboardsOffline");
        return;
    }
    Play(component, "leaderboardsLoadStart");
    // Both lists lose their mark, even one that is already done. With the best list done and the
    // weekly one loading, both have presented set to false.
    for (LeaderboardScoreList* list : {best, weekly})
    {
        if (list != nullptr)
            list->presented = false;
    }
}

// Stops every running instance of the id; its id is cleared first.
void StopEffects(uint32_t id)
{
    ParticleManager& particles = ParticleManager::GetInstance();
    ParticleEffectInstance* instance = particles.GetLiveInstances();
    while (instance != nullptr)
    {
        // The next pointer is read before KillEffect, so the walk does not depend on what the kill
        // does to this instance's links.
        ParticleEffectInstance* following = instance->next;
        if (instance->id == id)
        {
            instance->id = 0;
            particles.KillEffect(instance);
        }
        instance = following;
    }
}

ResultsCommandHandler resultsHandler;

} // namespace

void RunResultsBoardCommand(Component* owner, const Arguments& arguments)
{
    if (arguments.empty())
        return;
    const AsciiString& action = arguments[0];
    // The component stays null when the argument is missing. Play accepts that, while
    // SetProgressBar and RemovePage are handed the null as it is.
    Component* component = arguments.size() >= 2 ? KestUI::ResolveComponentArgument(owner, arguments[1]) : nullptr;

    if (action == "selectBoard")
    {
        SelectResultsBoard();
        return;
    }
    if (action == "ZenPokerSequence")
    {
        StartZenPokerSequence();
        return;
    }
    // The prize actions need the progress task and not the info box, so they are settled before
    // the box is looked up.
    if (action == "updatePrize" || action == "submitPrize" || action == "resetPrize")
    {
        PrizeProgressTask* progress = GetPrizeProgressTask();
        if (progress == nullptr)
            return;
        if (action == "updatePrize")
            progress->SetProgressBar(component);
        else if (action == "submitPrize")
            progress->SubmitPending();
        else
            progress->SetSubmitted(false);
        return;
    }

    // The remaining actions work on an existing box. "selectBoard" has to be handled above this
    // check, as it is the action that makes one.
    ResultsInfoBoxTask* box = GetResultsInfoBoxTask();
    if (box == nullptr)
        return;
    if (action == "Prev")
        box->PreviousPage();
    else if (action == "Next")
        box->NextPage();
    else if (action == "remove")
        box->RemovePage(component);
    else if (action == "updateLeaderboard")
        UpdateLeaderboard(*box, component);
}

void RunParticleEffectCommand(Component* owner, const Arguments& arguments)
{
    if (arguments.size() < 2)
        return;
    // The id is optional but comes before the scale, so a scale can be given only together with an
    // id.
    const bool withId = arguments.size() >= 3;
    const uint32_t id = withId ? Hash(arguments[2]) : 0;
    // Stopping comes before the spawn and before the new instance gets its id; done afterwards it
    // would kill the new effect too. The old instances are gone even when the spawn then fails.
    if (withId)
        StopEffects(id);

    ParticleEffectInstance* instance = ParticleManager::GetInstance().SpawnEffect(Hash(arguments[1]), nullptr, false);
    if (instance == nullptr)
        return;
    Component* component = KestUI::ResolveComponentArgument(owner, arguments[0]);
    // The type check guards the static_cast below. Without a visual component the effect still
    // runs, at the position SpawnEffect gave it.
    if (component != nullptr && component->IsOfType(&KestUI::ComponentTypes::ComponentVisual))
    {
        Pelvane::Vector3 at{0.0f, 0.0f, 0.0f};
        ScreenToVirtualPoint(at, static_cast<KestUI::ComponentVisual*>(component)->GetAbsolutePosition());
        instance->position[0] = at.x;
        instance->position[1] = at.y;
        instance->position[2] = at.z;
    }
    if (withId)
        instance->id = id;
    if (arguments.size() >= 4)
        instance->scale = KestUI::UIValue::ParseFloat(arguments[3].CStr());
}

void RunStopParticleEffectCommand(const Arguments& arguments)
{
    if (!arguments.empty())
        StopEffects(Hash(arguments[0]));
}

UICommandResult ResultsCommandHandler::Execute(const AsciiString& command, Component* owner,
                                               const Arguments& arguments)
{
    // "StartCounter" and "CodeEffect" return their own result, which may steer the running script;
    // the other commands handled here report Continue even when they did nothing.
    if (command == "ResultsBoard")
        RunResultsBoardCommand(owner, arguments);
    else if (command == "ParticleEffect")
        RunParticleEffectCommand(owner, arguments);
    else if (command == "StopParticleEffect")
        RunStopParticleEffectCommand(arguments);
    else if (command == "ParticleController")
        RunParticleControllerCommand(owner, arguments);
    else if (command == "DestroyParticleController")
        RunDestroyParticleControllerCommand(arguments);
    else if (command == "StartCounter")
        return RunStartCounterCommand(arguments);
    else if (command == "CodeEffect")
        return RunCodeEffectCommand(owner, arguments);
    else
        return PassOn(command, owner, arguments);
    return KestUI::UICommandResultContinue;
}

void InstallResultsCommands()
{
    // The chain is given the file's static handler, so nothing is allocated here and removal names
    // the same object.
    InstallGameCommandHandler(resultsHandler);
}

void RemoveResultsCommands()
{
    RemoveGameCommandHandler(resultsHandler);
}
