#include "Game/Session/Progress/CoinValue.h"

#include "Core/NamedValueStore.h"
#include "Game/Session/Core/SessionServices.h"

#include <algorithm>

namespace
{

const Pelvane::NamedValueStore::NamedRecord* FindRecord(const char* currency)
{
    for (const Pelvane::NamedValueStore::NamedRecord& record : Pelvane::NamedValueStore::GetInstance().GetRecords())
    {
        if (record.name == currency)
            return &record;
    }
    return nullptr;
}

} // namespace

void CoinValue::AddStarfruitCurrency(int32_t amount)
{
    OnlineServices& online = GetOnlineServices();
    if (online.HasInventoryProvider())
        online.AddInventoryCurrency(kCurrency, amount);
    const Pelvane::NamedValueStore::NamedRecord* record = FindRecord(kCurrency);
    if (record == nullptr)
        return;
    // The wallet saturates rather than wrap.
    const int64_t sum = static_cast<int64_t>(record->value) + amount;
    Pelvane::NamedValueStore::NamedRecord changed = *record;
    changed.value = static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
    Pelvane::NamedValueStore::GetInstance().SetRecord(changed);
}

int32_t CoinValue::GetStarfruitCurrency() const
{
    OnlineServices& online = GetOnlineServices();
    if (online.HasInventoryProvider())
        return online.GetInventoryCurrency(kCurrency);
    const Pelvane::NamedValueStore::NamedRecord* record = FindRecord(kCurrency);
    return record != nullptr ? record->value : 0;
}
