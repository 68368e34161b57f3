// The results screen's counter and effect commands: "StartCounter" starts
// the starfruit count or holds and releases the top bar's counters;
// "CodeEffect" runs the code-driven effects (the bomb flash, the bonus
// merged into the earned count, the starfruit flying to the top bar and its
// cleanup). OnStarfruitArrived is the arrival of each starfruit coin: the
// top bar's starfruit counter counts its value in.
//
// The results command handler calls these by command name; the arguments
// are those the script passed. Names and action words are compared
// exactly; "StartCounter"'s run argument is "true" in any case. Every
// missing task or component skips the step that needs it.
// Main thread only.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "UI/Scripts/IUICommand.h"

#include <vector>

class CoinFly;

namespace KestUI
{
class Component;
}

// "StartCounter" (name, [run]): "starfruit_earned" starts the starfruit
// count; "prize" the prize progress's count of player 0's score; "bomb_deflect", "peach_time", "berry_blast" and "starfruit" hold
// their top-bar counter unless run is "true" (one argument releases it);
// "starfruit_dirty" asks the starfruit counter to reload from the wallet
// unless it is held. Other names do nothing.
KestUI::UICommandResult RunStartCounterCommand(const std::vector<Pelvane::AsciiString>& arguments);

// "CodeEffect" (action, [component]): "BombFlash", "AddBonus",
// "StarfruitEffect", "StarfruitEffectCleanup". The component is "this"
// (owner) or a path from the UI root.
KestUI::UICommandResult RunCodeEffectCommand(KestUI::Component* owner,
                                             const std::vector<Pelvane::AsciiString>& arguments);

// A starfruit coin reached the top bar: the starfruit counter counts up by
// its value, is no longer waiting on the wallet and is released.
void OnStarfruitArrived(CoinFly* coin);
