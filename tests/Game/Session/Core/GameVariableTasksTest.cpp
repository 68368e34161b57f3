// The tasks that hold the UI's registered variables of the multiplier board
// and the merchandise basket.
#include "Game/Session/Core/GameVariableTasks.h"

#include "Core/RegisteredVarRef.h"
#include "Game/Session/Core/Task.h"

#include <gtest/gtest.h>

using Pelvane::RegisteredVarRef;

namespace
{

int countdownEnds = 0;

void CountEnd()
{
    ++countdownEnds;
}

} // namespace

TEST(GameVariableTasks, TheirVariablesLiveAsLongAsTheTasks)
{
    TaskList list;
    auto* board = new MultiplierBoardTask();
    auto* basket = new ToyStoreBasketTask();
    list.Add(board);
    list.Add(basket);

    RegisteredVarRef score("multiplierBoardScore");
    RegisteredVarRef total("multiplierBoardTotal");
    RegisteredVarRef items("toyStoreBasketTotalItems");
    RegisteredVarRef price("toyStoreBasketTotalPrice");
    for (RegisteredVarRef* ref : {&score, &total, &items, &price})
        ASSERT_TRUE(ref->Resolve()) << ref->GetName().CStr();
    EXPECT_EQ(score.GetInt(), 0);
    EXPECT_EQ(total.GetInt(), 0);
    EXPECT_EQ(items.GetInt(), 0);
    EXPECT_STREQ(price.GetString().CStr(), "0.0");

    // The power-up writes the board; the UI reads it by name.
    board->score.Set(120);
    board->total.Set(240);
    EXPECT_EQ(total.GetInt(), 240);

    // Tasks that stay: their update keeps them in the list.
    list.Update(0.5f);
    EXPECT_EQ(list.GetCount(), 2u);

    list.DeleteAll();
    for (RegisteredVarRef* ref : {&score, &total, &items, &price})
        EXPECT_FALSE(ref->Resolve()) << ref->GetName().CStr();
}

TEST(GameVariableTasks, TheBasketCountdownEndsOnce)
{
    countdownEnds = 0;
    ToyStoreBasketTask basket;
    basket.onCountdownEnd = Pelvane::Delegate0<void>(CountEnd);
    EXPECT_TRUE(basket.Update(1.0f)); // no countdown: nothing
    EXPECT_EQ(countdownEnds, 0);

    basket.countdown = 1.0f;
    basket.Update(0.6f);
    EXPECT_NEAR(basket.countdown, 0.4f, 1e-6f);
    EXPECT_EQ(countdownEnds, 0);
    basket.Update(0.6f);
    EXPECT_EQ(basket.countdown, 0.0f);
    EXPECT_EQ(countdownEnds, 1);
    basket.Update(0.6f);
    EXPECT_EQ(countdownEnds, 1);
}
