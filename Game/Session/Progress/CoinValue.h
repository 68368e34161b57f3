// The coin value object: how every part of the game adds or reads
// starfruit, the wallet's currency "1".
//
// The amount lives in the game's wallet (Pelvane::Wallet): with the
// inventory provider of the online services when one is set, and in the
// local currency record "1" that the catalogue file makes at start-up. Made
// at the game task's first start (game_work.coinValue), its update runs
// every frame. Main thread only.
#pragma once

#include <cstdint>

class CoinValue
{
public:
    // The wallet's currency of starfruit.
    static constexpr const char* kCurrency = "1";

    virtual ~CoinValue() = default;
    // Called right after creation.
    virtual void Init() {}
    // Called every frame by the game task.
    virtual void Update(float) {}

    // Adds amount to the wallet: passed to the inventory provider when one
    // is set, and added to the local record when it exists (none is made).
    void AddStarfruitCurrency(int32_t amount);
    // The provider's amount when one is set, else the local record's, else 0.
    int32_t GetStarfruitCurrency() const;
};
