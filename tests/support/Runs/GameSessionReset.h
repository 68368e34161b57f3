// Puts the game session back to program start between the runs of the
// whole game that one test program makes: no task, a fresh game_work, the
// dispatcher and the game task's own state reset, and every hook and
// service back to its default.
#pragma once

#include "Game/Session/Core/GameHooks.h"
#include "Game/Session/Core/GameTask.h"
#include "Game/Session/Core/GameWork.h"
#include "Game/Session/Core/SessionServices.h"
#include "Game/Session/Core/Task.h"

inline void ResetGameSession()
{
    TaskList::GetInstance().DeleteAll();
    game_work.Reset();
    ResetTaskDispatcher();
    ResetGameTaskState();
    ResetGameHooks();
    ResetSessionServices();
}
