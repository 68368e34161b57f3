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

ToyStoreBasketTask::ToyStoreBasketTask()
{
    totalItems.Init("toyStoreBasketTotalItems", 0);
    totalPrice.Init("toyStoreBasketTotalPrice", Pelvane::AsciiString("0.0"));
}

ToyStoreBasketTask::~ToyStoreBasketTask()
{
    totalItems.Destroy();
    totalPrice.Destroy();
    onCountdownEnd.Delete();
    lines.clear();
}

bool ToyStoreBasketTask::Update(float dt)
{
    if (countdown > 0.0f)
    {
        countdown -= dt;
        if (countdown <= 0.0f)
        {
            countdown = 0.0f;
            onCountdownEnd.Call();
        }
    }
    return true;
}
