// The task that holds the UI's registered variables of the multiplier board.
#include "Game/Session/Core/GameVariableTasks.h"

#include "Core/Vars/RegisteredVarRef.h"
#include "Game/Session/Core/Task.h"

#include <gtest/gtest.h>

using Pelvane::RegisteredVarRef;

TEST(GameVariableTasks, TheirVariablesLiveAsLongAsTheTasks)
{
    TaskList list;
    auto* board = new MultiplierBoardTask();
    list.Add(board);

    RegisteredVarRef score("multiplierBoardScore");
    RegisteredVarRef total("multiplierBoardTotal");
    for (RegisteredVarRef* ref : {&score, &total})
        ASSERT_TRUE(ref->Resolve()) << ref->GetName().CStr();
    EXPECT_EQ(score.GetInt(), 0);
    EXPECT_EQ(total.GetInt(), 0);

    // The power-up writes the board; the UI reads it by name.
    board->score.Set(120);
    board->total.Set(240);
    EXPECT_EQ(total.GetInt(), 240);

    // A task that stays: its update keeps it in the list.
    list.Update(0.5f);
    EXPECT_EQ(list.GetCount(), 1u);

    list.DeleteAll();
    for (RegisteredVarRef* ref : {&score, &total})
        EXPECT_FALSE(ref->Resolve()) << ref->GetName().CStr();
}
