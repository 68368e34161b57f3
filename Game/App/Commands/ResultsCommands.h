// The UI commands of the results screen and the effects: "ResultsBoard"
// (the info box's pages, its leaderboard pages, the prize progress),
// "ParticleEffect", "StopParticleEffect", the versus HUD's
// winning indicators of "ParticleController" and "DestroyParticleController"
// (WinningIndicatorTask.h), and the counters and code-driven effects of
// "StartCounter" and "CodeEffect" (CounterCommands.h).
//
// ResultsBoard's actions, compared exactly, with an optional component
// resolved from the running one ("this", "parent", ... or a path):
//   "Prev", "Next"       the info box's previous or next page
//   "ZenPokerSequence"   the zen fruit poker, in zen mode only
//   "remove"             the info box's page of the component taken out
//   "updateLeaderboard"  the component shows the leaderboards' state:
//                        "leaderboardsLoadStart" while a list loads and the
//                        leaderboard player is signed in,
//                        "leaderboardsOffline" without a signed-in player
//   "updatePrize"        the component becomes the prize progress bar
//   "submitPrize"        the prize progress submits its pending scores
//   "resetPrize"         the prize progress takes a score again
//   "selectBoard"        the info box made (or started again)
// Actions that need a missing task do nothing.
//
// The handler sits in front of the one installed before it, which gets
// every other command name.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Game/App/Commands/GameUICommandServices.h"

#include <vector>

namespace KestUI
{
class Component;
}

class ResultsCommandHandler : public GameCommandHandler
{
public:
    KestUI::UICommandResult Execute(const Pelvane::AsciiString& command, KestUI::Component* owner,
                                    const std::vector<Pelvane::AsciiString>& arguments) override;
};

// "ResultsBoard" (action, [component]).
void RunResultsBoardCommand(KestUI::Component* owner, const std::vector<Pelvane::AsciiString>& arguments);
// "ParticleEffect" (component, effect, [id], [scale]): instances of the id
// stopped first, then the effect spawned at the component's place on
// screen, given the id and the scale.
void RunParticleEffectCommand(KestUI::Component* owner, const std::vector<Pelvane::AsciiString>& arguments);
// "StopParticleEffect" (id): every running instance of the id stopped.
void RunStopParticleEffectCommand(const std::vector<Pelvane::AsciiString>& arguments);

// Installs the handler on top of the command chain; a second call does
// nothing.
void InstallResultsCommands();
// Takes the handler out of the chain, wherever it stands.
void RemoveResultsCommands();
