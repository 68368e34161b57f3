// Puts the game session back to program start between the runs of the
// whole game that one test program makes: no task, a fresh game_work, the
// dispatcher and the game task's own state reset, and every hook and
// service back to its default.
#pragma once

#include "Game/Session/GameHooks.h"
#include "Game/Session/GameTask.h"
#include "Game/Session/GameWork.h"
#include "Game/Session/SessionServices.h"
#include "Game/Session/Task.h"

inline void ResetGameSession()
{
    TaskList::GetInstance().DeleteAll();
    game_work.Reset();
    ResetTaskDispatcher();
    ResetGameTaskState();
    ResetGameHooks();
    ResetSessionServices();
}
