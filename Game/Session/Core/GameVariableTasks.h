// A task that only holds registered variables for the UI: the score
// multiplier's board. Making it publishes its variables; deleting it
// withdraws them.
//
// Rules: main thread only. The power-up effect writes the board's two
// values.
#pragma once

#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

class MultiplierBoardTask : public Task
{
public:
    // Publishes "multiplierBoardScore" and "multiplierBoardTotal", both 0.
    MultiplierBoardTask();
    ~MultiplierBoardTask() override;

    Pelvane::RegisteredVarHandle<int> score;
    Pelvane::RegisteredVarHandle<int> total;
};
