/*
 * Keeps one shared GameTaskState; resetting assigns in place, so held references stay valid.
 */
#include "Game/Session/Core/GameTask.h"

namespace
{

GameTaskState state;

} // namespace

GameTaskState& GetGameTaskState()
{
    return state;
}

void ResetGameTaskState()
{
    state = GameTaskState();
}
