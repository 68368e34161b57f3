// The player's synced inventory, as the wallet reaches it once the social
// network manager has an inventory provider: currency quantities and item
// counts read through it, and every change handed to it as a difference
// that the next sync carries to the server. The online inventory ignores a
// change with a null or empty name or a delta of 0. Main thread only.
#pragma once

#include <string>

namespace Pelvane
{

// What one pack of a product holds when the inventory expands the product
// itself: a quantity of a currency (a coin pack) or of another item (a
// bundle).
struct PackContents
{
    std::string name;
    int quantity = 0;
    bool currency = false;
};

class IInventoryProvider
{
public:
    // The synced quantity plus the change not yet synced.
    virtual int GetCurrencyQuantity(const char* name) = 0;
    virtual void AddCurrencyDifference(const char* name, int delta) = 0;
    virtual int GetItemCount(const char* name) = 0;
    virtual void AddItemDifference(const char* name, int delta) = 0;
    // True when a difference of 1 for this item also credits one pack of
    // what contents names (AddItemDifference counts packs for it).
    virtual bool FindPackContents(const char* /*name*/, PackContents& /*contents*/) { return false; }

protected:
    virtual ~IInventoryProvider() = default;
};

} // namespace Pelvane
