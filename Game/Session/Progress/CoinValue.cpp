/*
 * Passes coin additions and reads on to the shared wallet under one currency key, keeping no
 * amount itself.
 */
#include "Game/Session/Progress/CoinValue.h"

#include "Services/Store/Wallet.h"

void CoinValue::AddStarfruitCurrency(int32_t amount)
{
    Pelvane::Wallet::GetInstance().AddCurrency(kCurrency, amount);
}

int32_t CoinValue::GetStarfruitCurrency() const
{
    return Pelvane::Wallet::GetInstance().GetCurrencyAmount(kCurrency);
}
