/*
 * Publishes two zeroed score variables while a task lives and withdraws them with it.
 */
#include "Game/Session/Core/GameVariableTasks.h"

MultiplierBoardTask::MultiplierBoardTask()
{
    score.Init("multiplierBoardScore", 0);
    total.Init("multiplierBoardTotal", 0);
}

MultiplierBoardTask::~MultiplierBoardTask()
{
    score.Destroy();
    total.Destroy();
}
