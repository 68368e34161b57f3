// Two tasks that only hold registered variables for the UI: the score
// multiplier's board and the merchandise basket. Making one publishes its
// variables; deleting it withdraws them.
//
// Rules: main thread only. The power-up effect writes the board's two
// values; the merchandise store fills the basket's lines and values.
#pragma once

#include "Core/AsciiString.h"
#include "Core/Delegate.h"
#include "Core/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <vector>

class MultiplierBoardTask : public Task
{
public:
    // Publishes "multiplierBoardScore" and "multiplierBoardTotal", both 0.
    MultiplierBoardTask();
    ~MultiplierBoardTask() override;

    Pelvane::RegisteredVarHandle<int> score;
    Pelvane::RegisteredVarHandle<int> total;
};

// One line of the basket: a product, how many, and its price as shown.
struct ToyStoreBasketLine
{
    Pelvane::AsciiString productId;
    int32_t quantity = 0;
    Pelvane::AsciiString price;
};

class ToyStoreBasketTask : public Task
{
public:
    // Publishes "toyStoreBasketTotalItems" (0) and "toyStoreBasketTotalPrice"
    // ("0.0").
    ToyStoreBasketTask();
    ~ToyStoreBasketTask() override;

    // Runs the countdown down to 0; the moment it gets there the delegate is
    // called, once. (What the countdown times is the merchandise store's
    // business; until that store is built nothing sets it.)
    bool Update(float dt) override;

    std::vector<ToyStoreBasketLine> lines;
    Pelvane::Delegate0<void> onCountdownEnd;
    float countdown = 0.0f;
    Pelvane::RegisteredVarHandle<int> totalItems;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> totalPrice;
};
