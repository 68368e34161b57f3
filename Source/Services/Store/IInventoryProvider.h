// The player's synced inventory, as the wallet reaches it once the social
// network manager has an inventory provider: currency quantities and item
// counts read through it, and every change handed to it as a difference
// that the next sync carries to the server. The online inventory ignores a
// change with a null or empty name or a delta of 0. Main thread only.
#pragma once

namespace Pelvane
{

class IInventoryProvider
{
public:
    // The synced quantity plus the change not yet synced.
    virtual int GetCurrencyQuantity(const char* name) = 0;
    virtual void AddCurrencyDifference(const char* name, int delta) = 0;
    virtual int GetItemCount(const char* name) = 0;
    virtual void AddItemDifference(const char* name, int delta) = 0;

protected:
    virtual ~IInventoryProvider() = default;
};

} // namespace Pelvane
