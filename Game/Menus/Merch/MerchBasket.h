// The merchandise basket: the products the player collected, how many of
// each, its totals in two registered variables, and the order of what it
// holds, by e-mail through the order server or handed to the web store.
//
// One basket lives for the whole run (created with the session's tasks and
// kept in game_work.toyStoreBasket); it is never saved. Lines keep the
// order they were added in and stay at quantity 0 when emptied; only lines
// of 1 or more are ordered. Products and promotions belong to the store,
// which keeps them for the life of the program.
//
// An e-mail order waits at most kOrderTimeOut seconds of frame time: then
// "mailFailed" plays on "parvelleScreen" and a later answer of the store
// changes nothing. A success plays "mailSuccess" and empties the basket.
// Main thread only.
#pragma once

#include "Core/Delegate.h"
#include "Core/Strings/AsciiString.h"
#include "Core/Vars/RegisteredVarHandle.h"
#include "Game/Session/Core/Task.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pelvane
{
class IMerchService;
class ParvelleProduct;
class ParvellePromotion;
} // namespace Pelvane

class MerchBasket : public Task
{
public:
    static constexpr float kOrderTimeOut = 16.0f;
    static constexpr const char* kScreenName = "parvelleScreen";

    struct Line
    {
        const Pelvane::ParvelleProduct* product = nullptr;
        // The promotion that priced the product when it was added; may be
        // null.
        const Pelvane::ParvellePromotion* promotion = nullptr;
        int32_t quantity = 0;
    };

    // Publishes "toyStoreBasketTotalItems" (0) and "toyStoreBasketTotalPrice"
    // ("0.0").
    MerchBasket();
    ~MerchBasket() override;

    // The basket of the running game (game_work.toyStoreBasket), or null.
    static MerchBasket* Get();

    // AddProduct of the store's first product with that id; nothing when
    // there is no store or no such product.
    void AddProductById(const std::string& productId, int32_t change);
    // Changes the product's line by change, never below 0; a product not in
    // the basket gets a new line (a negative change gives quantity 0). Then
    // RefreshTotals.
    void AddProduct(const Pelvane::ParvelleProduct* product, int32_t change);
    // The variables from the lines, then the change callback.
    void RefreshTotals();
    // The total of every line (unit price times quantity) with the currency
    // symbol of the last line's product ("$" when empty): "$ 28.99".
    void TotalPriceText(std::string& out) const;
    int64_t GetTotalCents() const;

    enum OrderMode
    {
        OrderByEmail = 0,
        OrderInBrowser = 1,
    };
    // Orders the lines of 1 or more. By e-mail: through the order server
    // (unset or refused: "mailFailed" at once), waiting kOrderTimeOut
    // seconds; in the browser: the web cart, with no answer.
    void SendOrder(int32_t mode, const std::string& email, const std::string& language);
    // The store's answer (or the time-out's failure) while an order waits;
    // nothing otherwise.
    void OnOrderResult(bool success);
    bool IsOrderWaiting() const { return orderWaiting; }
    float GetOrderTimeOut() const { return orderTimeOut; }

    // Counts the order's time-out down by dt.
    bool Update(float dt) override;

    int32_t GetLineCount() const { return static_cast<int32_t>(lines.size()); }
    // Null out of range.
    const Line* GetLine(int32_t index) const;

    // One callback at a time (the basket's list); an empty one clears it.
    void SetChangeCallback(const Pelvane::Delegate0<void>& callback) { changeCallback = callback; }

    // The basket as compact JSON, product id -> quantity, keys in order (a
    // later line of an id replaces an earlier one), then a line break.
    void ToJson(std::string& out) const;

private:
    void PlayScreenAnimation(const char* name);

    std::vector<Line> lines;
    Pelvane::Delegate0<void> changeCallback;
    float orderTimeOut = 0.0f;
    bool orderWaiting = false;
    Pelvane::RegisteredVarHandle<int> totalItems;
    Pelvane::RegisteredVarHandle<Pelvane::AsciiString> totalPrice;
};
